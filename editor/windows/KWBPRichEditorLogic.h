// The logic of the plug-in editor window: shows the page file the plug-in's page was written to,
// commits the edited page as a new note with the page's source fields (stored, then sent to the
// server at once; a note the collection manager does not take fails the commit, and the user is
// told), and leaves the page's files to the clean-up. The page file and the pictures
// arrive through a public entry point, so only files inside the module's temporary folders are
// shown or deleted.
#pragma once

#include <deque>

#include "client/pw/PWMessageBox.h"
#include "core/async/KWSafeDelegate.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "editor/logics/KWRichEditorLogicWrapper.h"
#include "editor/windows/IKWBPRichEditWnd.h"

class CKWBPRichEditorLogic : public CKWRichEditorLogicWrapper<IKWBPRichEditorLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWBPRichEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWBPRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  // The host message box's style of the notice that the note was not taken.
  static constexpr DWORD kRefusedPromptStyle = MB_ICONWARNING | MB_OK;

  CKWBPRichEditorLogic();
  ~CKWBPRichEditorLogic() override;

  HRESULT LoadData(IKWData* item) override;
  // Fails also when the collection manager did not take the note.
  HRESULT HandEditData() override;
  HRESULT MakeCommitData(const char16_t* title, const char16_t* text, const char16_t* html, IKWArray* images,
                         IKWData** record) override;
  HRESULT HandDataDone(IKWData* record, const Json::Value& images) override;
  HRESULT ReportCommit(BOOL hasTitle) override;
  HRESULT DiscardReplacePics() override;

  // The plain path of a page file or picture the logic may show and delete: inside the module's
  // temporary folders; empty for any other path.
  static CKWStringW TempFileOf(const CKWStringW& path);

  // ---- event handlers ----
  HRESULT OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit);
  HRESULT OnCommitAnswer(int code, IKWData* data);

 private:
  CKWComPtr<CKWRichEditorEventsDelegate<CKWBPRichEditorLogic>> editorEvents_;
  CKWComPtr<CKWSafeDelegate<CKWBPRichEditorLogic>> commitAnswer_;
  std::deque<CKWComPtr<IKWData>> replacePics_;
  CKWComPtr<IKWData> record_;
  // The page file, once it is known to lie in a temporary folder; deleted with the logic.
  CKWStringW pageFile_;
  // The collection manager did not take the note of the last commit.
  bool refused_ = false;
};

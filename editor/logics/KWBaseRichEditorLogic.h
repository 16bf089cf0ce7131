// The base editor logic: loads an item into its editor, answers the page's requests for pictures
// (files from disk, dropped files, a double-clicked picture, a screen capture), builds the
// commit record of the edited note and leaves when and how a draft is committed to its
// outermost wrapper (MakeCommitData, ReportCommit and HandDataDone are always the outer logic's).
// The bound editor (the entity) and the item ids live in the host's logic-base object inside.
#pragma once

#include <vector>

#include "items/base/KWEntityLogicOverQuery.h"
#include "public/IKWRichEditor.h"

class CKWBaseRichEditorLogic : public CKWEntityLogicOverQuery<IKWRichEditorLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWRichEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  // The most UTF-16 characters of text a note may commit.
  static constexpr size_t kMaxTextLength = 100000;
  // The most files one drop may hold.
  static constexpr size_t kMaxDropFiles = 10;

  HRESULT LoadData(IKWData* item) override;
  HRESULT HandEditData() override;
  HRESULT HandleLocalImgByUserSel(PWVariant* result) override;
  HRESULT HandleScreenSnap(PWVariant* result) override;
  HRESULT OnRequireUndo(PWVariant* result) override;
  HRESULT OnRequireFontFormat(PWVariant* result) override;
  HRESULT OpenUrl(const char16_t* url) override;
  HRESULT HandleDropImages(const std::vector<CKWStringW>& paths, CKWStringW* json) override;
  HRESULT HandForeImageSync(const PWVariant& argument, CKWStringW* out) override;
  HRESULT OnClickEditArea() override;
  HRESULT UpdateHTMLImgTag(IKWArray* images) override;
  HRESULT OnDbClickImage(const char16_t* path, const PWVariant& json) override;
  HRESULT MakeCommitData(const char16_t* title, const char16_t* text, const char16_t* html, IKWArray* images,
                         IKWData** record) override;
  HRESULT MakeCommitDataFromJson(const char16_t* title, const char16_t* text, const char16_t* html,
                                 const Json::Value& images, IKWData** record) override;
  HRESULT GetCommitData(IKWData** record, BOOL resetEdited) override;
  HRESULT SaveLocal(const char16_t* title, const char16_t* text, const char16_t* html,
                    const Json::Value& images) override;
  HRESULT OnHtmlContentLoadDone() override;
  HRESULT HandDataDone(IKWData* record, const Json::Value& images) override;
  HRESULT ReportCommit(BOOL hasTitle) override;

 private:
  CKWComPtr<IBaseRichEditor> Editor();
  // The outermost logic, where the overrides of the wrappers live; this object without one.
  CKWComPtr<IKWRichEditorLogic> OuterLogic();
  // The editor's window object, the parent of message boxes and prompts.
  CKWComPtr<IUnknown> EditorWindow(IBaseRichEditor* editor);
  void ShowImageSizePrompt(IBaseRichEditor* editor);
  void ShowNoImageFormatPrompt(IBaseRichEditor* editor);
  // The clipboard's captured bitmap as a JPEG file at a new path of the temporary image folder.
  HRESULT SaveImageToTempImageDir(CKWStringW& path);
  static bool SaveClipboardImage(const std::vector<unsigned char>& dib, const CKWStringW& path);
};

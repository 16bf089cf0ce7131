// The editor window built from the skin part "RichEditWnd": one web editor in its RichEditArea,
// bound to a logic by Init, and the editor's length and content reports relayed to the window
// (the outermost one answers them; a wrapper overrides the two handlers).
#pragma once

#include "client/pw/IPWWidgets.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "editor/windows/IKWRichEditWnd.h"
#include "items/base/KWWindowBase.h"

template <class TMain>
class CKWBaseRichEditWndT : public CKWWindowBase<TMain> {
 public:
  CKWBaseRichEditWndT();
  ~CKWBaseRichEditWndT() override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT LoadData(IKWData* item) override;
  HRESULT HasContent(BOOL* hasContent) override;
  HRESULT GetLogic(IKWRichEditorLogic** logic) override;
  HRESULT Init(const char16_t* url, IKWRichEditorLogic* logic) override;
  HRESULT OnExceedLimitLenText(int) override { return S_OK; }
  HRESULT OnHasEditContentChange(BOOL) override { return S_OK; }

  // ---- editor events ----
  HRESULT OnEditorExceedLimitLenText(IBaseRichEditor* editor, int exceedLen);
  HRESULT OnEditorHasEditContentChange(IBaseRichEditor* editor, BOOL hasContent);

 protected:
  // The editor of this window (through the logic's entity), or null.
  CKWComPtr<IKWWebRichEditor> OwnEditor();
  bool exceeded_ = false;

 private:
  void DropListener();

  CKWComPtr<IPWStatic> prompt_;
  CKWComPtr<IPWImage> promptIcon_;
  CKWComPtr<CKWRichEditorEventsDelegate<CKWBaseRichEditWndT>> editorEvents_;
  BOOL hasContent_ = FALSE;
  CKWComPtr<IKWRichEditorLogic> logic_;
};

// The plain editor window.
class CKWBaseRichEditWnd : public CKWBaseRichEditWndT<IKWRichEditWnd>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWRichEditWnd);
  KW_BEGIN_INTERFACE_MAP()
    KW_WINDOW_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWRichEditWnd)
  KW_END_INTERFACE_MAP()
};

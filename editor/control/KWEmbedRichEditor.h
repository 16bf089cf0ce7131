// The embedded rich editor: the editor of the content pane, and the hidden background page of
// the image workers. Over the raw editor it adds the page's background document, whose content
// waits until that document reports ready and whose results go to the bound worker.
#pragma once

#include "editor/control/KWRichEditorForwarder.h"
#include "editor/page/KWScriptFuncRegistrar.h"

class CKWEmbedRichEditor : public CKWRichEditorForwarder<IKWEmbedRichEditor>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWEmbedRichEditor);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEmbedRichEditor)
    KW_RICH_EDITOR_WRAPPER_ENTRIES()
  KW_END_INTERFACE_MAP()

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT SetBkgHandler(IKWBkgPageWorker* worker) override;
  HRESULT LoadBkgHTMLData(const char16_t* html) override;
  HRESULT LoadBkgHTMLDataByURL(const char16_t* url) override;

 private:
  bool FromInnerView(IPWWebView* view);
  bool WorkerActive();
  HRESULT SendBkg();
  // Keeps the background content; sends it when the document is ready, else logs the wait.
  HRESULT LoadBkg(int mode, const char16_t* content, const char16_t* waitLog);
  // Hands a result to the bound worker; its item's id for the log.
  DWORD HandToWorker(HRESULT (IKWBkgPageWorker::*op)(const PWVariant&), const PWVariant& value);

  CKWScriptFuncRegistrar registrar_;
  int bkgMode_ = 0;  // 0 HTML, 1 address
  bool bkgReady_ = false;
  CKWStringW bkgPending_;
  CKWComPtr<IKWBkgPageWorker> worker_;
};

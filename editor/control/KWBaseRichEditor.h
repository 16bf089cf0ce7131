// The raw editor control: hosts the editor page in a web view, loads content once the page has
// reported loaded, keeps the editing state, reads the edited content back, saves locally when
// its window loses the focus, and raises the editor events. Its decisions are the bound logic's
// (the view's logic queried for IKWRichEditorLogic). Wrappers hold one as their inner object;
// it always calls its outermost object for the load notices and the edited mark, and hands
// that object to listeners, so a wrapper is what the module sees.
#pragma once

#include <utility>

#include "client/pw/IPWWidgets.h"
#include "editor/page/KWPageJson.h"
#include "editor/page/KWScriptFuncRegistrar.h"
#include "items/base/KWElementEventMap.h"
#include "items/views/KWCollectionView.h"
#include "public/IKWRichEditor.h"

class CKWBaseRichEditor : public CKWCollectionViewWrapper<IBaseRichEditor>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IBaseRichEditor);
  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IBaseRichEditor)
  KW_END_INTERFACE_MAP()

  CKWBaseRichEditor();

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT SetFocus() override;

  HRESULT ForwardHostFlag(int flag) override;
  HRESULT SetPageURL(const char16_t* url) override;
  HRESULT SetNeedHandHTML() override;
  HRESULT UpdateClientSize() override;
  HRESULT ResetCommStatus() override;
  HRESULT ResetContentEdited() override;
  HRESULT ResetNeedHandHTML() override;
  HRESULT HasEditData(BOOL* has) override;
  HRESULT IsContentEdited(BOOL* edited) override;
  HRESULT IsNeedHandHTML(BOOL* need) override;
  HRESULT SetAutoScaleImage(BOOL scale) override;
  HRESULT SetContentEditable(BOOL editable) override;
  HRESULT GetContentEditable(BOOL* editable) override;
  HRESULT LoadHTMLData(const char16_t* title, const char16_t* html, IKWCallback* loaded) override;
  HRESULT LoadHTMLDataByURL(const char16_t* title, const char16_t* url, IKWCallback* loaded) override;
  HRESULT GetWebView(IPWElement** web) override;
  HRESULT GetHTMLTitle(CKWStringW* title) override;
  HRESULT GetHTMLContent(CKWStringW* html, CKWStringW* origText, CKWStringW* noblankText, Json::Value* images) override;
  HRESULT GetHTMLData(CKWStringW* title, CKWStringW* html, CKWStringW* origText, CKWStringW* noblankText,
                      Json::Value* images) override;
  HRESULT PassToWebForm(int first, int second) override;
  HRESULT CallScriptNoReply(const char16_t* function, DWORD count, const CKWStringW* args, PWVariant* unused) override;
  HRESULT CallScript(const char16_t* function, DWORD count, const CKWStringW* args, PWVariant* answer) override;
  HRESULT SetContentEdited() override;
  HRESULT OnEditorLoadComplete() override;
  HRESULT OnHtmlContentLoadDone() override;

 private:
  using Args = const PWVariant*;
  CKWComPtr<IPWWebView> WebView() const;
  CKWComPtr<IBaseRichEditor> Outermost();
  CKWComPtr<IKWRichEditorLogic> Logic();
  bool FromOwnView(IPWWebView* view) const;
  HRESULT Call(const char16_t* function, std::initializer_list<CKWStringW> args, PWVariant* answer = nullptr);
  HRESULT CallNoReply(const char16_t* function);
  HRESULT SendFlag(const char16_t* function, BOOL value);
  HRESULT ResetEditedHTML();
  // Keeps the content and its callback; sends it when loaded.
  HRESULT Load(int mode, const char16_t* title, const char16_t* content, IKWCallback* loaded);
  HRESULT LoadInternal();
  HRESULT LoadByURLInternal();
  HRESULT ReadContent(const char16_t* function, CKWStringW* title, CKWStringW* html, CKWStringW* origText,
                      CKWStringW* noblankText, Json::Value* images);
  // The local save of focus loss and the page's commits; `logText` carries the item's id.
  void SaveLocal(const char16_t* logText);
  void RegisterPageFunctions(IPWWebView* view);
  template <class F>
  void RaiseEditorEvent(const char16_t* name, F call);

  // ---- the page's calls ----
  HRESULT OnGetTrovaryDir(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnRequirePopupMenu(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnRequireGetDataFormatInClipboard(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnRequireGetDataInClipboard(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnRequireSourceUrlInClipboard(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnNotifyStartEditContent(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnNotifyMakeVClipboardFormat(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnNotifyClickEditArea(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  HRESULT OnNotifyHandForeImageSync(IPWWebView* view, Args args, DWORD count, PWVariant* answer);
  // ---- the top window's events ----
  HRESULT OnTopWndNcActivated(PWEventArgs* args);
  HRESULT OnTopWndActivated(PWEventArgs* args);
  HRESULT OnTopWndDeactivated(PWEventArgs* args);
  HRESULT OnTopWndMinimized(PWEventArgs* args);
  HRESULT OnTopWndRestored(PWEventArgs* args);
  HRESULT OnTopWndMaximized(PWEventArgs* args);
  HRESULT OnMenuCommand(DWORD id, IPWElement* sender, PWEventArgs* args);
  // ---- the web view's drag and drop ----
  HRESULT OnWebDragOver(PWEventArgs* args);
  HRESULT OnWebDrop(PWEventArgs* args);
  // ---- the web view's own events ----
  HRESULT OnWebKeyDown(PWEventArgs* args);
  HRESULT OnWebSizeChanged(PWEventArgs* args);

  CKWElementEventMap<CKWBaseRichEditor> topWndMap_{this};
  CKWElementEventMap<CKWBaseRichEditor> webMap_{this};
  CKWComPtr<IPWFrame> web_;
  CKWScriptFuncRegistrar registrar_;
  int loadMode_ = 0;  // 0 raw data, 1 address
  bool loaded_ = false;
  bool edited_ = false;
  bool needHandHTML_ = false;
  BOOL autoScale_ = FALSE;
  BOOL editable_ = FALSE;
  CKWStringW pending1_, pending2_;
  CKWComPtr<IKWCallback> loadCallback_;
  bool sizeRestorePending_ = false;
  CKWStringW saveAsPath_;
  CKWComPtr<IPWPopupMenu> menu_;
  int hostFlag_ = 0;
  std::pair<int, int> webForm_{0, 0};
};

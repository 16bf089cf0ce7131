// The rich editor as the module sees it: the raw control that hosts the editor page, its two
// wrappers (the embedded editor with its background document, the web editor of the editor
// windows), the events it raises to listeners, and the logic that decides for it.
#pragma once

#include <json/json.h>

#include <vector>

#include "client/pw/IPWElement.h"
#include "client/pw/PWVariant.h"
#include "client/services/IKWCallback.h"
#include "public/IKWCollectionView.h"

// The logic bound to an editor (the view's logic queried for it): what the control does with
// the page's requests, its local saves and its loads.
struct IKWRichEditorLogic : IUnknown {
  KW_DECLARE_IID("7C0E2F51-6A4B-4D1E-9F30-2B8A5C7D1E01");
  virtual HRESULT HandleLocalImgByUserSel(PWVariant* result) = 0;
  virtual HRESULT HandleScreenSnap(PWVariant* result) = 0;
  virtual HRESULT OnRequireUndo(PWVariant* result) = 0;
  virtual HRESULT OnRequireFontFormat(PWVariant* result) = 0;
  virtual HRESULT OpenUrl(const char16_t* url) = 0;
  virtual HRESULT HandleDropImages(const std::vector<CKWStringW>& paths, CKWStringW* json) = 0;
  virtual HRESULT HandForeImageSync(const PWVariant& argument, CKWStringW* out) = 0;
  virtual HRESULT OnClickEditArea() = 0;
  virtual HRESULT OnDbClickImage(const char16_t* path, const PWVariant& json) = 0;
  // S_OK when it saved; anything else (S_FALSE: nothing to do) is not logged as a save.
  virtual HRESULT SaveLocal(const char16_t* title, const char16_t* text, const char16_t* html,
                            const Json::Value& images) = 0;
  virtual HRESULT OnHtmlContentLoadDone() = 0;
  virtual HRESULT GetLocalID(DWORD* localId) = 0;

 protected:
  ~IKWRichEditorLogic() = default;
};

// The raw editor control and every wrapper of it. When loaded means the page has reported
// NotifyLoadComplete; before that a setting only changes the member and the page learns it
// when it reports loaded.
struct IBaseRichEditor : IKWCollectionView {
  KW_DECLARE_IID("E87CAE68-DF93-4CCF-BAE4-6372A903EAC3");
  virtual HRESULT ForwardHostFlag(int flag) = 0;
  virtual HRESULT SetPageURL(const char16_t* url) = 0;
  virtual HRESULT SetNeedHandHTML() = 0;
  virtual HRESULT UpdateClientSize() = 0;
  virtual HRESULT ResetCommStatus() = 0;
  virtual HRESULT ResetContentEdited() = 0;
  virtual HRESULT ResetNeedHandHTML() = 0;
  virtual HRESULT HasEditData(BOOL* has) = 0;
  virtual HRESULT IsContentEdited(BOOL* edited) = 0;
  virtual HRESULT IsNeedHandHTML(BOOL* need) = 0;
  virtual HRESULT SetAutoScaleImage(BOOL scale) = 0;
  virtual HRESULT SetContentEditable(BOOL editable) = 0;
  virtual HRESULT GetContentEditable(BOOL* editable) = 0;
  // The callback (may be null) hears -2 once the page has shown the content.
  virtual HRESULT LoadHTMLData(const char16_t* title, const char16_t* html, IKWCallback* loaded) = 0;
  virtual HRESULT LoadHTMLDataByURL(const char16_t* title, const char16_t* url, IKWCallback* loaded) = 0;
  virtual HRESULT GetWebView(IPWElement** web) = 0;
  virtual HRESULT GetHTMLTitle(CKWStringW* title) = 0;
  virtual HRESULT GetHTMLContent(CKWStringW* html, CKWStringW* origText, CKWStringW* noblankText,
                                 Json::Value* images) = 0;
  virtual HRESULT GetHTMLData(CKWStringW* title, CKWStringW* html, CKWStringW* origText,
                              CKWStringW* noblankText, Json::Value* images) = 0;
  virtual HRESULT PassToWebForm(int first, int second) = 0;
  virtual HRESULT CallScriptNoReply(const char16_t* function, DWORD count, const CKWStringW* args,
                                    PWVariant* unused) = 0;
  virtual HRESULT CallScript(const char16_t* function, DWORD count, const CKWStringW* args, PWVariant* answer) = 0;
  virtual HRESULT SetContentEdited() = 0;
  virtual HRESULT OnEditorLoadComplete() = 0;
  virtual HRESULT OnHtmlContentLoadDone() = 0;

 protected:
  ~IBaseRichEditor() = default;
};

// What works through the embedded editor's background document (an image worker).
struct IKWBkgPageWorker : IUnknown {
  KW_DECLARE_IID("7C0E2F51-6A4B-4D1E-9F30-2B8A5C7D1E02");
  virtual HRESULT GetCanceled(BOOL* canceled) = 0;
  virtual HRESULT HandBkgImages(const PWVariant& images) = 0;
  virtual HRESULT HandRawDataOfCacheImg(const PWVariant& data) = 0;
  virtual HRESULT GetLocalID(DWORD* localId) = 0;

 protected:
  ~IKWBkgPageWorker() = default;
};

// The embedded editor: the editor of the content pane, and the hidden background page of the
// image workers with a second document of its own.
struct IKWEmbedRichEditor : IBaseRichEditor {
  KW_DECLARE_IID("38E1F58D-5DDB-4214-B99C-A9768681D493");
  virtual HRESULT SetBkgHandler(IKWBkgPageWorker* worker) = 0;
  virtual HRESULT LoadBkgHTMLData(const char16_t* html) = 0;
  virtual HRESULT LoadBkgHTMLDataByURL(const char16_t* url) = 0;

 protected:
  ~IKWEmbedRichEditor() = default;
};

// The editor of the independent editor windows: the raw editor's operations only.
struct IKWWebRichEditor : IBaseRichEditor {
  KW_DECLARE_IID("7C0E2F51-6A4B-4D1E-9F30-2B8A5C7D1E03");

 protected:
  ~IKWWebRichEditor() = default;
};

// The listeners of editor events, registered with the platform core as extensions of this id;
// the editor passed is the outermost one (the wrapper when the control is wrapped).
struct IKWRichEditorEvents : IUnknown {
  KW_DECLARE_IID("7C0E2F51-6A4B-4D1E-9F30-2B8A5C7D1E04");
  virtual HRESULT OnStartEditContent(IBaseRichEditor* editor, BOOL firstEdit) = 0;
  virtual HRESULT OnExceedLimitLenText(IBaseRichEditor* editor, int exceedLen) = 0;
  virtual HRESULT OnHasEditContentChange(IBaseRichEditor* editor, BOOL hasContent) = 0;

 protected:
  ~IKWRichEditorEvents() = default;
};

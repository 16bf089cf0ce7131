// The rich editor as the module sees it: the raw control that hosts the editor page, its two
// wrappers (the embedded editor with its background document, the web editor of the editor
// windows), the events it raises to listeners, and the logic that decides for it.
#pragma once

#include <json/json.h>

#include <vector>

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"
#include "client/pw/PWVariant.h"
#include "client/services/IKWCallback.h"
#include "public/IKWCollectionView.h"
#include "public/IKWEntityLogic.h"

// The logic bound to an editor (the view's logic queried for it): what the control does with
// the page's requests, its loads, local saves and commits. The entity is the editor; the item is
// the note it shows (SetItem at the end of LoadData). Wrappers hold one base logic inside and
// override the commit operations; the base calls its outermost logic for MakeCommitData,
// ReportCommit and HandDataDone, so a wrapper's overrides take effect.
struct IKWRichEditorLogic : IKWEntityLogic {
  KW_DECLARE_IID("7C0E2F51-6A4B-4D1E-9F30-2B8A5C7D1E01");
  // Shows the item in the editor (its draft when it has one) and binds the logic to it.
  virtual HRESULT LoadData(IKWData* item) = 0;
  // Commits the edited page: reads it back and hands the record to the outer HandDataDone.
  virtual HRESULT HandEditData() = 0;
  virtual HRESULT HandleLocalImgByUserSel(PWVariant* result) = 0;
  virtual HRESULT HandleScreenSnap(PWVariant* result) = 0;
  virtual HRESULT OnRequireUndo(PWVariant* result) = 0;
  virtual HRESULT OnRequireFontFormat(PWVariant* result) = 0;
  virtual HRESULT OpenUrl(const char16_t* url) = 0;
  // The pictures among the dropped files as the page inserts them (JSON text); empty: nothing.
  virtual HRESULT HandleDropImages(const std::vector<CKWStringW>& paths, CKWStringW* json) = 0;
  virtual HRESULT HandForeImageSync(const PWVariant& argument, CKWStringW* out) = 0;
  // A failure keeps the editor read-only.
  virtual HRESULT OnClickEditArea() = 0;
  // Replaces picture sources in the page: entries {strSrcPath, strDstPath}.
  virtual HRESULT UpdateHTMLImgTag(IKWArray* images) = 0;
  virtual HRESULT OnDbClickImage(const char16_t* path, const PWVariant& json) = 0;
  // The commit record {strTitle, strText, strHtml, allImgList: [{PicName, PicRealPath}]} of an
  // image array of {strPath}; counted.
  virtual HRESULT MakeCommitData(const char16_t* title, const char16_t* text, const char16_t* html,
                                 IKWArray* images, IKWData** record) = 0;
  // The same from the page's image JSON ([{"rawData": path}]).
  virtual HRESULT MakeCommitDataFromJson(const char16_t* title, const char16_t* text, const char16_t* html,
                                         const Json::Value& images, IKWData** record) = 0;
  // The record of what the page holds now; `resetEdited` clears the edited mark.
  virtual HRESULT GetCommitData(IKWData** record, BOOL resetEdited) = 0;
  // S_OK when it saved; anything else (S_FALSE: nothing to do) is not logged as a save.
  virtual HRESULT SaveLocal(const char16_t* title, const char16_t* text, const char16_t* html,
                            const Json::Value& images) = 0;
  // The page has shown the content of the last load.
  virtual HRESULT OnHtmlContentLoadDone() = 0;
  // Where a full commit's record goes (the wrappers' policy).
  virtual HRESULT HandDataDone(IKWData* record, const Json::Value& images) = 0;
  virtual HRESULT ReportCommit(BOOL hasTitle) = 0;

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

// The base of the editor wrappers: an inner raw editor made by IBaseRichEditor's id through the
// framework's factory, told that the wrapper is its outer object, and every view and editor
// operation forwarded to it (E_FAIL without it).
#pragma once

#include "items/base/KWControlBase.h"
#include "public/IKWRichEditor.h"

// TMain is the wrapper's own interface, while the inner object is reached as IBaseRichEditor. Each
// override passes its arguments on and returns the inner editor's result, so no editing state is
// kept here. Methods that TMain adds beyond IBaseRichEditor aren't covered: the wrapper implements
// those itself, as CKWEmbedRichEditor does with SetBkgHandler.
template <class TMain>
class CKWRichEditorForwarder : public CKWControlBase<TMain, IBaseRichEditor> {
  static_assert(std::is_base_of_v<IBaseRichEditor, TMain>, "an editor wrapper is an editor");
  using B = IBaseRichEditor;
  using V = IKWCollectionView;

 public:
  // The logic is bound to the inner editor, not kept in the wrapper, so the inner editor's own
  // queries for IKWRichEditorLogic find what was set through the wrapper.
  HRESULT SetLogic(IUnknown* logic) override { return this->Forward(&V::SetLogic, logic); }
  HRESULT GetLogic(IUnknown** logic) override { return this->Forward(&V::GetLogic, logic); }
  HRESULT SetKeepAlive(DWORD keepAlive) override { return this->Forward(&V::SetKeepAlive, keepAlive); }
  HRESULT IsKeepAlive(DWORD* keepAlive) override { return this->Forward(&V::IsKeepAlive, keepAlive); }

  // A method added to IBaseRichEditor needs a forward here too, since this is how a call on the
  // wrapper reaches the inner editor.
  HRESULT ForwardHostFlag(int flag) override { return this->Forward(&B::ForwardHostFlag, flag); }
  HRESULT SetPageURL(const char16_t* url) override { return this->Forward(&B::SetPageURL, url); }
  HRESULT SetNeedHandHTML() override { return this->Forward(&B::SetNeedHandHTML); }
  HRESULT UpdateClientSize() override { return this->Forward(&B::UpdateClientSize); }
  HRESULT ResetCommStatus() override { return this->Forward(&B::ResetCommStatus); }
  HRESULT ResetContentEdited() override { return this->Forward(&B::ResetContentEdited); }
  HRESULT ResetNeedHandHTML() override { return this->Forward(&B::ResetNeedHandHTML); }
  HRESULT HasEditData(BOOL* has) override { return this->Forward(&B::HasEditData, has); }
  HRESULT IsContentEdited(BOOL* edited) override { return this->Forward(&B::IsContentEdited, edited); }
  HRESULT IsNeedHandHTML(BOOL* need) override { return this->Forward(&B::IsNeedHandHTML, need); }
  HRESULT SetAutoScaleImage(BOOL scale) override { return this->Forward(&B::SetAutoScaleImage, scale); }
  HRESULT SetContentEditable(BOOL editable) override { return this->Forward(&B::SetContentEditable, editable); }
  HRESULT GetContentEditable(BOOL* editable) override { return this->Forward(&B::GetContentEditable, editable); }
  // The inner editor keeps the content and the callback until its page has loaded, so the wrapper
  // neither waits nor holds them.
  HRESULT LoadHTMLData(const char16_t* title, const char16_t* html, IKWCallback* loaded) override {
    return this->Forward(&B::LoadHTMLData, title, html, loaded);
  }
  HRESULT LoadHTMLDataByURL(const char16_t* title, const char16_t* url, IKWCallback* loaded) override {
    return this->Forward(&B::LoadHTMLDataByURL, title, url, loaded);
  }
  // No default is written here when the call fails. ViewOf in the embedded editor ignores the
  // result and relies on its pointer starting as null.
  HRESULT GetWebView(IPWElement** web) override { return this->Forward(&B::GetWebView, web); }
  HRESULT GetHTMLTitle(CKWStringW* title) override { return this->Forward(&B::GetHTMLTitle, title); }
  HRESULT GetHTMLContent(CKWStringW* html, CKWStringW* origText, CKWStringW* noblankText, Json::Value* images) override {
    return this->Forward(&B::GetHTMLContent, html, origText, noblankText, images);
  }
  HRESULT GetHTMLData(CKWStringW* title, CKWStringW* html, CKWStringW* origText, CKWStringW* noblankText,
                      Json::Value* images) override {
    return this->Forward(&B::GetHTMLData, title, html, origText, noblankText, images);
  }
  HRESULT PassToWebForm(int first, int second) override { return this->Forward(&B::PassToWebForm, first, second); }
  // CKWEmbedRichEditor::SendBkg calls this, so background content reaches the page by the same
  // route as the editor's other script calls.
  HRESULT CallScriptNoReply(const char16_t* function, DWORD count, const CKWStringW* args, PWVariant* unused) override {
    return this->Forward(&B::CallScriptNoReply, function, count, args, unused);
  }
  HRESULT CallScript(const char16_t* function, DWORD count, const CKWStringW* args, PWVariant* answer) override {
    return this->Forward(&B::CallScript, function, count, args, answer);
  }
  // The inner editor calls this and the two load notices below on its outermost object, and the
  // forward brings them back to it. A wrapper that overrides one must still call this version, or
  // the inner editor misses its own handling.
  HRESULT SetContentEdited() override { return this->Forward(&B::SetContentEdited); }
  HRESULT OnEditorLoadComplete() override { return this->Forward(&B::OnEditorLoadComplete); }
  HRESULT OnHtmlContentLoadDone() override { return this->Forward(&B::OnHtmlContentLoadDone); }
};

// Belongs in the wrapper's interface map beside the entry for its own interface. Queries for the
// editor or view interface are then answered by the wrapper, so calls pass through its overrides.
#define KW_RICH_EDITOR_WRAPPER_ENTRIES()  \
  KW_CONTROL_BASE_ENTRIES()               \
  KW_INTERFACE_ENTRY(IBaseRichEditor)     \
  KW_INTERFACE_ENTRY(IKWCollectionView)

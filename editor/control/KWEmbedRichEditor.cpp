#include "editor/control/KWEmbedRichEditor.h"

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWFramework.h"
#include "editor/control/KWWebWindow.h"

namespace {

constexpr char16_t kEditorWebName[] = u"EditorWeb";

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> d;
  Util::Data::CreateKWData(&d);
  return d;
}

}  // namespace

HRESULT CKWEmbedRichEditor::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  web_ = KWCreateWebWindow(this, kEditorWebName);
  if (web_) {
    CKWComPtr<IPWWebPage> page;
    if (SUCCEEDED(Util::PW::CreateObject(KW_IID(IPWWebPage), &page)) && page)
      web_.As<IPWWebView>()->SetPage(page);
  }
  return S_OK;
}

HRESULT CKWEmbedRichEditor::FinalDestroy() {
  if (web_) web_.As<IPWWebView>()->SetPage(nullptr);
  web_.Release();
  pending_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}

HRESULT CKWEmbedRichEditor::Script(const char16_t* function, IKWData* args) {
  CKWComPtr<IPWWebView> web = web_ ? web_.As<IPWWebView>() : nullptr;
  if (!web) return E_FAIL;
  CKWComPtr<IKWData> result;
  return web->CallScript(function, args, &result);
}

HRESULT CKWEmbedRichEditor::ScriptFlag(const char16_t* function, BOOL value) {
  if (!loaded_) return S_OK;
  CKWComPtr<IKWData> args = NewTree();
  if (args) args->SetString("strValue", value ? u"TRUE" : u"FALSE");
  return Script(function, args);
}

HRESULT CKWEmbedRichEditor::SetFrameOption(BOOL option) {
  frameOption_ = option != FALSE;
  return S_OK;
}

HRESULT CKWEmbedRichEditor::LoadPage(const char16_t* url) {
  if (!url || !web_) return E_FAIL;
  web_.As<IPWWebView>()->Navigate(url);
  // Headless, a page is loaded as soon as it is opened.
  loaded_ = true;
  ScriptFlag(u"SetAutoScaleImage", autoScale_);
  ScriptFlag(u"SetContentEditable", editable_);
  if (pending_) {
    CKWComPtr<IKWData> content = std::move(pending_);
    Script(content->GetString("strFunction").c_str(), content);
  }
  return S_OK;
}

HRESULT CKWEmbedRichEditor::UpdateClientSize() {
  if (!loaded_) return S_OK;
  PWSize size{};
  GetSize(&size);
  CKWComPtr<IKWData> args = NewTree();
  if (!args) return E_OUTOFMEMORY;
  args->SetInt("cx", size.cx);
  args->SetInt("cy", size.cy);
  return Script(u"UpdateClientSize", args);
}

HRESULT CKWEmbedRichEditor::ResetCommStatus() {
  needHandleHtml_ = false;
  return S_OK;
}

HRESULT CKWEmbedRichEditor::SetAutoScaleImage(BOOL scale) {
  autoScale_ = scale ? TRUE : FALSE;
  return ScriptFlag(u"SetAutoScaleImage", autoScale_);
}

HRESULT CKWEmbedRichEditor::SetContentEditable(BOOL editable) {
  editable_ = editable ? TRUE : FALSE;
  if (!editable_) needHandleHtml_ = false;
  return ScriptFlag(u"SetContentEditable", editable_);
}

HRESULT CKWEmbedRichEditor::LoadContent(const char16_t* function, const char16_t* title, const char* key,
                                        const char16_t* value, BOOL flag) {
  CKWComPtr<IKWData> args = NewTree();
  if (!args) return E_OUTOFMEMORY;
  args->SetString("strFunction", function);
  args->SetString("strTitle", title ? title : u"");
  args->SetString(key, value ? value : u"");
  args->SetBool("bFlag", flag != FALSE);
  if (!loaded_) {
    pending_ = args;
    return S_OK;
  }
  return Script(function, args);
}

HRESULT CKWEmbedRichEditor::LoadHTMLData(const char16_t* title, const char16_t* html, BOOL flag) {
  return LoadContent(u"LoadHTMLData", title, "strHtml", html, flag);
}

HRESULT CKWEmbedRichEditor::LoadHTMLDataByURL(const char16_t* title, const char16_t* url, BOOL flag) {
  return LoadContent(u"LoadHTMLDataByURL", title, "strUrl", url, flag);
}

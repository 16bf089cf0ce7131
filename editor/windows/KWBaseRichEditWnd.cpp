/*
 * Creates the window from its skin part, puts one web editor in it and connects that editor with a
 * logic. The order is OnCreate, which makes and names the editor, then Init, which finds it by
 * name and joins it to the logic, then LoadData, which passes the item to the logic. Editor events
 * reach the two OnEditor handlers, which keep the new state and then call the virtual handlers
 * that a derived window can override.
 */
#include "editor/windows/KWBaseRichEditWnd.h"

#include "core/base/KWResources.h"
#include "editor/windows/IKWBPRichEditWnd.h"
#include "items/base/KWControlHelpers.h"

namespace {

constexpr char16_t kPart[] = u"Misc\\Trovary.xml|RichEditWnd";
// CKWBPRichEditWndMgr looks the editor up under the same name with a literal of its own, so a
// change here has to be made there too.
constexpr char16_t kEditorName[] = u"WebRichViewHost";

}  // namespace

template <class TMain>
CKWBaseRichEditWndT<TMain>::CKWBaseRichEditWndT() {
  KWCreateDelegate(editorEvents_, this);
  ConnectHandlerSlot<1>(editorEvents_, &CKWBaseRichEditWndT::OnEditorExceedLimitLenText);
  ConnectHandlerSlot<2>(editorEvents_, &CKWBaseRichEditWndT::OnEditorHasEditContentChange);
  RegisterListener<IKWRichEditorEvents>(editorEvents_);
}

template <class TMain>
CKWBaseRichEditWndT<TMain>::~CKWBaseRichEditWndT() {
  DropListener();
}

template <class TMain>
void CKWBaseRichEditWndT<TMain>::DropListener() {
  UnregisterListener<IKWRichEditorEvents>(editorEvents_);
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::OnCreate(IKWData* attributes, IKWData* data) {
  CKWWindowBase<TMain>::OnCreate(attributes, data);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += kPart;
  if (FAILED(this->CreateFromXtml(reference, nullptr, nullptr))) return E_FAIL;
  CKWComPtr<IPWFrame> area;
  FindChildFrame(this, u"RichEditArea", &area);
  FindChildImage(this, u"PromptIcon", &promptIcon_);
  FindChildStatic(this, u"PromptStatic", &prompt_);
  // The edit area is required, while the prompt icon and text may be missing. On failure the
  // window itself is left for the caller to destroy.
  if (!area) return E_FAIL;
  CKWComPtr<IKWWebRichEditor> editor;
  if (FAILED(Util::PW::CreateObject(KW_IID(IKWWebRichEditor), &editor)) || !editor) return E_FAIL;
  area->AddChild(editor);
  if (FAILED(editor->OnCreate(nullptr, nullptr))) {
    editor->Destroy();
    return E_FAIL;
  }
  editor->SetName(kEditorName);
  editor->SetAutoLayout(TRUE);
  editor->ForwardHostFlag(1);
  editor->UpdateClientSize();
  editor->SetAutoScaleImage(TRUE);
  editor->SetContentEditable(TRUE);
  editor->SetFocus();
  return S_OK;
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::FinalDestroy() {
  prompt_ = nullptr;
  promptIcon_ = nullptr;
  logic_ = nullptr;
  DropListener();
  return CKWWindowBase<TMain>::FinalDestroy();
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::LoadData(IKWData* item) {
  return logic_ ? logic_->LoadData(item) : E_FAIL;
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::HasContent(BOOL* hasContent) {
  if (!hasContent) return E_FAIL;
  *hasContent = hasContent_ ? TRUE : FALSE;
  return S_OK;
}

// The caller gets a reference of its own. Before Init the result is S_OK with a null logic, so the
// pointer needs a test as well.
template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::GetLogic(IKWRichEditorLogic** logic) {
  if (!logic) return E_FAIL;
  *logic = CKWComPtr<IKWRichEditorLogic>(logic_).Detach();
  return S_OK;
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::Init(const char16_t* url, IKWRichEditorLogic* logic) {
  if (!logic) return S_OK;
  if (logic_.get() != logic) logic_ = logic;
  CKWComPtr<IPWElement> host;
  FindChildElement(this, kEditorName, &host);
  CKWComPtr<IKWWebRichEditor> editor = host ? host.As<IKWWebRichEditor>() : CKWComPtr<IKWWebRichEditor>();
  if (!editor) return E_FAIL;
  // Both directions are set before the page address, so that the page starts loading with its
  // logic in place. OwnEditor depends on the entity set here.
  logic->SetEntity(editor);
  editor->SetLogic(logic);
  if (url && *url) editor->SetPageURL(url);
  return S_OK;
}

template <class TMain>
CKWComPtr<IKWWebRichEditor> CKWBaseRichEditWndT<TMain>::OwnEditor() {
  CKWComPtr<IUnknown> entity;
  if (!logic_ || FAILED(logic_->GetEntity(&entity)) || !entity) return nullptr;
  return entity.As<IKWWebRichEditor>();
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::OnEditorExceedLimitLenText(IBaseRichEditor* editor, int exceedLen) {
  CKWComPtr<IKWWebRichEditor> own = OwnEditor();
  if (!KWIsSameObject(editor, own)) return S_OK;
  // Stored before the virtual call, so an override already sees the new state. An excess of 12
  // sets the flag, 0 clears it.
  exceeded_ = exceedLen > 0;
  return this->OnExceedLimitLenText(exceedLen);
}

template <class TMain>
HRESULT CKWBaseRichEditWndT<TMain>::OnEditorHasEditContentChange(IBaseRichEditor* editor, BOOL hasContent) {
  CKWComPtr<IKWWebRichEditor> own = OwnEditor();
  if (!KWIsSameObject(editor, own)) return S_OK;
  hasContent_ = hasContent;
  return this->OnHasEditContentChange(hasContent);
}

// The member bodies live in this source file, so an interface used as TMain needs its
// instantiation here or the link fails.
template class CKWBaseRichEditWndT<IKWRichEditWnd>;
template class CKWBaseRichEditWndT<IKWWebRichEditWnd>;
template class CKWBaseRichEditWndT<IKWBPRichEditWnd>;

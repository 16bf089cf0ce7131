/*
 * Builds a toolbar from a named part of an XTML file, takes on that part's size and decides where
 * Tab goes. A profile gives the part's name and the buttons in order of preference. Create loads
 * the part, keeps its search edit and first available button, and installs a focus-order object
 * whose questions come back to this control and are answered through Give. FinalDestroy unbinds
 * that object before the elements are released.
 */
#include "window/toolbars/KWToolbarCtrl.h"

#include "core/base/KWCoreLog.h"
#include "core/codes/LogLevels.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWControlHelpers.h"

namespace {

const KWToolbarCtrlProfile& CollectionProfile() {
  // The order of the names counts: the first one found takes the focus after the edit, so
  // NewItemBtn comes before SyncDataBtn.
  static const KWToolbarCtrlProfile profile{u"CollectionToolbar", {u"NewItemBtn", u"SyncDataBtn", u"WebAssistBtn"}};
  return profile;
}

const KWToolbarCtrlProfile& GroupProfile() {
  static const KWToolbarCtrlProfile profile{u"GroupCollectToolbar", {u"SyncDataBtn", u"WebAssistBtn"}};
  return profile;
}

}  // namespace

CKWCollectionToolbarCtrl::CKWCollectionToolbarCtrl() : CKWToolbarCtrl(CollectionProfile()) {}
CKWGroupToolbarCtrl::CKWGroupToolbarCtrl() : CKWToolbarCtrl(GroupProfile()) {}

HRESULT CKWToolbarCtrl::Create(IPWFrame* pParent, IKWData*) {
  HRESULT hr = CKWControlBase::OnCreate(nullptr, nullptr);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWFrame> current;
  // Added only while it has no parent, so a control that is already placed is not added twice.
  if (pParent && FAILED(GetParent(&current))) pParent->AddChild(this);
  SetAutoLayout(TRUE);
  SetAnchor(u"TOPLEFT");
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|";
  reference.str() += profile_.part;
  part_ = nullptr;
  if (FAILED(CreateFrameByXtml(reference.c_str(), &part_, static_cast<IPWElement*>(this), nullptr)) || !part_) {
    TROVARY_LOG(kLogDetail, u"CKWToolbarCtrl::Create!no part %s", profile_.part);
    return E_FAIL;
  }
  // The control is as large as its part: the window's area places it at its top left.
  PWSize size{};
  if (SUCCEEDED(part_->GetSize(&size))) SetSize(size.cx, size.cy);
  CKWComPtr<IPWElement> part = part_.As<IPWElement>();
  edit_ = nullptr;
  FindChildFrame(part, u"edit", &edit_);
  firstButton_ = nullptr;
  // If NewItemBtn is missing, SyncDataBtn is tried next; if no name is found, firstButton_ stays
  // null and GetFocusButton fails.
  for (const char16_t* name : profile_.buttons)
    if (FindChildElement(part, name, &firstButton_)) break;
  // Tab enters the toolbar at the search edit, then its first button.
  Util::PW::SetTabGroup(this, TRUE);
  // The focus order is made once and kept when Create runs again.
  if (!focusOrder_) {
    CKWObject<CFocusOrder>* order = nullptr;
    if (SUCCEEDED(CKWObject<CFocusOrder>::Create(&order)) && order) focusOrder_.Attach(order);
  }
  if (focusOrder_) {
    focusOrder_->Bind(this);
    Util::PW::SetFocusOrder(this, focusOrder_.get());
  }
  return S_OK;
}

HRESULT CKWToolbarCtrl::CFocusOrder::GetFirstFocus(IPWFrame* frame, DWORD selector, IPWElement** element) {
  // The control pointer is null after FinalDestroy, so a late question fails instead of reaching a
  // destroyed control.
  return ctrl_ ? ctrl_->GetFocusEdit(frame, selector, element) : E_FAIL;
}
HRESULT CKWToolbarCtrl::CFocusOrder::GetNextFocus(IPWFrame* frame, DWORD selector, IPWElement** element) {
  return ctrl_ ? ctrl_->GetFocusButton(frame, selector, element) : E_FAIL;
}

HRESULT CKWToolbarCtrl::Give(IPWFrame* frame, DWORD selector, IPWElement* element, IPWElement** out) {
  if (!out) return E_POINTER;
  // Answers only for this control's own frame and selector 0; a missing edit or button is a
  // failure, with the output left untouched.
  if (frame != static_cast<IPWFrame*>(this) || selector != 0 || !element) return E_FAIL;
  // The caller gets a reference of its own and has to release it.
  element->AddRef();
  *out = element;
  return S_OK;
}

HRESULT CKWToolbarCtrl::GetFocusEdit(IPWFrame* frame, DWORD selector, IPWElement** out) {
  // The temporary pointer from As lives until Give has returned, and by then Give has added the
  // caller's reference.
  return Give(frame, selector, edit_ ? edit_.As<IPWElement>().get() : nullptr, out);
}

HRESULT CKWToolbarCtrl::GetFocusButton(IPWFrame* frame, DWORD selector, IPWElement** out) {
  return Give(frame, selector, firstButton_.get(), out);
}

HRESULT CKWToolbarCtrl::FinalDestroy() {
  if (focusOrder_) {
    focusOrder_->Bind(nullptr);
    Util::PW::SetFocusOrder(this, nullptr);
    focusOrder_ = nullptr;
  }
  edit_ = nullptr;
  firstButton_ = nullptr;
  part_ = nullptr;
  return CKWControlBase::FinalDestroy();
}

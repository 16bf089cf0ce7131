/*
 * Joins an edit and a popup list, both made on demand by Build, into one control. A choice in the
 * list comes back through an event sink to OnListChoice, which copies the item's text into the
 * edit, closes the list and raises the selection event. SetCurSel takes the same road by asking
 * the list to choose, so a new index is stored when the list reports it.
 */
#include "client/pw/PWComboBox.h"

#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWKinds.h"

namespace {
class CPWComboChoice : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  explicit CPWComboChoice(CPWComboBox* box) : box_(box) {}
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    if (box_ && id == kPWEventListItemChosen && args) box_->OnListChoice(args->param);
    return S_OK;
  }
  void Forget() { box_ = nullptr; }

 private:
  CPWComboBox* box_;
};
}  // namespace

CPWComboBox::~CPWComboBox() {
  // The list may keep the sink longer than the box lives; with its raw pointer cleared, a late
  // event does nothing.
  if (choiceSink_) static_cast<CPWComboChoice*>(choiceSink_.get())->Forget();
}

HRESULT CPWComboBox::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWComboBox)) return PWGiveInterface<IPWComboBox>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

void CPWComboBox::Build() {
  // The getters call Build as well, so the parts can exist before the first create; later calls
  // stop here.
  if (edit_) return;
  if (FAILED(PWCreateElementOfKind(kPWKindEdit, &edit_)) || FAILED(PWCreateElementOfKind(kPWKindPopupList, &list_)))
    return;
  edit_->SetName(u"ComboEdit");
  edit_->SetAnchor(u"fill");
  list_->SetName(u"ComboList");
  list_->SetHidden(TRUE);
  AddChild(edit_);
  AddChild(list_);
  KWCreateObject<CPWComboChoice>(&choiceSink_, this);
  list_.As<IPWElementEvents>()->AdviseEvent(kPWEventListItemChosen, choiceSink_);
}

void CPWComboBox::OnFirstCreate() { Build(); }

void CPWComboBox::OnFinalDestroy() {
  if (list_ && choiceSink_) list_.As<IPWElementEvents>()->UnadviseAllEvents(choiceSink_);
  edit_ = nullptr;
  list_ = nullptr;
}

HRESULT CPWComboBox::GetEdit(IPWEdit** edit) {
  if (!edit) return E_POINTER;
  Build();
  if (!edit_) return E_FAIL;
  return edit_->QueryInterface(KW_IID(IPWEdit), reinterpret_cast<void**>(edit));
}
HRESULT CPWComboBox::GetList(IPWPopupList** list) {
  if (!list) return E_POINTER;
  Build();
  if (!list_) return E_FAIL;
  return list_->QueryInterface(KW_IID(IPWPopupList), reinterpret_cast<void**>(list));
}
HRESULT CPWComboBox::ShowDropDown(BOOL show) {
  Build();
  if (!list_) return E_FAIL;
  const bool want = show != FALSE;
  // An unchanged state raises nothing, so drop-down and close-up events alternate.
  if (want == dropped_) return S_FALSE;
  dropped_ = want;
  list_->SetHidden(want ? FALSE : TRUE);
  return RaiseSimple(want ? kPWEventDropDown : kPWEventCloseUp, 0);
}
HRESULT CPWComboBox::IsDroppedDown(BOOL* dropped) { return PWGive(dropped, dropped_ ? TRUE : FALSE); }
HRESULT CPWComboBox::SetCurSel(int32_t index) {
  CKWComPtr<IPWPopupList> list;
  if (FAILED(GetList(&list))) return E_FAIL;
  // A negative index resets the stored one; the edit keeps its text and no event is raised.
  if (index < 0) {
    curSel_ = -1;
    return S_OK;
  }
  return list->ChooseListItem(static_cast<DWORD>(index));
}
HRESULT CPWComboBox::GetCurSel(int32_t* index) { return PWGive(index, curSel_); }

void CPWComboBox::OnListChoice(DWORD index) {
  // Handlers of the events raised below may drop the last outside reference to the box.
  CKWComPtr<IUnknown> keep = Outer();
  CKWComPtr<IPWPopupList> list;
  CKWComPtr<IPWEdit> edit;
  if (FAILED(GetList(&list)) || FAILED(GetEdit(&edit))) return;
  CKWStringW text;
  list->GetListItem(index, &text, nullptr);
  // Stored before the first event goes out, so a handler that asks GetCurSel gets the new index.
  curSel_ = static_cast<int32_t>(index);
  edit->SetEditText(text.c_str());
  ShowDropDown(FALSE);
  RaiseSimple(kPWEventComboSelChanged, index);
}

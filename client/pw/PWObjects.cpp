/*
 * Implements the modal boxes and the popup menu as objects driven by calls. A box collects its
 * texts and style, and DoModal turns them into a PWBoxCall and takes the answer from
 * TakeBoxAnswer. A menu holds element items and plain command items; showing it puts it into the
 * single open-menu slot. The Util::PW functions work on that slot: they choose an item by its
 * text, which empties the slot and sends kPWEventMenuCommand.
 */
#include "client/pw/PWObjects.h"

#include "client/pw/PWGive.h"

#include <atomic>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimerQueue.h"

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWKinds.h"
#include "client/pw/PWScript.h"
#include "client/pw/PWTypes.h"
#include "client/pw/PWWindow.h"

namespace {
// The first menu gets id 0x40000000, the next 0x40000001; the atomic step keeps menus made on
// different threads from sharing one.
std::atomic<DWORD> g_nextMenuId{0x40000000u};
// The slot is counted, so an open menu outlives its creator's reference, and showing another menu
// replaces it. It must hold only a CPWPopupMenu stored through IPWPopupMenu, because the choosers
// cast it back that way.
CKWComPtr<IUnknown>& OpenMenu() {
  static CKWComPtr<IUnknown> menu;
  return menu;
}
}  // namespace

HRESULT CPWMsgBox::InternalQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // One class serves as message box or input box, and input_ decides which interface it admits to;
  // a caller cannot query from one to the other.
  if (!input_ && (riid == KW_IID(IUnknown) || riid == KW_IID(IPWMsgBox))) {
    *ppv = static_cast<IPWMsgBox*>(this);
  } else if (input_ && (riid == KW_IID(IUnknown) || riid == KW_IID(IPWInputBox))) {
    *ppv = static_cast<IPWInputBox*>(this);
  } else {
    return E_NOINTERFACE;
  }
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}
HRESULT CPWMsgBox::SetCaption(const char16_t* caption) {
  caption_ = caption ? caption : u"";
  return S_OK;
}
HRESULT CPWMsgBox::SetMessage(const char16_t* text) {
  text_ = text ? text : u"";
  return S_OK;
}
HRESULT CPWMsgBox::SetBoxStyle(DWORD style) {
  style_ = style;
  return S_OK;
}
HRESULT CPWMsgBox::SetPrompt(const char16_t* prompt) { return SetMessage(prompt); }
HRESULT CPWMsgBox::SetInputText(const char16_t* text) {
  input_text_ = text ? text : u"";
  return S_OK;
}
HRESULT CPWMsgBox::GetInputText(CKWStringW* text) {
  return PWGive(text, input_text_);
}
HRESULT CPWMsgBox::DoModal(DWORD ownerHwnd, int32_t* answer) {
  // A box scripted to stay open runs on the test clock meanwhile, as a modal window does.
  const DWORD openMs = Util::PW::NextBoxOpenMs();
  if (openMs && KWClock::IsVirtual()) {
    // Work run by the loop may release the last outside reference to the box.
    CKWComPtr<IUnknown> keep(static_cast<IPWMsgBox*>(this));
    open_ = true;
    const uint64_t until = KWClock::TickCount64() + openMs;
    // With the clock at 1000 and openMs 500 the loop runs until 1500. Pending loop work goes
    // first, without moving the clock here; only when there is none is a timer fired, and with no
    // timer to fire the clock jumps to the end, which finishes the loop.
    while (KWClock::TickCount64() < until) {
      if (PWPumpManualLoops() > 0) continue;
      if (!KWTimerQueue::FireNextVirtual(until)) KWClockInternal::MoveVirtualTickTo(until);
    }
    open_ = false;
  }
  // Filled in after the loop, so texts changed and CenterWindow or Show calls made while the box
  // was open are part of what is reported.
  PWBoxCall call;
  call.placedAgain = placedAgain_;
  call.shownAgain = shownAgain_;
  call.kind = input_ ? u"inputbox" : u"msgbox";
  call.caption = caption_;
  call.text = text_;
  // An input box has fixed buttons; a style set with SetBoxStyle is ignored for it.
  call.style = input_ ? static_cast<DWORD>(kPWMsgBoxOkCancel) : style_;
  call.ownerHwnd = ownerHwnd;
  std::u16string typed = input_text_;
  int32_t a = Util::PW::TakeBoxAnswer(call, input_ ? &typed : nullptr);
  // Only OK keeps the typed text; after any other answer GetInputText still gives the earlier one.
  if (input_ && a == kPWAnswerOk) input_text_ = typed;
  if (answer) *answer = a;
  return S_OK;
}

HRESULT CPWMsgBox::CenterWindow(DWORD /*ownerHwnd*/) {
  if (!open_) return S_FALSE;
  ++placedAgain_;
  return S_OK;
}
HRESULT CPWMsgBox::Show() {
  if (!open_) return S_FALSE;
  ++shownAgain_;
  return S_OK;
}

CPWPopupMenu::CPWPopupMenu() : id_(g_nextMenuId.fetch_add(1)) {}
CPWPopupMenu::~CPWPopupMenu() {
  // Releasing alone would leave an item alive when someone else holds it, so each one is destroyed
  // explicitly.
  for (auto& e : elements_) e->Destroy();
}

HRESULT CPWPopupMenu::CreateMenuWindow(IPWElement* /*parent*/, IKWData* /*data*/) { return S_OK; }
HRESULT CPWPopupMenu::CreateMenuItem(IPWFrame** item) {
  if (!item) return E_POINTER;
  HRESULT hr = PWCreateElementOfKind(kPWKindListItem, item);
  if (SUCCEEDED(hr) && *item) (*item)->OnCreate(nullptr, nullptr);
  return hr;
}
HRESULT CPWPopupMenu::AppendItem(IPWFrame* item) {
  if (!item) return E_INVALIDARG;
  elements_.emplace_back(item);
  // subMenus_ runs parallel to elements_: every item gets a slot, null until SetItemSubMenu, so
  // one index serves both.
  subMenus_.emplace_back();
  return S_OK;
}
HRESULT CPWPopupMenu::SetItemSubMenu(IPWFrame* item, IPWPopupMenu* subMenu) {
  // A menu that was its own sub-menu would hold a reference to itself and never be freed.
  if (!item || !subMenu || subMenu == static_cast<IPWPopupMenu*>(this)) return E_INVALIDARG;
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i].get() != item) continue;
    subMenus_[i] = subMenu;
    return S_OK;
  }
  return E_INVALIDARG;
}
HRESULT CPWPopupMenu::GetItemSubMenu(DWORD index, IPWPopupMenu** subMenu) {
  if (!subMenu) return E_POINTER;
  *subMenu = nullptr;
  if (index >= elements_.size()) return E_INVALIDARG;
  if (!subMenus_[index]) return S_FALSE;
  return subMenus_[index].CopyTo(subMenu);
}
HRESULT CPWPopupMenu::ShowMenu(DWORD /*flags*/, int32_t x, int32_t y) {
  shownAt_ = PWPoint{x, y};
  OpenMenu() = static_cast<IPWPopupMenu*>(this);
  return S_OK;
}
HRESULT CPWPopupMenu::GetItemElement(DWORD index, IPWFrame** item) {
  if (!item) return E_POINTER;
  if (index >= elements_.size()) return E_INVALIDARG;
  return elements_[index].CopyTo(item);
}
HRESULT CPWPopupMenu::GetItemElementCount(DWORD* count) {
  return PWGive(count, static_cast<DWORD>(elements_.size()));
}
HRESULT CPWPopupMenu::GetShownAt(PWPoint* pt) { return PWGive(pt, shownAt_); }

HRESULT CPWPopupMenu::AppendMenuItem(DWORD command, const char16_t* text, DWORD flags) {
  items_.push_back({command, text ? text : u"", flags});
  return S_OK;
}
HRESULT CPWPopupMenu::AppendSeparator() {
  // Grayed, so that Choose passes over a separator even when asked for an empty text.
  items_.push_back({0, u"", kPWMenuGrayed});
  return S_OK;
}
HRESULT CPWPopupMenu::GetMenuItemCount(DWORD* count) {
  // Counts both kinds of item: 2 commands and 3 elements give 5, while GetItemElement accepts only
  // indexes 0 to 2.
  return PWGive(count, static_cast<DWORD>(items_.size() + elements_.size()));
}
HRESULT CPWPopupMenu::SetMenuSink(IPWElementEventSink* sink) {
  sink_ = sink;
  return S_OK;
}
HRESULT CPWPopupMenu::TrackPopup(PWPoint /*screenPt*/, DWORD /*ownerHwnd*/) {
  OpenMenu() = static_cast<IPWPopupMenu*>(this);
  return S_OK;
}
// Element items are searched before plain ones, and the first enabled item with exactly this text
// wins: a disabled "Copy" does not hide an enabled one after it. On E_FAIL the menu stays open.
HRESULT CPWPopupMenu::Choose(const std::u16string& text) {
  for (size_t i = 0; i < elements_.size(); ++i) {
    const CKWComPtr<IPWFrame>& element = elements_[i];
    CKWStringW itemText;
    BOOL enabled = FALSE;
    element->GetText(&itemText);
    element->IsEnabled(&enabled);
    if (itemText.str() != text || !enabled) continue;
    // An item with a sub-menu only opens it.
    if (subMenus_[i]) return E_FAIL;
    // The slot is emptied before the event goes out, so a menu opened by the handler is not
    // cleared afterwards. The local reference keeps the menu that was open alive until the event
    // returns.
    CKWComPtr<IUnknown> keep = OpenMenu();
    OpenMenu() = nullptr;
    CKWComPtr<IPWFrame> chosen = element;
    CKWStringW name;
    chosen->GetName(&name);
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetString("name", name.c_str());
    PWEventArgs args;
    args.id = kPWEventMenuCommand;
    args.data = data;
    return chosen->RaiseEvent(&args);
  }
  for (const Item& item : items_) {
    if (item.text != text || (item.flags & kPWMenuGrayed)) continue;
    CKWComPtr<IUnknown> keep = OpenMenu();
    OpenMenu() = nullptr;
    if (!sink_) return S_FALSE;
    PWEventArgs args;
    args.id = kPWEventMenuCommand;
    args.param = item.command;
    // A counted copy, because the handler may call SetMenuSink while it runs.
    CKWComPtr<IPWElementEventSink> sink = sink_;
    return sink->OnElementEvent(kPWEventMenuCommand, static_cast<IPWElement*>(this), &args);
  }
  return E_FAIL;
}
HRESULT CPWPopupMenu::ChooseInSubMenu(const std::u16string& text, const std::u16string& subText) {
  for (size_t i = 0; i < elements_.size(); ++i) {
    CKWStringW itemText;
    BOOL enabled = FALSE;
    elements_[i]->GetText(&itemText);
    elements_[i]->IsEnabled(&enabled);
    if (itemText.str() != text || !enabled || !subMenus_[i]) continue;
    CKWComPtr<IUnknown> keep(static_cast<IPWPopupMenu*>(this));
    // The cast below needs the sub-menu to be a CPWPopupMenu, as those of the menu builder are.
    CKWComPtr<IPWPopupMenu> sub = subMenus_[i];
    // A choice in the sub-menu closes the open menu, this one.
    return static_cast<CPWPopupMenu*>(sub.get())->Choose(subText);
  }
  return E_FAIL;
}
void CPWPopupMenu::Dismiss() {
  // Clears the slot only when this menu is the open one, so dismissing an older menu leaves a
  // newer one open.
  if (OpenMenu().get() == static_cast<IUnknown*>(static_cast<IPWPopupMenu*>(this))) OpenMenu() = nullptr;
}

HRESULT CPWPopupMenu::GetElementId(DWORD* id) {
  return PWGive(id, id_);
}
HRESULT CPWPopupMenu::GetKind(DWORD* kind) {
  return PWGive(kind, kPWKindMenu);
}
HRESULT CPWPopupMenu::SetName(const char16_t* name) {
  name_ = name ? name : u"";
  return S_OK;
}
HRESULT CPWPopupMenu::GetName(CKWStringW* name) {
  return PWGive(name, name_);
}
HRESULT CPWPopupMenu::AddDestroyListener(IPWDestroyListener*) { return E_NOTIMPL; }
HRESULT CPWPopupMenu::RemoveDestroyListener(IPWDestroyListener*) { return E_NOTIMPL; }
HRESULT CPWPopupMenu::GetFrameworkCore(void**) { return E_NOTIMPL; }

namespace Util {
namespace PW {
HRESULT GetOpenMenu(IUnknown** menu) {
  if (!menu) return E_POINTER;
  if (!OpenMenu()) return E_FAIL;
  return OpenMenu().CopyTo(menu);
}
HRESULT ChooseOpenMenuItem(const char16_t* text) {
  if (!OpenMenu()) return E_FAIL;
  // Choose empties the slot, which may hold the last reference to the menu whose method is
  // running.
  CKWComPtr<IUnknown> keep = OpenMenu();
  return static_cast<CPWPopupMenu*>(static_cast<IPWPopupMenu*>(keep.get()))->Choose(text ? text : u"");
}
HRESULT ChooseOpenSubMenuItem(const char16_t* itemText, const char16_t* subItemText) {
  if (!OpenMenu()) return E_FAIL;
  CKWComPtr<IUnknown> keep = OpenMenu();
  return static_cast<CPWPopupMenu*>(static_cast<IPWPopupMenu*>(keep.get()))
      ->ChooseInSubMenu(itemText ? itemText : u"", subItemText ? subItemText : u"");
}
HRESULT DismissOpenMenu() {
  if (!OpenMenu()) return S_FALSE;
  OpenMenu() = nullptr;
  return S_OK;
}
}  // namespace PW
}  // namespace Util

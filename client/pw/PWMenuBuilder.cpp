/*
 * Turns the contributions of an extension point into popup menu items and routes a chosen item
 * back to the contribution behind it. SetExtensionPoint and SetContext come before Build, which
 * reads both. Build records each command item as a choice with an index into contributions_;
 * OnElementEvent finds the sender among the choices and calls Invoke on that contribution.
 */
#include "client/pw/PWMenuBuilder.h"

#include "client/pw/PWEventIds.h"
#include "client/pw/PWObjects.h"

HRESULT CPWMenuBuilder::SetExtensionPoint(REFGUID point) {
  point_ = point;
  return S_OK;
}

HRESULT CPWMenuBuilder::SetContext(IKWData* context) {
  context_ = context;
  return S_OK;
}

HRESULT CPWMenuBuilder::Build(IPWPopupMenu* menu, DWORD* added) {
  if (!menu) return E_INVALIDARG;
  DWORD count = 0;
  for (PWContribution& contribution : PWContributionsAt(point_)) {
    CKWComPtr<IKWData> entry;
    contribution.callback->QueryItem(contribution.id, 0, context_, &entry);
    // The entry alone decides: a contribution that hands out none adds nothing, whatever QueryItem
    // returned.
    if (!entry) continue;
    // Stored before AddEntry so that the index passed on is already valid. The list only grows, so
    // the indexes kept in choices_ still hold after a second Build.
    contributions_.push_back(std::move(contribution));
    if (AddEntry(menu, entry, contributions_.size() - 1)) ++count;
  }
  if (added) *added = count;
  return S_OK;
}

CKWComPtr<IPWFrame> CPWMenuBuilder::MakeItem(IPWPopupMenu* menu, IKWData* properties, const std::u16string& name) {
  CKWComPtr<IPWFrame> item;
  if (FAILED(menu->CreateMenuItem(&item)) || !item) return nullptr;
  item->SetName(name.c_str());
  if (properties) {
    item->SetText(properties->GetString("text").c_str());
    item->SetEnabled(properties->GetBool("enable", true) ? TRUE : FALSE);
    const CKWStringW texture = properties->GetString("texture");
    if (!texture.IsEmpty()) item->SetBackground(texture.c_str());
  }
  return item;
}

void CPWMenuBuilder::AddChoice(IPWFrame* item, size_t contribution, const std::u16string& name) {
  CKWComPtr<IPWElementEvents> events;
  CKWComPtr<IPWElement> element;
  item->QueryInterface(KW_IID(IPWElementEvents), reinterpret_cast<void**>(&events));
  item->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&element));
  if (!events || !element) return;
  events->AdviseEvent(kPWEventMenuCommand, static_cast<IPWElementEventSink*>(this));
  // The element pointer is uncounted and serves only for comparison; it is not called through
  // later.
  choices_.push_back({element.get(), contribution, name});
}

bool CPWMenuBuilder::AddEntry(IPWPopupMenu* menu, IKWData* entry, size_t contribution) {
  CKWComPtr<IPWFrame> item = MakeItem(menu, entry, u"");
  if (!item || FAILED(menu->AppendItem(item))) return false;
  CKWComPtr<IKWData> subMenu;
  CKWComPtr<IKWData> children;
  // An entry without children is a command itself and is reported under an empty name. One with
  // children only opens them, so the choices are recorded for the children instead.
  if (FAILED(entry->GetData("subMenu", &subMenu)) || !subMenu || FAILED(subMenu->GetData("children", &children)) ||
      !children || children->GetCount() == 0) {
    AddChoice(item, contribution, u"");
    return true;
  }
  CKWComPtr<IPWPopupMenu> sub;
  if (FAILED(CKWObject<CPWPopupMenu>::CreateInstance(KW_IID(IPWPopupMenu), reinterpret_cast<void**>(&sub))) || !sub)
    return true;
  sub->CreateMenuWindow(nullptr, nullptr);
  for (size_t i = 0; i < children->GetCount(); ++i) {
    const std::string key = children->GetKeyAt(i);
    CKWComPtr<IKWData> child;
    CKWComPtr<IKWData> properties;
    if (FAILED(children->GetData(key.c_str(), &child)) || !child) continue;
    child->GetData("properties", &properties);
    // The child's key becomes the item's name and later the "name" given to Invoke: a child under
    // the key "copy" is reported as "copy".
    const std::u16string name = CKWStringW::FromUtf8(key).str();
    CKWComPtr<IPWFrame> childItem = MakeItem(sub, properties, name);
    if (!childItem || FAILED(sub->AppendItem(childItem))) continue;
    AddChoice(childItem, contribution, name);
  }
  menu->SetItemSubMenu(item, sub);
  return true;
}

HRESULT CPWMenuBuilder::OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs*) {
  if (id != kPWEventMenuCommand || !sender) return S_OK;
  // The sender is queried for the same interface AddChoice stored, so that the two pointers can be
  // compared.
  CKWComPtr<IPWElement> identity;
  sender->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&identity));
  for (const Choice& choice : choices_) {
    if (choice.item != identity.get()) continue;
    // The contribution's answer may take the menu and this builder down.
    CKWComPtr<IUnknown> keep(static_cast<IPWMenuBuilder*>(this));
    // Callback, id and context are copied out first, because a Build or SetContext during Invoke
    // could move or replace the members.
    CKWComPtr<IKWExtensionCallback> callback = contributions_[choice.contribution].callback;
    const DWORD contributionId = contributions_[choice.contribution].id;
    CKWComPtr<IKWData> chosen;
    if (FAILED(Util::Data::CreateKWData(&chosen)) || !chosen) return E_OUTOFMEMORY;
    chosen->SetString("name", choice.name.c_str());
    CKWComPtr<IKWData> context = context_;
    return callback ? callback->Invoke(contributionId, 0, chosen, context) : S_OK;
  }
  return S_OK;
}

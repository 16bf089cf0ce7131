/*
 * Turns the contributions registered at one extension point into a row of buttons, and hands a
 * click on one back to the callback that supplied it. The point, the item and the "Button" name
 * must be set before the element is first created, because the filling happens then. Each button
 * stays paired with its command id and callback in contributions_, which the click handler
 * searches by element pointer.
 */
#include "client/pw/PWExtensionBar.h"

#include <algorithm>
#include <cstring>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWContributions.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWKinds.h"

namespace {

// "size": two u32 values, width then height.
bool ReadSize(IKWData* attributes, PWSize* size) {
  CKWComPtr<IKWBuffer> buffer;
  // Anything under eight bytes is refused and leaves *size untouched, so the caller's zero size
  // stands.
  if (FAILED(attributes->GetBuffer("size", &buffer)) || !buffer || buffer->GetSize() < 2 * sizeof(uint32_t))
    return false;
  uint32_t values[2] = {};
  std::memcpy(values, buffer->GetData(), sizeof(values));
  *size = {static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1])};
  return true;
}

}  // namespace

HRESULT CPWExtensionBar::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWExtensionBar)) return PWGiveInterface<IPWExtensionBar>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

HRESULT CPWExtensionBar::SetExtensionPoint(REFGUID point) {
  point_ = point;
  return S_OK;
}

HRESULT CPWExtensionBar::SetItemData(IKWData* item) {
  item_ = item;
  return S_OK;
}

bool CPWExtensionBar::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  if (key != "Button") return false;
  buttonName_ = value;
  return true;
}

void CPWExtensionBar::OnFirstCreate() { Fill(); }

void CPWExtensionBar::OnFinalDestroy() { contributions_.clear(); }

void CPWExtensionBar::Fill() {
  const std::vector<PWContribution> contributions = PWContributionsAt(point_);
  // With nothing contributed the bar keeps the size it already had.
  if (contributions.empty()) return;
  int32_t x = 0, height = 0;
  for (const PWContribution& contribution : contributions) {
    const CKWComPtr<IKWExtensionCallback>& callback = contribution.callback;
    const DWORD id = contribution.id;
    CKWComPtr<IKWData> attributes;
    callback->QueryItem(id, 0, item_, &attributes);
    // An extension that hands back no attributes gets no button and takes no room in the row.
    if (!attributes) continue;
    CKWComPtr<IPWFrame> button;
    if (FAILED(PWCreateElementOfKind(kPWKindButton, &button)) || !button) continue;
    button->OnCreate(nullptr, nullptr);
    if (!buttonName_.empty()) button->SetName(buttonName_.c_str());
    PWSize size{};
    if (ReadSize(attributes, &size)) button->SetSize(size.cx, size.cy);
    const CKWStringW texture = attributes->GetString("texture");
    if (!texture.IsEmpty()) button->SetBackground(texture.c_str());
    CKWComPtr<IKWData> shown;
    if (SUCCEEDED(Util::Data::CreateKWData(&shown)) && shown) {
      for (const char* key : {"toolTip", "textimagerelation"})
        if (attributes->HasField(key)) shown->SetString(key, attributes->GetString(key));
      button->SetAttributes(shown);
    }
    button->SetPos(x, 0);
    // Buttons of 20x16 and 30x24 land at x 0 and 20, and the bar ends up 50x24.
    x += size.cx;
    AddChild(button);
    Contribution made;
    made.button = FromElement(button);
    made.id = id;
    made.callback = callback;
    contributions_.push_back(std::move(made));
    height = std::max(height, size.cy);
  }
  SetSize(x, height);
}

void CPWExtensionBar::OnButtonClicked(CPWElement* button) {
  CKWComPtr<IKWData> item = item_;
  for (const Contribution& c : contributions_) {
    if (c.button != button) continue;
    // The call may take the bar down: what it needs is held here.
    CKWComPtr<IKWExtensionCallback> callback = c.callback;
    const DWORD id = c.id;
    if (callback) callback->Invoke(id, 0, nullptr, item);
    // Leave at once: after Invoke the vector behind `c` may already be cleared.
    return;
  }
}

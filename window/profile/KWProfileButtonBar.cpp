/*
 * Replaces the header's button bar: the old bar leaves its parent and is destroyed, a new element
 * goes under the area, and the client's extension bar is filled for the item and placed inside it.
 * The element then takes the width that the extension bar reports. The caller keeps the returned
 * element and passes it back in at the next rebuild.
 */
#include "client/pw/IPWExtensionBar.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWControlHelpers.h"
#include "window/profile/KWProfileLogicWrapper.h"

namespace {
constexpr int32_t kBarHeight = 22;
}

CKWComPtr<IPWFrame> KWFindProfileExtArea(IPWFrame* ctrl) {
  CKWComPtr<IPWFrame> area;
  if (!ctrl || !FindChildFrame(CKWComPtr<IPWFrame>(ctrl).As<IPWElement>(), u"ProfileExtArea", &area)) return nullptr;
  return area;
}

CKWComPtr<IPWFrame> KWRebuildProfileBar(IPWFrame* area, CKWComPtr<IPWFrame> bar, IKWData* item, REFGUID point,
                                        const char16_t* buttonName) {
  // The old bar goes before the area is checked, so a null result also means that the old one no
  // longer exists.
  if (bar) {
    CKWComPtr<IPWFrame> parent;
    if (SUCCEEDED(bar->GetParent(&parent)) && parent) parent->RemoveChild(bar);
    bar->Destroy();
    bar = nullptr;
  }
  CKWComPtr<IPWElement> element;
  if (!area || !CreateElementObject(&element) || !element) return nullptr;
  CKWComPtr<IPWFrame> made = element.As<IPWFrame>();
  if (!made) return nullptr;
  made->OnCreate(nullptr, nullptr);
  area->AddChild(made);
  made->SetAnchor(u"left|top");
  made->SetSize(1, kBarHeight);
  CKWComPtr<IPWFrame> extensions;
  // The empty element is still returned here, so the caller holds it and the next rebuild can
  // remove it.
  if (FAILED(Util::PW::CreateObject(KW_IID(IPWExtensionBar), KW_IID(IPWFrame), reinterpret_cast<void**>(&extensions))) ||
      !extensions)
    return made;
  if (buttonName) {
    CKWComPtr<IKWData> attributes;
    if (SUCCEEDED(Util::Data::CreateKWData(&attributes)) && attributes) {
      attributes->SetString("Button", buttonName);
      extensions->SetAttributes(attributes);
    }
  }
  if (CKWComPtr<IPWExtensionBar> filled = extensions.As<IPWExtensionBar>()) {
    filled->SetItemData(item);
    filled->SetExtensionPoint(point);
  }
  made->AddChild(extensions);
  extensions->OnCreate(nullptr, nullptr);
  // The element takes the room of the buttons it was given.
  PWSize size{};
  extensions->GetSize(&size);
  // A width of 0 or 1 keeps the 1 x 22 set above; a bar 52 wide makes it 52 x 22.
  if (size.cx > 1) made->SetSize(size.cx, kBarHeight);
  return made;
}

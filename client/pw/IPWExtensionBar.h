// The client's extension bar: a row of buttons that the extensions registered for one extension
// point contribute for an item. Each registered IKWExtensionCallback is asked for its button by
// the id it was registered with: QueryItem (id, 0, item data, out attributes), no attributes no
// button; a click of the button is reported as Invoke (id, command 0, no data, item data). The
// attributes of a button: "size" (a buffer of two u32, width and height), "toolTip", "texture"
// (its picture) and "textimagerelation". The bar's own attribute "Button" names its buttons.
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWGuid.h"
#include "client/com/KWUnknown.h"

struct IPWExtensionBar : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50040");
  // Both are read when the bar is created (IPWFrame::OnCreate) under its parent.
  virtual HRESULT SetExtensionPoint(REFGUID point) = 0;
  virtual HRESULT SetItemData(IKWData* item) = 0;

 protected:
  ~IPWExtensionBar() = default;
};

// The client's extension points of the bars it offers other modules.
namespace KWExtBarPoint {
// The buttons of the personal collection window's profile header, for the item it shows.
inline constexpr GUID TrovaryProfile = KWGuidLiteral("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50041");
}  // namespace KWExtBarPoint

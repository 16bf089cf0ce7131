// The client's menu builder: fills a popup menu with the entries that the contributions
// registered at one extension point of the platform core give for a context (the row a menu is
// opened on). Each registered IKWExtensionCallback is asked for its entry by the id it was
// registered with: QueryItem (id, 0, context, out entry); no entry, nothing shown. An entry is
// {"text", "texture", "enable" (absent: enabled), "subMenu" = {"children" = {<name> =
// {"properties" = {"text", "texture", "enable"}}, ...}}}, the children in the order they were
// put in. Choosing an entry is reported to the contribution that gave it as Invoke (id, code 0,
// chosen {"name": the child's name, empty for an entry without sub-menu}, context).
#pragma once

#include "client/basalt/KWData.h"
#include "client/com/KWGuid.h"
#include "client/com/KWUnknown.h"
#include "client/pw/IPWWidgets.h"

struct IPWMenuBuilder : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50050");
  virtual HRESULT SetExtensionPoint(REFGUID point) = 0;
  virtual HRESULT SetContext(IKWData* context) = 0;
  // Appends the contributions' entries to the menu, in the order they were registered, and
  // gives how many it appended.
  virtual HRESULT Build(IPWPopupMenu* menu, DWORD* added) = 0;

 protected:
  ~IPWMenuBuilder() = default;
};

// The client's extension points of the context menus it builds for other modules.
namespace KWMenuPoint {
// The row menu of the personal collection's list, and that of a group collection's list.
inline constexpr GUID TrovaryRowMenu = KWGuidLiteral("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50051");
inline constexpr GUID GroupCollectionRowMenu = KWGuidLiteral("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50052");
}  // namespace KWMenuPoint

/*
 * Builds a list row's popup menu from contributions registered with the platform core and routes
 * the core's callbacks back to the list logic. The constructor wires one sink to OnQueryItem and
 * OnInvoke, and Register hands that same sink to the core for each id. Show gives the builder the
 * row's ids as context, and both callbacks pass to handler_, a raw pointer that is not owned here.
 */
#include "window/main/KWRowMenu.h"

#include <algorithm>

#include "client/basalt/KWStringTable.h"
#include "client/pw/IPWMenuBuilder.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "items/base/KWControlHelpers.h"

CKWComPtr<IKWData> RowMenuDeleteEntry() {
  CKWComPtr<IKWData> entry;
  if (FAILED(Util::Data::CreateKWData(&entry)) || !entry) return nullptr;
  entry->SetString("text", KWLoadString(u"Trovary_MenuItem_Delete", GetPlatformModuleName().c_str()).c_str());
  return entry;
}

CKWRowMenu::CKWRowMenu(IKWRowMenuHandler* handler, REFGUID point) : handler_(handler), point_(point) {
  CreateDispatchSink3(sink_, this);
  ConnectHandlerSlot<0>(sink_, &CKWRowMenu::OnQueryItem);
  ConnectHandlerSlot<2>(sink_, &CKWRowMenu::OnInvoke);
}

CKWRowMenu::~CKWRowMenu() {
  if (sink_) {
    // The call takes no id, so it runs once per registered id, and before the handlers are
    // disconnected, while the sink can still answer.
    for (size_t i = 0; i < registered_.size(); ++i)
      CoreUnregisterExtension(point_, static_cast<IKWExtensionCallback*>(sink_.get()));
    DisconnectHandlers3(sink_);
  }
  ReleaseDelegate(sink_);
}

bool CKWRowMenu::Register(REFGUID kind, DWORD id) {
  // Duplicates are judged by id alone: a known id returns true without reaching the core, whatever
  // its kind.
  if (std::find(registered_.begin(), registered_.end(), id) != registered_.end()) return true;
  if (!sink_ || !CoreRegisterExtension(point_, kind, id, static_cast<IKWExtensionCallback*>(sink_.get())))
    return false;
  // Stored only after the core accepted it, so the destructor's calls match the registrations.
  registered_.push_back(id);
  return true;
}

bool CKWRowMenu::Show(int32_t x, int32_t y, DWORD itemId, DWORD folderId) {
  CKWComPtr<IPWPopupMenu> menu;
  if (!CreatePopupMenu(&menu) || !menu) return false;
  menu->CreateMenuWindow(nullptr, nullptr);
  CKWComPtr<IPWMenuBuilder> builder;
  CKWComPtr<IKWData> context;
  if (!CreateInnerObject(&builder) || !builder || FAILED(Util::Data::CreateKWData(&context)) || !context) return false;
  context->SetDWord("dwId", itemId);
  context->SetDWord("dwFolderId", folderId);
  builder->SetContext(context);
  builder->SetExtensionPoint(point_);
  DWORD added = 0;
  builder->Build(menu, &added);
  DWORD count = 0;
  menu->GetItemElementCount(&count);
  // The menu's own element count decides, not what Build reports.
  if (count == 0) return false;
  menu->ShowMenu(0, x, y);
  return true;
}

HRESULT CKWRowMenu::OnQueryItem(DWORD id, DWORD, IKWData* context, IKWData** entry) {
  if (!entry) return E_POINTER;
  *entry = nullptr;
  return handler_ ? handler_->BuildRowMenuEntry(id, context, entry) : E_FAIL;
}

// Only the choice itself (code 0) is a command; other codes are the client's notices.
HRESULT CKWRowMenu::OnInvoke(DWORD id, DWORD code, IKWData* chosen, IKWData* context) {
  if (code != 0 || !handler_) return S_OK;
  return handler_->RunRowMenuCommand(id, chosen, context);
}

// The collect entries the client asks for when it builds its menus, buttons and tooltips.
#include "client/granite/KWContact.h"
#include "client/services/IKWChatServices.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWResources.h"
#include "core/records/CodeTables.h"
#include "hostui/extmgr/ExtCollectHelpers.h"
#include "hostui/extmgr/ExtServerConfig.h"
#include "hostui/extmgr/TrovaryExtMgr.h"

namespace {

using ExtCollect::LoadText;
using ExtCollect::NewTree;

CKWStringW Texture(const char16_t* file) { return GetResPathPrefix() + CKWStringW(file); }

// A new entry with its text (none for an empty key) and the collection's picture.
CKWComPtr<IKWData> NewEntry(const char16_t* textKey, const char16_t* texture = u"Misc\\Trovary\\trovary.png") {
  // Yields null when no tree can be made. Callers may pass that straight to GiveEntry, which turns
  // it into E_FAIL.
  CKWComPtr<IKWData> entry = NewTree();
  if (!entry) return {};
  if (textKey) entry->SetString("text", LoadText(textKey).c_str());
  entry->SetString("texture", Texture(texture).c_str());
  return entry;
}

// Detach moves the entry's one reference to the caller, who has to release it. Without it the
// smart pointer would drop that reference on return and leave *item dangling. For a null entry
// *item is left as it was.
HRESULT GiveEntry(CKWComPtr<IKWData> entry, IKWData** item) {
  if (!entry) return E_FAIL;
  *item = entry.Detach();
  return S_OK;
}

// The two targets of a collect: the personal collection and the chat group's.
CKWComPtr<IKWData> BuildCollectTargetSubMenu() {
  // Each child is keyed by its displayed text in UTF-8, not by the resource key. The two texts
  // must therefore differ in every language, or the second GetOrCreateData would find the first
  // child again and the menu would have one target.
  CKWComPtr<IKWData> menu = NewTree();
  if (!menu) return {};
  CKWComPtr<IKWData> children;
  menu->GetOrCreateData("children", &children);
  for (const char16_t* key : {u"Trovary_MenuName", u"GroupCollection_MenuName"}) {
    const CKWStringW text = LoadText(key);
    const std::string name = text.ToUtf8();
    CKWComPtr<IKWData> child;
    children->GetOrCreateData(name.c_str(), &child);
    CKWComPtr<IKWData> properties;
    child->GetOrCreateData("properties", &properties);
    properties->SetString("text", text.c_str());
  }
  return menu;
}

}  // namespace

// A missing service, a failed query and a missing list all count as the group not having the app.
// The menu builders then give the plain entry without a sub menu.
bool CTrovaryExtMgr::GroupHasApp(DWORD groupCode, DWORD appId) {
  CKWComPtr<IKWGroupAppService> service;
  if (!CoreGetService(SID_KWGroupAppService, &service) || !service) return false;
  CKWComPtr<IKWGroupAppList> list;
  if (FAILED(service->GetGroupAppList(groupCode, 0, &list)) || !list) return false;
  for (DWORD i = 0; i < list->GetCount(); ++i) {
    UINT64 id = 0;
    // The list holds 64-bit ids while appId has 32 bits, so the upper half must be zero as well.
    // By the lower half alone, 0x100000005 would pass for app 5.
    if (SUCCEEDED(list->GetAt(i, &id)) && static_cast<DWORD>(id) == appId && (id >> 32) == 0) return true;
  }
  return false;
}

HRESULT CTrovaryExtMgr::OnQueryMsgSelectMenu(DWORD, DWORD, IKWData* context, IKWData** item) {
  if (!context || !item) return E_INVALIDARG;
  CKWComPtr<IKWData> entry = NewEntry(u"Trovary_MsgSelectContextMenu");
  if (!entry) return E_FAIL;
  // The chat type arrives as a name and is turned into a number to choose the report id: type 2,
  // for example, gives 0x80040D3. A type other than 1, 2 or 3 keeps the entry but leaves its
  // report id empty.
  const DWORD chatType = ChatTypeFromName(context->GetString("bsChatType"));
  const char16_t* reportId = chatType == 1 ? u"0x8003EB3" : chatType == 2 ? u"0x80040D3" : chatType == 3 ? u"0x80040CA" : u"";
  entry->SetString("reportId", reportId);
  return GiveEntry(entry, item);
}

// Init binds this one query to three sinks, so the entry must not depend on which menu is asking.
// The context is required but none of its fields are read.
HRESULT CTrovaryExtMgr::OnQueryCollectMenuItem(DWORD, DWORD, IKWData* context, IKWData** item) {
  if (!context || !item) return E_FAIL;
  *item = nullptr;
  return GiveEntry(NewEntry(u"Trovary_MsgSelectContextMenu"), item);
}

HRESULT CTrovaryExtMgr::OnQueryChatRightClickMenu(DWORD, DWORD, IKWData* context, IKWData** item) {
  if (!context || !item) return E_FAIL;
  // There must be something to collect, in the selection or in the clicked message, and it must
  // not be a store face. Otherwise the answer is S_OK with no entry.
  if (!(SelectionHasContent(context) || ClickedMessageHasContent(context)) || context->GetBool("bsIsStoreFace"))
    return S_OK;
  CKWComPtr<IKWData> entry = NewEntry(u"Trovary_ChatFrameRightClickMenu");
  if (!entry) return E_FAIL;
  // The sub menu needs frame type 1 and a group that has the collection app. The frame id is
  // converted to a group code first, because GroupHasApp looks groups up by code. The type is
  // tested first, so other frames cost no service call.
  if (context->GetInt("nChatFrameType", 0) == 1 &&
      GroupHasApp(Util::Group::GetGroupCodeByUin(context->GetDWord("dwChatFrameID")), kGroupCollectionAppId))
    entry->SetData("subMenu", BuildCollectTargetSubMenu());
  return GiveEntry(entry, item);
}

HRESULT CTrovaryExtMgr::OnQueryVoiceMsgMenu(DWORD, DWORD, IKWData* context, IKWData** item) {
  if (!context || !item) return E_FAIL;
  *item = nullptr;
  CKWComPtr<IKWData> entry = NewEntry(u"Trovary_ChatFrameRightClickMenu");
  if (!entry) return E_FAIL;
  // The key nChatType holds a frame type here, as CollectVoiceMsg also reads it. A message of
  // source 2 keeps the plain entry even in a group that has the app.
  if (context->GetInt("nChatType", 0) == 1 && context->GetInt("nSource", 0) != 2 &&
      GroupHasApp(Util::Group::GetGroupCodeByUin(context->GetDWord("dwToUin")), kGroupCollectionAppId))
    entry->SetData("subMenu", BuildCollectTargetSubMenu());
  return GiveEntry(entry, item);
}

HRESULT CTrovaryExtMgr::OnQueryImageViewerMenu(DWORD, DWORD, IKWData* context, IKWData** item) {
  if (!context || !item) return E_FAIL;
  *item = nullptr;
  // The default is true: a context without this key still gets the entry, and only an explicit
  // false leaves it out.
  if (!context->GetBool("g_bShowCollectionBtn", true)) return S_OK;
  CKWComPtr<IKWData> entry = NewEntry(u"Trovary_CFImageViewrMenu");
  if (!entry) return E_FAIL;
  // A store face keeps its entry here but greyed out, whereas the chat's right-click menu leaves
  // it out.
  if (context->GetBool("bsIsStoreFace")) entry->SetBool("enable", false);
  return GiveEntry(entry, item);
}

HRESULT CTrovaryExtMgr::OnQueryFaceEditTip(DWORD, DWORD, IKWData*, IKWData** item) {
  if (!item) return E_INVALIDARG;
  // A null key leaves "text" unset, so the entry shows just the picture and its tooltip.
  CKWComPtr<IKWData> entry = NewEntry(nullptr);
  if (!entry) return E_FAIL;
  entry->SetString("toolTip", LoadText(u"Trovary_FaceEditTip").c_str());
  return GiveEntry(entry, item);
}

HRESULT CTrovaryExtMgr::OnQueryFaceEditButton(DWORD, DWORD, IKWData*, IKWData** item) {
  if (!item) return E_INVALIDARG;
  CKWComPtr<IKWData> entry = NewEntry(nullptr);
  if (!entry) return E_FAIL;
  entry->SetString("toolTip", LoadText(u"Trovary_FaceEditTip").c_str());
  // This flag is all that sets the button's entry apart from the tip's.
  entry->SetBool("bButton", true);
  return GiveEntry(entry, item);
}

// The address is fetched only to learn whether the item is shown, and is then dropped.
// OnMainMenuItem asks for it again when the item is chosen, so a configuration pushed in between
// takes effect.
HRESULT CTrovaryExtMgr::OnQueryMainMenuItem(DWORD, DWORD, IKWData* context, IKWData** item) {
  if (!context || !item) return S_OK;
  IExtServerConfig* config = ExtServerConfig();
  CKWStringW url;
  if (!config || !config->GetMainMenuToolItem(&url)) return S_OK;
  return GiveEntry(NewEntry(u"Trovary_MainMenu_ToolMenuItem", u"Misc\\Trovary\\MainMenuItem.png"), item);
}

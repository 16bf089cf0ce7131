/*
 * Decides whether the current user may delete a group item: the author test on the loaded record
 * comes first, and the admin and creator flags are asked for only when it fails.
 */
#include "core/stored/GroupItemRights.h"

#include "client/granite/KWContact.h"
#include "core/base/KWCoreServices.h"
#include "core/records/ItemRecord.h"
#include "public/IGroupCollectionMgr.h"

BOOL CanDeleteGroupItem(DWORD groupCode, DWORD lid) {
  CKWComPtr<IGroupCollectionMgr> mgr;
  CKWComPtr<IKWData> item;
  if (!GetGroupCollectionMgr(&mgr) || !mgr || FAILED(mgr->GetItem(lid, &item)) || !item) return FALSE;
  const DWORD self = Util::Contact::GetSelfUin();
  if (item->GetDWord(ItemKey::dwAuthorUin, 0) == self) return TRUE;
  BOOL isAdmin = FALSE;
  BOOL isCreator = FALSE;
  Util::Group::GetIsUserAdminOrCreator(Util::Group::GetGroupUinByCode(groupCode), self, &isAdmin, &isCreator);
  return isAdmin || isCreator;
}

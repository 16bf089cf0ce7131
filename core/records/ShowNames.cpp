/*
 * Turns the ids stored with an item into display text by asking the contact and group directory.
 * The functions share one pattern: the output is cleared first, then a switch on the chat or
 * source type picks the lookup, with no name for a type it does not list. Group lookups first
 * convert the stored code with GroupUinFromCode, while discussion ids are passed on unchanged.
 */
#include "core/records/ShowNames.h"

#include "client/basalt/KWStringTable.h"
#include "client/granite/KWContact.h"
#include "core/records/CodeTables.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWResources.h"

void GetAuthorShowName(CKWStringW& name, int chatType, DWORD groupOrDiscussId, DWORD authorUin) {
  name.Empty();
  // Checked before the switch, so the user's own entries show the public name in every chat type,
  // even where a group member name exists.
  if (authorUin == Util::Contact::GetSelfUin()) {
    name = Util::Contact::GetPublicName(authorUin);
    return;
  }
  switch (chatType) {
    case 1:
      name = Util::Contact::GetPublicName(authorUin);
      break;
    case 2:
      // Tested before the member lookup, so this uin gets a label from the string table without a
      // directory call.
      if (authorUin == ItemRecord::kAnonymousAuthorUin) {
        name = KWLoadString(u"Trovary_Anonymity", GetPlatformModuleName());
        break;
      }
      name = Util::Group::GetGroupMemShowName(GroupUinFromCode(groupOrDiscussId), authorUin);
      // An empty member name falls back to the public name, as in the discussion case below.
      if (name.IsEmpty()) name = Util::Contact::GetPublicName(authorUin);
      break;
    case 3:
      name = Util::Group::GetDiscussMemShowName(groupOrDiscussId, authorUin);
      if (name.IsEmpty()) name = Util::Contact::GetPublicName(authorUin);
      break;
    default:
      break;
  }
}

void GetSourceShowName(CKWStringW& name, DWORD sourceType, DWORD groupOrDiscussId, DWORD uin) {
  name.Empty();
  switch (sourceType) {
    case ItemSource_Contact:
      name = Util::Contact::GetPublicName(uin);
      break;
    case ItemSource_Group:
      name = Util::Group::GetGroupName(GroupUinFromCode(groupOrDiscussId));
      break;
    case ItemSource_Discuss:
      name = Util::Group::GetDiscussName(groupOrDiscussId);
      break;
    case ItemSource_Email:
      name = u"EMAIL";
      break;
    case ItemSource_Phone:
      name = u"PHONE";
      break;
    default:
      break;
  }
}

void GetChatName(CKWStringW& name, int chatType, DWORD id) {
  name.Empty();
  switch (chatType) {
    case 1:
      name = Util::Contact::GetPublicName(id);
      break;
    case 2:
      name = Util::Group::GetGroupName(GroupUinFromCode(id));
      break;
    case 3:
      name = Util::Group::GetDiscussName(id);
      break;
    default:
      break;
  }
}

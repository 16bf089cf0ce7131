// Rich-text notes as this client makes them, for the tests that store one: a note with its title
// and brief, local time and status 1 (sending), and the same as an HTML note with its working copy.
#pragma once

#include <string>

#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"

namespace richtextnotes {

inline CKWComPtr<IKWData> Note(DWORD contentType, DWORD category = ItemRecord::kCategoryChat) {
  CKWComPtr<IKWData> item = ItemTrees::NewTree();
  item->SetDWord(ItemKey::dwItemType, ItemType_RichText);
  item->SetDWord(ItemKey::dwContentType, contentType);
  item->SetDWord(ItemKey::dwCategory, category);
  item->SetDWord(ItemKey::dwBid, 1);
  item->SetDWord(ItemKey::dwAuthorUin, 20002);
  item->SetInt(ItemKey::nChatType, 1);
  item->SetTime64(ItemKey::u64LocalTime, 1767225600123ull);
  item->SetTime64(ItemKey::u64ServerTime, ItemRecord::kNeverSynced);
  ItemRecord::SetStatus(item, ItemStatus_Uploading);
  CKWComPtr<IKWData> summary;
  item->GetOrCreateData(ItemKey::Summary, &summary);
  summary->SetString(ItemKey::strTitle, u"note title");
  summary->SetString(ItemKey::strAbstract, u"note brief");
  return item;
}

// An HTML note whose working copy is `clone`.
inline CKWComPtr<IKWData> HtmlNote(const std::u16string& clone, DWORD category = ItemRecord::kCategoryChat) {
  CKWComPtr<IKWData> item = Note(1, category);
  CKWComPtr<IKWData> content;
  item->GetOrCreateData(ItemKey::Content, &content);
  content->SetBool(ItemKey::bIsHtml, true);
  content->SetBool(ItemKey::bIsZip, false);
  content->SetString(ItemKey::strHtml, clone.c_str());
  content->SetString(ItemKey::strHtmlClone, clone.c_str());
  content->SetArray(ItemKey::PicInfos, ItemTrees::NewArray());
  return item;
}

}  // namespace richtextnotes

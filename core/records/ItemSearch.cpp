/*
 * Runs an item record through a chain of tests that ends at the first failure: folder or group,
 * then the type bits, then the keyword. The keyword stage works the other way round and ends at
 * the first text that matches, going from author, source and titles to the body, which may have to
 * be unzipped and stripped of HTML. The array filters apply the same per-item tests to a whole
 * list. Nothing is kept between calls; which folders are known is asked of the module context each
 * time.
 */
#include "core/records/ItemSearch.h"

#include <initializer_list>

#include "client/basalt/KWStringTable.h"
#include "client/granite/IKWMsgPack.h"
#include "client/granite/KWSearch.h"
#include "core/text/EmojiTables.h"
#include "core/text/GZipText.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWResources.h"
#include "core/records/ShowNames.h"
#include "core/text/TextUtils.h"

namespace {

// The file name key of a file record, which keeps the server's field names.
constexpr char kFileInfoName[] = "name";

using ItemTrees::SubTree;

// A null tree reads as an empty string, so callers can pass the result of SubTree unchecked.
CKWStringW StringOf(IKWData* tree, const char* key) { return tree ? tree->GetString(key) : CKWStringW(); }

// A missing tree, a failed read and a missing array count as 0, just like an empty array.
size_t ArrayCount(IKWData* tree, const char* key) {
  CKWComPtr<IKWArray> array;
  if (!tree || FAILED(tree->GetArray(key, &array)) || !array) return 0;
  return array->GetCount();
}

CKWStringW SearchText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

// Every text but the author's is matched without pinyin.
BOOL MatchText(const CKWStringW& keyword, const CKWStringW& text) {
  Util::Search::SearchHit hit;
  return Util::Search::Match(keyword.c_str(), text.c_str(), FALSE, nullptr, &hit);
}

// Keys are tried in the order given. A null tree turns the texts into empty strings, which still
// go through Match.
BOOL MatchAny(const CKWStringW& keyword, IKWData* tree, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (MatchText(keyword, StringOf(tree, key))) return TRUE;
  return FALSE;
}

// Without the service no folder is known, so a filter with folderId 0 then lets items of every
// folder through.
BOOL IsKnownFolder(DWORD folderId) {
  IKWKnownFolders* folders = CKWModuleContext::Service<IKWKnownFolders>();
  return folders && folders->IsKnownFolder(folderId);
}

// A note counts as a picture when it shows no abstract of its own (or is made of sections) and
// has pictures.
BOOL IsPictureNote(IKWData* item) {
  CKWComPtr<IKWData> summary = SubTree(item, ItemKey::Summary);
  const DWORD contentType = item->GetDWord(ItemKey::dwContentType, 0);
  // With content type 3 the abstract is ignored and the picture count alone decides.
  if (!StringOf(summary, ItemKey::strAbstract).IsEmpty() && contentType != 3) return FALSE;
  // A draft takes the place of the summary: if its allImgList is empty the answer is FALSE, even
  // when the summary lists pictures.
  CKWComPtr<IKWData> drafts = SubTree(item, ItemKey::Drafts);
  if (drafts) return ArrayCount(drafts, ItemKey::allImgList) > 0;
  return ArrayCount(summary, ItemKey::PicInfos) > 0;
}

// Tests one table row. The kind decides which values are read: valueCount bounds the list of
// types, while a Bid row needs one value and a BidCategory row two, bid first.
BOOL BitSelects(const ItemFilterBit& bit, IKWData* item, DWORD itemType) {
  switch (bit.kind) {
    case ItemFilterBit_Types:
      for (DWORD i = 0; i < bit.valueCount; ++i)
        if (bit.values[i] == itemType) return TRUE;
      return FALSE;
    case ItemFilterBit_Pictures:
      if (itemType == ItemType_Pic) return TRUE;
      return itemType == ItemType_RichText && IsPictureNote(item);
    case ItemFilterBit_Bid: return item->GetDWord(ItemKey::dwBid, 0) == bit.values[0];
    case ItemFilterBit_BidCategory:
      return item->GetDWord(ItemKey::dwBid, 0) == bit.values[0] &&
             item->GetDWord(ItemKey::dwCategory, 0) == bit.values[1];
  }
  return FALSE;
}

// The tree must not be null, since its zip flag is read directly; both callers in MatchItemBody
// check before they call.
CKWStringW HtmlBodyText(IKWData* tree) {
  CKWStringW html = StringOf(tree, ItemKey::strHtml);
  // Unzipping works on the local string and has to come before the tags are stripped, as zipped
  // text holds no readable HTML.
  if (tree->GetBool(ItemKey::bIsZip, false)) UnzipHtmlText(html);
  CKWStringW plain;
  HtmlToPlainText(html, plain);
  return plain;
}

}  // namespace


BOOL ItemMatchFilter(IKWData* item, DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  if (!item) return FALSE;
  const DWORD itemFolder = item->GetDWord(ItemKey::dwFolderId, 0);
  // With folder 7 known to the store and folder 9 not, folderId 0 passes items of folders 0 and 9
  // and drops those of 7, while folderId 7 passes those of 7 alone.
  if (folderId == 0) {
    if (itemFolder != 0 && IsKnownFolder(itemFolder)) return FALSE;
  } else if (folderId != 0xFFFFFFFFu && itemFolder != folderId) {
    return FALSE;
  }
  return ItemMatchTypeAndKeyword(item, dwBit, keyword);
}

BOOL ItemMatchTypeAndKeyword(IKWData* item, DWORD dwBit, const CKWStringW& keyword) {
  if (!item) return FALSE;
  if (!ItemFilter::IsTypeFilterOff(dwBit)) {
    const DWORD itemType = ItemRecord::GetItemType(item);
    BOOL selected = FALSE;
    for (const ItemFilterBit& bit : ItemFilter::GetItemFilterBits()) {
      if ((dwBit & bit.dwBit) && BitSelects(bit, item, itemType)) {
        selected = TRUE;
        break;
      }
    }
    if (!selected) return FALSE;
  }
  // The whole dwBit goes on, because the keyword stage looks for its own bit in it.
  return ItemMatchKeyword(item, dwBit, keyword);
}

BOOL ItemMatchListFilter(IKWData* item, DWORD folderId, DWORD dwBit, const CKWStringW& keyword,
                         BOOL* pbIsNote) {
  // Cleared before the null test, so the caller reads a definite value on each way out.
  if (pbIsNote) *pbIsNote = FALSE;
  if (!item) return FALSE;
  // This comes before the folder, type and keyword tests, so such a note passes even a keyword it
  // does not contain. The flag tells the caller that no filter was applied.
  if (ItemRecord::GetItemType(item) == ItemType_RichText &&
      item->GetDWord(ItemKey::dwCategory, 0) == ItemRecord::kCategoryNote) {
    if (pbIsNote) *pbIsNote = TRUE;
    return TRUE;
  }
  return ItemMatchFilter(item, folderId, dwBit, keyword);
}

namespace {

// The items of `items` that `match` passes, in order, in a new array (the same trees).
template <class Match>
HRESULT KeepMatching(IKWArray* items, IKWArray** out, Match match) {
  if (!out) return E_POINTER;
  if (!items || items->GetCount() == 0) return S_FALSE;
  // The array stays in a local pointer until the end, so a failure halfway releases it and leaves
  // *out as it was. When nothing matches, the caller gets an empty array and S_OK, not S_FALSE.
  CKWComPtr<IKWArray> result;
  HRESULT hr = Util::Data::CreateKWArray(&result);
  if (FAILED(hr)) return hr;
  const size_t count = items->GetCount();
  for (size_t i = 0; i < count; ++i) {
    CKWComPtr<IKWData> item;
    // An entry that cannot be read as a tree is skipped, whereas a failed AddData gives up the
    // whole list.
    if (FAILED(items->GetData(i, &item)) || !item) continue;
    if (!match(item.get())) continue;
    hr = result->AddData(item);
    if (FAILED(hr)) return hr;
  }
  *out = result.Detach();
  return S_OK;
}

}  // namespace

HRESULT FilterItems(IKWArray* items, IKWArray** out, DWORD folderId, DWORD dwBit, const CKWStringW& keyword) {
  // Capturing by reference is enough, because KeepMatching calls the test only while it runs and
  // does not keep it.
  return KeepMatching(items, out, [&](IKWData* item) { return ItemMatchFilter(item, folderId, dwBit, keyword); });
}

BOOL GroupItemMatchFilter(IKWData* item, DWORD dwGroupId, DWORD dwBit, const CKWStringW& keyword) {
  if (!item || item->GetDWord(ItemKey::dwGroupId, 0) != dwGroupId) return FALSE;
  return ItemMatchTypeAndKeyword(item, dwBit, keyword);
}

HRESULT FilterGroupItems(IKWArray* items, IKWArray** out, DWORD dwGroupId, DWORD dwBit, const CKWStringW& keyword) {
  return KeepMatching(items, out,
                      [&](IKWData* item) { return GroupItemMatchFilter(item, dwGroupId, dwBit, keyword); });
}

BOOL ItemMatchKeyword(IKWData* item, DWORD dwBit, const CKWStringW& keyword) {
  if (!item) return FALSE;
  if (!(dwBit & ItemFilter::kKeywordSearch) || keyword.IsEmpty()) return TRUE;
  // The four matchers hand the keyword on as they get it, so a caller that uses one of them
  // directly has to lower-case it first to get the same answer.
  CKWStringW lower(keyword);
  lower.MakeLower();
  return MatchItemAuthor(lower, item) || MatchItemSource(lower, item) || MatchItemContentTexts(lower, item) ||
         MatchItemBody(lower, item);
}

BOOL MatchItemAuthor(const CKWStringW& keyword, IKWData* item) {
  if (!item) return FALSE;
  CKWStringW name;
  GetAuthorShowName(name, item->GetInt(ItemKey::nChatType, -1), item->GetDWord(ItemKey::dwChatFrameId, 0),
                    item->GetDWord(ItemKey::dwAuthorUin, 0));
  // Each fallback is used only while the name is still empty. When strSrc stands in for the author
  // it is matched by pinyin here, though MatchItemSource compares the same field without.
  if (name.IsEmpty()) name = item->GetString(ItemKey::strAuthorUin);
  if (name.IsEmpty()) name = item->GetString(ItemKey::strSrc);
  // The analysis depends on the keyword alone, yet it is built anew for each item tested.
  Util::Search::KeyAnalysis analysis;
  Util::Search::AnalyseKey(keyword.c_str(), &analysis);
  Util::Search::SearchHit hit;
  return Util::Search::Match(keyword.c_str(), name.c_str(), TRUE, &analysis, &hit);
}

BOOL MatchItemSource(const CKWStringW& keyword, IKWData* item) {
  if (!item) return FALSE;
  // Tested before the summary is fetched, so an item without a summary can still match by its
  // source.
  if (MatchText(keyword, item->GetString(ItemKey::strSrc))) return TRUE;
  CKWComPtr<IKWData> summary = SubTree(item, ItemKey::Summary);
  // Without a summary the plaza and location words below are not tried either.
  if (!summary) return FALSE;
  switch (ItemRecord::GetItemType(item)) {
    case ItemType_Link: return MatchText(keyword, summary->GetString(ItemKey::strPublisher));
    case ItemType_RichText:
      // A plaza note is found by the fixed word from the string table; its publisher is not
      // compared.
      if (item->GetDWord(ItemKey::dwBid, 0) == ItemRecord::kBidPlaza)
        return MatchText(keyword, SearchText(u"Trovary_Search_Plaza"));
      return MatchText(keyword, summary->GetString(ItemKey::strPublisher));
    case ItemType_Location: return MatchText(keyword, SearchText(u"Trovary_Search_Location"));
    default: return FALSE;
  }
}

BOOL MatchItemContentTexts(const CKWStringW& keyword, IKWData* item) {
  if (!item) return FALSE;
  CKWComPtr<IKWData> summary = SubTree(item, ItemKey::Summary);
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  switch (ItemRecord::GetItemType(item)) {
    case ItemType_Text: return MatchAny(keyword, summary, {ItemKey::strAbstract});
    case ItemType_Link: return MatchAny(keyword, summary, {ItemKey::strTitle, ItemKey::strAbstract});
    case ItemType_File: {
      // FileInfo is read only when the srcFileInfo tree is absent. If that tree exists but has no
      // name, there is no second try.
      CKWComPtr<IKWData> fileInfo = SubTree(content, ItemKey::srcFileInfo);
      if (!fileInfo) fileInfo = SubTree(content, ItemKey::FileInfo);
      return MatchAny(keyword, fileInfo, {kFileInfoName});
    }
    case ItemType_RichText: {
      // While a draft exists, words found only in the summary do not match.
      CKWComPtr<IKWData> drafts = SubTree(item, ItemKey::Drafts);
      if (drafts) return MatchAny(keyword, drafts, {ItemKey::strTitle, ItemKey::strText});
      return MatchAny(keyword, summary, {ItemKey::strTitle, ItemKey::strSubTitle, ItemKey::strAbstract});
    }
    case ItemType_Audio:
    case ItemType_HQAudio:
      // The fixed word is tried first, so a keyword that matches it finds every audio item,
      // whatever its note or transcript says.
      return MatchText(keyword, SearchText(u"Trovary_Search_Note")) ||
             MatchAny(keyword, content, {ItemKey::strNote, ItemKey::strSTT});
    case ItemType_Location:
      return MatchAny(keyword, content, {ItemKey::strPathAbs, ItemKey::strPathDetail, ItemKey::strNote});
    default: return FALSE;
  }
}

BOOL MatchItemBody(const CKWStringW& keyword, IKWData* item) {
  if (!item) return FALSE;
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  switch (ItemRecord::GetItemType(item)) {
    case ItemType_Text: return MatchAny(keyword, content, {ItemKey::strContent});
    case ItemType_RichText: {
      // The body comes from the first source present: draft HTML, then the message pack, then HTML
      // content. That source decides alone, so a keyword missing from the pack is not looked for
      // in strHtml.
      CKWComPtr<IKWData> drafts = SubTree(item, ItemKey::Drafts);
      if (drafts) return MatchText(keyword, HtmlBodyText(drafts));
      if (!content) return FALSE;
      CKWComPtr<IKWMsgPack> pack;
      if (SUCCEEDED(content->GetInterface(ItemKey::iMsgPack, KW_IID(IKWMsgPack),
                                          reinterpret_cast<void**>(&pack))) &&
          pack) {
        CKWStringW text;
        MsgPackToText(pack, text);
        return MatchText(keyword, text);
      }
      // Content that has no pack and is not marked as HTML offers no body text.
      if (content->GetBool(ItemKey::bIsHtml, false)) return MatchText(keyword, HtmlBodyText(content));
      return FALSE;
    }
    default: return FALSE;
  }
}

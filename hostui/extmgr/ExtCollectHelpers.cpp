/*
 * Builds the trees that describe collected things and passes finished items to a collection
 * manager. Picture entries come either from a file path or from a rich edit's picture element, and
 * are kept in a picture list; the rich-media list then keeps text and pictures in reading order, a
 * picture being just an index into the picture list. A picture must therefore be added to its list
 * before its reference is appended. HandOver picks the personal or the group collection by the
 * group id, and tips are posted to the main loop instead of being shown directly.
 */
#include "hostui/extmgr/ExtCollectHelpers.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/com/KWGuid.h"
#include "client/granite/KWContact.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/records/CodeTables.h"
#include "core/ui/Tips.h"
#include "hostui/extmgr/PostToMainLoop.h"
#include "public/IGroupCollectionMgr.h"
#include "public/ITrovaryMgr.h"

namespace ExtCollect {

namespace {
void FirstUseTipsCall(DWORD x, DWORD y) { Tips::ShowFirstUseTips(x, y); }
// The coordinates travel as DWORD and are cast back here, so a negative one survives: -5 is posted
// as 0xFFFFFFFB and arrives as -5.
void SuccessTipCall(DWORD x, DWORD y) { ShowCollectSuccessTip(static_cast<int>(x), static_cast<int>(y)); }
}  // namespace

Point CollectPoint(IKWData* data, const char* xKey, const char* yKey) {
  if (!data) return {};
  return {data->GetInt(xKey, 0), data->GetInt(yKey, 0)};
}

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);
  return tree;
}

CKWComPtr<IKWData> NewOwnItem() {
  CKWComPtr<IKWData> item = NewTree();
  if (!item) return {};
  const DWORD self = Util::Contact::GetSelfUin();
  item->SetDWord("nChatType", 1);
  item->SetDWord("dwChatFrameId", self);
  item->SetDWord("dwAuthorUin", self);
  return item;
}

CKWComPtr<IKWData> UrlOnlyLink(const CKWStringW& url) {
  CKWComPtr<IKWData> link = NewTree();
  if (!link) return {};
  link->SetString("strUrl", url.c_str());
  link->SetBool("bIsOnlyUrl", true);
  return link;
}

CKWStringW LoadText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName()); }

HRESULT HandOver(DWORD type, IKWData* item, DWORD groupId) {
  if (!item) return E_FAIL;
  if (groupId) {
    CKWComPtr<IGroupCollectionMgr> group;
    if (!GetGroupCollectionMgr(&group) || !group) return E_FAIL;
    // Written into the caller's own item, and only once the manager is at hand, so a failure to
    // get the manager leaves the item unchanged.
    item->SetDWord("dwGroupId", groupId);
    return group->CollectFromClient(type, item, nullptr);
  }
  CKWComPtr<ITrovaryMgr> mgr;
  if (!GetTrovaryMgr(&mgr) || !mgr) return E_FAIL;
  return mgr->CollectItem(type, item, nullptr);
}

void PostFirstUseTips(Point at) {
  const DWORD values[2] = {static_cast<DWORD>(at.x), static_cast<DWORD>(at.y)};
  PostToMainLoop(&FirstUseTipsCall, values, 0);
}
void PostCollectSuccessTip(Point at) {
  const DWORD values[2] = {static_cast<DWORD>(at.x), static_cast<DWORD>(at.y)};
  PostToMainLoop(&SuccessTipCall, values, 0);
}

// Both name fields get the same converted path and the link fields are set empty. ImageGuid is new
// on each call, so the same file built twice gives two different ids.
CKWComPtr<IKWData> BuildPictureContent(const CKWStringW& path) {
  if (path.IsEmpty()) return {};
  CKWComPtr<IKWData> entry = NewTree();
  if (!entry) return {};
  const CKWStringW pure = FS::ConvertToPureFile(path.c_str());
  entry->SetString("PicName", pure.c_str());
  entry->SetString("PicRealPath", pure.c_str());
  entry->SetGuid("LindGuid", GUID_NULL);
  entry->SetString("CoreName", u"");
  entry->SetData("LinkInfo", nullptr);
  entry->SetString("Tip", u"");
  entry->SetByte("Type", 0);
  entry->SetGuid("ImageGuid", KWNewGuid());
  return entry;
}

// An empty path fails too, and *entry is left untouched on failure. On success the reference is
// detached into *entry and the caller must release it.
HRESULT BuildPictureContentFromData(IKWData* data, const char* key, IKWData** entry) {
  if (!data || !entry) return E_FAIL;
  CKWComPtr<IKWData> built = BuildPictureContent(data->GetString(key));
  if (!built) return E_FAIL;
  CKWComPtr<IKWData> custom = NewTree();
  if (custom) {
    custom->SetDWord("NBRichEdit_ImageType", 0);
    built->SetData("CustomeData", custom);
  }
  *entry = built.Detach();
  return S_OK;
}

CKWComPtr<IKWData> PictureContentFromElement(const CKWRichMsgElement& element, bool unescape) {
  CKWComPtr<IKWData> entry = NewTree();
  if (!entry) return {};
  CKWStringW name = FS::ConvertToPureFile(element.path.c_str());
  // Unescaping touches PicName only; PicRealPath keeps the element's string as it is.
  if (unescape) name = UnescapePercent(name);
  entry->SetString("PicName", name.c_str());
  // The record's fields as the chat's picture objects fill them.
  const CKWStringW realPath = element.fourthString.IsEmpty() ? element.path : element.fourthString;
  entry->SetString("PicRealPath", realPath.c_str());
  entry->SetGuid("ImageGuid", element.picId);
  entry->SetGuid("LindGuid", element.secondId);
  entry->SetString("CoreName", element.secondString.c_str());
  // An attached object that is not a data tree gives a null LinkInfo.
  CKWComPtr<IKWData> linkInfo = CKWComPtr<IUnknown>(element.object1).As<IKWData>();
  entry->SetData("LinkInfo", linkInfo);
  entry->SetString("Tip", element.thirdString.c_str());
  if (element.properties) {
    CKWComPtr<IKWData> custom;
    element.properties->Clone(&custom);
    entry->SetData("CustomeData", custom);
  }
  // Stored as one byte, so image types above 255 would lose their upper bits.
  entry->SetByte("Type", static_cast<BYTE>(element.imageType));
  return entry;
}

void AppendTextRichMedia(IKWArray* richMedias, const CKWStringW& text, bool hasFace) {
  if (!richMedias) return;
  CKWComPtr<IKWData> run;
  if (FAILED(richMedias->AddNewData(&run)) || !run) return;
  // Type 1 marks a text entry, whose Content is a subtree. In a picture entry Content is a number,
  // so a reader must look at RichMediaType first.
  run->SetDWord("RichMediaType", 1);
  CKWComPtr<IKWData> content;
  run->GetOrCreateData("Content", &content);
  if (content) {
    content->SetString("strContent", text.c_str());
    content->SetBool("IsHasFace", hasFace);
  }
}

void AppendPictureRichMedia(IKWArray* richMedias, IKWArray* pics) {
  if (!richMedias || !pics || pics->GetCount() == 0) return;
  CKWComPtr<IKWData> ref;
  if (FAILED(richMedias->AddNewData(&ref)) || !ref) return;
  ref->SetDWord("RichMediaType", 3);
  // The index of the last picture: with three in the list this stores 2. Appending another picture
  // before this call would make the reference point to the wrong one.
  ref->SetDWord("Content", static_cast<DWORD>(pics->GetCount() - 1));
}

DWORD FrameIdOf(DWORD frameId, int frameType) { return frameType == 1 ? GroupCodeOrUin(frameId) : frameId; }

// Stops at the first character that is not a digit: "12a3" gives 12, while "" and "a1" give 0.
// There is no range check, so large numbers wrap at 32 bits and "4294967296" gives 0.
DWORD TextToNumber(const CKWStringW& text) {
  DWORD value = 0;
  for (char16_t c : text.str()) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<DWORD>(c - u'0');
  }
  return value;
}

// The choice is recognised by its displayed name, so the menu entry must take its name from this
// same string key.
bool IsGroupChoice(IKWData* chosen) {
  return chosen && chosen->GetString("name") == LoadText(u"GroupCollection_MenuName");
}

CKWStringW UnescapePercent(const CKWStringW& text) {
  std::u16string s = text.str();
  // The search resumes after the "%" just written, so each escape is undone once: "%2525" becomes
  // "%25" and not "%". Other escapes such as "%20" stay.
  for (size_t at = s.find(u"%25"); at != std::u16string::npos; at = s.find(u"%25", at + 1)) s.replace(at, 3, u"%");
  return CKWStringW(s);
}

}  // namespace ExtCollect

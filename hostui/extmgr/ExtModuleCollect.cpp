// What other client modules have collected through the collection's event interface, the link
// of a chat window, and the red point of the main panel.
#include "client/granite/KWContact.h"
#include "core/base/KWModuleContext.h"
#include "core/records/CodeTables.h"
#include "core/records/Summaries.h"
#include "core/reports/DataReport.h"
#include "core/ui/Tips.h"
#include "core/records/FileNames.h"
#include "hostui/extmgr/ExtCollectHelpers.h"
#include "hostui/extmgr/ExtServerConfig.h"
#include "hostui/extmgr/TrovaryExtMgr.h"

namespace {

using ExtCollect::HandOver;
using ExtCollect::NewTree;

// A longer list is refused as a whole, not cut: 10 images are taken, 11 give a tip and collect
// nothing.
constexpr size_t kMaxContentImages = 10;

}  // namespace

// Turns the flat request into an item with its link under "Content", renaming fields on the way:
// strAbstract becomes strBrief and strWebSource becomes strPublisher. OnCollectChatLink ends here
// too. The answer is S_OK even when nothing was collected, so the caller cannot learn of a failure
// from it.
HRESULT CTrovaryExtMgr::CollectLink(IKWData* data) {
  if (!data) return S_OK;
  CKWComPtr<IKWData> content = NewTree();
  CKWComPtr<IKWData> item = NewTree();
  if (!content || !item) return S_OK;
  content->SetString("strUrl", data->GetString("strUrl").c_str());
  content->SetString("strTitle", data->GetString("strTitle").c_str());
  content->SetString("strBrief", data->GetString("strAbstract").c_str());
  content->SetString("strPublisher", data->GetString("strWebSource").c_str());
  content->SetString("strResourceUrl", data->GetString("strResourceUrl").c_str());
  content->SetInt("nLinkType", data->GetInt("nLinkType", 0));
  // True only when title, abstract and source are all empty. A request with an address and a title
  // but nothing else gives false.
  content->SetBool("bIsOnlyUrl", data->GetString("strTitle").IsEmpty() && data->GetString("strAbstract").IsEmpty() &&
                                     data->GetString("strWebSource").IsEmpty());
  CKWComPtr<IKWArray> pics;
  content->GetOrCreateArray("PicInfos", &pics);
  CKWComPtr<IKWArray> images;
  if (SUCCEEDED(data->GetArray("arrayImage", &images)) && images && pics) {
    for (size_t i = 0; i < images->GetCount(); ++i) {
      CKWComPtr<IKWData> image;
      // An image that cannot be read, or from which no picture content can be built, is left out;
      // the link is collected with the others.
      if (FAILED(images->GetData(i, &image)) || !image) continue;
      if (CKWComPtr<IKWData> entry = ExtCollect::BuildPictureContent(image->GetString("Path"))) pics->AddData(entry);
    }
  }
  const int frameType = data->GetInt("nChatType", -1);
  // The request's nChatType is a frame type, while the item's field of the same name takes the
  // chat type converted from it. The unconverted value is kept because FrameIdOf needs it.
  const DWORD chatType = ChatFrameTypeToChatType(frameType);
  item->SetDWord("nChatType", chatType);
  item->SetDWord("dwChatFrameId", ExtCollect::FrameIdOf(data->GetDWord("dwChatFrameID", 0), frameType));
  Util::Data::CopyKWDataField(data, "dwSenderUin", item, "dwAuthorUin");
  item->SetData("Content", content);
  const HRESULT hr = HandOver(2, item);
  // Both reports go out whatever the manager answered; hr decides only about the tip.
  CKWDataReport::GetInstance()->ReportCollectLinkByKind(static_cast<int>(chatType));
  CKWDataReport::GetInstance()->ReportCollectByModuleApi();
  // The tip tells the user the link is in his collection: only when the manager took it.
  if (SUCCEEDED(hr)) ExtCollect::PostFirstUseTips(ExtCollect::CollectPoint(data));
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnCollectChatLink(IKWData* data) {
  if (!data) return S_OK;
  CKWComPtr<IKWData> link = NewTree();
  if (!link) return S_OK;
  // CollectLink expects the frame type under nChatType, so this field is renamed while the others
  // keep their keys. No title, abstract or source is copied, so CollectLink marks the link as an
  // address alone.
  Util::Data::CopyKWDataField(data, "nChatFrameType", link, "nChatType");
  for (const char* key : {"dwSenderUin", "nCollectPointX", "nCollectPointY", "strUrl", "dwChatFrameID"})
    Util::Data::CopyKWDataField(data, link, key);
  CKWDataReport::GetInstance()->ReportCollectChatLink();
  return CollectLink(link);
}

HRESULT CTrovaryExtMgr::CollectLocation(IKWData* data) {
  if (!data) return S_OK;
  CKWComPtr<IKWData> content = NewTree();
  CKWComPtr<IKWData> item = NewTree();
  if (!content || !item) return S_OK;
  for (const char* key : {"ddLatitude", "ddLongitude", "strPathAbs", "strPathDetail", "strImage"})
    Util::Data::CopyKWDataField(data, content, key);
  const DWORD chatType = ChatFrameTypeToChatType(data->GetInt("nChatType", 0));
  item->SetDWord("nChatType", chatType);
  Util::Data::CopyKWDataField(data, "dwChatFrameID", item, "dwChatFrameId");
  Util::Data::CopyKWDataField(data, "dwSenderUin", item, "dwAuthorUin");
  item->SetData("Content", content);
  // A refusal ends the work here, so unlike CollectLink neither the reports nor the tip follow it.
  if (FAILED(HandOver(8, item))) return S_OK;
  CKWDataReport::GetInstance()->ReportCollectLocationByKind(static_cast<int>(chatType));
  ExtCollect::PostFirstUseTips(ExtCollect::CollectPoint(data));
  CKWDataReport::GetInstance()->ReportCollectByModuleApi();
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnCollectPath(IKWData* data) {
  if (!data) return S_OK;
  // The key also steers reporting: since it is not "bsFile", CollectPictureFile sends none of its
  // image viewer reports.
  return CollectPictureFile("Path", data);
}

HRESULT CTrovaryExtMgr::CollectText(IKWData* data) {
  if (!data) return S_OK;
  const CKWStringW text = data->GetString("Text");
  CKWComPtr<IKWData> item = ExtCollect::NewOwnItem();
  if (!item) return S_OK;
  // Type and shape of the content have to agree. Plain text goes out as type 1 with a string, and
  // a text that is one whole address as type 2 with a link tree. An address inside a sentence
  // stays type 1.
  DWORD type = 1;
  if (IsWholeTextUrl(text)) {
    item->SetData("Content", ExtCollect::UrlOnlyLink(text));
    type = 2;
  } else {
    item->SetString("Content", text.c_str());
    item->SetBool("IsHasFace", false);
  }
  if (FAILED(HandOver(type, item))) return S_OK;
  ExtCollect::PostFirstUseTips(ExtCollect::CollectPoint(data));
  return S_OK;
}

HRESULT CTrovaryExtMgr::CollectContentImages(IKWData* data) {
  if (!data) return S_OK;
  // Read once at the start, because the limit tip, the size tip and the first-use tip all appear
  // at this point.
  const ExtCollect::Point at = ExtCollect::CollectPoint(data);
  CKWComPtr<IKWArray> images;
  if (FAILED(data->GetArray("arrayImage", &images)) || !images) return S_OK;
  // The count is checked before any file is touched, so a refused list costs no file access.
  if (images->GetCount() > kMaxContentImages) {
    Tips::ShowMultiPicNumLimitTip(at.x, at.y);
    return S_OK;
  }
  CKWComPtr<IKWArray> pics, richMedias;
  Util::Data::CreateKWArray(&pics);
  Util::Data::CreateKWArray(&richMedias);
  if (!pics || !richMedias) return S_OK;
  DWORD tooLarge = 0;
  for (size_t i = 0; i < images->GetCount(); ++i) {
    const CKWStringW path = images->GetString(i);
    // Files over the size limit are counted for the question below, while files that yield no
    // content are skipped without a count. Of five images with two too large and one unreadable,
    // pics ends with two entries and tooLarge is 2.
    if (IsFileTooLarge(path)) {
      ++tooLarge;
      continue;
    }
    CKWComPtr<IKWData> entry = ExtCollect::BuildPictureContent(path);
    if (!entry) continue;
    pics->AddData(entry);
    // The helper gets the whole picture list, so the new picture must already be in it. A skipped
    // file reaches neither list.
    ExtCollect::AppendPictureRichMedia(richMedias, pics);
  }
  if (tooLarge) {
    CKWComPtr<IUnknown> frame;
    data->GetInterface("contenFrame", KW_IID(IUnknown), reinterpret_cast<void**>(&frame));
    // Only the answer 1 goes on with the remaining pictures; any other answer collects nothing,
    // not even those that fit. With three images and one too large, answer 1 leaves two to
    // collect.
    if (Tips::ShowMultiPicTooBigMsgBox(tooLarge, frame) != 1) return S_OK;
  }
  if (pics->GetCount() == 0) {
    // With no picture at all there is nothing to collect and nothing was too big.
    if (tooLarge) Tips::ShowPicTooBigTip(at.x, at.y);
    return S_OK;
  }
  CKWComPtr<IKWData> item = ExtCollect::NewOwnItem();
  CKWComPtr<IKWData> content = NewTree();
  if (!item || !content) return S_OK;
  content->SetBool("IsHasFace", false);
  content->SetArray("PicInfos", pics);
  content->SetArray("RichMedias", richMedias);
  item->SetData("Content", content);
  if (SUCCEEDED(HandOver(5, item))) ExtCollect::PostFirstUseTips(at);
  return S_OK;
}

// Each out pointer may be null. The locals start at zero and empty, so whatever the configuration
// does not fill is reported as no red point.
HRESULT CTrovaryExtMgr::OnGetRedPoint(DWORD* show, DWORD* id, BSTR* text) {
  DWORD s = 0, i = 0;
  CKWStringW pushed;
  if (IExtServerConfig* config = ExtServerConfig()) config->GetRedPoint(&s, &i, &pushed);
  // The text is allocated before the numbers are written, so running out of memory leaves show and
  // id untouched. The caller owns the BSTR and frees it with SysFreeString.
  if (text) {
    *text = SysAllocString(pushed.c_str());
    if (!*text) return E_OUTOFMEMORY;
  }
  if (show) *show = s;
  if (id) *id = i;
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnRedPointClicked(DWORD id) {
  if (IExtServerConfig* config = ExtServerConfig()) config->IncClickedCount(id);
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnRedPointShown(DWORD id) {
  if (IExtServerConfig* config = ExtServerConfig()) config->IncShowedCount(id);
  return S_OK;
}

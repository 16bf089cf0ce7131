/*
 * Turns chat text, client text and server records into item trees, and turns a stored item back
 * into an AddText request. Both HandData and DecodeServerContent keep the text twice under
 * Content, as a plain string and as a message pack. An upload runs from ReUpload through
 * UploadText and PackAddText, and its reply comes back through OnCollectionCmdReply. Capacity
 * reads and content fetches are asynchronous: both end in OnTransferStep through the one delegate
 * transfer_, which must be connected before either is started. The step number there decides
 * whether an upload goes on or fetched text is copied into the stored item.
 */
#include "logic/Logic4Text.h"

#include "client/granite/IKWMsgPack.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/RefreshKinds.h"
#include "core/reports/DataReport.h"
#include "core/text/EmojiTables.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/Summaries.h"
#include "logic/LogicItemSteps.h"
#include "logic/LogicSourceInfo.h"

namespace {

// The request and reply bodies of AddText and the server's text records.
constexpr char kAddTextReqName[] = "AddTextCollectionMsgReq_body";
constexpr char kAddTextRspName[] = "AddTextCollectionMsgRsp_body";
constexpr char kCommInfo[] = "comm_info";
constexpr char kSummary[] = "summary";
constexpr char kContent[] = "content";
constexpr char kTextSummary[] = "text_summary";
constexpr char kTextContent[] = "text_content";
constexpr char kBrief[] = "brief";
constexpr char kData[] = "data";
// The same key serves two records: beside brief it speaks for the shortened text, beside data for
// the whole text, so the two values can differ for one item.
constexpr char kHasEmoji[] = "has_emoji";

// The rich-text logic, which collects the notes.
constexpr DWORD kRichTextType = ItemType_RichText;

constexpr LogicSteps::AddReplyKind kAddTextReply{
    ItemType_Text,
    kAddTextRspName,
    u"text",
    true,
    u"保存到服务器成功--文本,serverId = %s,localID = %d",
    u"保存到服务器失败--文本,localID = %d,pRspMsgBody或者AddTextCollectionMsgRsp_body 为空"};

using LogicSteps::Manager;
using LogicSteps::NewTree;
using LogicSteps::RefreshItem;
using LogicSteps::StoredItem;

// The list line of a text: the whole text up to the longest length, else its first characters,
// never ending inside a surrogate pair.
CKWStringW AbstractOf(const CKWStringW& text) {
  // Lengths count UTF-16 units. A text of 250 units is returned whole, while one of 251 is cut to
  // 249. If unit 248, the last one kept, is a high surrogate, its partner would be lost, so the
  // cut moves back to 248 units.
  if (text.GetLength() <= CLogic4Text::kAbstractMaxLength) return text;
  int length = CLogic4Text::kAbstractCutLength;
  const char16_t last = text.c_str()[length - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --length;
  return text.Left(length);
}

// A message pack holding the text; null when none could be made. A text that does not go into
// the pack leaves it empty.
CKWComPtr<IKWMsgPack> PackOfText(const CKWStringW& text, const char16_t* failureLog) {
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(Util::Msg::CreateMsgPack(&pack))) pack = nullptr;
  // Creating and filling the pack share one log line, and neither failure stops the caller. The
  // callers store the text as strContent too, so the item keeps its text without a usable pack.
  if (!pack || FAILED(AppendTextToMsgPack(pack, text))) TROVARY_LOG(kLogProgress, failureLog);
  return pack;
}

}  // namespace

// The delegate is built around this object, so its release in the destructor has to stay paired
// with this call.
CLogic4Text::CLogic4Text() { CreateSafeDelegate1x3(transfer_, this); }

CLogic4Text::~CLogic4Text() { ReleaseSafeDelegate(transfer_); }

void CLogic4Text::ConnectOwnHandlers() { ConnectSafeHandler(transfer_, &CLogic4Text::OnTransferStep); }

void CLogic4Text::DisconnectOwnHandlers() { DisconnectSafeHandler(transfer_); }

// ---- Items from the client and from chat data ----

HRESULT CLogic4Text::CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) {
  if (!pClientData) return S_OK;
  const DWORD hasFace = pClientData->GetDWord(ItemKey::IsHasFace, 0);
  // The text must be read before the new tree is set below, because that tree takes over the same
  // Content key.
  const CKWStringW text = pClientData->GetString(ItemKey::Content);

  CKWComPtr<IKWData> section = NewTree();
  CKWComPtr<IKWData> sectionContent;
  CKWComPtr<IKWArray> sections;
  CKWComPtr<IKWData> content = NewTree();
  // Everything that can fail is created before pClientData is written to, so an early return
  // leaves the client's data as it came.
  if (!section || !content || FAILED(section->GetOrCreateData(ItemKey::Content, &sectionContent)) ||
      FAILED(Util::Data::CreateKWArray(&sections)))
    return S_OK;
  sectionContent->SetString(ItemKey::strContent, text);
  sectionContent->SetDWord(ItemKey::IsHasFace, hasFace);
  section->SetDWord(ItemKey::RichMediaType, RichMediaType_Text);
  sections->AddData(section);
  content->SetDWord(ItemKey::IsHasFace, hasFace);
  // The text and its face flag are stored twice, in the single section and at the top of the
  // content, and the two copies must agree.
  content->SetString(ItemKey::Text, text);
  content->SetArray(ItemKey::RichMedias, sections);

  pClientData->SetData(ItemKey::Content, content);
  pClientData->SetDWord(ItemKey::dwCategory, ItemRecord::kCategoryChat);
  // The item goes back to the manager under the rich-text type. Passing the text type here would
  // not reach the logic that builds notes.
  if (CKWComPtr<ITrovaryMgr> mgr = Manager()) mgr->CollectItem(kRichTextType, pClientData, pCallback);
  return S_OK;
}

HRESULT CLogic4Text::FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) {
  return FillChatSourceInfo(Inner(), dwItemType, pChatData, ppItem);
}

HRESULT CLogic4Text::HandData(IKWData* pChatData, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pChatData) {
    TROVARY_LOG(kLogProgress, u"文本项添加:HandData使用参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  // The result code is not looked at: a null item is what counts as failure.
  FillSourceInfo(ItemType_Text, pChatData, &item);
  if (!item) return E_FAIL;

  const DWORD hasFace = pChatData->GetDWord(ItemKey::IsHasFace, 0);
  const CKWStringW text = pChatData->GetString(ItemKey::Content);
  // Empty text is only logged, and an item with an empty abstract and empty content is still made.
  if (text.IsEmpty()) TROVARY_LOG(kLogProgress, u"Text项添加--HandDatd:内容为空");
  const CKWStringW abstract = AbstractOf(text);
  CKWComPtr<IKWMsgPack> pack = PackOfText(text, u"Text项添加--HandDatd:PackMsgTextPack失败");

  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetOrCreateData(ItemKey::Summary, &summary)) || !summary ||
      FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content)
    return E_OUTOFMEMORY;
  summary->SetString(ItemKey::strAbstract, abstract);
  // The summary's flag is worked out from the shortened text, not copied from the chat data. With
  // 300 units of text and the only face near the end, the summary gets 0 while the content keeps
  // the flag the chat data gave.
  summary->SetDWord(ItemKey::IsHasFace, TextHasFace(abstract) ? 1 : 0);
  if (pack) content->SetInterface(ItemKey::iMsgPack, pack);
  content->SetDWord(ItemKey::IsHasFace, hasFace);
  content->SetString(ItemKey::strContent, text);
  *ppItem = item.Detach();
  return S_OK;
}

// ---- Items from the server ----

HRESULT CLogic4Text::AddFromServer(IKWData* pServerRecord, DWORD) {
  // E_FAIL: the record could not be read, and the manager keeps it whole.
  return LogicSteps::StoreServerRecord(*this, ItemType_Text, pServerRecord) ? S_OK : E_FAIL;
}

HRESULT CLogic4Text::DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) {
  if (!ppItem) return E_POINTER;
  *ppItem = nullptr;
  if (!pServerRecord) {
    TROVARY_LOG(kLogProgress, u"文本项server同步解头:参数错误");
    return E_FAIL;
  }
  CKWComPtr<IKWData> item;
  if (FAILED(CommInfoToItemData(ItemType_Text, pServerRecord, &item)) || !item) return E_FAIL;

  CKWComPtr<IKWData> serverSummary;
  CKWComPtr<IKWData> textSummary;
  // A record without a text summary is still accepted: the item gets an empty abstract and face
  // flag 0. Only a failure to convert the common fields or to create the summary tree makes the
  // decoding fail.
  if (FAILED(pServerRecord->GetData(kSummary, &serverSummary)) || !serverSummary ||
      FAILED(serverSummary->GetData(kTextSummary, &textSummary)) || !textSummary) {
    TROVARY_LOG(kLogProgress, u"文本项server同步解头:Summary为空");
    textSummary = nullptr;
  }
  CKWComPtr<IKWData> summary;
  if (FAILED(item->GetOrCreateData(ItemKey::Summary, &summary)) || !summary) return E_OUTOFMEMORY;
  summary->SetDWord(ItemKey::IsHasFace, textSummary ? textSummary->GetDWord(kHasEmoji, 0) : 0);
  // The server's brief is taken as it is, without passing through AbstractOf.
  summary->SetString(ItemKey::strAbstract, textSummary ? textSummary->GetString(kBrief) : CKWStringW());
  *ppItem = item.Detach();
  return S_OK;
}

HRESULT CLogic4Text::DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) {
  if (!ppOut) return E_POINTER;
  *ppOut = nullptr;
  if (!pContent || !pStoredItem) {
    TROVARY_LOG(kLogProgress, u"文本项server同步解内容:参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> out = NewTree();
  CKWComPtr<IKWData> content;
  // The result has Content as its only top-level key, so copying it key by key in OnTransferStep
  // leaves the stored item's other keys alone.
  if (!out || FAILED(out->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  const CKWStringW data = pContent->GetString(kData);
  const DWORD hasFace = pContent->GetDWord(kHasEmoji, 0);
  if (data.IsEmpty()) TROVARY_LOG(kLogProgress, u"文本项server同步解内容:内容为空");
  CKWComPtr<IKWMsgPack> pack = PackOfText(data, u"文本项server同步解内容:PackMsgTextPack失败");
  content->SetString(ItemKey::strContent, data);
  content->SetDWord(ItemKey::IsHasFace, hasFace);
  if (pack) content->SetInterface(ItemKey::iMsgPack, pack);
  *ppOut = out.Detach();
  return S_OK;
}

// ---- Uploading ----

HRESULT CLogic4Text::PackAddText(IKWData* pItem, IKWBuffer** ppPacket) {
  if (!ppPacket) return E_POINTER;
  if (!pItem) {
    TROVARY_LOG(kLogProgress, u"文本项封包错误,传入参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWData> request = NewTree();
  CKWComPtr<IKWData> body;
  CKWComPtr<IKWData> commInfo;
  // The common fields are required, unlike the summary and the content below, whose absence is
  // logged while the request is still packed.
  if (!request || FAILED(request->GetOrCreateData(kAddTextReqName, &body)) || !body ||
      FAILED(ItemDataToCommInfo(pItem, &commInfo)) || !commInfo)
    return E_FAIL;
  body->SetData(kCommInfo, commInfo);

  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> serverSummary;
  // The order of the tests matters: the request's summary is created only once the item is known
  // to have one, so a missing summary adds no empty record. The content below follows the same
  // pattern.
  if (SUCCEEDED(pItem->GetData(ItemKey::Summary, &summary)) && summary &&
      SUCCEEDED(body->GetOrCreateData(kSummary, &serverSummary)) && serverSummary) {
    serverSummary->SetString(kBrief, summary->GetString(ItemKey::strAbstract));
    serverSummary->SetDWord(kHasEmoji, summary->GetDWord(ItemKey::IsHasFace, 0));
  } else {
    TROVARY_LOG(kLogProgress, u"文本项封包:文本摘要为空");
  }
  CKWComPtr<IKWData> content;
  CKWComPtr<IKWData> serverContent;
  if (SUCCEEDED(pItem->GetData(ItemKey::Content, &content)) && content &&
      SUCCEEDED(body->GetOrCreateData(kContent, &serverContent)) && serverContent) {
    serverContent->SetString(kData, content->GetString(ItemKey::strContent));
    serverContent->SetDWord(kHasEmoji, content->GetDWord(ItemKey::IsHasFace, 0));
  } else {
    TROVARY_LOG(kLogProgress, u"文本项封包:文本内容为空");
  }
  return PackRequest(TrovaryCmd::AddText, request, ppPacket, kTrovaryAppId) == kServerPack_Ok && *ppPacket
             ? S_OK
             : E_FAIL;
}

BOOL CLogic4Text::UploadText(IKWData* pItem) {
  if (!pItem) return FALSE;
  CKWComPtr<IKWBuffer> packet;
  // A failed packing still goes on to SendAddCommand, with a null packet, so that it ends in the
  // same place as a failed send.
  if (FAILED(PackAddText(pItem, &packet))) packet = nullptr;
  return LogicSteps::SendAddCommand(*this, pItem->GetDWord(ItemKey::dwId, 0), packet);
}

HRESULT CLogic4Text::ReUpload(DWORD dwLocalId) {
  // The callback is passed along because the capacity may have to be read first. In that case the
  // upload resumes later, through OnTransferStep and ContinueUpload, and not from this call.
  LogicSteps::ReUploadStoredItem(*this, transfer_, dwLocalId, [this, dwLocalId](IKWData* item) {
    if (!UploadText(item))
      TROVARY_LOG(kLogProgress, u"重新上传,保存服务器失败,类型文本,dwLocalID =%d,原因重新上传发包失败", dwLocalId);
  });
  return S_OK;
}

void CLogic4Text::ContinueUpload(DWORD dwLocalId) {
  LogicSteps::ContinueAfterCapacityRead(dwLocalId, [this, dwLocalId](IKWData* item) {
    if (!UploadText(item))
      TROVARY_LOG(kLogProgress, u"更新容量后继续上传,保存服务器失败,类型文本,dwLocalID =%d,原因重新上传发包失败", dwLocalId);
  });
}

BOOL CLogic4Text::OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData*, int32_t retcode,
                                       IKWBuffer* body, IKWData*) {
  // Another command's reply is declined before its context is touched, so the context is still
  // intact for whoever handles it.
  if (cmd != TrovaryCmd::AddText) return FALSE;
  // The id is copied out first because the context is freed before returning. A reply without a
  // context is handled as id 0.
  const DWORD lid = context ? context->dwLocalId : 0;
  TROVARY_LOG(kLogProgress, u"保存到服务器,服务器回报成功--类型:文本,dwLocalId =%u,rspcode = %d", lid, retcode);
  // The return code is passed on unjudged, so a refused request takes this path too and also
  // returns TRUE.
  OnAddTextReply(lid, body, retcode);
  FreeContext(context);
  return TRUE;
}

void CLogic4Text::OnAddTextReply(DWORD dwLocalId, IKWBuffer* body, int32_t retcode) {
  LogicSteps::ApplyAddReply(kAddTextReply, dwLocalId, body, retcode);
}

// ---- Fetching the whole text ----

HRESULT CLogic4Text::FetchDetail(DWORD dwLocalId) {
  // Success means only that the request went out. The text arrives later in OnTransferStep as
  // kCallbackContentFetched.
  if (SUCCEEDED(CKWCollectLogicBase::FetchDetail(dwLocalId, transfer_))) return S_OK;
  TROVARY_LOG(kLogProgress, u"向服务器获取详情失败--类型:文本 dwLocalID = %d,原因发包失败", dwLocalId);
  return E_FAIL;
}

HRESULT CLogic4Text::OnTransferStep(int nResult, int nStep, IKWData* pData) {
  if (!pData) return E_FAIL;
  // This comes before the check of nResult, so a held upload is taken up again even when reading
  // the capacity failed.
  if (nStep == kCallbackUserInfoFetched) {
    ContinueUpload(pData->GetDWord(ItemKey::dwId, 0));
    return S_OK;
  }
  if (nResult != 0 || nStep != kCallbackContentFetched) return S_OK;

  // Cleared only after the decoded text has been copied into the stored item. A reply without text
  // content, an item no longer stored and a failed decoding are therefore all reported as 1,
  // whereas a step with a nonzero nResult has already returned without a report.
  BOOL failed = TRUE;
  CKWComPtr<IKWData> textContent;
  if (SUCCEEDED(pData->GetData(kTextContent, &textContent)) && textContent) {
    const DWORD lid = pData->GetDWord(ItemKey::dwId, 0);
    pData->Remove(ItemKey::dwId);
    TROVARY_LOG(kLogProgress, u"向服务器获取详情,服务器回报成功--类型:文本 dwLocalID = %d", lid);
    CKWComPtr<IKWData> stored = StoredItem(lid);
    CKWComPtr<IKWData> decoded;
    if (stored && SUCCEEDED(DecodeServerContent(textContent, &decoded, stored)) && decoded) {
      // Key by key: what the reply does not carry stays as it was.
      for (size_t i = 0, n = decoded->GetCount(); i < n; ++i) {
        const std::string key = decoded->GetKeyAt(i);
        KWValue value;
        if (decoded->GetValue(key.c_str(), &value)) stored->SetValue(key.c_str(), value);
      }
      // The refresh follows the copying, so that whoever reads the item because of it finds the
      // new text.
      RefreshItem(lid, kRefreshContent);
      failed = FALSE;
    }
  }
  CKWDataReport::GetInstance()->ReportGetContentResult(failed ? 1 : 0);
  return S_OK;
}

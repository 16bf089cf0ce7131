// Collecting what the user chose in a chat window or a web-kit form: one engine, with the
// differences of the form in its profile.
#include <map>
#include <vector>

#include "client/granite/KWContact.h"
#include "client/shell/KWClipboard.h"
#include "core/base/KWCoreLog.h"
#include "core/records/CodeTables.h"
#include "core/records/FileNames.h"
#include "core/records/RichMediaForm.h"
#include "core/records/Summaries.h"
#include "core/reports/DataReport.h"
#include "core/ui/Tips.h"
#include "hostui/extmgr/ExtCollectHelpers.h"
#include "hostui/extmgr/TrovaryExtMgr.h"
#include "items/base/KWControlHelpers.h"

namespace {

using ExtCollect::HandOver;

// What differs between a chat and a web-kit form.
struct CollectProfile {
  bool webForm = false;
  // A chat answers E_FAIL here. CollectWebFormContent sets S_FALSE instead, which still passes a
  // SUCCEEDED test.
  HRESULT refused = E_FAIL;  // a refused single picture or a failed hand-over
};

// The chat identity of the context.
struct ChatIdentity {
  DWORD frameId = 0;
  DWORD chatType = 0;
};

// A chat context carries the frame id and type as numbers, a web form as text, so each has its own
// keys and conversions. Both end in the same chat type numbering, which CollectContent relies on.
ChatIdentity IdentityOf(IKWData* context, const CollectProfile& profile) {
  ChatIdentity id;
  if (profile.webForm) {
    id.frameId = ExtCollect::TextToNumber(context->GetString("strChatFrameID"));
    id.chatType = ChatTypeFromName(context->GetString("strChatFrameType"));
    if (id.chatType == 2) id.frameId = GroupCodeOrUin(id.frameId);
  } else {
    const int frameType = context->GetInt("nChatFrameType", 0);
    id.frameId = ExtCollect::FrameIdOf(context->GetDWord("dwChatFrameID", 0), frameType);
    id.chatType = ChatFrameTypeToChatType(frameType);
  }
  return id;
}

// Drops the pictures of 10 MiB or more with their references (the files stay where they are);
// the references left are renumbered. The count dropped.
DWORD PruneTooLargePictures(ChatContentRecord& record) {
  // Maps each old picture index to its new one, -1 for a dropped picture. With three pictures of
  // which the second is too large it becomes 0, -1, 1: the third gets 2 - 1 = 1.
  std::vector<long> newIndex;
  DWORD dropped = 0;
  for (size_t i = 0; i < record.PicInfos->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    record.PicInfos->GetData(i, &entry);
    // An entry that cannot be read counts as not too large and keeps its place, so the indexes
    // still line up.
    const bool tooLarge = entry && IsFileTooLarge(entry->GetString("PicName"));
    newIndex.push_back(tooLarge ? -1 : static_cast<long>(i - dropped));
    if (tooLarge) ++dropped;
  }
  if (!dropped) return 0;
  // Runs from the back, so a removal does not shift the entries still to be visited.
  for (size_t i = newIndex.size(); i-- > 0;)
    if (newIndex[i] < 0) record.PicInfos->RemoveAt(i);
  for (size_t i = record.RichMedias->GetCount(); i-- > 0;) {
    CKWComPtr<IKWData> media;
    record.RichMedias->GetData(i, &media);
    // Only entries of type 3 hold a picture index in Content; the others stay untouched.
    if (!media || media->GetDWord("RichMediaType") != 3) continue;
    const DWORD old = media->GetDWord("Content");
    // A reference beyond the old array goes as well as one to a dropped picture. With the map 0,
    // -1, 1, a Content of 2 becomes 1, while 1 and 7 are removed.
    if (old >= newIndex.size() || newIndex[old] < 0)
      record.RichMedias->RemoveAt(i);
    else
      media->SetDWord("Content", static_cast<DWORD>(newIndex[old]));
  }
  return dropped;
}

enum class Collected { kNothing, kText, kLink, kPicture, kRich };

// Picks one counter by source: web form first, then whole message, then selection. It must not get
// kNothing for a whole message, since kTypes.at would throw; CollectContent calls it only once
// something was collected.
void ReportCollected(Collected what, bool wholeMsg, bool webForm, bool clickedPicture, DWORD kind) {
  CKWDataReport* report = CKWDataReport::GetInstance();
  const int k = static_cast<int>(kind);
  if (webForm) {
    if (what == Collected::kText) report->ReportCollectFromWebFormByKind(k);
    if (what == Collected::kLink) report->ReportFormLinkByKind(k);
    if (what == Collected::kPicture) report->ReportFormPictureByKind(k);
    if (what == Collected::kRich) report->ReportFormRichByKind(k);
    return;
  }
  if (wholeMsg) {
    static const std::map<Collected, DWORD> kTypes = {
        {Collected::kText, 1}, {Collected::kLink, 2}, {Collected::kPicture, 3}, {Collected::kRich, 5}};
    report->ReportCollectByItemType(kTypes.at(what), k);
    return;
  }
  if (what == Collected::kText) report->ReportSelectionTextByKind(k);
  if (what == Collected::kLink) report->ReportSelectionLinkByKind(k);
  if (what == Collected::kPicture) {
    if (clickedPicture)
      report->ReportCollectChatMsgByKind(k);
    else
      report->ReportSelectionPictureByKind(k);
  }
  if (what == Collected::kRich) report->ReportSelectionRichByKind(k);
}

// Turns one record into at most two items: the first voice clip of a chat, then the text, link,
// picture or rich content. The profile and group flag change the author, item type, reports and
// tip, not the order of the steps.
HRESULT CollectContent(IKWData* context, DWORD sender, ChatContentRecord& record, bool group, bool wholeMsg,
                       const CollectProfile& profile) {
  const ChatIdentity id = IdentityOf(context, profile);
  const ExtCollect::Point at = ExtCollect::CollectPoint(context);
  const bool hasText = !record.strText.IsEmpty();
  bool hasPics = record.PicInfos->GetCount() > 0;
  bool multiPics = record.PicInfos->GetCount() > 1;
  // A single picture without text is not pruned here; its own branch below checks the size and
  // shows a different tip.
  if ((hasText && hasPics) || multiPics) {
    if (const DWORD dropped = PruneTooLargePictures(record)) {
      // Any answer but 1 ends the collection before an item is handed over.
      if (Tips::ShowMultiPicTooBigMsgBox(dropped, nullptr) != 1) return E_FAIL;
      // Pruning can change the kind of item: text with one oversized picture becomes plain text,
      // and two pictures with one dropped become a single picture.
      hasPics = record.PicInfos->GetCount() > 0;
      multiPics = record.PicInfos->GetCount() > 1;
    }
  }
  const DWORD self = Util::Contact::GetSelfUin();
  CKWComPtr<IKWData> item = ExtCollect::NewTree();
  if (!item) return E_FAIL;
  // The later lines override this one, so the order matters. In chat type 1 a selection is
  // credited to the frame id and a whole message to its sender; a web form falls back to the user
  // outside type 1, and a group item is credited to the user in every case.
  DWORD author = (id.chatType == 1 && !wholeMsg) ? id.frameId : sender;
  if (profile.webForm) author = id.chatType == 1 ? id.frameId : self;
  if (group) author = self;
  item->SetDWord("dwAuthorUin", author);
  item->SetDWord("nChatType", id.chatType);
  item->SetDWord("dwChatFrameId", id.frameId);
  const DWORD groupId = group ? id.frameId : 0;
  CKWDataReport* report = CKWDataReport::GetInstance();

  bool went = false;
  if (!profile.webForm && record.Audios->GetCount() > 0) {
    // The clip is an item of its own; the text, if any, follows as another.
    CKWComPtr<IKWData> clip, audioItem;
    record.Audios->GetData(0, &clip);
    // Cloned before the text branch fills Content, so the clip's item takes only the author and
    // chat fields set above. Only the first clip of the record is collected.
    if (FAILED(item->Clone(&audioItem)) || !audioItem) return E_FAIL;
    audioItem->SetData("Content", clip);
    if (group) report->ReportCollectChatMsgType(6);
    if (FAILED(HandOver(6, audioItem, groupId))) return E_FAIL;
    report->ReportCollectByItemType(6, static_cast<int>(id.chatType));
    went = true;
  }

  Collected what = Collected::kNothing;
  DWORD type = 0;
  // A link needs the whole text to be a URL; a URL among other words stays text. With neither text
  // nor pictures none of these branches runs, and what stays kNothing.
  if (hasText && !hasPics) {
    if (IsWholeTextUrl(record.strText)) {
      item->SetData("Content", ExtCollect::UrlOnlyLink(record.strText));
      what = Collected::kLink;
      type = 2;
      if (group) report->ReportCollectChatMsgType(2);
    } else {
      item->SetString("Content", record.strText.c_str());
      item->SetBool("IsHasFace", record.bHasFace != 0);
      what = Collected::kText;
      type = 1;
      if (group) {
        report->ReportCollectChatMsgType(1);
        // A group takes text as rich content, so the type handed over becomes 5 while what stays
        // kText and the later report still counts text.
        TextContentToRichMedia(item);
        type = 5;
      }
    }
  } else if (hasPics && !multiPics && !hasText) {
    CKWComPtr<IKWData> entry;
    record.PicInfos->GetData(0, &entry);
    // A picture that names its own sender is credited to that sender, replacing the author chosen
    // above. A zero sender leaves it alone.
    if (!profile.webForm && !group && entry) {
      CKWComPtr<IKWData> custom;
      if (SUCCEEDED(entry->GetData("CustomeData", &custom)) && custom && custom->GetDWord("dwSenderUin"))
        item->SetDWord("dwAuthorUin", custom->GetDWord("dwSenderUin"));
    }
    // The size check for a lone picture, which skipped the pruning above; a missing entry is
    // refused the same way.
    if (!entry || IsFileTooLarge(entry->GetString("PicName"))) {
      Tips::ShowPicTooBigTip(at.x, at.y);
      return profile.refused;
    }
    item->SetData("Content", entry);
    what = Collected::kPicture;
    type = 3;
    if (group) {
      report->ReportCollectChatMsgType(3);
      PicContentToRichMedia(item);
      type = 5;
    }
  } else if ((hasText && hasPics) || multiPics) {
    CKWComPtr<IKWData> rich = ExtCollect::NewTree();
    if (rich) {
      rich->SetBool("IsHasFace", record.bHasFace != 0);
      rich->SetString("Text", record.strText.c_str());
      // The references in RichMedias index into PicInfos, so both arrays go together, after any
      // pruning has renumbered them.
      rich->SetArray("PicInfos", record.PicInfos);
      rich->SetArray("RichMedias", record.RichMedias);
    }
    item->SetData("Content", rich);
    what = Collected::kRich;
    type = 5;
    if (group) report->ReportCollectChatMsgType(hasText ? 5 : 3);
  }

  if (what != Collected::kNothing) {
    if (FAILED(HandOver(type, item, groupId))) return profile.refused;
    ReportCollected(what, wholeMsg, profile.webForm, CTrovaryExtMgr::IsClickedObjectPicture(context), id.chatType);
    went = true;
  }
  // A selection whose pictures were all dropped and that has no text collected nothing: no tip.
  if (!went) return S_OK;
  if (group)
    ExtCollect::PostCollectSuccessTip(at);
  else
    ExtCollect::PostFirstUseTips(at);
  return S_OK;
}

// What the clipboard held, format by format in order, to put back after the form's copy.
class ClipboardKeeper {
 public:
  // EnumFormats(0) gives the first format and 0 ends the walk. A format whose data cannot be read
  // is left out and will not be restored.
  ClipboardKeeper() {
    for (DWORD format = Shell::Clipboard::EnumFormats(0); format; format = Shell::Clipboard::EnumFormats(format)) {
      std::vector<unsigned char> bytes;
      if (Shell::Clipboard::GetData(format, &bytes)) kept_.emplace_back(format, std::move(bytes));
    }
  }
  ~ClipboardKeeper() {
    // If the clipboard cannot be opened, it keeps the form's copy and only a log line is written.
    if (!Shell::Clipboard::Open(0)) {
      TROVARY_LOG(kLogDetail, u"CTrovaryExtMgr::OnCollectWebForm!clipboard not restored, busy");
      return;
    }
    // Emptied first, so formats that came only with the form's copy do not remain beside the
    // restored ones.
    Shell::Clipboard::Empty();
    for (const auto& [format, bytes] : kept_) Shell::Clipboard::SetData(format, bytes.data(), bytes.size());
    Shell::Clipboard::Close();
  }
  // A copy would write the clipboard back a second time from its own destructor.
  ClipboardKeeper(const ClipboardKeeper&) = delete;
  ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;

 private:
  std::vector<std::pair<DWORD, std::vector<unsigned char>>> kept_;
};

// The hidden window and its rich edit, destroyed on every way out.
struct HiddenRichEdit {
  CKWComPtr<IPWWindow> window;
  CKWComPtr<IPWRichEdit> richEdit;
  ~HiddenRichEdit() {
    // The window takes its children with it; a rich edit not yet put into it goes on its own.
    if (CKWComPtr<IPWFrame> frame = window.As<IPWFrame>()) frame->Destroy();
    // Starts as FALSE, so a failed IsValid counts as already destroyed and the rich edit is not
    // destroyed twice.
    BOOL valid = FALSE;
    if (CKWComPtr<IPWFrame> frame = richEdit.As<IPWFrame>(); frame && SUCCEEDED(frame->IsValid(&valid)) && valid)
      frame->Destroy();
  }
};

}  // namespace

// Tries the selection first and falls back to the clicked message when the selection is empty or
// yields no record. Missing context data is E_INVALIDARG, while having nothing to collect is S_OK.
HRESULT CTrovaryExtMgr::OnCollectChatMsgs(DWORD, DWORD phase, IKWData* chosen, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, E_INVALIDARG)) return early;
  const BOOL group = ExtCollect::IsGroupChoice(chosen) ? TRUE : FALSE;
  CKWComPtr<IKWData> itemData;
  if (FAILED(context->GetData("ItemData", &itemData)) || !itemData) return E_INVALIDARG;
  CKWComPtr<IPWRichEdit> richEdit;
  if (FAILED(itemData->GetInterface("RichEditFrom", KW_IID(IPWRichEdit), reinterpret_cast<void**>(&richEdit))) ||
      !richEdit)
    return E_INVALIDARG;
  const DWORD self = Util::Contact::GetSelfUin();
  if (SelectionHasContent(context)) {
    ChatContentRecord record;
    if (ParseRichEditSelection(richEdit, record, FALSE)) return CollectChatContent(context, self, record, group, FALSE);
  }
  if (!ClickedMessageHasContent(context)) return S_OK;
  CKWComPtr<IKWData> message;
  if (FAILED(GetClickedMessageData(context, &message)) || !message) return S_OK;
  // The user is the sender unless the message is marked as someone else's and names a nonzero
  // sender.
  DWORD sender = self;
  CKWComPtr<IKWData> msgData;
  if (SUCCEEDED(message->GetData("iMsgData", &msgData)) && msgData && !msgData->GetBool("bSelfMsg") &&
      msgData->GetDWord("dwSenderUin"))
    sender = msgData->GetDWord("dwSenderUin");
  CKWComPtr<IKWMsgPack> pack;
  message->GetInterface("iMsgPack", KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack));
  ChatContentRecord record;
  if (SUCCEEDED(ParseBubbleMsgPack(pack, record))) return CollectChatContent(context, sender, record, group, TRUE);
  return S_OK;
}

HRESULT CTrovaryExtMgr::CollectChatContent(IKWData* context, DWORD sender, ChatContentRecord& record, BOOL bGroup,
                                           BOOL bWholeMsg) {
  if (!context) return E_INVALIDARG;
  return CollectContent(context, sender, record, bGroup != FALSE, bWholeMsg != FALSE, CollectProfile{});
}

HRESULT CTrovaryExtMgr::CollectWebFormContent(IKWData* context, ChatContentRecord& record) {
  if (!context) return E_INVALIDARG;
  CollectProfile profile;
  profile.webForm = true;
  profile.refused = S_FALSE;
  // Both flags are false: a web form is collected neither into a group nor as a whole message.
  return CollectContent(context, Util::Contact::GetSelfUin(), record, false, false, profile);
}

// Carries the form's selection through the clipboard into a hidden rich edit, so that
// ParseRichEditSelection, which also reads chat selections, can read it.
HRESULT CTrovaryExtMgr::OnCollectWebForm(DWORD, DWORD phase, IKWData*, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, E_INVALIDARG)) return early;
  CKWComPtr<IKWWebKitForm> form;
  if (FAILED(context->GetInterface("interFaceWebKitForm", KW_IID(IKWWebKitForm), reinterpret_cast<void**>(&form))) ||
      !form)
    return E_INVALIDARG;
  // Declared before either object is created, so a failure halfway still destroys the one that was
  // made.
  HiddenRichEdit hidden;
  if (!CreateInnerWindow(&hidden.window) || !CreateRichEditObject(&hidden.richEdit)) return E_FAIL;
  if (CKWComPtr<IPWFrame> frame = hidden.richEdit.As<IPWFrame>()) hidden.window->AddChild(frame);
  ChatContentRecord record;
  {
    // Must be made before CopySelection overwrites the clipboard and must live until the paste is
    // done; the closing brace then restores the old content.
    const ClipboardKeeper keeper;
    // Selects everything, so the paste replaces whatever the rich edit holds.
    hidden.richEdit->SetSel(0, -1);
    form->CopySelection();
    int64_t result = 0;
    hidden.richEdit->SendMessage(kPWMsgPaste, 0, 0, &result);
  }
  // The paste changes the selection, and the parser reads only what is selected, so everything is
  // selected again.
  hidden.richEdit->SetSel(0, -1);
  if (!ParseRichEditSelection(hidden.richEdit, record, TRUE)) return S_OK;
  return CollectWebFormContent(context, record);
}

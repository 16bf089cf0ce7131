// The menu actions that collect one thing: a picture of a message selection or a chat frame, a
// voice message, an emoticon, a picture in the image viewer; the main menu's tool item and the
// first-use tips request.
#include "client/basalt/KWFileSystem.h"
#include "client/granite/KWContact.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWModuleContext.h"
#include "core/records/CodeTables.h"
#include "core/records/FileNames.h"
#include "core/reports/DataReport.h"
#include "core/ui/Tips.h"
#include "hostui/extmgr/ExtCollectHelpers.h"
#include "hostui/extmgr/ExtServerConfig.h"
#include "hostui/extmgr/TrovaryExtMgr.h"
#include "items/link_view/KWOpenCollectedUrl.h"

namespace {

using ExtCollect::HandOver;
using ExtCollect::NewTree;

// A picture of a chat by its named chat keys: collected as the user's, reported by chat type and
// tipped when the manager took it.
HRESULT CollectChatPicture(IKWData* context, const char* idKey, const char* typeKey, const CKWStringW& path,
                           ExtCollect::Point at, bool checkSize) {
  const DWORD chatType = ChatTypeFromName(context->GetString(typeKey));
  // The id comes as text and is made a number first. Only for chat type 2 does it then go through
  // GroupCodeOrUin; other chats keep the id as given.
  DWORD frameId = ExtCollect::TextToNumber(context->GetString(idKey));
  if (chatType == 2) frameId = GroupCodeOrUin(frameId);
  // The size is tested before the content is built, so an oversized file ends with a tip and no
  // further work on it.
  if (checkSize && IsFileTooLarge(path)) {
    Tips::ShowPicTooBigTip(at.x, at.y);
    return S_OK;
  }
  CKWComPtr<IKWData> content = ExtCollect::BuildPictureContent(path);
  CKWComPtr<IKWData> item = NewTree();
  if (!content || !item) return S_OK;
  // The two keys differ by one letter: the context has CustomData, the content CustomeData. They
  // must stay as they are on each side.
  Util::Data::CopyKWDataField(context, "CustomData", content, "CustomeData");
  item->SetDWord("dwAuthorUin", Util::Contact::GetSelfUin());
  item->SetDWord("nChatType", chatType);
  item->SetDWord("dwChatFrameId", frameId);
  item->SetData("Content", content);
  // A refused picture is neither reported nor tipped, because both would claim a collect that did
  // not happen.
  if (FAILED(HandOver(3, item))) return S_OK;
  CKWDataReport::GetInstance()->ReportCollectChatImageByKind(static_cast<int>(chatType));
  ExtCollect::PostFirstUseTips(at);
  return S_OK;
}

}  // namespace

HRESULT CTrovaryExtMgr::CollectMsgSelectPicture(DWORD, DWORD phase, IKWData*, IKWData* context) {
  HRESULT early = S_OK;
  // This has to come before the context is used, since it is what rules out a null one. The last
  // argument makes a missing context a quiet S_OK.
  if (!ShouldInvoke(phase, context, &early, S_OK)) return early;
  // The menu position has its own key names here, and false turns the size check off for pictures
  // of a selection.
  return CollectChatPicture(context, "bsChatId", "bsChatType", context->GetString("bsPicPath"),
                            ExtCollect::CollectPoint(context, "nMenuXPos", "nMenuYPos"), false);
}

HRESULT CTrovaryExtMgr::CollectChatFrameImage(DWORD, DWORD phase, IKWData*, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, S_OK)) return early;
  // The path comes percent-escaped and has to be decoded before it can name a file: "a%20b.png"
  // becomes "a b.png". Here the size is checked.
  return CollectChatPicture(context, "strChatFrameID", "strChatFrameType",
                            ExtCollect::UnescapePercent(context->GetString("strImagePath")),
                            ExtCollect::CollectPoint(context), true);
}

HRESULT CTrovaryExtMgr::CollectVoiceMsg(DWORD, DWORD phase, IKWData* chosen, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, S_OK)) return early;
  // The chosen sub menu entry decides between the group's collection and the personal one. The
  // choice affects the author, the hand-over target, the extra report and the kind of tip.
  const bool group = ExtCollect::IsGroupChoice(chosen);
  const int frameType = context->GetInt("nChatType", -1);
  const DWORD toUin = ExtCollect::FrameIdOf(context->GetDWord("dwToUin", 0xFFFFFFFFu), frameType);
  const DWORD chatType = ChatFrameTypeToChatType(frameType);
  DWORD author = context->GetDWord("dwSenderUin", 0);
  // The sender is normally the author. The user's own number takes its place when no sender is
  // given, and for a group collect even when one is.
  if (!author || group) author = Util::Contact::GetSelfUin();
  CKWComPtr<IKWData> item = NewTree();
  CKWComPtr<IKWData> content = NewTree();
  if (!item || !content) return S_OK;
  content->SetDWord("dwAudioTime", context->GetDWord("dwAudioTime", 0));
  content->SetString("strFilePath", FS::ConvertToPureFile(context->GetString("strFilePath").c_str()).c_str());
  content->SetDWord("dwCodec", context->GetDWord("dwCodec", 0));
  item->SetDWord("dwAuthorUin", author);
  item->SetDWord("dwChatFrameId", toUin);
  item->SetDWord("nChatType", chatType);
  item->SetData("Content", content);
  if (group) CKWDataReport::GetInstance()->ReportCollectChatMsgType(6);
  // Only a group choice names a target in the third argument; a personal collect passes 0 although
  // the item still records the frame it came from.
  const HRESULT hr = HandOver(6, item, group ? toUin : 0);
  CKWDataReport::GetInstance()->ReportCollectAudioFileByKind(static_cast<int>(chatType));
  // The tip says the clip was collected: only when the manager took it.
  if (FAILED(hr)) return S_OK;
  const ExtCollect::Point at = ExtCollect::CollectPoint(context);
  if (group)
    ExtCollect::PostCollectSuccessTip(at);
  else
    ExtCollect::PostFirstUseTips(at);
  return S_OK;
}

// Collects a face either as its emoji id or as a picture file whose path is under the given key.
// Null context and a failed item are errors, but an oversized or unreadable file is answered S_OK.
HRESULT CTrovaryExtMgr::CollectFaceFromEditor(const char* key, IKWData* context) {
  if (!context) return E_INVALIDARG;
  const ExtCollect::Point at = ExtCollect::CollectPoint(context);
  CKWComPtr<IKWData> item = NewTree();
  if (!item) return E_FAIL;
  DWORD type = 1;
  // An emoji has no file behind it: its id becomes the text of a type 1 item, with no size check.
  // Anything else becomes a type 3 picture.
  if (context->GetBool("bIsEmojiFace")) {
    item->SetString("Content", context->GetString("strEmojiFaceID").c_str());
  } else {
    if (IsFileTooLarge(context->GetString(key))) {
      Tips::ShowPicTooBigTip(at.x, at.y);
      return S_OK;
    }
    CKWComPtr<IKWData> content;
    if (FAILED(ExtCollect::BuildPictureContentFromData(context, key, &content))) return S_OK;
    item->SetData("Content", content);
    type = 3;
  }
  const int frameType = context->GetInt("nChatFrameType", -1);
  const DWORD chatType = ChatFrameTypeToChatType(frameType);
  DWORD sender = context->GetDWord("dwSenderUin", 0);
  // With no sender in the context the face counts as the user's own.
  if (!sender) sender = Util::Contact::GetSelfUin();
  item->SetDWord("nChatType", chatType);
  item->SetDWord("dwChatFrameId", ExtCollect::FrameIdOf(context->GetDWord("dwChatFrameID", 0), frameType));
  item->SetDWord("dwAuthorUin", sender);
  const HRESULT hr = HandOver(type, item);
  // Only pictures are reported, and that regardless of the manager's answer; an emoji is collected
  // without this report.
  if (type == 3) CKWDataReport::GetInstance()->ReportCollectEmoticonFileByKind(static_cast<int>(chatType));
  if (SUCCEEDED(hr)) ExtCollect::PostFirstUseTips(at);
  return S_OK;
}

// Common path of the face button, the image viewer and OnCollectPath. The key says where the
// context keeps the file path, and the item is always the user's own, with no chat or sender taken
// from the context.
HRESULT CTrovaryExtMgr::CollectPictureFile(const char* key, IKWData* context) {
  if (!context) return E_INVALIDARG;
  const ExtCollect::Point at = ExtCollect::CollectPoint(context);
  if (IsFileTooLarge(context->GetString(key))) {
    Tips::ShowPicTooBigTip(at.x, at.y);
    return S_OK;
  }
  CKWComPtr<IKWData> content;
  if (FAILED(ExtCollect::BuildPictureContentFromData(context, key, &content)) || !content) return S_OK;
  CKWComPtr<IKWData> item = ExtCollect::NewOwnItem();
  if (!item) return S_OK;
  item->SetData("Content", content);
  const HRESULT hr = HandOver(3, item);
  // Made a std::string so that the characters are compared; comparing the two pointers would
  // depend on where the literals are stored. Only the image viewer passes this key, and
  // bIsRightClick then separates its two reports.
  if (std::string(key) == "bsFile") {
    if (context->GetBool("bIsRightClick"))
      CKWDataReport::GetInstance()->ReportCollectViewerPicture();
    else
      CKWDataReport::GetInstance()->ReportCollectViewerPictureDirect();
  }
  if (SUCCEEDED(hr)) ExtCollect::PostFirstUseTips(at);
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnFaceEditTipCommand(DWORD, DWORD phase, IKWData*, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, E_INVALIDARG)) return early;
  // Unlike the button's command this path accepts emoji faces and keeps the chat and the sender.
  return CollectFaceFromEditor("FilePath", context);
}

HRESULT CTrovaryExtMgr::OnFaceEditButtonCommand(DWORD, DWORD phase, IKWData*, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, E_INVALIDARG)) return early;
  // The result is kept so that the report goes out for every outcome, a file over the limit
  // included.
  const HRESULT hr = CollectPictureFile("FilePath", context);
  CKWDataReport::GetInstance()->ReportCollectEmoticon();
  return hr;
}

HRESULT CTrovaryExtMgr::OnImageViewerCommand(DWORD, DWORD phase, IKWData*, IKWData* context) {
  HRESULT early = S_OK;
  if (!ShouldInvoke(phase, context, &early, S_OK)) return early;
  return CollectPictureFile("bsFile", context);
}

HRESULT CTrovaryExtMgr::OnMainMenuItem(DWORD, DWORD phase, IKWData*, IKWData*) {
  // ShouldInvoke is not used because it would turn away a null context, and this command needs
  // none.
  if (phase != 0) return S_OK;
  IExtServerConfig* config = ExtServerConfig();
  CKWStringW url;
  // The address comes from the server: only a web address is opened.
  if (config && config->GetMainMenuToolItem(&url) && !OpenCollectedUrl(url))
    TROVARY_LOG(kLogDetail, u"CTrovaryExtMgr::OnMainMenuItem!refused[url=%s]", url.c_str());
  // Counts the choice of the item, so it is sent even when no address was given or the address was
  // refused.
  CKWDataReport::GetInstance()->ReportMainMenuItem();
  return S_OK;
}

HRESULT CTrovaryExtMgr::OnShowFirstUseTips(int x, int y) {
  ExtCollect::PostFirstUseTips({x, y});
  CKWDataReport::GetInstance()->ReportCollectFromModule();
  return S_OK;
}

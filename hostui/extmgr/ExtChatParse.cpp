// Reading what the user meant in a chat: the selection of the chat's rich edit, or the message
// under the mouse with its message pack.
#include <vector>

#include "client/services/IKWChatExtensions.h"
#include "core/base/KWCoreLog.h"
#include "core/text/EmojiTables.h"
#include "core/text/TextUtils.h"
#include "core/media/AmrDuration.h"
#include "client/basalt/KWFileSystem.h"
#include "hostui/extmgr/ExtCollectHelpers.h"
#include "hostui/extmgr/TrovaryExtMgr.h"

namespace {

// Walk::AddFace puts this mark directly before a face's shortcut text, so the mark and the
// shortcut travel together through the collected strings.
constexpr char16_t kFaceMark = u'\x14';

// A null context gives a null holder, which RichEditOf accepts in turn, so callers chain the two
// and test only the final result.
CKWComPtr<IKWData> ItemDataOf(IKWData* context) {
  CKWComPtr<IKWData> itemData;
  if (context) context->GetData("ItemData", &itemData);
  return itemData;
}

CKWComPtr<IPWRichEdit> RichEditOf(IKWData* itemData) {
  CKWComPtr<IPWRichEdit> richEdit;
  if (itemData) itemData->GetInterface("RichEditFrom", KW_IID(IPWRichEdit), reinterpret_cast<void**>(&richEdit));
  return richEdit;
}

// A control without the chat interface, or one whose query fails, counts as not being a display
// control.
bool IsDisplayControl(IPWRichEdit* richEdit) {
  CKWComPtr<IPWChatRichEdit> chat = CKWComPtr<IPWRichEdit>(richEdit).As<IPWChatRichEdit>();
  BOOL display = FALSE;
  return chat && SUCCEEDED(chat->IsDisplayControl(&display)) && display;
}

// Keeps the half-open range [a, b). For " a b\n" a stops at 1 and b at 4, leaving "a b"; the inner
// blank stays. In an all-blank text a runs up to b and the result is empty.
CKWStringW Trimmed(const CKWStringW& text) {
  const std::u16string& s = text.str();
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return CKWStringW(s.substr(a, b - a));
}

// Takes off spaces and tabs only, unlike Trimmed: a line break at the end stays, so what is added
// next still starts on its own line.
void TrimRight(std::u16string& s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.pop_back();
}

// The message under the mouse: its DataMsg tree.
CKWComPtr<IKWData> HitMessage(IKWData* context, IPWRichEdit* richEdit) {
  // The context is used without a null check here. Callers meet that by first getting a rich edit
  // out of the same context. A miss, or a bubble without DataMsg, comes back as null.
  CKWComPtr<IPWChatRichEdit> chat = CKWComPtr<IPWRichEdit>(richEdit).As<IPWChatRichEdit>();
  if (!chat) return {};
  const PWPoint pt{context->GetInt("nCollectMousePointX", 0), context->GetInt("nCollectMousePointY", 0)};
  CKWComPtr<IKWData> bubble;
  if (FAILED(chat->HitTestBubble(pt, &bubble)) || !bubble) return {};
  CKWComPtr<IKWData> dataMsg;
  bubble->GetData("DataMsg", &dataMsg);
  return dataMsg;
}

CKWComPtr<IKWMsgPack> PackOf(IKWData* dataMsg) {
  CKWComPtr<IKWMsgPack> pack;
  if (dataMsg) dataMsg->GetInterface("iMsgPack", KW_IID(IKWMsgPack), reinterpret_cast<void**>(&pack));
  return pack;
}

// Element type 7 alone does not prove a voice clip, so the element's type GUID decides. The pack
// must not be null.
bool IsVoiceElement(IKWMsgPack* pack, DWORD index) {
  CKWComPtr<IKWMsgElement> element;
  if (FAILED(pack->GetElement(index, KW_IID(IKWMsgElement), reinterpret_cast<void**>(&element))) || !element)
    return false;
  GUID type = GUID_NULL;
  return SUCCEEDED(element->GetTypeGuid(&type)) && type == KW_GUID_MsgVoiceClip;
}

// The accumulators of a walk over chat content.
struct Walk {
  // Becomes the record's strText: headers, text, face shortcuts and a placeholder for each picture
  // entry.
  std::u16string summary;
  // The text since the last picture entry. FlushRun turns it into one rich-media entry and starts
  // afresh.
  std::u16string run;
  // Filled for the blank test at the end of ParseRichEditSelection; the message pack walk leaves
  // it empty.
  std::u16string plain;
  // Set by text, faces and emoji, but not by headers or pictures, so a summary made of those alone
  // can be dropped.
  bool hasContent = false;
  bool hasFace = false;
  bool runHasFace = false;
  // Set when a picture is met, even if it yields no entry. It decides whether the remaining run is
  // flushed after the loop.
  bool pictureSeen = false;

  void Add(const std::u16string& text, bool toPlain = true) {
    summary += text;
    run += text;
    if (toPlain) plain += text;
  }
  // An empty run adds no entry, so neighbouring pictures have no blank text between them: "ab",
  // picture, picture, "c" gives text, reference 0, reference 1, text when the lists start empty.
  void FlushRun(IKWArray* richMedias) {
    if (run.empty()) return;
    ExtCollect::AppendTextRichMedia(richMedias, CKWStringW(run), runHasFace);
    run.clear();
    runHasFace = false;
  }
  void AddFace(DWORD code, bool toPlain) {
    CKWStringW text;
    // A face without a shortcut text leaves both the strings and the flags as they were.
    if (FAILED(GetFaceShortcutText(code, text))) return;
    hasFace = runHasFace = hasContent = true;
    Add(std::u16string(1, kFaceMark) + text.str(), toPlain);
  }
  // The order matters. The entry goes into PicInfos first because the reference is taken from the
  // last index there, and the run is flushed before the reference so that earlier text stays ahead
  // of the picture. The placeholder goes to the summary only, as the rich media already hold the
  // reference.
  void AddPicture(IKWData* entry, ChatContentRecord& record) {
    if (!entry) return;
    record.PicInfos->AddData(entry);
    FlushRun(record.RichMedias);
    ExtCollect::AppendPictureRichMedia(record.RichMedias, record.PicInfos);
    summary += ExtCollect::LoadText(u"Trovary_PicDefultText").str();
  }
};

// Writes the bubble's nick and time ahead of its content, and only if the bubble info has
// bBubbleShow. hasContent is left alone, so headers by themselves do not make a selection worth
// collecting.
void AddHeader(Walk& walk, IPWChatRichEdit* chat, IUnknown* object) {
  CKWComPtr<IKWData> info;
  if (!chat || FAILED(chat->GetBubbleInfo(object, &info)) || !info || !info->GetBool("bBubbleShow")) return;
  std::u16string header;
  const bool showNick = info->GetBool("bShowNick");
  // With bShowNick the nick is left out and the time is joined to what was already collected.
  // Trailing blanks go from all three strings first, so "Ann  " followed by 10:05 becomes "Ann
  // 10:05" with one space.
  if (showNick) {
    TrimRight(walk.summary);
    TrimRight(walk.run);
    TrimRight(walk.plain);
    header = u" ";
  } else {
    header = info->GetString("bstrNick").str() + u" ";
  }
  header += info->GetString("bstrTime").str();
  if (!header.empty()) header += u"\n";
  walk.Add(header);
}

}  // namespace

CKWStringW CTrovaryExtMgr::GetSelectedRangeText(IPWRichEdit* richEdit) {
  int32_t start = 0, end = 0;
  if (!richEdit || FAILED(richEdit->GetSel(&start, &end))) return {};
  // A reversed or empty selection has no text (and would size the buffer below zero).
  if (end <= start) return {};
  // One unit more than the selection, zero-filled, because the result is read back as a terminated
  // string: a selection from 5 to 9 gets a buffer of 5.
  std::vector<char16_t> buffer(static_cast<size_t>(end - start) + 1, 0);
  PWTextRange range{start, end, buffer.data()};
  int64_t count = 0;
  if (FAILED(richEdit->SendMessage(kPWMsgGetTextRange, 0, reinterpret_cast<intptr_t>(&range), &count))) return {};
  return CKWStringW(buffer.data());
}

bool CTrovaryExtMgr::SelectionHasContent(IKWData* context) {
  CKWComPtr<IKWData> itemData = ItemDataOf(context);
  CKWComPtr<IPWRichEdit> richEdit = RichEditOf(itemData);
  if (!richEdit) return false;
  std::u16string text = GetSelectedRangeText(richEdit).str();
  // Embedded objects appear in the text as placeholder characters. Without removing them, a
  // selection of objects alone would pass as text and skip the object check below.
  std::erase(text, kPWRichObjectChar);
  if (!Trimmed(CKWStringW(text)).IsEmpty()) return true;
  CKWComPtr<IUnknown> object;
  itemData->GetInterface("RichEditOle", KW_IID(IUnknown), reinterpret_cast<void**>(&object));
  // With no real text, the object under RichEditOle counts only if it is a picture, a face or a
  // text object.
  return object && (object.As<INBRichPicObj>() || object.As<IPWRichFaceObj>() || object.As<IPWRichTextObj>());
}

// Needs no check between the steps: a click that hits no message gives a null pack, which
// MsgPackHasContent answers with false.
bool CTrovaryExtMgr::ClickedMessageHasContent(IKWData* context) {
  CKWComPtr<IPWRichEdit> richEdit = RichEditOf(ItemDataOf(context));
  if (!richEdit || !IsDisplayControl(richEdit)) return false;
  return MsgPackHasContent(PackOf(HitMessage(context, richEdit)));
}

HRESULT CTrovaryExtMgr::GetClickedMessageData(IKWData* context, IKWData** message) {
  if (!message) return E_POINTER;
  CKWComPtr<IPWRichEdit> richEdit = RichEditOf(ItemDataOf(context));
  if (!richEdit) return E_FAIL;
  CKWComPtr<IKWData> dataMsg = HitMessage(context, richEdit);
  if (!dataMsg) return E_FAIL;
  // The caller gets a clone, not the chat's own tree.
  return dataMsg->Clone(message);
}

// Tests the object's interface and not its image type, so a picture object that holds an emoji
// also answers true.
bool CTrovaryExtMgr::IsClickedObjectPicture(IKWData* context) {
  CKWComPtr<IKWData> itemData = ItemDataOf(context);
  CKWComPtr<INBRichPicObj> picture;
  return itemData &&
         SUCCEEDED(itemData->GetInterface("RichEditOle", KW_IID(INBRichPicObj), reinterpret_cast<void**>(&picture))) &&
         picture;
}

namespace {
// The type starts at 0, which both switches over message elements send to their default branch.
BYTE TypeAt(IKWMsgPack* pack, DWORD index) {
  BYTE type = 0;
  pack->GetElementType(index, &type);
  return type;
}
}  // namespace

// Stops at the first element that counts. Text must be more than blanks and type 7 must be a voice
// clip; the other accepted types count without being read.
bool CTrovaryExtMgr::MsgPackHasContent(IKWMsgPack* pack) {
  if (!pack) return false;
  DWORD count = 0;
  pack->GetElementCount(&count);
  for (DWORD i = 0; i < count; ++i) {
    switch (TypeAt(pack, i)) {
      case 1: {
        // Text directly after a type 17 element is passed over. The break leaves the switch and
        // not the loop, so in 17, 1, 1 the second text is still examined.
        if (i > 0 && TypeAt(pack, i - 1) == 17) break;
        CKWComPtr<IKWMsgTextElement> text;
        CKWStringW value;
        if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text))) && text)
          text->GetText(&value);
        if (!Trimmed(value).IsEmpty()) return true;
        break;
      }
      case 2:
      case 3:
      case 5:
      case 6:
      case 13:
        return true;
      case 7:
        if (IsVoiceElement(pack, i)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// Walks the selection one character position at a time, asking at each whether an object sits
// there. Results are appended to the record's lists, so PicInfos must exist beforehand. Returns
// true if there is text or if PicInfos holds any entry, including one from before the call.
bool CTrovaryExtMgr::ParseRichEditSelection(IPWRichEdit* richEdit, ChatContentRecord& record, BOOL bNoHeader) {
  if (!richEdit) return false;
  CKWComPtr<IPWChatRichEdit> chat = CKWComPtr<IPWRichEdit>(richEdit).As<IPWChatRichEdit>();
  CKWComPtr<IPWRichOleObjects> objects;
  richEdit->GetOleObjects(&objects);
  int32_t start = 0, end = 0;
  richEdit->GetSel(&start, &end);
  const std::u16string text = GetSelectedRangeText(richEdit).str();
  // Runs beside cp but counts from 0. For a selection from 10 to 13 with a chat object at 11, the
  // loop takes text[0], steps over the placeholder text[1] and takes text[2].
  size_t textIndex = 0;
  Walk walk;
  for (int32_t cp = start; cp < end; ++cp) {
    PWRichObjectRecord found;
    found.cp = cp;
    CKWComPtr<IUnknown> object;
    if (objects && SUCCEEDED(objects->GetObject(kPWRichObjectUseCp, &found, kPWRichGetObject))) object = found.object;
    if (!object) {
      // The text can be shorter than the range, for instance empty after a failed read, so the
      // index is checked each time.
      if (textIndex < text.size()) {
        walk.Add(std::u16string(1, text[textIndex]));
        ++textIndex;
        walk.hasContent = true;
      }
      continue;
    }
    if (!object.As<IPWRichObject>()) continue;
    if (!bNoHeader && chat) AddHeader(walk, chat, object);
    if (CKWComPtr<IPWRichTextObj> textObj = object.As<IPWRichTextObj>()) {
      CKWStringW value;
      textObj->GetText(&value);
      walk.Add(value.str());
      if (!value.IsEmpty()) walk.hasContent = true;
    } else if (CKWComPtr<INBRichPicObj> picture = object.As<INBRichPicObj>()) {
      walk.pictureSeen = true;
      CKWRichMsgElement element;
      element.mask = kPWRichMsgReadMask;
      picture->GetPicInfo(&element);
      // An emoji is stored as its id in the text and gets no picture entry.
      if (element.imageType == kPWRichImageTypeEmoji) {
        walk.Add(element.properties ? element.properties->GetString("EmojiFaceID").str() : std::u16string());
        walk.hasContent = true;
      } else if (element.imageType != 6) {
        // bNoHeader has a second effect here: it also turns "%25" into "%" in the picture's name.
        walk.AddPicture(ExtCollect::PictureContentFromElement(element, bNoHeader != FALSE), record);
      }
    } else if (CKWComPtr<IPWRichFaceObj> face = object.As<IPWRichFaceObj>()) {
      DWORD code = 0;
      face->GetFaceCode(&code);
      walk.AddFace(code, true);
    }
    ++textIndex;
  }
  // AddPicture flushes only the text before a picture, so the tail is flushed here. A selection
  // without pictures adds no rich media and is carried by strText alone.
  if (walk.pictureSeen) walk.FlushRun(record.RichMedias);
  // Drops a summary that holds only headers or picture placeholders, and one whose plain text is
  // all blanks. A selection of pictures alone thus ends with an empty strText and still succeeds
  // through PicInfos.
  if (!walk.hasContent || (!walk.plain.empty() && IsBlankText(CKWStringW(walk.plain)))) walk.summary.clear();
  record.strText = CKWStringW(walk.summary);
  record.bHasFace = walk.hasFace ? 1 : 0;
  return !record.strText.IsEmpty() || record.PicInfos->GetCount() > 0;
}

// The message pack counterpart of ParseRichEditSelection: no headers, voice clips go to Audios,
// and the summary is trimmed at the end. A null pack is a success that leaves the record
// untouched.
HRESULT CTrovaryExtMgr::ParseBubbleMsgPack(IKWMsgPack* pack, ChatContentRecord& record) {
  if (!pack) return S_OK;
  DWORD count = 0;
  pack->GetElementCount(&count);
  Walk walk;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE type = TypeAt(pack, i);
    switch (type) {
      case 1: {
        CKWComPtr<IKWMsgTextElement> text;
        CKWStringW value;
        if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text))) && text)
          text->GetText(&value);
        walk.Add(value.str(), false);
        walk.hasContent = true;
        break;
      }
      case 2: {
        CKWComPtr<IKWMsgFaceElement> face;
        BYTE code = 0;
        if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&face))) && face)
          face->GetFaceIndex(&code);
        walk.AddFace(code, false);
        break;
      }
      case 13: {
        CKWComPtr<IKWMsgEmojiElement> emoji;
        CKWStringW value;
        if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&emoji))) && emoji)
          emoji->GetFaceId(&value);
        walk.Add(value.str(), false);
        walk.hasContent = true;
        break;
      }
      case 7: {
        if (!IsVoiceElement(pack, i)) break;
        CKWComPtr<IKWMsgElement> element;
        CKWComPtr<IKWData> data;
        if (SUCCEEDED(pack->GetElement(i, KW_IID(IKWMsgElement), reinterpret_cast<void**>(&element))) && element)
          element->GetElementData(&data);
        const CKWStringW path = data ? data->GetString("FilePath") : CKWStringW();
        DWORD seconds = 0;
        // A clip whose length cannot be read is still recorded, with 0 seconds.
        if (FAILED(GetAmrDuration(path, &seconds))) seconds = 0;
        CKWComPtr<IKWData> clip;
        if (SUCCEEDED(record.Audios->AddNewData(&clip)) && clip) {
          clip->SetDWord("dwAudioTime", seconds);
          clip->SetString("strFilePath", FS::ConvertToPureFile(path.c_str()).c_str());
        }
        break;
      }
      case 3:
      case 5:
      case 6: {
        // A picture directly after a reply element is skipped, before pictureSeen is set. Only the
        // immediate neighbour is affected: in 12, 3, 3 the second picture is recorded.
        if (i > 0 && TypeAt(pack, i - 1) == 12) {
          CKWComPtr<IKWMsgReplyElement> reply;
          if (SUCCEEDED(pack->GetElement(i - 1, KW_IID(IKWMsgReplyElement), reinterpret_cast<void**>(&reply))) && reply)
            break;
        }
        walk.pictureSeen = true;
        CKWComPtr<IKWMsgPicElement> pic;
        if (FAILED(pack->GetElement(i, KW_IID(IKWMsgPicElement), reinterpret_cast<void**>(&pic))) || !pic) break;
        CKWStringW path;
        pic->GetFilePath(&path);
        CKWComPtr<IKWData> entry = ExtCollect::NewTree();
        if (!entry) break;
        entry->SetString("PicName", FS::ConvertToPureFile(path.c_str()).c_str());
        CKWComPtr<IKWData> custom;
        if (SUCCEEDED(pic->GetProperties(&custom)) && custom) {
          CKWComPtr<IKWData> copy;
          // The entry gets its own clone of the properties and does not share the message's tree.
          custom->Clone(&copy);
          entry->SetData("CustomeData", copy);
        }
        walk.AddPicture(entry, record);
        break;
      }
      default:
        TROVARY_LOG(kLogProgress, u"解析气泡MsgPack,目前不关心的类型?[type=%d]", static_cast<int>(type));
        break;
    }
  }
  if (walk.pictureSeen) walk.FlushRun(record.RichMedias);
  // A message of pictures or voice alone has no content in this sense, so its placeholders are
  // dropped and strText is empty.
  record.strText = walk.hasContent ? Trimmed(CKWStringW(walk.summary)) : CKWStringW();
  record.bHasFace = walk.hasFace ? 1 : 0;
  return S_OK;
}

/*
 * Derives a summary and a message pack from the rich-media form of an item, where typed sections
 * point into a separate picture array. It also packs note HTML into a plain string, as
 * low-byte-first UTF-16 bytes, gzip and then Base64, and undoes the same steps in reverse with
 * checks on the way. New objects are held in local pointers and detached into the out parameter at
 * the end, so a failure halfway hands out nothing.
 */
#include "core/records/RichMediaShared.h"

#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "core/text/Base64.h"
#include "core/text/EmojiTables.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/records/RichMediaForm.h"
#include "core/records/ShowNames.h"
#include "core/records/Summaries.h"

namespace {

// The server's rich-media summary fields.
constexpr char kTitle[] = "title";
constexpr char kSubTitle[] = "sub_title";

bool IsBase64Char(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
}

// Whole groups of four, alphabet characters only, and at most two '=' closing the last group.
bool IsWellFormedBase64(const std::u16string& s) {
  // Refusing empty input first keeps the look back from the end in range: at least four characters
  // are left, and at most two are taken as padding.
  if (s.empty() || s.size() % 4 != 0) return false;
  size_t padding = 0;
  while (padding < 2 && s[s.size() - 1 - padding] == u'=') ++padding;
  // A '=' is not in the alphabet, so "QQ==" passes, while "Q===" fails at its second character,
  // which is left over after two are counted as padding.
  for (size_t i = 0; i < s.size() - padding; ++i)
    if (!IsBase64Char(s[i])) return false;
  return true;
}

// The text cut before `length`, one unit earlier when the cut would split a surrogate pair.
CKWStringW CutText(const CKWStringW& text, int length) {
  // The length must be at least 1 and not above the text's length, because the unit just before
  // the cut is read.
  const char16_t last = text.c_str()[length - 1];
  // This range is the first half of a pair. If a pair sits at indexes 9 and 10, a cut at 10 moves
  // back to 9 and drops it whole.
  if (last >= 0xD800 && last <= 0xDBFF) --length;
  return text.Left(length);
}

using ItemTrees::EntryAt;

}  // namespace

HRESULT GetRichMediaSrcAndTitle(IKWData* item, IKWData* summary, CKWStringW& source, CKWStringW& title) {
  if (!item || !summary) return E_FAIL;
  const int chatType = item->GetInt(ItemKey::nChatType, -1);
  const DWORD authorUin = item->GetDWord(ItemKey::dwAuthorUin, 0);
  const DWORD chatFrameId = item->GetDWord(ItemKey::dwChatFrameId, 0);
  CKWStringW shown;
  GetSourceShowName(shown, static_cast<DWORD>(chatType), chatFrameId, authorUin);
  // Without a show name the caller's source is kept, whereas the title is overwritten even when
  // both summary fields are empty.
  if (!shown.IsEmpty()) source = shown;
  title = summary->GetString(kTitle);
  if (title.IsEmpty()) title = summary->GetString(kSubTitle);
  return S_OK;
}

HRESULT BuildRichMediaSummary(IKWData* source, IKWArray* pics, IKWData** out) {
  if (!source || !pics || !out) return E_FAIL;
  *out = nullptr;
  CKWComPtr<IKWData> content;
  // An item without Content is no error: the answer is S_OK with *out null, so callers must test
  // the pointer too.
  if (FAILED(source->GetData(ItemKey::Content, &content)) || !content) return S_OK;
  CKWStringW text = content->GetString(ItemKey::Text);
  // A text of exactly kNoteAbstractMax units stays whole; one unit more and it is cut to
  // kNoteAbstractCut.
  if (text.GetLength() > kNoteAbstractMax) text = CutText(text, kNoteAbstractCut);

  CKWComPtr<IKWData> summary;
  if (FAILED(Util::Data::CreateKWData(&summary)) || !summary) return E_OUTOFMEMORY;
  // Worked out from the text after the cut, so a face that was cut off does not set the flag.
  summary->SetDWord(ItemKey::IsHasFace, TextHasFace(text) ? 1 : 0);
  summary->SetString(ItemKey::strAbstract, text);
  summary->SetBool(ItemKey::bShowPic, true);
  for (const char* key : {ItemKey::strTitle, ItemKey::strSubTitle, ItemKey::strOriginalUri, ItemKey::strPublisher})
    summary->SetString(key, source->GetString(key));
  // Without a publisher the flag is left out rather than set to false.
  if (!source->GetString(ItemKey::strPublisher).IsEmpty()) summary->SetBool(ItemKey::bShowPublisher, true);
  summary->SetArray(ItemKey::PicInfos, pics);
  *out = summary.Detach();
  return S_OK;
}

HRESULT MakeUIMessagePack(IKWArray* richMedias, IKWArray* picInfos, IKWMsgPack** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!richMedias || !picInfos) {
    TROVARY_LOG(kLogProgress, u"RichText项:MakeUIMessagePack 参数为空");
    return E_FAIL;
  }
  CKWComPtr<IKWMsgPack> pack;
  if (FAILED(Util::Msg::CreateMsgPack(&pack)) || !pack) return E_OUTOFMEMORY;
  for (size_t i = 0, n = richMedias->GetCount(); i < n; ++i) {
    CKWComPtr<IKWData> segment = EntryAt(richMedias, i);
    if (!segment) continue;
    // The default keeps a section without a type from being read as type 0. Sections of other
    // types are skipped, and the rest keep their order.
    switch (segment->GetDWord(ItemKey::RichMediaType, 0xFFFFFFFFu)) {
      case RichMediaType_Text: {
        CKWComPtr<IKWData> text;
        if (SUCCEEDED(segment->GetData(ItemKey::Content, &text)) && text) {
          const CKWStringW words = text->GetString(ItemKey::strContent);
          if (!words.IsEmpty()) AppendTextToMsgPack(pack, words);
        }
        break;
      }
      case RichMediaType_Pic:
        // The section's Content is an index into picInfos, and a missing one must not read as
        // picture 0. A picture that cannot be added does not stop the sections after it.
        if (CKWComPtr<IKWData> pic = EntryAt(picInfos, segment->GetDWord(ItemKey::Content, 0xFFFFFFFFu)))
          AppendPicToMsgPack(pack, pic);
        break;
      default:
        break;
    }
  }
  *out = pack.Detach();
  return S_OK;
}

int CreateRichText2WebFmtConvert(IKWRichText2WebFmtConvert** out, IKWRichText2WebFmtConvert** second) {
  if (!out) return 0;
  *out = nullptr;
  CKWComPtr<IKWRichText2WebFmtConvert> converter;
  // The result is 1 for success and 0 for failure, not an HRESULT, so SUCCEEDED must not be used
  // on it.
  if (!CoreCreateObject(KW_IID(IKWRichText2WebFmtConvert), &converter) || !converter) return 0;
  // This is the same object without a reference of its own; the only one handed over is in *out.
  if (second) *second = converter.get();
  *out = converter.Detach();
  return 1;
}

HRESULT UnzipNoteHtml(const CKWStringW& zipped, CKWStringW& html) {
  if (zipped.IsEmpty()) {
    html.Empty();
    return S_OK;
  }
  if (!IsWellFormedBase64(zipped.str())) return E_FAIL;
  // The first call, without a buffer, gives the size to allocate; the second decodes, and its
  // count trims the buffer to the bytes written.
  std::vector<BYTE> bytes(Base64Decode(zipped, nullptr, 0));
  bytes.resize(Base64Decode(zipped, bytes.data(), bytes.size()));
  CGUnzipBuffer unzip;
  // An odd byte count cannot be whole UTF-16 units. On each failure html keeps its old value.
  if (bytes.empty() || !unzip.Unzip(bytes.data(), bytes.size()) || unzip.GetSize() % 2 != 0) return E_FAIL;
  const BYTE* p = unzip.GetData();
  std::u16string text(unzip.GetSize() / 2, u'\0');
  // The low byte comes first, so bytes 0x41 0x30 give 0x3041 whatever the byte order of the host.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  html = CKWStringW(std::move(text));
  return S_OK;
}

HRESULT ZipNoteHtml(const CKWStringW& html, CKWStringW& zipped) {
  std::vector<BYTE> bytes;
  bytes.reserve(static_cast<size_t>(html.GetLength()) * 2);
  for (char16_t c : html.str()) {
    // Must mirror the order UnzipNoteHtml reads: 0x3041 is written as 0x41, then 0x30.
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  CGZipBuffer zip(-1, 0);
  if (!zip.Zip(bytes.data(), bytes.size()) || zip.GetSize() == 0) return E_FAIL;
  Base64Encode(zipped, zip.GetData(), static_cast<int>(zip.GetSize()));
  return S_OK;
}

/*
 * Splits message text with the shared segmenter and uses the result in two ways: the flat text
 * becomes a short summary, and the segment list becomes elements of a message pack. The link test
 * stands apart and asks the host's link finder directly. The Add helpers each append one element
 * to the pack and then fill it in.
 */
#include "core/records/Summaries.h"

#include <vector>

#include "client/granite/KWMsgText.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/text/TextSegment.h"
#include "core/text/TextUtils.h"

int MakeSummaryText(const CKWStringW& text, DWORD unused, CKWStringW& summary) {
  if (text.IsEmpty()) return 1;
  TextSegmentList segments;
  CKWStringW flat;
  SplitSummaryText(GetTextSegmenter(), text, segments, flat);
  // A text of 200 characters stays whole, while one of 201 is cut to 199. Trimming comes after the
  // cut, so leading white space counts towards the limit and the result can end up shorter than
  // 199.
  if (flat.GetLength() > kSummaryMaxLength) flat = CutTextLeft(flat, kSummaryCutLength);
  flat.TrimLeft();
  summary = flat;
  return 0;
}

BOOL IsWholeTextUrl(const CKWStringW& text) {
  std::vector<KWUrlRange> ranges;
  Util::Msg::GetUrlPosition(text, &ranges);
  // `end` is the index of the last character, not one past it: a link filling a 10-character text
  // runs from 0 to 9.
  return ranges.size() == 1 && ranges[0].start == 0 && ranges[0].end == text.GetLength() - 1;
}

namespace {

HRESULT AddText(IKWMsgPack* pack, const CKWStringW& text, bool asLink) {
  CKWComPtr<IKWMsgTextElement> element;
  HRESULT hr =
      pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&element));
  // A success code without an element also becomes E_FAIL, so the pointer can be used below.
  if (FAILED(hr) || !element) return FAILED(hr) ? hr : E_FAIL;
  element->SetText(text);
  if (!asLink) return S_OK;
  CKWComPtr<IKWData> link;
  hr = Util::Data::CreateKWData(&link);
  if (FAILED(hr)) return hr;
  link->SetString(ItemKey::strUrl, text);
  return element->SetLinkInfo(KW_GUID_MsgLinkExtension, GetPlatformModuleName(), link);
}

HRESULT AddCustomFace(IKWMsgPack* pack, const CKWStringW& key) {
  CKWComPtr<IKWMsgEmojiElement> element;
  HRESULT hr =
      pack->AddElement(KWMsgElement_Emoji, KW_IID(IKWMsgEmojiElement), reinterpret_cast<void**>(&element));
  if (FAILED(hr) || !element) return FAILED(hr) ? hr : E_FAIL;
  return element->SetFaceId(key);
}

HRESULT AddSystemFace(IKWMsgPack* pack, const CKWStringW& codeText) {
  CKWComPtr<IKWMsgFaceElement> element;
  HRESULT hr =
      pack->AddElement(KWMsgElement_Face, KW_IID(IKWMsgFaceElement), reinterpret_cast<void**>(&element));
  if (FAILED(hr) || !element) return FAILED(hr) ? hr : E_FAIL;
  DWORD code = 0;
  // Reads the leading decimal digits and stops at the first other character: "14x" gives 14, and a
  // text without a leading digit gives 0.
  for (char16_t c : codeText.str()) {
    if (c < u'0' || c > u'9') break;
    code = code * 10 + static_cast<DWORD>(c - u'0');
  }
  return element->SetFaceIndex(static_cast<BYTE>(code));
}

}  // namespace

HRESULT AppendTextToMsgPack(IKWMsgPack* pack, const CKWStringW& text) {
  if (!pack || text.IsEmpty()) return E_FAIL;
  TextSegmentList segments;
  CKWStringW flat;
  SplitSummaryText(GetTextSegmenter(), text, segments, flat);
  // Helper results are not looked at: a segment whose element cannot be made is passed over and
  // the later ones still follow in text order, with S_OK at the end.
  for (const TextSegment& segment : segments) {
    switch (segment.type) {
      case TextSegment_Text:
        AddText(pack, segment.text, false);
        break;
      case TextSegment_Link:
        AddText(pack, segment.text, true);
        break;
      case TextSegment_CustomFace:
        AddCustomFace(pack, segment.extra);
        break;
      default:
        AddSystemFace(pack, segment.extra);
        break;
    }
  }
  return S_OK;
}

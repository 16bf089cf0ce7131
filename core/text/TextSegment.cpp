/*
 * Cuts a message text into text, link, custom face and system face segments and builds a flat text
 * from them. Split puts the whole text into scratch_ as one segment; three passes then replace
 * text segments by finer ones, skipping what an earlier pass has typed. Links go first, so nothing
 * inside a link is read as a face. GetTextSegmenter hands out one shared object, so a Split must
 * end before the next one starts.
 */
#include "core/text/TextSegment.h"

#include "client/basalt/KWStringTable.h"
#include "client/granite/KWFaceService.h"
#include "client/granite/KWMsgText.h"
#include "core/text/EmojiTables.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"

namespace {

TextSegment MakeText(const CKWStringW& text) { return TextSegment{TextSegment_Text, CKWStringW(), text}; }

CKWStringW CodeText(DWORD code) { return CKWStringW::Formatted(u"%u", code); }

}  // namespace

HRESULT FaceCodeFromTipText(const CKWStringW& text, CKWStringW& codeText) {
  // The length test keeps name non-empty, so a face with an empty table name cannot match.
  if (text.GetLength() < 2 || text[0] != u'/') return E_FAIL;
  const CKWStringW name = text.Mid(1);
  const std::vector<CKWStringW> names = LoadSystemFaceNames();
  for (int i = 0; i < kSystemFaceCount; ++i) {
    if (names[static_cast<size_t>(i)] == name) {
      codeText = CodeText(SystemFaceCode(i));
      return S_OK;
    }
  }
  return E_FAIL;
}

CKWStringW ParseSystemFaceAt(const CKWStringW& text, int pos, int* length, CKWStringW* codeText,
                             DWORD* type) {
  if (length) *length = 0;
  if (type) *type = TextSegment_Text;
  const std::u16string& s = text.str();
  if (pos < 0 || static_cast<size_t>(pos) + 1 >= s.size() || s[static_cast<size_t>(pos) + 1] != u'/')
    return CKWStringW();
  // The shortest "/name" that names a face; among names of one length the lowest face number.
  const size_t nameStart = static_cast<size_t>(pos) + 2;
  const std::vector<CKWStringW> names = LoadSystemFaceNames();
  int best = -1;
  for (int i = 0; i < kSystemFaceCount; ++i) {
    const std::u16string& name = names[static_cast<size_t>(i)].str();
    if (name.empty() || s.size() - nameStart < name.size()) continue;
    // Only a strictly shorter name replaces the best so far, which keeps the lower index on a tie.
    // With faces "ab" and "a", the text "/abc" gives "a" whatever their order.
    if (best >= 0 && name.size() >= names[static_cast<size_t>(best)].str().size()) continue;
    if (s.compare(nameStart, name.size(), name) == 0) best = i;
  }
  if (best < 0) return CKWStringW();
  const CKWStringW& name = names[static_cast<size_t>(best)];
  // Counts the slash and the name but not the mark, one less than MatchSystemFaceAt reports.
  if (length) *length = name.GetLength() + 1;
  if (codeText) *codeText = CodeText(SystemFaceCode(best));
  if (type) *type = TextSegment_SystemFace;
  return name;
}

void TextSegmenter::Split(const CKWStringW& text, TextSegmentList& out, CKWStringW& flat) {
  // The list is replaced, but flat is only appended to, so it keeps what the caller had in it.
  out.clear();
  scratch_.clear();
  scratch_.push_back(MakeText(text));
  SplitLinks();
  SplitCustomFaces();
  SplitSystemFaces();

  const CKWStringW module = GetPlatformModuleName();
  for (const TextSegment& segment : scratch_) {
    out.push_back(segment);
    if (segment.type == TextSegment_Text || segment.type == TextSegment_Link) {
      flat += segment.text;
    } else if (segment.type == TextSegment_CustomFace) {
      flat += KWLoadString(u"EmojiFace", module);
    } else {
      flat += u"[" + segment.text + u"]";
    }
  }
  scratch_.clear();
}

void TextSegmenter::SplitLinks() {
  for (auto it = scratch_.begin(); it != scratch_.end();) {
    if (it->type != TextSegment_Text) {
      ++it;
      continue;
    }
    std::vector<KWUrlRange> ranges;
    Util::Msg::GetUrlPosition(it->text, &ranges);
    if (ranges.empty()) {
      ++it;
      continue;
    }
    // This refers into the segment being replaced, so that segment is erased last; the inserts
    // must leave it valid, as they do in a std::list.
    const CKWStringW& s = it->text;
    int from = 0;
    for (const KWUrlRange& r : ranges) {
      scratch_.insert(it, MakeText(s.Mid(from, r.start - from)));
      scratch_.insert(it, TextSegment{TextSegment_Link, CKWStringW(), s.Mid(r.start, r.end - r.start + 1)});
      // The end is the link's last character: a range from 3 to 5 is 3 characters long and the
      // walk goes on at 6.
      from = r.end + 1;
    }
    if (from < s.GetLength()) scratch_.insert(it, MakeText(s.Mid(from)));
    it = scratch_.erase(it);
  }
}

void TextSegmenter::SplitCustomFaces() {
  CKWComPtr<IKWFaceShortcutService> faces;
  // Without the service the pass still runs, and each custom face becomes the default text.
  CoreGetService(SID_KWFaceShortcutService, &faces);
  const CKWStringW unknownFace = KWLoadString(u"VelaEmojiFace_DefaultText", GetPlatformModuleName());
  for (auto it = scratch_.begin(); it != scratch_.end();) {
    if (it->type != TextSegment_Text) {
      ++it;
      continue;
    }
    std::vector<KWEmojiPiece> pieces;
    Util::Msg::ParseEmojiText(it->text, &pieces);
    // The parser gives no piece for an empty text; that segment (before a link at the start of
    // the text, say) stays as it is.
    if (pieces.empty()) {
      ++it;
      continue;
    }
    for (const KWEmojiPiece& piece : pieces) {
      if (!piece.isEmoji) {
        scratch_.insert(it, MakeText(piece.text));
        continue;
      }
      CKWComPtr<IKWData> info;
      if (faces && SUCCEEDED(faces->GetFaceInfo(piece.text, -1, &info)) && info)
        scratch_.insert(it, TextSegment{TextSegment_CustomFace, piece.text, info->GetString("strFileorg")});
      else
        scratch_.insert(it, MakeText(unknownFace));
    }
    it = scratch_.erase(it);
  }
}

void TextSegmenter::SplitSystemFaces() {
  for (auto it = scratch_.begin(); it != scratch_.end();) {
    if (it->type != TextSegment_Text) {
      ++it;
      continue;
    }
    // A copy, since the segment is erased before the rest is cut from it.
    const CKWStringW s = it->text;
    const int pos = s.Find(kSystemFaceMark);
    if (pos < 0) {
      ++it;
      continue;
    }
    if (pos > 0) scratch_.insert(it, MakeText(s.Left(pos)));
    int length = 0;
    CKWStringW code;
    DWORD type = TextSegment_Text;
    const CKWStringW name = ParseSystemFaceAt(s, pos, &length, &code, &type);
    if (type == TextSegment_SystemFace)
      scratch_.insert(it, TextSegment{TextSegment_SystemFace, code, name});
    else
      scratch_.insert(it, MakeText(CKWStringW()));
    // Skips the mark and the match: in "a", mark, "/xyb" with a face "xy", pos 1 and length 3 give
    // 5, the "b". Without a match length is 0 and just the mark goes, so the rest shrinks each
    // time and the loop ends.
    const int restStart = pos + 1 + length;
    auto next = scratch_.erase(it);
    if (restStart < s.GetLength()) {
      // The rest goes back into the walk, so further faces in it are found too.
      it = scratch_.insert(next, MakeText(s.Mid(restStart)));
    } else {
      it = next;
    }
  }
}

// The faces are loaded on the first call only, as a static is initialised once.
TextSegmenter* GetTextSegmenter() {
  // A static object rather than a heap one, so that the module's unload takes it with it.
  static const bool facesLoaded = (EnsureFacesLoaded(), true);
  (void)facesLoaded;
  static TextSegmenter segmenter;
  return &segmenter;
}

void SplitSummaryText(TextSegmenter* segmenter, const CKWStringW& text, TextSegmentList& out,
                      CKWStringW& flat) {
  // Without a segmenter both outputs stay as they were.
  if (!segmenter) return;
  segmenter->Split(text, out, flat);
}

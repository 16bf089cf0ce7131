// The rich edit of the framework: runs of text, links, faces and pictures, its selection, its
// messages and its picture objects.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "client/pw/PWRichEdit.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWGive.h"
#include "client/pw/PWKinds.h"
#include "client/pw/PWRichEditUtil.h"
#include "client/pw/PWTypes.h"
#include "client/shell/KWClipboard.h"

namespace {

// A picture of a rich edit: its record, and the cell it was last found in (its zoom mark is the
// cell's right half).
class CPWRichPicObj : public INBRichPicObj, public IPWRichObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(INBRichPicObj)
    KW_INTERFACE_ENTRY(IPWRichObject)
  KW_END_INTERFACE_MAP()

  HRESULT GetPicInfo(CKWRichMsgElement* record) override {
    if (!record) return E_POINTER;
    const DWORD mask = record->mask;
    *record = record_;
    // The whole record is copied, but the mask stays the one the caller asked with.
    record->mask = mask;
    return S_OK;
  }
  DWORD GetObjectKind() override { return kPWRichRunPicture; }
  HRESULT HitTestPic(PWPoint pt) override {
    PWRect mark{cell_.left + kPWCharWidth / 2, cell_.top, cell_.right, cell_.bottom};
    return mark.Contains(pt) ? S_OK : S_FALSE;
  }

  CKWRichMsgElement record_;
  // Filled by CPWRichEdit::HitTestObject, so HitTestPic answers for the place of the last hit test
  // and needs one to have come first.
  PWRect cell_{};
};

// A snapshot of the objects in a rich edit and of its selection, made by GetOleObjects. Later
// edits of the text do not move the positions held here, so a caller should fetch a new one after
// a change.
class CPWRichOleObjects : public IPWRichOleObjects, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWRichOleObjects)
  KW_END_INTERFACE_MAP()

  HRESULT GetObject(int32_t index, PWRichObjectRecord* record, DWORD flags) override {
    if (!record) return E_POINTER;
    const Entry* e = nullptr;
    // There are three ways to look up: -1 takes the object that alone makes up the selection,
    // kPWRichObjectUseCp takes the one at the position in record->cp, and other values count
    // through the list. A failed lookup leaves the record as it was.
    if (index == -1) {
      for (const Entry& o : objects_)
        if (selEnd_ - selStart_ == 1 && o.pos == selStart_) e = &o;
    } else if (index == kPWRichObjectUseCp) {
      for (const Entry& o : objects_)
        if (o.pos == record->cp) e = &o;
    } else if (index >= 0 && static_cast<size_t>(index) < objects_.size()) {
      e = &objects_[static_cast<size_t>(index)];
    }
    if (!e) return E_FAIL;
    record->cp = e->pos;
    // The position is given in any case; the object itself, with its reference, just on request.
    if (flags & kPWRichGetObject) record->object = e->object;
    return S_OK;
  }
  HRESULT GetObjectCount(DWORD* count) override { return PWGive(count, static_cast<DWORD>(objects_.size())); }

  struct Entry {
    int32_t pos;
    CKWComPtr<IUnknown> object;
  };
  std::vector<Entry> objects_;
  int32_t selStart_ = 0;
  int32_t selEnd_ = 0;
};

// Guards the list of shown images, which ShowImageViewer fills and TakeShownImages empties.
std::mutex g_viewerMutex;
std::vector<CKWStringW>& ShownImages() {
  static std::vector<CKWStringW> shown;
  return shown;
}

}  // namespace

namespace Util {
namespace ChatRichEdit {
HRESULT ShowImageViewer(INBRichPicObj* picture) {
  if (!picture) return E_INVALIDARG;
  CKWRichMsgElement record;
  record.mask = kPWRichMsgReadMask;
  picture->GetPicInfo(&record);
  std::lock_guard<std::mutex> lock(g_viewerMutex);
  ShownImages().push_back(record.path);
  return S_OK;
}
std::vector<CKWStringW> TakeShownImages() {
  std::lock_guard<std::mutex> lock(g_viewerMutex);
  std::vector<CKWStringW> out;
  // Swapping hands over the paths and leaves the list empty in one step under the lock, so each
  // path is taken once.
  out.swap(ShownImages());
  return out;
}
}  // namespace ChatRichEdit
}  // namespace Util

int32_t CPWRichEdit::RichLength() const {
  size_t n = 0;
  for (const RichRun& r : runs_) n += r.Length();
  return static_cast<int32_t>(n);
}

// Finds the run that holds a text position, or -1 for a position outside the text. With runs of
// length 5, 1 and 4, position 5 is in run 1, position 9 in run 2, and 10 is past the end.
int CPWRichEdit::RichRunAt(int32_t pos) const {
  if (pos < 0) return -1;
  size_t at = 0;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const size_t len = runs_[i].Length();
    if (static_cast<size_t>(pos) < at + len) return static_cast<int>(i);
    at += len;
  }
  return -1;
}

// Cuts the range out of each run it touches. Deleting 3 to 7 from the runs "hello" and "world"
// leaves "hel" and "rld", with an empty selection at 3. The start must not lie after the end,
// which SetSel ensures for the selection.
void CPWRichEdit::RichDelete(int32_t start, int32_t end) {
  std::vector<RichRun> kept;
  size_t at = 0;
  for (RichRun& r : runs_) {
    const size_t len = r.Length();
    // Both ends are clamped to this run's own span, so a run outside the range gets a == b and is
    // kept whole.
    const size_t a = std::clamp<size_t>(static_cast<size_t>(std::max(start, 0)), at, at + len);
    const size_t b = std::clamp<size_t>(static_cast<size_t>(std::max(end, 0)), at, at + len);
    at += len;
    if (a == b) {
      kept.push_back(std::move(r));
      continue;
    }
    // An object cannot be cut in part, so it goes as soon as the range touches it.
    if (r.IsObjectLike()) continue;
    // at already stands at the run's end here, so at - len is its start and turns the text
    // position into an offset within the run.
    r.text.erase(a - (at - len), b - a);
    if (!r.text.empty()) kept.push_back(std::move(r));
  }
  runs_.swap(kept);
  selStart_ = selEnd_ = std::max(0, std::min(start, RichLength()));
  RichUpdateScrollBar();
  RequestLayout();
}

// Gives the text of a range. Faces and pictures are left out unless withObjects is set, and then
// each adds one kPWRichObjectChar to mark its place.
std::u16string CPWRichEdit::RichTextOf(int32_t start, int32_t end, bool withObjects) const {
  std::u16string out;
  size_t at = 0;
  for (const RichRun& r : runs_) {
    const size_t len = r.Length();
    const size_t a = std::clamp<size_t>(static_cast<size_t>(std::max(start, 0)), at, at + len);
    const size_t b = std::clamp<size_t>(static_cast<size_t>(std::max(end, 0)), at, at + len);
    if (a < b && (r.kind == kPWRichRunText || r.kind == kPWRichRunLink)) out += r.text.substr(a - at, b - a);
    if (a < b && withObjects && r.IsObjectLike()) out += kPWRichObjectChar;
    at += len;
  }
  return out;
}

void CPWRichEdit::RichCopy() {
  // An empty selection leaves the clipboard's content as it is.
  if (selStart_ == selEnd_) return;
  const std::u16string text = RichTextOf(selStart_, selEnd_);
  if (!Shell::Clipboard::Open(0)) return;
  Shell::Clipboard::Empty();
  // The size is in bytes and takes in the closing null that the Unicode clipboard format requires:
  // "abc" needs 8.
  Shell::Clipboard::SetData(kCF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  Shell::Clipboard::Close();
}

void CPWRichEdit::RichAppend(RichRun run) {
  runs_.push_back(std::move(run));
  RichUpdateScrollBar();
  RequestLayout();
}

// Text is laid out as a grid of equal cells. At least one cell per line is assumed, even at width
// 0, because the line and position sums divide by this.
int32_t CPWRichEdit::RichCharsPerLine() const { return std::max<int32_t>(1, rect_.Width() / kPWCharWidth); }

void CPWRichEdit::RichUpdateScrollBar() {
  // Rounds up to whole lines: 45 positions at 20 per line give 64 / 20 = 3.
  const int32_t lines = (RichLength() + RichCharsPerLine() - 1) / RichCharsPerLine();
  const bool show = rect_.Height() > 0 && lines * kPWLineHeight > rect_.Height();
  // The bar and the event follow a change of state, not each edit, so handlers are not called
  // again for every appended run.
  if (show == richBarShown_) return;
  richBarShown_ = show;
  CKWComPtr<IPWElement> bar;
  if (SUCCEEDED(FindChild(u"re_vscroll", &bar)) && bar) bar.As<IPWFrame>()->SetHidden(show ? FALSE : TRUE);
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetInt("nScrollType", 1);
  data->SetBool("bShow", show ? TRUE : FALSE);
  RichRaise(kPWRichEventScrollBar, data, PWPoint{});
}

void CPWRichEdit::RichRaise(DWORD id, IKWData* data, PWPoint pt) {
  PWEventArgs args;
  args.id = id;
  args.pt = pt;
  args.data = data;
  RaiseEvent(&args);
}

// Ctrl+C copies, Ctrl+A selects everything, and other Ctrl keys are marked handled too. Clicks are
// turned into the rich edit's own events in a fixed order: the notification, the link message, the
// link opening, then the click message. Right clicks open no link, and double clicks raise the
// last event alone.
void CPWRichEdit::DefaultAction(PWEventArgs* args) {
  const DWORD id = args->id;
  if (id == kPWEventKeyDown && (args->modifiers & kPWModCtrl)) {
    if (args->key == kPWKeyC) RichCopy();
    if (args->key == kPWKeyA) SetSel(0, -1);
    args->handled = TRUE;
    return;
  }
  if (id != kPWEventClick && id != kPWEventRightClick && id != kPWEventDoubleClick) return;
  int32_t pos = -1;
  // A click outside the text gives -1 and counts as a click on no link.
  const int run = SUCCEEDED(PosFromPoint(args->pt, &pos)) ? RichRunAt(pos) : -1;
  const RichRun* link = run >= 0 && runs_[static_cast<size_t>(run)].kind == kPWRichRunLink ? &runs_[static_cast<size_t>(run)] : nullptr;
  const PWPoint pt = args->pt;
  CKWComPtr<IKWData> notify;
  Util::Data::CreateKWData(&notify);
  notify->SetDWord("dwNotify", link ? kPWNotifyLink : kPWNotifySelChange);
  if (id != kPWEventDoubleClick) RichRaise(kPWRichEventNotify, notify, pt);
  if (link && id != kPWEventDoubleClick) {
    const DWORD cookie = link->cookie;
    CKWComPtr<IKWData> linkData = link->linkData;
    CKWComPtr<IKWData> msg;
    Util::Data::CreateKWData(&msg);
    msg->SetDWord("dwMsg", id == kPWEventRightClick ? kPWMsgRButtonUp : kPWMsgLButtonUp);
    msg->SetDWord("dwCookie", cookie);
    RichRaise(kPWRichEventLinkMsg, msg, pt);
    if (id == kPWEventClick) {
      CKWComPtr<IKWData> open;
      Util::Data::CreateKWData(&open);
      if (linkData) open->SetData("pIDataInfo", linkData);
      RichRaise(kPWRichEventLinkOpen, open, pt);
    }
  }
  const DWORD message = id == kPWEventClick ? kPWRichMsgClick
                        : id == kPWEventRightClick ? kPWRichMsgContextMenu
                                                   : kPWRichMsgDoubleClick;
  RichRaise(message, nullptr, pt);
  args->handled = TRUE;
}

HRESULT CPWRichEdit::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWRichEdit)) return PWGiveInterface<IPWRichEdit>(this, ppv);
  if (ppv && riid == KW_IID(IPWChatRichEdit)) return PWGiveInterface<IPWChatRichEdit>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

bool CPWRichEdit::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  if (key != "readonly") return false;
  // Values other than "1" and "true" switch read-only off.
  readOnly_ = PWIsSet(value) ? TRUE : FALSE;
  return true;
}

void CPWRichEdit::OnFirstCreate() {
  // The rich edit's own vertical scroll bar, shown while the text is taller than the control.
  CKWComPtr<IPWFrame> bar;
  if (SUCCEEDED(PWCreateElementOfKind(kPWKindScrollBar, &bar)) && bar) {
    // RichUpdateScrollBar looks the bar up by this name, so the two must stay the same.
    bar->SetName(u"re_vscroll");
    bar->SetHidden(TRUE);
    AddChild(bar);
  }
}

void CPWRichEdit::PaintContent(IPWCanvas* canvas, PWRect rc) {
  for (const RichRun& r : runs_) {
    if (!r.picture.empty())
      canvas->DrawPicture(rc, r.picture.c_str());
    else
      canvas->DrawText(rc, r.text.c_str(), textColor_);
  }
}

std::u16string CPWRichEdit::MeasuredText() const {
  std::u16string text;
  for (const RichRun& r : runs_) text += r.text;
  return text;
}

HRESULT CPWRichEdit::SetSel(int32_t start, int32_t end) {
  const int32_t n = RichLength();
  // A negative or too large end means the end of the text, which is how SetSel(0, -1) selects all.
  // The start is then held between 0 and that end: in a text of 10, SetSel(7, 3) gives an empty
  // selection at 3.
  if (end < 0 || end > n) end = n;
  selStart_ = std::clamp(start, 0, end);
  selEnd_ = end;
  return S_OK;
}
HRESULT CPWRichEdit::GetSel(int32_t* start, int32_t* end) {
  if (!start || !end) return E_POINTER;
  *start = selStart_;
  *end = selEnd_;
  return S_OK;
}
HRESULT CPWRichEdit::SetReadOnly(BOOL readOnly) {
  readOnly_ = readOnly ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWRichEdit::GetReadOnly(BOOL* readOnly) { return PWGive(readOnly, readOnly_); }

// ---- IPWRichEdit ----
HRESULT CPWRichEdit::Clear() {
  // Removes the selection, not the whole text, and does so in a read-only edit as well, unlike
  // kPWMsgCut.
  RichDelete(selStart_, selEnd_);
  return S_OK;
}
HRESULT CPWRichEdit::AppendText(const char16_t* text) { return AppendText(text, nullptr); }
HRESULT CPWRichEdit::AppendLink(const char16_t* text, const char16_t* url) {
  RichRun r;
  r.kind = kPWRichRunLink;
  r.text = text ? text : u"";
  r.url = url ? url : u"";
  // The format set by SetCharFormat comes before the default one. The run keeps its own copy, so
  // later format changes do not touch it.
  r.format = richCurrentSet_ ? richCurrent_ : richDefault_;
  r.cookie = nextCookie_++;
  Util::Data::CreateKWData(&r.linkData);
  // The link-open event of a left click carries this data, so a link given just by its address
  // reaches handlers in the same form as one appended with data.
  r.linkData->SetString("strUrl", r.url.c_str());
  RichAppend(std::move(r));
  return S_OK;
}
HRESULT CPWRichEdit::InsertPicture(const char16_t* picture) {
  if (!picture || !*picture) return E_INVALIDARG;
  CKWRichMsgElement record;
  record.mask = kPWRichMsgInsertMask;
  record.path = picture;
  return InsertPicture(&record, nullptr, nullptr);
}
HRESULT CPWRichEdit::GetTextLength(DWORD* length) { return PWGive(length, static_cast<DWORD>(RichLength())); }
HRESULT CPWRichEdit::GetPlainText(CKWStringW* text) { return PWGive(text, RichTextOf(0, RichLength())); }
HRESULT CPWRichEdit::SetRichReadOnly(BOOL readOnly) { return SetReadOnly(readOnly); }
HRESULT CPWRichEdit::GetRichReadOnly(BOOL* readOnly) { return GetReadOnly(readOnly); }

// Takes the edit-control messages by number and maps them to the methods here. An unknown message
// or a bad argument returns early and leaves *result unwritten.
HRESULT CPWRichEdit::SendMessage(DWORD message, uintptr_t wParam, intptr_t lParam, int64_t* result) {
  int64_t answer = 0;
  switch (message) {
    case kPWMsgCut:
      if (!readOnly_) {
        // The copy must come first, since RichDelete removes the text and collapses the selection.
        RichCopy();
        RichDelete(selStart_, selEnd_);
      }
      break;
    case kPWMsgCopy:
      RichCopy();
      break;
    case kPWMsgPaste: {
      CKWStringW text;
      // The clipboard is read before anything is deleted, so a failed read leaves the selection in
      // place.
      if (!readOnly_ && Shell::Clipboard::GetUnicodeText(&text)) {
        RichDelete(selStart_, selEnd_);
        AppendText(text.c_str(), nullptr);
      }
      break;
    }
    case kPWMsgGetTextRange: {
      auto* range = reinterpret_cast<PWTextRange*>(lParam);
      // The message carries no buffer size: the caller must provide room for the range's text and
      // the closing null. Asking for 2 to 5 of "hello" writes "llo" and answers 3.
      if (!range || !range->lpstrText || range->cpMax < range->cpMin) return E_INVALIDARG;
      const std::u16string text = RichTextOf(range->cpMin, range->cpMax, true);
      std::copy(text.begin(), text.end(), range->lpstrText);
      range->lpstrText[text.size()] = 0;
      answer = static_cast<int64_t>(text.size());
      break;
    }
    case kPWMsgCanPaste:
      answer = !readOnly_ && Shell::Clipboard::HasFormat(kCF_UNICODETEXT) ? 1 : 0;
      break;
    case kPWMsgGetCharFormat: {
      auto* format = reinterpret_cast<PWCharFormat*>(lParam);
      if (!format) return E_POINTER;
      const PWCharFormat& from = wParam == 0 ? richDefault_ : (richCurrentSet_ ? richCurrent_ : richDefault_);
      // The caller's cbSize is put back after the copy, which would otherwise overwrite it with
      // the stored format's.
      const uint32_t size = format->cbSize;
      *format = from;
      format->cbSize = size;
      answer = format->dwMask;
      break;
    }
    case kPWMsgSetParaFormat: {
      auto* format = reinterpret_cast<const PWParaFormat2*>(lParam);
      if (!format) return E_POINTER;
      SetParaFormat(format);
      answer = 1;
      break;
    }
    default:
      return E_INVALIDARG;
  }
  if (result) *result = answer;
  return S_OK;
}

HRESULT CPWRichEdit::AppendText(const char16_t* text, const PWCharFormat* format) {
  RichRun r;
  r.text = text ? text : u"";
  r.format = format ? *format : (richCurrentSet_ ? richCurrent_ : richDefault_);
  // An empty text adds no run and causes no new layout.
  if (r.text.empty()) return S_OK;
  RichAppend(std::move(r));
  return S_OK;
}

HRESULT CPWRichEdit::AppendLink(const char16_t* text, GUID linkId, IKWData* linkData, const PWCharFormat* format,
                               DWORD* cookie) {
  RichRun r;
  r.kind = kPWRichRunLink;
  r.text = text ? text : u"";
  r.linkId = linkId;
  // The caller's data object itself is kept and later sent with the link-open event, while the
  // address is read out of it once, here.
  r.linkData = linkData;
  if (linkData) r.url = linkData->GetString("strUrl").str();
  r.format = format ? *format : (richCurrentSet_ ? richCurrent_ : richDefault_);
  // Both AppendLink overloads draw from this counter, so cookies tell links apart for GetLinkRange
  // and for the link message.
  r.cookie = nextCookie_++;
  if (cookie) *cookie = r.cookie;
  RichAppend(std::move(r));
  return S_OK;
}

// Adds up the runs before the link, so the answer follows later edits: after "Hi " the link "site"
// spans 3 to 7, the end not included. A link that has been deleted gives E_FAIL.
HRESULT CPWRichEdit::GetLinkRange(int32_t* start, int32_t* end, DWORD cookie) {
  if (!start || !end) return E_POINTER;
  size_t at = 0;
  for (const RichRun& r : runs_) {
    if (r.kind == kPWRichRunLink && r.cookie == cookie) {
      *start = static_cast<int32_t>(at);
      *end = static_cast<int32_t>(at + r.Length());
      return S_OK;
    }
    at += r.Length();
  }
  return E_FAIL;
}

HRESULT CPWRichEdit::GetDefaultCharFormat(PWCharFormat* format) {
  if (!format) return E_POINTER;
  *format = richDefault_;
  return S_OK;
}
HRESULT CPWRichEdit::SetDefaultCharFormat(const PWCharFormat* format) {
  if (!format) return E_POINTER;
  richDefault_ = *format;
  return S_OK;
}
HRESULT CPWRichEdit::SetCharFormat(const PWCharFormat* format) {
  if (!format) return E_POINTER;
  richCurrent_ = *format;
  // From here on, runs appended without a format of their own use this one, and
  // SetDefaultCharFormat no longer affects them.
  richCurrentSet_ = true;
  return S_OK;
}
HRESULT CPWRichEdit::SetParaFormat(const PWParaFormat2* format) {
  if (!format) return E_POINTER;
  // Merges instead of replacing: just the fields named in the mask are taken, and the masks add
  // up, so indent and line spacing can be set by separate calls.
  if (format->dwMask & kPWPfmRightIndent) richPara_.dxRightIndent = format->dxRightIndent;
  if (format->dwMask & kPWPfmLineSpacing) {
    richPara_.dyLineSpacing = format->dyLineSpacing;
    richPara_.bLineSpacingRule = format->bLineSpacingRule;
  }
  richPara_.dwMask |= format->dwMask;
  return S_OK;
}

HRESULT CPWRichEdit::InsertPicture(const CKWRichMsgElement* record, DWORD* /*word*/, IUnknown** object) {
  if (!record || record->path.IsEmpty()) return E_INVALIDARG;
  CKWObject<CPWRichPicObj>* raw = nullptr;
  CKWObject<CPWRichPicObj>::Create(&raw);
  CKWComPtr<IUnknown> pic;
  // The class reaches IUnknown through two interfaces, so the cast must name one of them. pic
  // holds the object from here on, which keeps raw usable below.
  pic.Attach(static_cast<INBRichPicObj*>(raw));
  raw->record_ = *record;
  RichRun r;
  r.kind = kPWRichRunPicture;
  r.picture = record->path.str();
  r.object = pic;
  if (object) pic.CopyTo(object);
  RichAppend(std::move(r));
  return S_OK;
}

HRESULT CPWRichEdit::InsertFace(DWORD faceIndex) {
  RichRun r;
  r.kind = kPWRichRunFace;
  r.faceIndex = faceIndex;
  RichAppend(std::move(r));
  return S_OK;
}

HRESULT CPWRichEdit::SetPictureZoomOptions(IKWData* options) {
  // The old options go first, so null clears them and GetPictureZoomOptions then fails. Otherwise
  // a clone is kept, not the caller's object.
  richZoom_.Release();
  if (options) options->Clone(&richZoom_);
  return S_OK;
}
HRESULT CPWRichEdit::SetPictureCallback(IUnknown*, DWORD, DWORD) { return S_OK; }

HRESULT CPWRichEdit::HitTestObject(PWPoint pt, IUnknown** object, int32_t* index) {
  int32_t pos = -1;
  if (FAILED(PosFromPoint(pt, &pos))) return E_FAIL;
  const int run = RichRunAt(pos);
  if (run < 0 || runs_[static_cast<size_t>(run)].kind != kPWRichRunPicture) return E_FAIL;
  // The cast down to the class relies on picture runs holding objects made by InsertPicture. The
  // run keeps its own reference, so pic outlives the temporary pointer.
  auto* pic = static_cast<CPWRichPicObj*>(static_cast<INBRichPicObj*>(
      CKWComPtr<IUnknown>(runs_[static_cast<size_t>(run)].object).As<INBRichPicObj>().get()));
  PWPoint cell{};
  PointFromPos(pos, &cell);
  // Stored before the object is handed out, so that HitTestPic can test the zoom mark where the
  // picture stands now.
  pic->cell_ = PWRect{cell.x, cell.y, cell.x + kPWCharWidth, cell.y + kPWLineHeight};
  // This is the text position that was hit, not a place in the list of GetOleObjects.
  if (index) *index = pos;
  if (object) return runs_[static_cast<size_t>(run)].object.CopyTo(object);
  return S_OK;
}

HRESULT CPWRichEdit::GetOleObjects(IPWRichOleObjects** objects) {
  if (!objects) return E_POINTER;
  CKWObject<CPWRichOleObjects>* raw = nullptr;
  CKWObject<CPWRichOleObjects>::Create(&raw);
  CKWComPtr<IPWRichOleObjects> holder;
  holder.Attach(static_cast<IPWRichOleObjects*>(raw));
  size_t at = 0;
  for (const RichRun& r : runs_) {
    // Runs without an object, such as text and faces, are skipped but still counted in the
    // position.
    if (r.object) raw->objects_.push_back({static_cast<int32_t>(at), r.object});
    at += r.Length();
  }
  raw->selStart_ = selStart_;
  raw->selEnd_ = selEnd_;
  *objects = holder.Detach();
  return S_OK;
}

HRESULT CPWRichEdit::ResetPosition(int32_t x, int32_t y) {
  richResetPos_ = PWPoint{x, y};
  // The selection collapses to the start of the text; the runs stay as they are.
  selStart_ = selEnd_ = 0;
  return S_OK;
}

HRESULT CPWRichEdit::GetRunCount(DWORD* count) { return PWGive(count, static_cast<DWORD>(runs_.size())); }
HRESULT CPWRichEdit::GetRun(DWORD index, PWRichRunInfo* info) {
  if (!info) return E_POINTER;
  if (index >= runs_.size()) return E_INVALIDARG;
  const RichRun& r = runs_[index];
  info->kind = r.kind;
  info->text = r.text;
  info->faceIndex = r.faceIndex;
  info->picture = r.picture;
  info->format = r.format;
  info->cookie = r.cookie;
  // Set for every kind of run, so that a caller reusing one info does not see the values of an
  // earlier picture.
  info->imageType = 0;
  info->picId = GUID_NULL;
  if (r.kind == kPWRichRunPicture) {
    CKWComPtr<INBRichPicObj> pic = CKWComPtr<IUnknown>(r.object).As<INBRichPicObj>();
    CKWRichMsgElement record;
    record.mask = kPWRichMsgReadMask;
    if (pic && SUCCEEDED(pic->GetPicInfo(&record))) {
      info->imageType = record.imageType;
      info->picId = record.picId;
    }
  }
  return S_OK;
}
HRESULT CPWRichEdit::GetParaFormat(PWParaFormat2* format) { return PWGive(format, richPara_); }
HRESULT CPWRichEdit::GetPictureZoomOptions(IKWData** options) {
  if (!options) return E_POINTER;
  if (!richZoom_) return E_FAIL;
  return richZoom_.CopyTo(options);
}

HRESULT CPWRichEdit::PosFromPoint(PWPoint pt, int32_t* pos) {
  if (!pos) return E_POINTER;
  // Must be tested before dividing: integer division rounds toward 0, so a point just left of the
  // text would otherwise land in column 0.
  if (pt.x < 0 || pt.y < 0) return E_FAIL;
  const int32_t perLine = RichCharsPerLine();
  const int32_t column = pt.x / kPWCharWidth;
  if (column >= perLine) return E_FAIL;
  // With 20 cells per line, column 3 of the third line is 2 * 20 + 3 = 43. Points right of the
  // last cell or past the end of the text fail and leave *pos unwritten.
  const int32_t p = (pt.y / kPWLineHeight) * perLine + column;
  if (p >= RichLength()) return E_FAIL;
  *pos = p;
  return S_OK;
}
HRESULT CPWRichEdit::PointFromPos(int32_t pos, PWPoint* pt) {
  if (!pt) return E_POINTER;
  const int32_t perLine = RichCharsPerLine();
  pt->x = (pos % perLine) * kPWCharWidth;
  pt->y = (pos / perLine) * kPWLineHeight;
  return S_OK;
}

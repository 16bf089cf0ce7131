/*
 * Keeps a text, a selection and a length limit for single-line typing. Key and character events
 * reach DefaultAction, which turns them into SetSel and ReplaceSel; ReplaceSel makes the change,
 * puts the caret behind it and raises the text-changed event. SetEditText replaces the whole text
 * under the same limit and raises the same event. Read-only stops DefaultAction alone, so calls
 * from code still change the text.
 */
#include "client/pw/PWEdit.h"

#include <algorithm>

#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWGive.h"

HRESULT CPWEdit::InternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == KW_IID(IPWEdit)) return PWGiveInterface<IPWEdit>(this, ppv);
  return CPWElement::InternalQueryInterface(riid, ppv);
}

namespace {
bool OnlyDigits(const char16_t* text) {
  for (const char16_t* c = text; *c; ++c)
    if (*c < u'0' || *c > u'9') return false;
  return true;
}
}  // namespace

bool CPWEdit::ApplyKindAttribute(const std::string& key, const std::u16string& value) {
  int32_t v = 0;
  if (key == "readonly") {
    readOnly_ = PWIsSet(value) ? TRUE : FALSE;
    return true;
  }
  if (key == "numberonly") {
    numberOnly_ = PWIsSet(value);
    return true;
  }
  if (key == "limit" && PWParseInts(value, &v, 1)) {
    // A negative number becomes 0, which means no limit.
    limit_ = static_cast<DWORD>(std::max(0, v));
    return true;
  }
  return false;
}

void CPWEdit::DefaultAction(PWEventArgs* args) {
  if (readOnly_) return;
  if (args->id == kPWEventChar && args->text) {
    // A digits-only edit swallows every other character typed.
    if (!numberOnly_ || OnlyDigits(args->text)) ReplaceSel(args->text);
    args->handled = TRUE;
  } else if (args->id == kPWEventKeyDown && args->key == kPWKeyBack) {
    // Without a selection, Backspace first selects the character before the caret: in "abc" with
    // the caret at 3 it selects 2 to 3, and the empty replacement leaves "ab".
    if (selStart_ == selEnd_ && selStart_ > 0) --selStart_;
    ReplaceSel(u"");
    args->handled = TRUE;
  } else if (args->id == kPWEventKeyDown && args->key == kPWKeyA && (args->modifiers & kPWModCtrl)) {
    SetSel(0, -1);
    args->handled = TRUE;
  }
}

HRESULT CPWEdit::SetEditText(const char16_t* text) {
  std::u16string t = text ? text : u"";
  if (limit_ && t.size() > limit_) t.resize(limit_);
  text_ = t;
  selStart_ = selEnd_ = static_cast<int32_t>(text_.size());
  RaiseSimple(kPWEventTextChanged, 0);
  return S_OK;
}
HRESULT CPWEdit::GetEditText(CKWStringW* text) { return PWGive(text, text_); }
HRESULT CPWEdit::SetReadOnly(BOOL readOnly) {
  readOnly_ = readOnly ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWEdit::GetReadOnly(BOOL* readOnly) { return PWGive(readOnly, readOnly_); }
HRESULT CPWEdit::SetLimitText(DWORD limit) {
  limit_ = limit;
  return S_OK;
}
HRESULT CPWEdit::SetSel(int32_t start, int32_t end) {
  const int32_t n = static_cast<int32_t>(text_.size());
  // An end outside the text means its end, and the start is held at or below it. With 5
  // characters, (2, -1) selects 2 to 5 and (4, 2) gives a caret at 2.
  if (end < 0 || end > n) end = n;
  selStart_ = std::clamp(start, 0, end);
  selEnd_ = end;
  return S_OK;
}
HRESULT CPWEdit::GetSel(int32_t* start, int32_t* end) {
  if (!start || !end) return E_POINTER;
  *start = selStart_;
  *end = selEnd_;
  return S_OK;
}
HRESULT CPWEdit::ReplaceSel(const char16_t* text) {
  std::u16string insert = text ? text : u"";
  const size_t n = text_.size();
  // The element's text can also be changed through the base class, which leaves the selection
  // alone, so the stored offsets are fitted to the present length.
  size_t start = std::min<size_t>(static_cast<size_t>(std::max(0, selStart_)), n);
  size_t end = std::clamp<size_t>(static_cast<size_t>(std::max(0, selEnd_)), start, n);
  // Room is the limit less what stays. With limit 5 and "bc" selected in "abcd", 2 characters stay
  // and 3 fit, so "WXYZ" gives "aWXYd". Text already over the limit gives 0 instead of wrapping
  // below zero.
  size_t room = limit_ ? (limit_ > n - (end - start) ? limit_ - (n - (end - start)) : 0) : insert.size();
  if (insert.size() > room) insert.resize(room);
  text_.replace(start, end - start, insert);
  selStart_ = selEnd_ = static_cast<int32_t>(start + insert.size());
  RaiseSimple(kPWEventTextChanged, 0);
  return S_OK;
}

HRESULT CPWEdit::SetEditFont(const char16_t* face, DWORD size) {
  fontFace_ = face ? face : u"";
  fontSize_ = size;
  return S_OK;
}
HRESULT CPWEdit::GetEditFont(CKWStringW* face, DWORD* size) {
  if (!face || !size) return E_POINTER;
  // Setting either the face or the size is enough to leave the default.
  if (fontFace_.empty() && fontSize_ == 0) {
    // Until set, the default font of a text object.
    CKWComPtr<IPWTextObject> text;
    if (FAILED(Util::PW::CreateObject(KW_IID(IPWTextObject), &text)) || !text) return E_FAIL;
    return text->GetFont(face, size);
  }
  *face = CKWStringW(fontFace_);
  *size = fontSize_;
  return S_OK;
}
HRESULT CPWEdit::SetEncoding(const char16_t* name) {
  const std::u16string wanted = name ? name : u"";
  // The match is exact, and null is refused like an unknown name; the old encoding then stays.
  if (wanted != u"UTF16" && wanted != u"UTF8" && wanted != u"GBK") return E_INVALIDARG;
  encoding_ = wanted;
  return S_OK;
}
HRESULT CPWEdit::GetEncoding(CKWStringW* name) { return PWGive(name, encoding_); }

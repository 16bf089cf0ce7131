/*
 * Measures and draws text on a grid of fixed character width and line height. Text first passes
 * through Shown, which applies the line-break and prefix flags of the format, and the sizes are
 * counted on its result. A null text argument stands for the stored text. The font is stored and
 * given back, but plays no part in measuring or drawing.
 */
#include "client/pw/PWTextObject.h"

#include <algorithm>
#include <string>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWGive.h"

namespace {

class CPWTextObject : public IPWTextObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWTextObject)
  KW_END_INTERFACE_MAP()
  HRESULT SetFont(const char16_t* face, DWORD size) override {
    face_ = face ? face : u"";
    size_ = size;
    return S_OK;
  }
  HRESULT GetFont(CKWStringW* face, DWORD* size) override {
    if (!face || !size) return E_POINTER;
    *face = CKWStringW(face_);
    *size = size_;
    return S_OK;
  }
  HRESULT SetColor(DWORD argb) override {
    color_ = argb;
    return S_OK;
  }
  HRESULT GetColor(DWORD* argb) override { return PWGive(argb, color_); }
  HRESULT SetObjectText(const char16_t* text) override {
    text_ = text ? text : u"";
    return S_OK;
  }
  HRESULT GetObjectText(CKWStringW* text) override { return PWGive(text, text_); }
  HRESULT Measure(PWSize* size) override { return MeasureText(nullptr, size); }
  HRESULT SetDrawFormat(DWORD format) override {
    format_ = format;
    return S_OK;
  }
  HRESULT GetDrawFormat(DWORD* format) override { return PWGive(format, format_); }

  HRESULT MeasureText(const char16_t* text, PWSize* size) override {
    if (!size) return E_POINTER;
    const std::u16string shown = Shown(text ? text : text_.c_str());
    // Empty text has no lines and measures 0 x 0. "ab\ncde" has two lines and a longest run of 3,
    // so it is 3 characters wide and 2 lines high.
    int32_t lines = shown.empty() ? 0 : 1, longest = 0, current = 0;
    for (char16_t c : shown) {
      if (c == u'\n') {
        ++lines;
        current = 0;
      } else {
        longest = std::max(longest, ++current);
      }
    }
    *size = {longest * kPWCharWidth, lines * kPWLineHeight};
    return S_OK;
  }

  HRESULT DrawTextIn(IPWCanvas* canvas, PWRect rc, const char16_t* text, DWORD argb, int32_t* width) override {
    if (!canvas) return E_POINTER;
    std::u16string shown = Shown(text ? text : text_.c_str());
    // Whole characters that fit; a rectangle of negative width counts as no room.
    const int32_t room = std::max(0, rc.Width() / kPWCharWidth);
    if ((format_ & kPWDtEndEllipsis) && static_cast<int32_t>(shown.size()) > room) {
      // With room for 8, "Hello world" keeps 5 characters and becomes "Hello...". With room for 2
      // it keeps none and shows just two dots, so the result does not exceed the room.
      const int32_t keep = std::max(0, room - 3);
      shown = shown.substr(0, static_cast<size_t>(keep)) + std::u16string(u"...").substr(0, static_cast<size_t>(room - keep));
    }
    PWSize size{};
    MeasureText(shown.c_str(), &size);
    // Measured on the text shown: no prefix pass twice.
    size.cx = static_cast<int32_t>(shown.size()) * kPWCharWidth;
    PWRect at{rc.left, rc.top, rc.left + size.cx, rc.top + size.cy};
    if (format_ & kPWDtCenter) at.left = rc.left + (rc.Width() - size.cx) / 2;
    // Tested after centring, so right alignment wins if both flags are set. In a rectangle from 0
    // to 100, text 60 wide starts at 20 centred and at 40 right-aligned.
    if (format_ & kPWDtRight) at.left = rc.right - size.cx;
    if (format_ & kPWDtVCenter) at.top = rc.top + (rc.Height() - size.cy) / 2;
    at.right = at.left + size.cx;
    at.bottom = at.top + size.cy;
    canvas->DrawText(at, shown.c_str(), argb);
    if (width) *width = size.cx;
    return S_OK;
  }

 private:
  // The text as the format shows it (line breaks and prefix marks).
  std::u16string Shown(const char16_t* text) const {
    std::u16string out;
    for (const char16_t* p = text; *p; ++p) {
      char16_t c = *p;
      if ((format_ & kPWDtSingleLine) && (c == u'\n' || c == u'\r')) c = u' ';
      if (!(format_ & kPWDtNoPrefix) && c == u'&') {
        // A single mark is dropped and a doubled one shows once: "Save && E&xit" becomes "Save &
        // Exit". For a mark at the very end, p[1] is the terminator, so nothing past the text is
        // read.
        if (p[1] != u'&') continue;
        ++p;
      }
      out.push_back(c);
    }
    return out;
  }

  std::u16string face_, text_;
  DWORD size_ = 9;
  DWORD color_ = 0xFF000000u;
  // Text objects keep "&" as it stands unless a format asks for prefix marks.
  DWORD format_ = kPWDtNoPrefix;
};

}  // namespace

HRESULT PWCreateTextObject(REFIID riid, void** out) { return CKWObject<CPWTextObject>::CreateInstance(riid, out); }

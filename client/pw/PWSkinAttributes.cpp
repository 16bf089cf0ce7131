/*
 * Turns attribute text into drawings, fonts, rectangles and colours. The getters first call Text,
 * which settles missing and empty keys, and then parse what it gives them. CreateDrawObject
 * decides between colour and picture from the first characters, and the object keeps that kind for
 * its lifetime.
 */
#include "client/pw/PWSkinAttributes.h"

#include "client/pixora/KWPicture.h"
#include "client/pw/PWElementImpl.h"
#include "client/pw/PWFramework.h"
#include "client/pw/PWGive.h"

namespace {

// The interface has no setters. The fields are public so that CreateDrawObject can fill them
// before it hands the object out.
class CPWDrawObject : public IPWDrawObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWDrawObject)
  KW_END_INTERFACE_MAP()
  HRESULT Draw(IPWCanvas* canvas, PWRect rc) override {
    if (!canvas) return E_POINTER;
    return isColor_ ? canvas->FillRect(rc, color_) : canvas->DrawPicture(rc, picture_.c_str());
  }
  HRESULT GetPicture(CKWStringW* picture) override {
    if (!picture) return E_POINTER;
    if (isColor_) return S_FALSE;
    *picture = CKWStringW(picture_);
    return S_OK;
  }
  HRESULT GetColor(DWORD* argb) override {
    if (!argb) return E_POINTER;
    if (!isColor_) return S_FALSE;
    *argb = color_;
    return S_OK;
  }
  HRESULT GetNaturalSize(PWSize* size) override {
    if (!size) return E_POINTER;
    *size = PWSize{};
    if (isColor_) return S_OK;
    std::string file;
    CKWComPtr<IPWSkinRoot> root;
    // Without a skin root, or when no skin folder has the file, the picture's path is tried as it
    // stands. An unreadable file still answers S_OK, with the size left at 0 x 0.
    if (FAILED(Util::PW::GetSkinRoot(nullptr, &root)) || !root || FAILED(root->ResolveSkinFile(picture_.c_str(), &file)))
      file = CKWStringW(picture_).ToUtf8();
    KWPictureInfo info;
    if (SUCCEEDED(KWPicture::ReadInfo(file, &info))) *size = PWSize{info.width, info.height};
    return S_OK;
  }

  bool isColor_ = false;
  DWORD color_ = 0;
  std::u16string picture_;
};

// The text of a key; E_FAIL when missing or empty.
HRESULT Text(IKWData* attributes, const char* key, std::u16string* text) {
  if (!attributes || !key) return E_POINTER;
  if (!attributes->HasField(key)) return E_FAIL;
  *text = attributes->GetString(key).str();
  return text->empty() ? E_FAIL : S_OK;
}

}  // namespace

namespace Util {
namespace PW {

HRESULT CreateDrawObject(const char16_t* drawing, IPWDrawObject** out) {
  if (!drawing || !out) return E_POINTER;
  if (!*drawing) return E_INVALIDARG;
  CKWObject<CPWDrawObject>* raw = nullptr;
  HRESULT hr = CKWObject<CPWDrawObject>::Create(&raw);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWDrawObject> object;
  // From here the smart pointer releases the object on an early return; raw just gives access to
  // the fields.
  object.Attach(raw);
  const std::u16string text(drawing);
  // These openings settle it as a colour: "#zz" is an error and not a picture of that name.
  if (text[0] == u'#' || text.rfind(u"0x", 0) == 0) {
    if (!PWParseColor(text, &raw->color_)) return E_INVALIDARG;
    raw->isColor_ = true;
  } else {
    raw->picture_ = text;
  }
  *out = object.Detach();
  return S_OK;
}

HRESULT GetDrawObjectAttribute(IKWData* attributes, const char* key, IPWDrawObject** out) {
  std::u16string text;
  HRESULT hr = Text(attributes, key, &text);
  if (FAILED(hr)) return hr;
  return CreateDrawObject(text.c_str(), out);
}

HRESULT GetFontAttribute(IKWData* attributes, const char* key, PWFont* font) {
  if (!font) return E_POINTER;
  std::u16string text;
  HRESULT hr = Text(attributes, key, &text);
  if (FAILED(hr)) return hr;
  PWFont f;
  size_t start = 0;
  int part = 0;
  // Takes one word per round. For "Sans,12,bold" start goes 0, 5, 8 and then 13, past the size of
  // 12, which ends the loop. The <= lets a trailing comma yield an empty last word, which is
  // refused as an unknown style.
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string word = text.substr(start, end - start);
    if (part == 0) {
      f.face = word;
    } else if (part == 1) {
      int32_t size = 0;
      if (!PWParseInts(word, &size, 1) || size <= 0) return E_INVALIDARG;
      f.size = static_cast<DWORD>(size);
    } else if (word == u"bold") {
      f.bold = true;
    } else if (word == u"italic") {
      f.italic = true;
    } else if (word == u"underline") {
      f.underline = true;
    } else {
      return E_INVALIDARG;
    }
    ++part;
    start = end + 1;
  }
  // Face and size are both required, so "Sans" alone fails. The caller's font is written only
  // after this test, and a bad value leaves it as it was.
  if (part < 2 || f.face.empty()) return E_INVALIDARG;
  *font = f;
  return S_OK;
}

HRESULT GetRectAttribute(IKWData* attributes, const char* key, PWRect* rc) {
  if (!rc) return E_POINTER;
  std::u16string text;
  HRESULT hr = Text(attributes, key, &text);
  if (FAILED(hr)) return hr;
  // Parsed into a local array first, so that a malformed value does not leave the caller's
  // rectangle half written.
  int32_t v[4] = {};
  if (!PWParseInts(text, v, 4)) return E_INVALIDARG;
  *rc = {v[0], v[1], v[2], v[3]};
  return S_OK;
}

HRESULT GetColorAttribute(IKWData* attributes, const char* key, DWORD* argb) {
  if (!argb) return E_POINTER;
  std::u16string text;
  HRESULT hr = Text(attributes, key, &text);
  if (FAILED(hr)) return hr;
  return PWParseColor(text, argb) ? S_OK : E_INVALIDARG;
}

}  // namespace PW
}  // namespace Util

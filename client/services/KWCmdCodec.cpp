/*
 * Turns a data tree into a flat byte record and back, driven by a field list that the derived
 * class declares once. Both directions walk that list in the same order, since the bytes carry no
 * tags to find a field by. Numbers are handled in the command codec itself; strings go through the
 * string codec, found by QueryInterface when coding and called as a static function when decoding.
 * After the first EnsureLayout the layout is only read, which lets calls run in parallel without a
 * lock.
 */
#include "client/services/KWCmdCodec.h"

#include <cstdint>
#include <string>

namespace {

constexpr size_t kMaxHead16 = 0xFFFF;

// Shifts instead of a memory copy, so the byte order does not depend on the machine: 0x01020304 is
// stored as 01 02 03 04.
void PutBE32(BYTE* p, uint32_t v) {
  p[0] = BYTE(v >> 24);
  p[1] = BYTE(v >> 16);
  p[2] = BYTE(v >> 8);
  p[3] = BYTE(v);
}

uint32_t GetBE32(const BYTE* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The longest prefix of whole characters whose UTF-8 form fits `limit` bytes.
std::string Utf8Within(const std::u16string& text, size_t limit) {
  // Cutting backs up to a character boundary: "abc" plus the euro sign is 61 62 63 E2 82 AC, and
  // with limit 4 byte 4 is the continuation 82, so the cut moves to 3 and "abc" remains.
  std::string utf8 = CKWStringW(text).ToUtf8();
  if (utf8.size() <= limit) return utf8;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  utf8.resize(cut);
  return utf8;
}

}  // namespace

// ---- CCmdCodecBase ----

void CCmdCodecBase::EnableUnicode(bool enable) { unicode_ = enable; }

void CCmdCodecBase::DefineNumber(const char* key, BYTE dataType) {
  // An unknown type spoils the whole layout, yet the field is still added, so GetFieldCount and
  // GetField report it.
  if (dataType != kKWCodecByte && dataType != kKWCodecDWord) valid_ = false;
  fields_.push_back({key ? key : "", KWCodecFieldKind::Number, dataType});
}

void CCmdCodecBase::DefineString(const char* key, BYTE headType) {
  if (headType != kKWCodecHead16) valid_ = false;
  fields_.push_back({key ? key : "", KWCodecFieldKind::String, headType});
}

bool CCmdCodecBase::EnsureLayout() {
  // DefineFields must not call the public getters: they would enter the same once_flag again while
  // it is still running.
  std::call_once(once_, [this] { DefineFields(); });
  return valid_;
}

size_t CCmdCodecBase::GetFieldCount() {
  EnsureLayout();
  return fields_.size();
}

bool CCmdCodecBase::GetField(size_t index, KWCodecField* out) {
  EnsureLayout();
  if (!out || index >= fields_.size()) return false;
  *out = fields_[index];
  return true;
}

bool CCmdCodecBase::IsUnicode() {
  EnsureLayout();
  return unicode_;
}

HRESULT CCmdCodecBase::CodeKWData(IKWData* data, IKWBuffer** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!data) return E_INVALIDARG;
  if (!EnsureLayout()) return E_INVALIDARG;

  CKWComPtr<CDRStrCodecBase> strCodec;
  CKWComPtr<IKWBuffer> buffer;
  HRESULT hr = Util::Data::CreateKWBuffer(&buffer);
  if (FAILED(hr)) return hr;
  for (const KWCodecField& field : fields_) {
    const char* key = field.key.c_str();
    if (field.kind == KWCodecFieldKind::String) {
      // Looked up at the first string field and reused for the rest, so an object with numbers
      // only never needs the string side.
      if (!strCodec) {
        hr = QueryInterface(KW_IID(CDRStrCodecBase), reinterpret_cast<void**>(&strCodec));
        if (FAILED(hr) || !strCodec) return E_NOINTERFACE;
      }
      KWValue v;
      std::u16string text;
      // A missing key or a value of another kind leaves the text empty; the field is still
      // written, because the decoder counts on its place.
      if (data->GetValue(key, &v) && v.kind == KWDataKind::String) text = v.s.str();
      hr = strCodec->DRCodecStr(text.c_str(), text.size(), field.type, unicode_, buffer);
    } else if (field.type == kKWCodecByte) {
      // Keeps the low 8 bits: 0x1234 is written as 34.
      const BYTE b = static_cast<BYTE>(data->GetDWord(key, 0));
      hr = buffer->Append(&b, 1);
    } else {
      BYTE word[4];
      PutBE32(word, data->GetDWord(key, 0));
      hr = buffer->Append(word, sizeof(word));
    }
    // A failure midway drops the partly filled buffer, and *out stays null.
    if (FAILED(hr)) return hr;
  }
  *out = buffer.Detach();
  return S_OK;
}

HRESULT CCmdCodecBase::DecodeBuffer(const BYTE* bytes, size_t size, IKWData** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!bytes && size) return E_INVALIDARG;
  if (!EnsureLayout()) return E_INVALIDARG;

  CKWComPtr<IKWData> tree;
  HRESULT hr = Util::Data::CreateKWData(&tree);
  if (FAILED(hr)) return hr;
  size_t at = 0;
  for (const KWCodecField& field : fields_) {
    const char* key = field.key.c_str();
    // Cannot wrap: each branch checks its length against what is left before moving on, so `at`
    // never passes `size`.
    const size_t left = size - at;
    if (field.kind == KWCodecFieldKind::String) {
      CKWStringW text;
      size_t used = 0;
      hr = CDRStrCodecBase::DRDecodeStr(bytes + at, left, field.type, unicode_, &text, &used);
      if (FAILED(hr)) return hr;
      tree->SetString(key, text.c_str());
      at += used;
    } else if (field.type == kKWCodecByte) {
      if (left < 1) return E_INVALIDARG;
      tree->SetByte(key, bytes[at]);
      at += 1;
    } else {
      if (left < 4) return E_INVALIDARG;
      tree->SetDWord(key, GetBE32(bytes + at));
      at += 4;
    }
  }
  // Leftover bytes mean that the record was coded with another layout, so the tree is not handed
  // out.
  if (at != size) return E_INVALIDARG;
  *out = tree.Detach();
  return S_OK;
}

// ---- CDRStrCodecBase ----

HRESULT CDRStrCodecBase::DRCodecStr(const char16_t* text, size_t length, BYTE headType, bool unicode,
                                    IKWBuffer* out) {
  if (!out) return E_INVALIDARG;
  if (headType != kKWCodecHead16) return E_INVALIDARG;
  std::u16string units = text ? std::u16string(text, length) : std::u16string();

  std::string body;
  if (unicode) {
    size_t count = units.size();
    // 32768 units would need 65536 bytes, one more than the head can state, so 32767 units (65534
    // bytes) are kept. If the last one kept opens a surrogate pair it goes too, leaving 65532
    // bytes.
    if (count * 2 > kMaxHead16) {
      count = kMaxHead16 / 2;
      if (IsHighSurrogate(units[count - 1])) --count;
    }
    body.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
      body.push_back(static_cast<char>(units[i] & 0xFF));
      body.push_back(static_cast<char>(units[i] >> 8));
    }
  } else {
    body = Utf8Within(units, kMaxHead16);
  }
  // The head counts bytes, not characters: a body of 300 bytes gets 01 2C.
  const BYTE head[2] = {BYTE(body.size() >> 8), BYTE(body.size())};
  HRESULT hr = out->Append(head, sizeof(head));
  if (SUCCEEDED(hr) && !body.empty()) hr = out->Append(body.data(), body.size());
  return hr;
}

HRESULT CDRStrCodecBase::DRDecodeStr(const BYTE* bytes, size_t size, BYTE headType, bool unicode,
                                     CKWStringW* out, size_t* used) {
  if (!out || !used) return E_POINTER;
  if (headType != kKWCodecHead16) return E_INVALIDARG;
  if (!bytes || size < 2) return E_INVALIDARG;
  const size_t length = size_t(bytes[0]) << 8 | bytes[1];
  // The head's two bytes are subtracted from `size`, which is at least 2 here, so the comparison
  // cannot wrap.
  if (size - 2 < length) return E_INVALIDARG;
  const BYTE* p = bytes + 2;
  if (unicode) {
    // A UTF-16 unit takes two bytes, so an odd length cannot come from the coder.
    if (length % 2) return E_INVALIDARG;
    std::u16string units(length / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
    *out = CKWStringW(std::move(units));
  } else {
    *out = CKWStringW::FromUtf8(std::string_view(reinterpret_cast<const char*>(p), length));
  }
  *used = 2 + length;
  return S_OK;
}

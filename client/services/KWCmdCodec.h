// The client's record codecs: the command codec base (CCmdCodecBase) and its string codec base
// (CDRStrCodecBase). A record class derives from both, declares its layout in DefineFields (an
// ordered list of fields, each a number of a data type or a string with a length head, and
// whether strings are Unicode) and is handed to a client service, which codes a data tree with it.
//
// Bytes (ours). The fields follow one another in declared order, without tags or padding:
//   - number, data type 2: one byte, the value's low 8 bits;
//   - number, data type 6: four bytes, big-endian;
//   - string, length head 2: the text's byte length as two bytes, big-endian, then the text,
//     UTF-16LE when Unicode is enabled, else UTF-8. A text longer than 65535 bytes is cut after
//     the last whole character that fits, so a report is never lost for a long text.
// A field missing from the tree, or holding a value of another family, is written as 0 or as the
// empty text. Any other data or head type makes the layout unusable (coding answers
// E_INVALIDARG). Decoding rejects a truncated buffer and one with bytes past the last field.
//
// The command codec codes the numbers and hands each string to the object's string codec
// (reached by QueryInterface): a layout with a string field on an object without the string side
// answers E_NOINTERFACE.
//
// The layout is declared once, on the first call that needs it; coding is thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

enum class KWCodecFieldKind : BYTE { Number = 0, String = 1 };

// The data types and length heads the codecs know.
inline constexpr BYTE kKWCodecByte = 2;     // number: 8 bits
inline constexpr BYTE kKWCodecDWord = 6;    // number: 32 bits
inline constexpr BYTE kKWCodecHead16 = 2;   // string: 16-bit length head

// One declared field.
struct KWCodecField {
  std::string key;
  KWCodecFieldKind kind = KWCodecFieldKind::Number;
  BYTE type = 0;  // the data type of a number, the length head of a string
};

class CCmdCodecBase : public IUnknown {
 public:
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A01");

  // The tree's declared fields as bytes (a new buffer, counted).
  virtual HRESULT CodeKWData(IKWData* data, IKWBuffer** out);
  // Bytes written by CodeKWData back into a new tree (counted): numbers of data type 2 as bytes,
  // of data type 6 as 32-bit values, strings as strings.
  virtual HRESULT DecodeBuffer(const BYTE* bytes, size_t size, IKWData** out);

  // The declared layout.
  size_t GetFieldCount();
  bool GetField(size_t index, KWCodecField* out);
  bool IsUnicode();

  // A service tells the codec the report kind it codes for before coding; a record of one fixed
  // layout has nothing to do with it.
  virtual void OnReportKind(DWORD kind) = 0;

 protected:
  CCmdCodecBase() = default;
  virtual ~CCmdCodecBase() = default;

  // Declares the layout with the calls below; called once, by this base only.
  virtual void DefineFields() = 0;

  void EnableUnicode(bool enable = true);
  void DefineNumber(const char* key, BYTE dataType);
  void DefineString(const char* key, BYTE headType);

 private:
  // Declares the layout on first use; false when it holds an unknown type.
  bool EnsureLayout();

  std::once_flag once_;
  std::vector<KWCodecField> fields_;
  bool unicode_ = false;
  bool valid_ = true;
};

class CDRStrCodecBase : public IUnknown {
 public:
  KW_DECLARE_IID("7A2F3B40-5C1D-4E9A-8B21-3D4C5E6F7A02");

  // Appends the text with its length head to `out` (bytes as described at the top).
  virtual HRESULT DRCodecStr(const char16_t* text, size_t length, BYTE headType, bool unicode,
                             IKWBuffer* out);

  // Reads one string written by DRCodecStr from the front of `bytes`; `used` gets the bytes taken.
  static HRESULT DRDecodeStr(const BYTE* bytes, size_t size, BYTE headType, bool unicode, CKWStringW* out,
                             size_t* used);

  // The same hook as the command side's, for a service that holds the string codec only.
  virtual void OnReportKind(DWORD kind) = 0;

 protected:
  CDRStrCodecBase() = default;
  virtual ~CDRStrCodecBase() = default;
};

// The data transfer objects of drag and drop: format descriptions, storage media, the data
// object, its format enumerator, the drop source and the drop target, with their codes. A
// medium is global memory, a file name, a stream or a handle; streams are in-memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/com/KWUnknown.h"
#include "client/shell/KWClipFormats.h"
#include "client/shell/KWGlobalMemory.h"

// Medium kinds (bits: a request may name several).
enum KWTymed : DWORD {
  kTYMED_NULL = 0,
  kTYMED_HGLOBAL = 1,
  kTYMED_FILE = 2,
  kTYMED_ISTREAM = 4,
  kTYMED_ISTORAGE = 8,
  kTYMED_GDI = 16,
  kTYMED_MFPICT = 32,
  kTYMED_ENHMF = 64,
};
inline constexpr DWORD kDVASPECT_CONTENT = 1;
inline constexpr DWORD kDATADIR_GET = 1;
inline constexpr DWORD kDATADIR_SET = 2;

// Drop effects and the key state of a drag (mouse buttons and modifier keys).
inline constexpr DWORD kDROPEFFECT_NONE = 0;
inline constexpr DWORD kDROPEFFECT_COPY = 1;
inline constexpr DWORD kDROPEFFECT_MOVE = 2;
inline constexpr DWORD kDROPEFFECT_LINK = 4;
inline constexpr DWORD kMK_LBUTTON = 0x0001;
inline constexpr DWORD kMK_RBUTTON = 0x0002;
inline constexpr DWORD kMK_SHIFT = 0x0004;
inline constexpr DWORD kMK_CONTROL = 0x0008;

inline constexpr HRESULT kDV_E_FORMATETC = KW_HR(0x80040064u);
inline constexpr HRESULT kDV_E_TYMED = KW_HR(0x80040069u);
inline constexpr HRESULT kDRAGDROP_S_DROP = KW_HR(0x00040100u);
inline constexpr HRESULT kDRAGDROP_S_CANCEL = KW_HR(0x00040101u);
inline constexpr HRESULT kDRAGDROP_S_USEDEFAULTCURSORS = KW_HR(0x00040102u);

struct KWFormatEtc {
  DWORD cfFormat = 0;
  void* ptd = nullptr;  // target device: none
  DWORD dwAspect = kDVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = kTYMED_HGLOBAL;
};

// An in-memory byte stream (the stream medium).
struct IKWStream : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50070");
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
  // origin 0 start, 1 current, 2 end.
  virtual HRESULT Seek(int64_t offset, DWORD origin, uint64_t* position) = 0;
  virtual HRESULT GetSize(uint64_t* size) = 0;
  // Copies up to `bytes` from the current position into another stream.
  virtual HRESULT CopyTo(IKWStream* to, uint64_t bytes, uint64_t* copied) = 0;

 protected:
  ~IKWStream() = default;
};

// A storage: named streams, the storage medium. In memory, as the streams are.
struct IKWStorage : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50075");
  // A new empty stream under the name (an earlier one of that name goes).
  virtual HRESULT CreateStream(const char16_t* name, IKWStream** out) = 0;
  // STG_E_FILENOTFOUND when there is none.
  virtual HRESULT OpenStream(const char16_t* name, IKWStream** out) = 0;
  // Copies every stream into the other storage, over those of the same names.
  virtual HRESULT CopyTo(IKWStorage* to) = 0;

 protected:
  ~IKWStorage() = default;
};
inline constexpr HRESULT kSTG_E_FILENOTFOUND = KW_HR(0x80030002u);
// Modes of a new storage.
inline constexpr DWORD kSTGM_READWRITE = 0x00000002;
inline constexpr DWORD kSTGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD kSTGM_CREATE = 0x00001000;
inline constexpr DWORD kSTGM_DELETEONRELEASE = 0x04000000;

struct KWStgMedium {
  DWORD tymed = kTYMED_NULL;
  HGLOBAL hGlobal = nullptr;             // kTYMED_HGLOBAL, and the handle kinds
  char16_t* lpszFileName = nullptr;      // kTYMED_FILE (freed by ReleaseStgMedium)
  IUnknown* pstm = nullptr;              // kTYMED_ISTREAM (an IKWStream), kTYMED_ISTORAGE (an IKWStorage)
  IUnknown* pUnkForRelease = nullptr;    // when set, it frees the medium instead
};

struct IKWEnumFormatEtc : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50071");
  // S_FALSE when fewer than asked were left.
  virtual HRESULT Next(ULONG count, KWFormatEtc* formats, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IKWEnumFormatEtc** out) = 0;

 protected:
  ~IKWEnumFormatEtc() = default;
};

struct IKWDataObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50072");
  virtual HRESULT GetData(const KWFormatEtc* format, KWStgMedium* medium) = 0;
  virtual HRESULT GetDataHere(const KWFormatEtc* format, KWStgMedium* medium) = 0;
  virtual HRESULT QueryGetData(const KWFormatEtc* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const KWFormatEtc* in, KWFormatEtc* out) = 0;
  // `release` TRUE: the data object owns the medium from now on.
  virtual HRESULT SetData(const KWFormatEtc* format, KWStgMedium* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IKWEnumFormatEtc** out) = 0;
  virtual HRESULT DAdvise(const KWFormatEtc* format, DWORD flags, IUnknown* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IUnknown** out) = 0;

 protected:
  ~IKWDataObject() = default;
};

struct IKWDropSource : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50073");
  // S_OK to go on, kDRAGDROP_S_DROP or kDRAGDROP_S_CANCEL.
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  virtual HRESULT GiveFeedback(DWORD effect) = 0;

 protected:
  ~IKWDropSource() = default;
};

// A drop target: `effect` comes in as the effects the source allows and goes out as the one
// the target would take (kDROPEFFECT_NONE: refused). Points are on the screen.
struct IKWDropTarget : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50074");
  virtual HRESULT DragEnter(IKWDataObject* data, DWORD keyState, int32_t x, int32_t y, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, int32_t x, int32_t y, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IKWDataObject* data, DWORD keyState, int32_t x, int32_t y, DWORD* effect) = 0;

 protected:
  ~IKWDropTarget() = default;
};

namespace Shell {
namespace Ole {
// Frees what the medium holds (through its release owner when it has one) and empties it.
void ReleaseStgMedium(KWStgMedium* medium);
// A copy of a handle medium's data: global memory, file names, handle kinds; null otherwise.
HGLOBAL DuplicateData(HGLOBAL source, DWORD format);
// A copy of a file medium's name, to be freed by ReleaseStgMedium; null for none.
char16_t* CopyFileName(const char16_t* name);
// A new in-memory stream; over a global block's bytes when one is given (copied).
HRESULT CreateStreamOnHGlobal(HGLOBAL block, IKWStream** out);
// A new storage. Only temporary ones are made (no name): they live in memory and go when
// released, whatever the mode; E_INVALIDARG for a name.
HRESULT StgCreateDocfile(const char16_t* name, DWORD mode, IKWStorage** out);
// A format enumerator over copies of the descriptions.
HRESULT CreateFormatEnumerator(const KWFormatEtc* formats, size_t count, IKWEnumFormatEtc** out);
// A plain data object: one entry per format, media copied on the way out (global memory and
// streams); what tests and the framework hand around.
HRESULT CreateDataObject(IKWDataObject** out);
// Puts bytes under a format into a data object as global memory it then owns.
HRESULT SetBytes(IKWDataObject* data, DWORD format, const void* bytes, size_t size);
// The bytes of a format as global memory; false when the object has none.
bool GetBytes(IKWDataObject* data, DWORD format, std::vector<unsigned char>* bytes);
}  // namespace Ole
}  // namespace Shell

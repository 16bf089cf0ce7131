// The client's message pack: the content of a chat message as an ordered list of elements,
// each with a type byte, that can be serialised to bytes and loaded back.
//
// Every element answers IKWMsgElement (its type, an optional type GUID and a data tree for
// kinds without an interface of their own, e.g. files) and the interface of its kind:
//   1 text          IKWMsgTextElement
//   2 system face   IKWMsgFaceElement
//   3 picture       IKWMsgPicElement (also 5 and 6, the other picture kinds)
//   13 custom face  IKWMsgEmojiElement
// Other kinds (4, 7 file, 12, 17, ...) carry only IKWMsgElement.
//
// Serialised form (ours; all integers little-endian):
//   "KWMP" magic, u16 version (1), u32 element count, then per element:
//   u8 type, u32 body length, body.
//   A body is a sequence of fields until its end: u8 field id, u32 length, bytes. Fields:
//   1 text / face key (UTF-16LE)   2 face index (1 byte)   3 picture GUID (16 bytes)
//   4 file path (UTF-16LE)         5 tip (UTF-16LE)        6 picture type (u32)
//   7 properties (data tree)       8 link GUID (16)        9 link name (UTF-16LE)
//   10 link data (data tree)       11 type GUID (16)       12 element data (data tree)
//   Data trees are in the data tree's serialised form. GUIDs are Data1..Data3 little-endian
//   then Data4. Unknown field ids are skipped. Load refuses (KW_E_BADFORMAT, pack unchanged) a
//   wrong magic or version, a length that runs past the end, a field of the wrong size, a data
//   tree that does not parse and bytes left over after the last element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

enum KWMsgElementType : BYTE {
  KWMsgElement_Text = 1,
  KWMsgElement_Face = 2,
  KWMsgElement_Pic = 3,
  KWMsgElement_File = 7,
  KWMsgElement_Emoji = 13,
};

struct IKWMsgElement : IUnknown {
  KW_DECLARE_IID("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3A10");
  virtual BYTE GetElementType() = 0;
  virtual HRESULT GetTypeGuid(GUID* out) = 0;
  virtual HRESULT SetTypeGuid(REFGUID guid) = 0;
  // The element's own data tree (live); E_FAIL and null when none was set.
  virtual HRESULT GetElementData(IKWData** out) = 0;
  // Stores a deep copy; null removes it.
  virtual HRESULT SetElementData(IKWData* data) = 0;

 protected:
  ~IKWMsgElement() = default;
};

struct IKWMsgTextElement : IUnknown {
  KW_DECLARE_IID("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3A11");
  virtual HRESULT GetText(CKWStringW* out) = 0;
  virtual HRESULT SetText(const char16_t* text) = 0;
  // Link information: a link-kind id (GUID_NULL for plain text), a name (the module that
  // attached it) and a data tree (e.g. strUrl). Any out pointer may be null; the tree is handed
  // out live, null when none.
  virtual HRESULT GetLinkInfo(GUID* linkId, CKWStringW* name, IKWData** data) = 0;
  // Stores a deep copy of the tree (null: none).
  virtual HRESULT SetLinkInfo(REFGUID linkId, const char16_t* name, IKWData* data) = 0;

 protected:
  ~IKWMsgTextElement() = default;
};

struct IKWMsgFaceElement : IUnknown {
  KW_DECLARE_IID("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3A12");
  // The system face's code (0..170).
  virtual HRESULT GetFaceIndex(BYTE* out) = 0;
  virtual HRESULT SetFaceIndex(BYTE index) = 0;

 protected:
  ~IKWMsgFaceElement() = default;
};

struct IKWMsgPicElement : IUnknown {
  KW_DECLARE_IID("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3A13");
  // The picture's properties (its CustomeData), live; E_FAIL and null when none.
  virtual HRESULT GetProperties(IKWData** out) = 0;
  // Stores a deep copy (null: none).
  virtual HRESULT SetProperties(IKWData* properties) = 0;
  virtual HRESULT GetPicGuid(GUID* out) = 0;
  virtual HRESULT SetPicGuid(REFGUID guid) = 0;
  virtual HRESULT GetFilePath(CKWStringW* out) = 0;
  virtual HRESULT SetFilePath(const char16_t* path) = 0;
  virtual HRESULT GetTip(CKWStringW* out) = 0;
  virtual HRESULT SetTip(const char16_t* tip) = 0;
  // The picture's type value (what the chat stored; the collection writes 3).
  virtual HRESULT GetPicType(DWORD* out) = 0;
  virtual HRESULT SetPicType(DWORD type) = 0;
  // The linked object: its GUID (GUID_NULL: none), core name and link data tree (live, null
  // when none). Any out pointer may be null.
  virtual HRESULT GetLink(GUID* linkGuid, CKWStringW* coreName, IKWData** linkInfo) = 0;
  virtual HRESULT SetLink(REFGUID linkGuid, const char16_t* coreName, IKWData* linkInfo) = 0;

 protected:
  ~IKWMsgPicElement() = default;
};

struct IKWMsgEmojiElement : IUnknown {
  KW_DECLARE_IID("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3A14");
  // The custom face's key, as the emoji parser gives it (Util::Msg::ParseEmojiText).
  virtual HRESULT GetFaceId(CKWStringW* out) = 0;
  virtual HRESULT SetFaceId(const char16_t* faceId) = 0;

 protected:
  ~IKWMsgEmojiElement() = default;
};

struct IKWMsgPack : IUnknown {
  KW_DECLARE_IID("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3A00");
  virtual HRESULT GetElementCount(DWORD* out) = 0;
  virtual HRESULT GetElementType(DWORD index, BYTE* out) = 0;
  // The element at `index` queried for `riid`; E_INVALIDARG past the end, E_NOINTERFACE when
  // the element's kind has no such interface.
  virtual HRESULT GetElement(DWORD index, REFIID riid, void** out) = 0;
  // Appends a new empty element of the type and hands it out queried for `riid` (out may be
  // null). The element is appended only when the query succeeds.
  virtual HRESULT AddElement(BYTE type, REFIID riid, void** out) = 0;
  virtual HRESULT RemoveElement(DWORD index) = 0;
  virtual void Clear() = 0;

  // The serialised form (see above).
  virtual HRESULT Serialize(IKWBuffer** out) = 0;
  virtual HRESULT SerializeTo(std::vector<uint8_t>* out) = 0;
  // Replaces the content by the serialised pack; on KW_E_BADFORMAT the pack is unchanged.
  virtual HRESULT Load(const void* data, size_t size) = 0;
  // A deep copy.
  virtual HRESULT Clone(IKWMsgPack** out) = 0;

 protected:
  ~IKWMsgPack() = default;
};

// The link-kind id under which a text element carries a link the client shows as such (its
// data tree holds strUrl).
inline constexpr GUID KW_GUID_MsgLinkExtension = KWGuidLiteral("4D7B1C20-8E3F-4A65-9B12-6C0D5E4F3AF0");

namespace Util {
namespace Msg {
HRESULT CreateMsgPack(IKWMsgPack** out);
}  // namespace Msg
}  // namespace Util

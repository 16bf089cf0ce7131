// The client's message serialiser: packs a data tree as a named message of the schema and parses
// a named message back into a tree.
//
// The schema is proto/nimbra.proto (protobuf, proto2); type names are the messages' full names
// ("nimbra.MsgHead", "nimbra.MsgBody", "nimbra.GetCollectionListMsgReq_body", ...). Names of
// other packages are unknown types (E_INVALIDARG).
//
// Tree and message map by reflection: a key is the name of a field; the tree kind follows the
// field's type:
//   uint32 / fixed32 -> DWord        int32 / sint32 / sfixed32 -> Int
//   uint64 / int64 (and fixed, sint) -> Time64, or Uin64 for fields marked tree_user_number
//   bool -> Bool                     double / float -> Double
//   string -> String (UTF-16 in the tree, UTF-8 on the wire)     bytes -> Buffer
//   message -> sub-tree (Data)       list message (tree_array) or repeated field -> Array
// Pack:
//   - a key that the message has no field for is refused (E_INVALIDARG, with a log line naming
//     the key and the message); nothing is dropped silently;
//   - a value whose kind does not fit its field is refused (E_INVALIDARG). The integer kinds
//     (DWord, Int, Time64, Uin64, Byte, Bool) go into any integer or bool field, truncated or
//     widened as C++ conversions do (the tree's own reads do the same); nothing else converts;
//   - two keys of one oneof (two bodies in "ReqMsg_body" or "RspMsg_body") are refused;
//   - an empty array travels (list messages keep it apart from a missing one).
// Parse:
//   - a buffer that is not a valid encoding of the message, that carries fields the schema does
//     not know or a string that is not UTF-8, is refused (KW_E_BADFORMAT), whatever its bytes:
//     never a crash;
//   - fields that were not set are absent from the tree; an empty buffer is an empty message.
// Out-pointers are set only on success. Log lines (tag "MsgSchema", also for protobuf's own
// messages) name keys and types, never values: heads carry the login key. The service holds no
// state; any thread may call it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "client/basalt/KWData.h"
#include "client/com/KWUnknown.h"

struct IKWMsgSchemaService : IUnknown {
  KW_DECLARE_IID("6B1E0A51-3C2D-4E8F-9A10-5B7C2D3E4F40");
  // typeName: the message's full name, e.g. "nimbra.MsgBody".
  virtual HRESULT Pack(const char* typeName, IKWData* tree, IKWBuffer** out) = 0;
  virtual HRESULT Parse(const char* typeName, const BYTE* data, size_t size, IKWData** out) = 0;

  // As Parse, for a message with one long list (a list message of sub-messages) at `listPath`
  // (keys from the top, dot-separated): a long page would otherwise stand whole as a tree beside the message. The
  // message is checked whole first, as Parse does; then `top` gets the tree, whose list is an
  // empty array, and the list's length, and when it returns true `each` gets the elements' trees
  // one at a time, in order, each freed (with its part of the message) once `each` returns. A
  // path that names no list gives `top` the whole tree and a length of 0.
  using TopSink = std::function<bool(IKWData* tree, size_t count)>;
  using ElementSink = std::function<void(size_t index, IKWData* element)>;
  virtual HRESULT ParseEach(const char* typeName, const BYTE* data, size_t size, const char* listPath,
                            const TopSink& top, const ElementSink& each) {
    // Any other serialiser: the whole tree, its list taken out and handed on element by element.
    CKWComPtr<IKWData> tree;
    HRESULT hr = Parse(typeName, data, size, &tree);
    if (FAILED(hr)) return hr;
    if (!tree || !listPath) return E_INVALIDARG;
    CKWComPtr<IKWData> holder = tree;
    const std::string full = listPath;
    size_t start = 0;
    for (size_t dot; holder && (dot = full.find('.', start)) != std::string::npos; start = dot + 1) {
      CKWComPtr<IKWData> next;
      if (FAILED(holder->GetData(full.substr(start, dot - start).c_str(), &next))) next = nullptr;
      holder = next;
    }
    const std::string path = full.substr(start);
    CKWComPtr<IKWArray> list;
    CKWComPtr<IKWArray> empty;
    if (holder && SUCCEEDED(holder->GetArray(path.c_str(), &list)) && list &&
        SUCCEEDED(Util::Data::CreateKWArray(&empty)) && empty)
      holder->SetArray(path.c_str(), empty);
    else
      list = nullptr;
    holder = nullptr;
    const size_t count = list ? list->GetCount() : 0;
    if (!top(tree, count)) return S_OK;
    for (size_t i = 0; i < count; ++i) {
      CKWComPtr<IKWData> element;
      if (SUCCEEDED(list->GetData(i, &element)) && element) each(i, element);
      list->SetAt(i, KWValue::FromDWord(0));
    }
    return S_OK;
  }

 protected:
  ~IKWMsgSchemaService() = default;
};

// The service id under which the client registers its serialiser.
inline constexpr GUID SID_KWMsgSchemaService = KW_IID(IKWMsgSchemaService);

// A new serialiser (not registered; the host or the fixture registers it under
// SID_KWMsgSchemaService).
HRESULT KWCreateMsgSchemaService(IKWMsgSchemaService** out);

/*
 * Converts between data trees and protobuf messages by reflection, with field names as tree keys,
 * so no code is tied to a single message type. Pack builds an empty message by type name, fills it
 * from the tree and serializes it; Parse goes the other way, and ParseEach delivers one long list
 * element by element. Both directions are strict: a key, kind or wire field that the schema does
 * not cover fails the whole call and is logged. Packer and parser treat a list message as a plain
 * array, so the wrapper does not show in the tree.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>

#include <climits>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/basalt/KWDataReserve.h"
#include "client/basalt/KWLog.h"
#include "client/basalt/KWString.h"
#include "client/services/IKWMsgSchemaService.h"
#include "proto/nimbra.pb.h"
#include "proto/tree_options.pb.h"

namespace {

namespace pb = google::protobuf;

constexpr char kSchemaPackage[] = "nimbra";

// In these formats %S takes char text and %s takes char16_t text, so arguments must be passed to
// match.
void SchemaLog(DWORD level, const char16_t* format, ...) {
  KWLogRecord record;
  record.file = u"KWMsgSchemaService.cpp";
  record.function = u"CKWMsgSchemaService";
  record.level = level;
  va_list args;
  va_start(args, format);
  KWLog_DoKWLogVW(&record, u"MsgSchema", format, args);
  va_end(args);
}

const char* KindName(KWDataKind kind) {
  switch (kind) {
    case KWDataKind::None:
      return "none";
    case KWDataKind::DWord:
      return "DWord";
    case KWDataKind::Int:
      return "Int";
    case KWDataKind::Time64:
      return "Time64";
    case KWDataKind::Uin64:
      return "Uin64";
    case KWDataKind::Double:
      return "Double";
    case KWDataKind::Bool:
      return "Bool";
    case KWDataKind::Byte:
      return "Byte";
    case KWDataKind::String:
      return "String";
    case KWDataKind::Buffer:
      return "Buffer";
    case KWDataKind::Guid:
      return "Guid";
    case KWDataKind::Interface:
      return "Interface";
    case KWDataKind::Data:
      return "Data";
    case KWDataKind::Array:
      return "Array";
  }
  // Reached only by a value outside the enum, so that a log line can still be written.
  return "?";
}

// A list message stands for one array of the tree: its only field, repeated, holds the elements.
bool IsListMessage(const pb::Descriptor* d) {
  // The option alone is not enough: callers go straight to field(0) and use the repeated accessors
  // on it, which needs exactly this shape.
  return d->options().GetExtension(nimbra::tree_array) && d->field_count() == 1 && d->field(0)->is_repeated();
}

bool IsUserNumber(const pb::FieldDescriptor* f) {
  // Matters when parsing, where it picks Uin64 over Time64 for a 64-bit field; packing does not
  // look at it.
  return f->options().GetExtension(nimbra::tree_user_number);
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0, n = s.size(); i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    // `least` is the smallest code point that needs this many bytes. C0 80 decodes to 0, below
    // 0x80, and is refused as an overlong form.
    uint32_t cp, least;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, least = 0x10000;
    } else {
      // A continuation byte without a lead, or a lead of F8 and above.
      return false;
    }
    // The sequence would run past the end of the string.
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds 6 bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    // ED A0 80 has the right form but decodes to 0xD800, a surrogate, and fails here.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// protobuf's own messages (its parser reports broken strings, for one) go to the client's log.
void ProtobufLog(pb::LogLevel level, const char* file, int line, const std::string& message) {
  // Info messages become level 1, all others level 2.
  SchemaLog(level == pb::LOGLEVEL_INFO ? 1 : 2, u"protobuf[%S:%d] %S", file, line, message.c_str());
}

// Tree -> message. Log lines name the key by its path from the top ("comm_info.author.type",
// "cid_list[2]") and the message that lacks it or whose field it does not fit.
class CTreePacker {
 public:
  HRESULT PackTree(IKWData* tree, pb::Message* msg) {
    const pb::Descriptor* d = msg->GetDescriptor();
    const pb::Reflection* r = msg->GetReflection();
    for (size_t i = 0, n = tree->GetCount(); i < n; ++i) {
      const std::string key = tree->GetKeyAt(i);
      // The path is cut back to this length after the key. On failure it is left as it is, since
      // the first error ends the packing and Pack makes a new packer for each call.
      const size_t depth = path_.size();
      path_ += (depth ? "." : "") + key;
      const pb::FieldDescriptor* f = d->FindFieldByName(key);
      if (!f) {
        SchemaLog(2, u"Pack!key not in the schema[key=%S][message=%S]", path_.c_str(),
                  d->full_name().c_str());
        return E_INVALIDARG;
      }
      const pb::OneofDescriptor* oneof = f->containing_oneof();
      // Setting a second member would make protobuf silently clear the first, so the tree is
      // refused before anything is lost.
      if (oneof && r->HasOneof(*msg, oneof)) {
        SchemaLog(2, u"Pack!second member of one oneof[key=%S][message=%S][oneof=%S]", path_.c_str(),
                  d->full_name().c_str(), oneof->name().c_str());
        return E_INVALIDARG;
      }
      KWValue v;
      tree->GetValue(key.c_str(), &v);
      HRESULT hr = PackField(msg, f, v);
      if (FAILED(hr)) return hr;
      path_.resize(depth);
    }
    return S_OK;
  }

 private:
  HRESULT KindMismatch(const pb::FieldDescriptor* f, KWDataKind kind) {
    SchemaLog(2, u"Pack!kind does not fit the field[key=%S][message=%S][kind=%S][field type=%S%S]",
              path_.c_str(), f->containing_type()->full_name().c_str(), KindName(kind),
              f->is_repeated() ? "repeated " : "",
              f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE ? f->message_type()->full_name().c_str()
                                                                    : f->type_name());
    return E_INVALIDARG;
  }

  HRESULT PackField(pb::Message* msg, const pb::FieldDescriptor* f, const KWValue& v) {
    // Must come before the message test, because a repeated message field also has the message
    // type.
    if (f->is_repeated()) return PackElements(msg, f, v);
    if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE)
      return PackMessage(msg->GetReflection()->MutableMessage(msg, f), f, v);
    return PackScalar(msg, f, -1, v);
  }

  // The elements of an array into a repeated field.
  HRESULT PackElements(pb::Message* msg, const pb::FieldDescriptor* f, const KWValue& v) {
    // An empty array passes and adds nothing. In a plain repeated field it then looks like an
    // absent one; in a list message the wrapper is already set and keeps the difference.
    if (v.kind != KWDataKind::Array || !v.arr) return KindMismatch(f, v.kind);
    const pb::Reflection* r = msg->GetReflection();
    for (size_t i = 0, n = v.arr->GetCount(); i < n; ++i) {
      KWValue e;
      v.arr->GetValue(i, &e);
      const size_t depth = path_.size();
      path_ += "[" + std::to_string(i) + "]";
      HRESULT hr = f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE
                       ? PackMessage(r->AddMessage(msg, f), f, e)
                       : PackScalar(msg, f, static_cast<int>(i), e);
      if (FAILED(hr)) return hr;
      path_.resize(depth);
    }
    return S_OK;
  }

  // A sub-tree into a message, or an array into a list message.
  HRESULT PackMessage(pb::Message* sub, const pb::FieldDescriptor* f, const KWValue& v) {
    // The array goes into the wrapper's only field, and the logged path gains no name for the
    // wrapper. A repeated field of list messages thus takes an array of arrays.
    if (IsListMessage(sub->GetDescriptor())) return PackElements(sub, sub->GetDescriptor()->field(0), v);
    if (v.kind != KWDataKind::Data || !v.data) return KindMismatch(f, v.kind);
    return PackTree(v.data, sub);
  }

  // One scalar: the field itself (index < 0) or a new element of a repeated field.
  HRESULT PackScalar(pb::Message* msg, const pb::FieldDescriptor* f, int index, const KWValue& v) {
    const pb::Reflection* r = msg->GetReflection();
    // The index only chooses between adding and setting; an element's position comes from the
    // order of the calls.
    const bool add = index >= 0;
    using FD = pb::FieldDescriptor;
    // The first switch checks the kind and the second writes, so a value that does not fit leaves
    // the field untouched.
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32:
      case FD::CPPTYPE_UINT32:
      case FD::CPPTYPE_INT64:
      case FD::CPPTYPE_UINT64:
      case FD::CPPTYPE_BOOL:
        // One test serves all integer widths and bool: the tree's integer kind need not match the
        // field's width.
        if (!v.IsInteger()) return KindMismatch(f, v.kind);
        break;
      case FD::CPPTYPE_DOUBLE:
      case FD::CPPTYPE_FLOAT:
        if (v.kind != KWDataKind::Double) return KindMismatch(f, v.kind);
        break;
      case FD::CPPTYPE_STRING:
        // Strings and bytes share one C++ type in protobuf, so the declared type decides between
        // String and Buffer.
        if (f->type() == FD::TYPE_BYTES ? v.kind != KWDataKind::Buffer || !v.buf
                                        : v.kind != KWDataKind::String)
          return KindMismatch(f, v.kind);
        break;
      // Enum fields end here and are refused.
      default:
        SchemaLog(2, u"Pack!field type not supported[key=%S][message=%S][field type=%S]", path_.c_str(),
                  f->containing_type()->full_name().c_str(), f->type_name());
        return E_INVALIDARG;
    }
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32: {
        // Keeps the low 32 bits: 0x100000005 becomes 5.
        const int32_t x = static_cast<int32_t>(v.u);
        add ? r->AddInt32(msg, f, x) : r->SetInt32(msg, f, x);
        break;
      }
      case FD::CPPTYPE_UINT32: {
        const uint32_t x = static_cast<uint32_t>(v.u);
        add ? r->AddUInt32(msg, f, x) : r->SetUInt32(msg, f, x);
        break;
      }
      case FD::CPPTYPE_INT64: {
        const int64_t x = static_cast<int64_t>(v.u);
        add ? r->AddInt64(msg, f, x) : r->SetInt64(msg, f, x);
        break;
      }
      case FD::CPPTYPE_UINT64:
        add ? r->AddUInt64(msg, f, v.u) : r->SetUInt64(msg, f, v.u);
        break;
      case FD::CPPTYPE_BOOL:
        // Any nonzero integer counts as true.
        add ? r->AddBool(msg, f, v.u != 0) : r->SetBool(msg, f, v.u != 0);
        break;
      case FD::CPPTYPE_DOUBLE:
        add ? r->AddDouble(msg, f, v.d) : r->SetDouble(msg, f, v.d);
        break;
      case FD::CPPTYPE_FLOAT: {
        // Narrows to float, so a value such as 0.1 loses digits and does not parse back as the
        // same double.
        const float x = static_cast<float>(v.d);
        add ? r->AddFloat(msg, f, x) : r->SetFloat(msg, f, x);
        break;
      }
      case FD::CPPTYPE_STRING: {
        // The bytes are taken with their explicit size, so zero bytes inside a buffer are kept.
        std::string x = f->type() == FD::TYPE_BYTES
                            ? std::string(reinterpret_cast<const char*>(v.buf->GetData()), v.buf->GetSize())
                            : v.s.ToUtf8();
        add ? r->AddString(msg, f, std::move(x)) : r->SetString(msg, f, std::move(x));
        break;
      }
      default:
        break;
    }
    return S_OK;
  }

  std::string path_;
};

// Message -> tree. Fails (false) on fields that the schema does not know, at any depth.
class CTreeParser {
 public:
  bool ParseMessage(const pb::Message& msg, IKWData* tree) {
    const pb::Reflection* r = msg.GetReflection();
    // Looks at this message's own level; sub-messages are checked when the recursion reaches them.
    if (!r->GetUnknownFields(msg).empty()) return Foreign(msg);
    std::vector<const pb::FieldDescriptor*> fields;
    // Lists set fields only, so an absent field gets no key instead of a default value.
    r->ListFields(msg, &fields);
    Util::Data::ReserveKWData(tree, fields.size());
    for (const pb::FieldDescriptor* f : fields) {
      KWValue v;
      // The first failure ends the parse, and the partly filled tree is left for the caller to
      // drop.
      if (f->is_repeated() ? !ParseElements(msg, f, &v) : !ParseValue(msg, f, -1, &v)) return false;
      if (FAILED(Util::Data::SetNewKWValue(tree, f->name().c_str(), v))) return false;
    }
    return true;
  }

  // What ParseMessage would refuse, found without building the tree.
  static bool Check(const pb::Message& msg) {
    const pb::Reflection* r = msg.GetReflection();
    // A list message needs no special case here: its unknown fields and elements are checked like
    // those of other messages.
    if (!r->GetUnknownFields(msg).empty()) return Foreign(msg);
    std::vector<const pb::FieldDescriptor*> fields;
    r->ListFields(msg, &fields);
    for (const pb::FieldDescriptor* f : fields) {
      const bool repeated = f->is_repeated();
      // ListFields named only set fields, so a singular one counts as exactly one value.
      const int n = repeated ? r->FieldSize(msg, f) : 1;
      if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
        for (int i = 0; i < n; ++i)
          if (!Check(repeated ? r->GetRepeatedMessage(msg, f, i) : r->GetMessage(msg, f))) return false;
      } else if (f->type() == pb::FieldDescriptor::TYPE_STRING) {
        std::string scratch;
        for (int i = 0; i < n; ++i) {
          const std::string& s =
              repeated ? r->GetRepeatedStringReference(msg, f, i, &scratch) : r->GetStringReference(msg, f, &scratch);
          if (!IsUtf8(s)) {
            SchemaLog(2, u"Parse!string is not UTF-8[key=%S][message=%S]", f->name().c_str(),
                      f->containing_type()->full_name().c_str());
            return false;
          }
        }
      }
    }
    return true;
  }

 private:
  static bool Foreign(const pb::Message& msg) {
    SchemaLog(2, u"Parse!fields unknown to the schema[message=%S]", msg.GetDescriptor()->full_name().c_str());
    return false;
  }

  bool ParseElements(const pb::Message& msg, const pb::FieldDescriptor* f, KWValue* out) {
    CKWComPtr<IKWArray> arr;
    if (FAILED(Util::Data::CreateKWArray(&arr))) return false;
    const int n = msg.GetReflection()->FieldSize(msg, f);
    // The element count is known up front, so the array can be sized before it is filled.
    Util::Data::ReserveKWArray(arr, static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      KWValue e;
      if (!ParseValue(msg, f, i, &e) || FAILED(Util::Data::AddNewKWValue(arr, e))) return false;
    }
    *out = KWValue::FromArray(arr);
    return true;
  }

  // A sub-message as a tree, or a list message as an array.
  bool ParseSubMessage(const pb::Message& sub, KWValue* out) {
    if (IsListMessage(sub.GetDescriptor())) {
      // ParseElements goes straight to the list field and would miss unknown fields beside it, so
      // they are looked for here.
      if (!sub.GetReflection()->GetUnknownFields(sub).empty()) return Foreign(sub);
      return ParseElements(sub, sub.GetDescriptor()->field(0), out);
    }
    CKWComPtr<IKWData> tree;
    if (FAILED(Util::Data::CreateKWData(&tree)) || !ParseMessage(sub, tree)) return false;
    *out = KWValue::FromData(tree);
    return true;
  }

  // The field's value (index < 0) or one element of a repeated field.
  bool ParseValue(const pb::Message& msg, const pb::FieldDescriptor* f, int index, KWValue* out) {
    const pb::Reflection* r = msg.GetReflection();
    // A negative index means the singular accessors; calling the repeated ones on a singular field
    // is an error in protobuf.
    const bool at = index >= 0;
    using FD = pb::FieldDescriptor;
    switch (f->cpp_type()) {
      case FD::CPPTYPE_INT32:
        *out = KWValue::FromInt(at ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f));
        return true;
      case FD::CPPTYPE_UINT32:
        *out = KWValue::FromDWord(at ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f));
        return true;
      case FD::CPPTYPE_INT64:
      case FD::CPPTYPE_UINT64: {
        // Signed values keep their bit pattern: -1 becomes 0xFFFFFFFFFFFFFFFF, which Pack casts
        // back to -1.
        const uint64_t x =
            f->cpp_type() == FD::CPPTYPE_INT64
                ? static_cast<uint64_t>(at ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f))
                : (at ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f));
        *out = IsUserNumber(f) ? KWValue::FromUin64(x) : KWValue::FromTime64(x);
        return true;
      }
      case FD::CPPTYPE_BOOL:
        *out = KWValue::FromBool(at ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f));
        return true;
      case FD::CPPTYPE_DOUBLE:
        *out = KWValue::FromDouble(at ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f));
        return true;
      case FD::CPPTYPE_FLOAT:
        *out = KWValue::FromDouble(at ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f));
        return true;
      case FD::CPPTYPE_ENUM:
        *out = KWValue::FromInt(at ? r->GetRepeatedEnumValue(msg, f, index) : r->GetEnumValue(msg, f));
        return true;
      case FD::CPPTYPE_STRING: {
        // The reference may point into this string, so it has to outlive `s`.
        std::string scratch;
        const std::string& s = at ? r->GetRepeatedStringReference(msg, f, index, &scratch)
                                  : r->GetStringReference(msg, f, &scratch);
        if (f->type() != FD::TYPE_BYTES) {
          // Checked before the conversion to UTF-16, so broken text fails the parse instead of
          // being altered.
          if (!IsUtf8(s)) {
            SchemaLog(2, u"Parse!string is not UTF-8[key=%S][message=%S]", f->name().c_str(),
                      f->containing_type()->full_name().c_str());
            return false;
          }
          *out = KWValue::FromString(CKWStringW::FromUtf8(s));
          return true;
        }
        CKWComPtr<IKWBuffer> buf;
        if (FAILED(Util::Data::CreateKWBuffer(s.data(), s.size(), &buf))) return false;
        *out = KWValue::FromBuffer(buf);
        return true;
      }
      case FD::CPPTYPE_MESSAGE:
        return ParseSubMessage(at ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f), out);
    }
    // Each field type returns inside the switch; this covers a value outside the enum.
    return false;
  }
};

class CKWMsgSchemaService : public IKWMsgSchemaService, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWMsgSchemaService)
  KW_END_INTERFACE_MAP()

  HRESULT Pack(const char* typeName, IKWData* tree, IKWBuffer** out) override {
    if (!out) return E_POINTER;
    if (!tree) return E_INVALIDARG;
    std::unique_ptr<pb::Message> msg;
    // The type name is checked first, so an unknown one fails before the tree is looked at.
    HRESULT hr = NewMessage(typeName, u"Pack", &msg);
    if (FAILED(hr)) return hr;
    hr = CTreePacker().PackTree(tree, msg.get());
    if (FAILED(hr)) return hr;
    std::string bytes;
    // protobuf counts message sizes in int, so a message above 2 GiB minus one byte is refused
    // before serializing.
    if (msg->ByteSizeLong() > static_cast<size_t>(INT_MAX) || !msg->SerializeToString(&bytes)) {
      SchemaLog(2, u"Pack!message too large[message=%S]", typeName);
      return E_INVALIDARG;
    }
    return Util::Data::CreateKWBuffer(bytes.data(), bytes.size(), out);
  }

  // The named message read from its bytes; both parses start here.
  HRESULT ParseBytes(const char* typeName, const BYTE* data, size_t size, std::unique_ptr<pb::Message>* msg) {
    HRESULT hr = NewMessage(typeName, u"Parse", msg);
    if (FAILED(hr)) return hr;
    // The size test comes first because ParseFromArray takes an int. Null data gets here only with
    // size 0, and the parser is then given a non-null pointer.
    if (size > static_cast<size_t>(INT_MAX) ||
        !(*msg)->ParseFromArray(data ? data : reinterpret_cast<const BYTE*>(""), static_cast<int>(size))) {
      SchemaLog(2, u"Parse!not a valid message[message=%S][size=%zu]", typeName, size);
      // Tells bad bytes apart from a bad call, such as an unknown type name, which answers
      // E_INVALIDARG.
      return KW_E_BADFORMAT;
    }
    return S_OK;
  }

  HRESULT Parse(const char* typeName, const BYTE* data, size_t size, IKWData** out) override {
    if (!out) return E_POINTER;
    if (!data && size) return E_INVALIDARG;
    std::unique_ptr<pb::Message> msg;
    HRESULT hr = ParseBytes(typeName, data, size, &msg);
    if (FAILED(hr)) return hr;
    CKWComPtr<IKWData> tree;
    hr = Util::Data::CreateKWData(&tree);
    if (FAILED(hr)) return hr;
    // On failure *out is not written, so the caller must not read it.
    if (!CTreeParser().ParseMessage(*msg, tree)) return KW_E_BADFORMAT;
    *out = tree.Detach();
    return S_OK;
  }

  HRESULT ParseEach(const char* typeName, const BYTE* data, size_t size, const char* listPath, const TopSink& top,
                    const ElementSink& each) override {
    // Both sinks are called without a further test below, so an empty one is refused here.
    if (!listPath || !top || !each) return E_INVALIDARG;
    if (!data && size) return E_INVALIDARG;
    std::unique_ptr<pb::Message> msg;
    HRESULT hr = ParseBytes(typeName, data, size, &msg);
    if (FAILED(hr)) return hr;
    // The list's elements are taken out of the message, so that the tree of the rest holds none.
    std::vector<std::unique_ptr<pb::Message>> elements;
    // Must run before the message is parsed into a tree. The emptied list stays set, so the top
    // tree shows an empty array at that path.
    TakeList(msg.get(), listPath, &elements);
    for (const auto& e : elements)
      if (!CTreeParser::Check(*e)) return KW_E_BADFORMAT;
    CKWComPtr<IKWData> tree;
    hr = Util::Data::CreateKWData(&tree);
    if (FAILED(hr)) return hr;
    if (!CTreeParser().ParseMessage(*msg, tree)) return KW_E_BADFORMAT;
    // The elements were released from the message and own themselves, so the rest can be freed
    // before the sinks run.
    msg.reset();
    // The sink gets the element count along with the tree. A false answer ends the call early as a
    // success, with no element delivered.
    if (!top(tree, elements.size())) return S_OK;
    tree = nullptr;
    for (size_t i = 0; i < elements.size(); ++i) {
      CKWComPtr<IKWData> element;
      // Check has already ruled out bad content, so a failure at this point is reported as lack of
      // memory. Elements before it have been delivered by then.
      if (FAILED(Util::Data::CreateKWData(&element)) || !CTreeParser().ParseMessage(*elements[i], element))
        return E_OUTOFMEMORY;
      // Frees the message before the sink runs, so memory shrinks as the list is worked through.
      elements[i].reset();
      each(i, element);
    }
    return S_OK;
  }

 private:
  // Moves the elements of the list message at `path` out of `msg`, in order, leaving it empty;
  // nothing when the path names no set list of sub-messages.
  static void TakeList(pb::Message* msg, const std::string& path, std::vector<std::unique_ptr<pb::Message>>* out) {
    pb::Message* holder = msg;
    // Walks the path name by name: for "body.items" it takes "body" (start 0, dot 4), then "items"
    // (start 5, no dot).
    for (size_t start = 0;;) {
      const size_t dot = path.find('.', start);
      const pb::FieldDescriptor* f = holder->GetDescriptor()->FindFieldByName(
          path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      // Without the HasField test, MutableMessage would create the missing message and add a key
      // to the tree that the bytes never had.
      if (!f || f->is_repeated() || f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE ||
          !holder->GetReflection()->HasField(*holder, f))
        return;
      holder = holder->GetReflection()->MutableMessage(holder, f);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    if (!IsListMessage(holder->GetDescriptor())) return;
    const pb::FieldDescriptor* f = holder->GetDescriptor()->field(0);
    // A list of scalars has no messages to release, so it stays in the top tree.
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return;
    const pb::Reflection* r = holder->GetReflection();
    const int n = r->FieldSize(*holder, f);
    out->resize(static_cast<size_t>(n));
    // ReleaseLast takes from the end and passes ownership on, so the slots are filled backwards:
    // with 3 elements, slot 2 first and slot 0 last.
    for (int i = n; i > 0; --i) (*out)[static_cast<size_t>(i - 1)].reset(r->ReleaseLast(holder, f));
  }

  // An empty message of the schema's type `typeName`.
  static HRESULT NewMessage(const char* typeName, const char16_t* op, std::unique_ptr<pb::Message>* out) {
    if (!typeName) return E_INVALIDARG;
    const pb::Descriptor* d = pb::DescriptorPool::generated_pool()->FindMessageTypeByName(typeName);
    // The generated pool holds all message types linked into the program, protobuf's own included,
    // so the package test limits names to those of this schema, such as "nimbra.MsgBody".
    if (!d || d->file()->package() != kSchemaPackage) {
      SchemaLog(2, u"%s!unknown message type[message=%S]", op, typeName);
      return E_INVALIDARG;
    }
    const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(d);
    if (!prototype) return E_FAIL;
    // The factory keeps the prototype; New makes a separate empty message that the caller owns.
    out->reset(prototype->New());
    return *out ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace

HRESULT KWCreateMsgSchemaService(IKWMsgSchemaService** out) {
  // Names the generated schema so that the linker keeps it: its descriptors register themselves
  // in the generated pool, where the service looks types up by name.
  (void)nimbra::MsgBody::descriptor();
  static std::once_flag logHandler;
  // The handler is global to protobuf, so it is installed once per process, however many services
  // are created.
  std::call_once(logHandler, [] { pb::SetLogHandler(&ProtobufLog); });
  return KWCreateObject<CKWMsgSchemaService>(out);
}

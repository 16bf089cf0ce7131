/*
 * Holds a message as an ordered list of typed elements and converts it to and from a binary form.
 * A pack creates elements by type and hands out their interfaces; one element class backs them all
 * and shows the interfaces that suit its type. For writing, each element produces a body of tagged
 * fields, and the pack puts a header around them. Loading runs the same layout backwards into a
 * separate list and replaces the pack's list only on success. No lock guards that list, so a call
 * that changes a pack must not overlap with others on it.
 */
#include "client/granite/IKWMsgPack.h"

#include <cstring>
#include <new>
#include <string>

#include "client/basalt/KWDataSerializer.h"

namespace {

// These ids are written into the serialized bytes. Giving an existing id a new meaning would make
// packs written earlier load wrongly; a new field needs an unused number.
enum Field : uint8_t {
  kFieldText = 1,
  kFieldFaceIndex = 2,
  kFieldPicGuid = 3,
  kFieldFilePath = 4,
  kFieldTip = 5,
  kFieldPicType = 6,
  kFieldProperties = 7,
  kFieldLinkGuid = 8,
  kFieldLinkName = 9,
  kFieldLinkData = 10,
  kFieldTypeGuid = 11,
  kFieldElementData = 12,
};

constexpr char kMagic[4] = {'K', 'W', 'M', 'P'};
constexpr uint16_t kVersion = 1;

// Elements of these types answer for IKWMsgPicElement in InternalQueryInterface.
bool IsPicType(BYTE t) { return t == 3 || t == 5 || t == 6; }

// Note: CKWComPtr's operator& releases what it holds, so slots are passed by reference.
HRESULT CopyTree(IKWData* src, CKWComPtr<IKWData>& dst) {
  if (!src) {
    dst = nullptr;
    return S_OK;
  }
  // The clone goes into a local first, so a failed copy leaves dst holding its former tree.
  CKWComPtr<IKWData> copy;
  HRESULT hr = src->Clone(&copy);
  if (FAILED(hr)) return hr;
  dst = copy;
  return S_OK;
}

// Hands out the tree itself with an added reference, not a copy, so changes a caller makes to it
// show in the element. A missing tree gives null and E_FAIL.
HRESULT HandOut(IKWData* tree, IKWData** out) {
  if (!out) return E_POINTER;
  *out = tree;
  if (!tree) return E_FAIL;
  tree->AddRef();
  return S_OK;
}

// --- writing ---

void PutU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
// Low byte first whatever the machine's own byte order: 0x1234 becomes 34 12.
void PutU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutGuidBytes(std::vector<uint8_t>& b, const GUID& g) {
  PutU32(b, g.Data1);
  PutU16(b, g.Data2);
  PutU16(b, g.Data3);
  b.insert(b.end(), g.Data4, g.Data4 + 8);
}
// A field is one id byte, a four-byte size and then the data. The size lets a reader step over an
// id it does not know.
void PutField(std::vector<uint8_t>& b, uint8_t id, const uint8_t* data, size_t size) {
  PutU8(b, id);
  PutU32(b, static_cast<uint32_t>(size));
  b.insert(b.end(), data, data + size);
}
// Writes two bytes per UTF-16 unit and no terminator. "Hi" under id 1 becomes 01, 04 00 00 00, 48
// 00 69 00: nine bytes in all.
void PutStringField(std::vector<uint8_t>& b, uint8_t id, const std::u16string& s) {
  std::vector<uint8_t> bytes;
  bytes.reserve(s.size() * 2);
  for (char16_t c : s) PutU16(bytes, static_cast<uint16_t>(c));
  PutField(b, id, bytes.data(), bytes.size());
}
void PutGuidField(std::vector<uint8_t>& b, uint8_t id, const GUID& g) {
  std::vector<uint8_t> bytes;
  PutGuidBytes(bytes, g);
  PutField(b, id, bytes.data(), bytes.size());
}
HRESULT PutTreeField(std::vector<uint8_t>& b, uint8_t id, IKWData* tree) {
  // A missing tree writes no field, and loading then leaves the slot null.
  if (!tree) return S_OK;
  std::vector<uint8_t> bytes;
  HRESULT hr = KWSerializeData(tree, &bytes);
  if (FAILED(hr)) return hr;
  PutField(b, id, bytes.data(), bytes.size());
  return S_OK;
}

// --- reading ---

struct Reader {
  const uint8_t* p;
  size_t size;
  size_t pos = 0;
  // Compares with what is left instead of adding n to pos, so a huge n cannot wrap around. This
  // relies on pos never passing size, so whoever moves pos must check Has first.
  bool Has(size_t n) const { return n <= size - pos; }
  bool U8(uint8_t* v) {
    if (!Has(1)) return false;
    *v = p[pos++];
    return true;
  }
  bool U16(uint16_t* v) {
    if (!Has(2)) return false;
    *v = uint16_t(p[pos] | p[pos + 1] << 8);
    pos += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (!Has(4)) return false;
    *v = uint32_t(p[pos]) | uint32_t(p[pos + 1]) << 8 | uint32_t(p[pos + 2]) << 16 | uint32_t(p[pos + 3]) << 24;
    pos += 4;
    return true;
  }
};

// Reads back the layout of PutGuidBytes. The caller must have checked that 16 bytes are there, as
// ReadField does.
GUID GuidFromBytes(const uint8_t* p) {
  GUID g{};
  g.Data1 = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  g.Data2 = uint16_t(p[4] | p[5] << 8);
  g.Data3 = uint16_t(p[6] | p[7] << 8);
  std::memcpy(g.Data4, p + 8, 8);
  return g;
}

bool StringFromBytes(const uint8_t* p, size_t n, std::u16string* out) {
  // Each unit takes two bytes, so an odd size cannot be a string: 4 bytes give 2 units, 5 are
  // refused.
  if (n % 2) return false;
  out->resize(n / 2);
  for (size_t i = 0; i < n / 2; ++i) (*out)[i] = char16_t(p[2 * i] | p[2 * i + 1] << 8);
  return true;
}

// One class stores the fields of all element types, and type_, fixed at construction, decides
// which typed interface is reachable. Fields that do not apply to a type simply keep their
// defaults.
class CKWMsgElementImpl : public IKWMsgElement,
                          public IKWMsgTextElement,
                          public IKWMsgFaceElement,
                          public IKWMsgPicElement,
                          public IKWMsgEmojiElement,
                          public CKWObjectRoot {
 public:
  explicit CKWMsgElementImpl(BYTE type) : type_(type) {}

  // Asking for an interface of another type fails with E_NOINTERFACE, so a face element cannot be
  // used as text. IUnknown is answered with the IKWMsgElement base each time, because COM compares
  // that pointer to tell objects apart.
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == KW_IID(IUnknown) || riid == KW_IID(IKWMsgElement)) {
      *ppv = static_cast<IKWMsgElement*>(this);
    } else if (riid == KW_IID(IKWMsgTextElement) && type_ == KWMsgElement_Text) {
      *ppv = static_cast<IKWMsgTextElement*>(this);
    } else if (riid == KW_IID(IKWMsgFaceElement) && type_ == KWMsgElement_Face) {
      *ppv = static_cast<IKWMsgFaceElement*>(this);
    } else if (riid == KW_IID(IKWMsgPicElement) && IsPicType(type_)) {
      *ppv = static_cast<IKWMsgPicElement*>(this);
    } else if (riid == KW_IID(IKWMsgEmojiElement) && type_ == KWMsgElement_Emoji) {
      *ppv = static_cast<IKWMsgEmojiElement*>(this);
    } else {
      return E_NOINTERFACE;
    }
    // The cast picks one of several IUnknown bases; without it the call could be ambiguous.
    static_cast<IKWMsgElement*>(this)->AddRef();
    return S_OK;
  }

  // IKWMsgElement
  BYTE GetElementType() override { return type_; }
  HRESULT GetTypeGuid(GUID* out) override {
    if (!out) return E_POINTER;
    *out = typeGuid_;
    return S_OK;
  }
  HRESULT SetTypeGuid(REFGUID guid) override {
    typeGuid_ = guid;
    return S_OK;
  }
  HRESULT GetElementData(IKWData** out) override { return HandOut(elementData_, out); }
  // The setter stores a copy while the getter shares the stored tree, so later changes to the
  // caller's own tree do not reach the element.
  HRESULT SetElementData(IKWData* data) override { return CopyTree(data, elementData_); }

  // IKWMsgTextElement
  HRESULT GetText(CKWStringW* out) override {
    if (!out) return E_POINTER;
    *out = CKWStringW(text_);
    return S_OK;
  }
  HRESULT SetText(const char16_t* text) override {
    text_ = text ? text : u"";
    return S_OK;
  }
  // Text links and picture links use the same three fields, and so the same field ids when
  // serialized.
  HRESULT GetLinkInfo(GUID* linkId, CKWStringW* name, IKWData** data) override {
    return GetLink(linkId, name, data);
  }
  HRESULT SetLinkInfo(REFGUID linkId, const char16_t* name, IKWData* data) override {
    return SetLink(linkId, name, data);
  }

  // IKWMsgFaceElement
  HRESULT GetFaceIndex(BYTE* out) override {
    if (!out) return E_POINTER;
    *out = faceIndex_;
    return S_OK;
  }
  HRESULT SetFaceIndex(BYTE index) override {
    faceIndex_ = index;
    return S_OK;
  }

  // IKWMsgPicElement
  HRESULT GetProperties(IKWData** out) override { return HandOut(properties_, out); }
  HRESULT SetProperties(IKWData* properties) override { return CopyTree(properties, properties_); }
  HRESULT GetPicGuid(GUID* out) override {
    if (!out) return E_POINTER;
    *out = picGuid_;
    return S_OK;
  }
  HRESULT SetPicGuid(REFGUID guid) override {
    picGuid_ = guid;
    return S_OK;
  }
  HRESULT GetFilePath(CKWStringW* out) override {
    if (!out) return E_POINTER;
    *out = CKWStringW(filePath_);
    return S_OK;
  }
  HRESULT SetFilePath(const char16_t* path) override {
    filePath_ = path ? path : u"";
    return S_OK;
  }
  HRESULT GetTip(CKWStringW* out) override {
    if (!out) return E_POINTER;
    *out = CKWStringW(tip_);
    return S_OK;
  }
  HRESULT SetTip(const char16_t* tip) override {
    tip_ = tip ? tip : u"";
    return S_OK;
  }
  HRESULT GetPicType(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = picType_;
    return S_OK;
  }
  HRESULT SetPicType(DWORD type) override {
    picType_ = type;
    return S_OK;
  }
  HRESULT GetLink(GUID* linkGuid, CKWStringW* coreName, IKWData** linkInfo) override {
    if (linkGuid) *linkGuid = linkGuid_;
    if (coreName) *coreName = CKWStringW(linkName_);
    // Unlike HandOut, a missing tree is no error here: the caller gets null with S_OK. Each of the
    // three out pointers may be null.
    if (linkInfo) {
      *linkInfo = linkData_;
      if (linkData_) linkData_->AddRef();
    }
    return S_OK;
  }
  HRESULT SetLink(REFGUID linkGuid, const char16_t* coreName, IKWData* linkInfo) override {
    // The tree is copied before anything is stored, so a failed copy leaves the id, name and data
    // of the old link together.
    CKWComPtr<IKWData> copy;
    HRESULT hr = CopyTree(linkInfo, copy);
    if (FAILED(hr)) return hr;
    linkGuid_ = linkGuid;
    linkName_ = coreName ? coreName : u"";
    linkData_ = copy;
    return S_OK;
  }

  // IKWMsgEmojiElement: the key is kept where a text element keeps its text.
  HRESULT GetFaceId(CKWStringW* out) override { return GetText(out); }
  HRESULT SetFaceId(const char16_t* faceId) override { return SetText(faceId); }

  // Writes only fields that differ from their defaults, since a new element starts with those same
  // defaults when loaded. A field added here also needs a case in ReadField and a line in
  // CopyFrom, or it is lost on loading or cloning.
  HRESULT WriteBody(std::vector<uint8_t>& b) {
    if (!text_.empty()) PutStringField(b, kFieldText, text_);
    // Written even when the index is 0, for face elements only. The field takes 1 + 4 + 1 = 6
    // bytes.
    if (type_ == KWMsgElement_Face) PutField(b, kFieldFaceIndex, &faceIndex_, 1);
    if (picGuid_ != GUID_NULL) PutGuidField(b, kFieldPicGuid, picGuid_);
    if (!filePath_.empty()) PutStringField(b, kFieldFilePath, filePath_);
    if (!tip_.empty()) PutStringField(b, kFieldTip, tip_);
    if (picType_) {
      std::vector<uint8_t> v;
      PutU32(v, picType_);
      PutField(b, kFieldPicType, v.data(), v.size());
    }
    HRESULT hr = PutTreeField(b, kFieldProperties, properties_);
    if (FAILED(hr)) return hr;
    if (linkGuid_ != GUID_NULL) PutGuidField(b, kFieldLinkGuid, linkGuid_);
    if (!linkName_.empty()) PutStringField(b, kFieldLinkName, linkName_);
    hr = PutTreeField(b, kFieldLinkData, linkData_);
    if (FAILED(hr)) return hr;
    if (typeGuid_ != GUID_NULL) PutGuidField(b, kFieldTypeGuid, typeGuid_);
    return PutTreeField(b, kFieldElementData, elementData_);
  }

  // Stores one field of n bytes at p, which the caller has already bounds-checked. Fields may come
  // in any order, and a repeated id overwrites the earlier value. Fixed-size fields must have
  // exactly their size, otherwise the load fails with KW_E_BADFORMAT.
  HRESULT ReadField(uint8_t id, const uint8_t* p, size_t n) {
    auto tree = [&](CKWComPtr<IKWData>& dst) -> HRESULT {
      // Parsed into a local, so dst changes only when the whole tree was readable.
      CKWComPtr<IKWData> t;
      HRESULT hr = KWDeserializeData(p, n, &t);
      if (FAILED(hr)) return KW_E_BADFORMAT;
      dst = t;
      return S_OK;
    };
    auto guid = [&](GUID* dst) -> HRESULT {
      if (n != 16) return KW_E_BADFORMAT;
      *dst = GuidFromBytes(p);
      return S_OK;
    };
    auto str = [&](std::u16string* dst) -> HRESULT { return StringFromBytes(p, n, dst) ? S_OK : KW_E_BADFORMAT; };
    switch (id) {
      case kFieldText: return str(&text_);
      case kFieldFaceIndex:
        if (n != 1) return KW_E_BADFORMAT;
        faceIndex_ = p[0];
        return S_OK;
      case kFieldPicGuid: return guid(&picGuid_);
      case kFieldFilePath: return str(&filePath_);
      case kFieldTip: return str(&tip_);
      case kFieldPicType:
        if (n != 4) return KW_E_BADFORMAT;
        picType_ = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return S_OK;
      case kFieldProperties: return tree(properties_);
      case kFieldLinkGuid: return guid(&linkGuid_);
      case kFieldLinkName: return str(&linkName_);
      case kFieldLinkData: return tree(linkData_);
      case kFieldTypeGuid: return guid(&typeGuid_);
      case kFieldElementData: return tree(elementData_);
      default: return S_OK;  // a later version's field
    }
  }

  // Trees are cloned, not shared, so the two elements can change independently. type_ is not
  // copied: the caller has to create this element with the type of o. After a failure the element
  // is only partly filled and should be dropped, as Clone does.
  HRESULT CopyFrom(CKWMsgElementImpl& o) {
    text_ = o.text_;
    faceIndex_ = o.faceIndex_;
    picGuid_ = o.picGuid_;
    filePath_ = o.filePath_;
    tip_ = o.tip_;
    picType_ = o.picType_;
    linkGuid_ = o.linkGuid_;
    linkName_ = o.linkName_;
    typeGuid_ = o.typeGuid_;
    HRESULT hr = CopyTree(o.properties_, properties_);
    if (SUCCEEDED(hr)) hr = CopyTree(o.linkData_, linkData_);
    if (SUCCEEDED(hr)) hr = CopyTree(o.elementData_, elementData_);
    return hr;
  }

 private:
  BYTE type_;
  std::u16string text_;
  BYTE faceIndex_ = 0;
  GUID picGuid_ = GUID_NULL;
  std::u16string filePath_;
  std::u16string tip_;
  DWORD picType_ = 0;
  CKWComPtr<IKWData> properties_;
  GUID linkGuid_ = GUID_NULL;
  std::u16string linkName_;
  CKWComPtr<IKWData> linkData_;
  GUID typeGuid_ = GUID_NULL;
  CKWComPtr<IKWData> elementData_;
};

using Element = CKWObject<CKWMsgElementImpl>;

// A counted reference to an element object.
class ElementRef {
 public:
  ElementRef() = default;
  explicit ElementRef(Element* e) : e_(e) {}  // takes the reference
  ElementRef(const ElementRef& o) : e_(o.e_) {
    if (e_) e_->AddRef();
  }
  ElementRef(ElementRef&& o) noexcept : e_(o.e_) { o.e_ = nullptr; }
  // Taking the argument by value serves both copy and move. After the swap, the parameter's
  // destructor releases the old element, and self-assignment works too.
  ElementRef& operator=(ElementRef o) noexcept {
    std::swap(e_, o.e_);
    return *this;
  }
  ~ElementRef() {
    if (e_) e_->Release();
  }
  Element* operator->() const { return e_; }
  Element* get() const { return e_; }

 private:
  Element* e_ = nullptr;
};

// Create's reference passes straight into the ElementRef, so there is no AddRef here. Any type
// value is accepted; one without a typed interface still answers as IKWMsgElement.
HRESULT NewElement(BYTE type, ElementRef* out) {
  Element* e = nullptr;
  HRESULT hr = Element::Create(&e, type);
  if (FAILED(hr)) return hr;
  *out = ElementRef(e);
  return S_OK;
}

class CKWMsgPackImpl : public IKWMsgPack, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
  KW_INTERFACE_ENTRY(IKWMsgPack)
  KW_END_INTERFACE_MAP()

  HRESULT GetElementCount(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = static_cast<DWORD>(elements_.size());
    return S_OK;
  }
  HRESULT GetElementType(DWORD index, BYTE* out) override {
    if (!out) return E_POINTER;
    if (index >= elements_.size()) return E_INVALIDARG;
    *out = elements_[index]->GetElementType();
    return S_OK;
  }
  HRESULT GetElement(DWORD index, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index >= elements_.size()) return E_INVALIDARG;
    return elements_[index]->QueryInterface(riid, out);
  }
  // Appends an element only if it supports riid, so a type and interface that do not match leave
  // the pack unchanged. With a null out the element is still added.
  HRESULT AddElement(BYTE type, REFIID riid, void** out) override {
    ElementRef e;
    HRESULT hr = NewElement(type, &e);
    if (FAILED(hr)) return hr;
    void* itf = nullptr;
    hr = e->QueryInterface(riid, &itf);
    if (FAILED(hr)) {
      if (out) *out = nullptr;
      return hr;
    }
    try {
      // The list takes its own reference, and the local one goes when e is destroyed. itf carries
      // a third, which must reach the caller or be released on every path.
      elements_.push_back(e);
    } catch (const std::bad_alloc&) {
      static_cast<IUnknown*>(itf)->Release();
      return E_OUTOFMEMORY;
    }
    if (out) *out = itf;
    else static_cast<IUnknown*>(itf)->Release();
    return S_OK;
  }
  HRESULT RemoveElement(DWORD index) override {
    if (index >= elements_.size()) return E_INVALIDARG;
    // Later elements move down by one index. Only the pack's reference is dropped, so an element
    // that a caller still holds lives on.
    elements_.erase(elements_.begin() + index);
    return S_OK;
  }
  void Clear() override { elements_.clear(); }

  // Layout: 4 magic bytes, a 2-byte version, a 4-byte count, then type, 4-byte body size and body
  // for each element. An empty pack takes 10 bytes; one holding a single face with just its index
  // takes 10 + 5 + 6 = 21.
  HRESULT SerializeTo(std::vector<uint8_t>* out) override {
    if (!out) return E_POINTER;
    std::vector<uint8_t> b;
    b.insert(b.end(), kMagic, kMagic + 4);
    PutU16(b, kVersion);
    PutU32(b, static_cast<uint32_t>(elements_.size()));
    for (const ElementRef& e : elements_) {
      std::vector<uint8_t> body;
      HRESULT hr = e->WriteBody(body);
      if (FAILED(hr)) return hr;
      PutU8(b, e->GetElementType());
      PutU32(b, static_cast<uint32_t>(body.size()));
      b.insert(b.end(), body.begin(), body.end());
    }
    // Swapped in only at the end, so out keeps its old content when an element fails to serialize.
    out->swap(b);
    return S_OK;
  }
  HRESULT Serialize(IKWBuffer** out) override {
    if (!out) return E_POINTER;
    std::vector<uint8_t> b;
    HRESULT hr = SerializeTo(&b);
    if (FAILED(hr)) return hr;
    return Util::Data::CreateKWBuffer(b.data(), b.size(), out);
  }

  // Checks each size against the bytes left before using it. The count is tested before memory is
  // reserved: with 14 bytes after the header at most 14 / 5 = 2 elements fit, so a count of 3 is
  // refused at once.
  HRESULT Load(const void* data, size_t size) override {
    if (!data) return size ? E_POINTER : KW_E_BADFORMAT;
    Reader r{static_cast<const uint8_t*>(data), size};
    if (!r.Has(4) || std::memcmp(r.p, kMagic, 4) != 0) return KW_E_BADFORMAT;
    r.pos = 4;
    uint16_t version = 0;
    uint32_t count = 0;
    // Only the exact version is accepted, while unknown field ids are skipped. A new optional
    // field therefore needs no new version, but a changed layout does.
    if (!r.U16(&version) || version != kVersion || !r.U32(&count)) return KW_E_BADFORMAT;
    // Every element takes at least 5 bytes; a larger count cannot be real.
    if (count > (size - r.pos) / 5) return KW_E_BADFORMAT;
    std::vector<ElementRef> loaded;
    loaded.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t type = 0;
      uint32_t bodySize = 0;
      if (!r.U8(&type) || !r.U32(&bodySize) || !r.Has(bodySize)) return KW_E_BADFORMAT;
      ElementRef e;
      HRESULT hr = NewElement(type, &e);
      if (FAILED(hr)) return hr;
      // A reader limited to this body keeps a field with a wrong size from running into the next
      // element.
      Reader body{r.p + r.pos, bodySize};
      while (body.pos < body.size) {
        uint8_t id = 0;
        uint32_t n = 0;
        if (!body.U8(&id) || !body.U32(&n) || !body.Has(n)) return KW_E_BADFORMAT;
        hr = e->ReadField(id, body.p + body.pos, n);
        if (FAILED(hr)) return hr;
        body.pos += n;
      }
      r.pos += bodySize;
      loaded.push_back(e);
    }
    // Bytes left over after the last element make the whole input invalid.
    if (r.pos != size) return KW_E_BADFORMAT;
    // Everything before this point worked on loaded, so any earlier failure leaves the pack's
    // elements as they were.
    elements_.swap(loaded);
    return S_OK;
  }

  HRESULT Clone(IKWMsgPack** out) override {
    if (!out) return E_POINTER;
    CKWObject<CKWMsgPackImpl>* copy = nullptr;
    HRESULT hr = CKWObject<CKWMsgPackImpl>::Create(&copy);
    if (FAILED(hr)) return hr;
    CKWComPtr<IKWMsgPack> hold;
    // hold takes over the new pack's reference, so the early returns below release the half-filled
    // copy along with its elements.
    hold.Attach(copy);
    for (const ElementRef& e : elements_) {
      ElementRef c;
      // The type has to be given at creation, because CopyFrom does not carry it over.
      hr = NewElement(e->GetElementType(), &c);
      if (SUCCEEDED(hr)) hr = c->CopyFrom(*e.get());
      if (FAILED(hr)) return hr;
      copy->elements_.push_back(c);
    }
    *out = hold.Detach();
    return S_OK;
  }

 private:
  std::vector<ElementRef> elements_;
};

}  // namespace

namespace Util {
namespace Msg {
HRESULT CreateMsgPack(IKWMsgPack** out) { return KWCreateObject<CKWMsgPackImpl>(out); }
}  // namespace Msg
}  // namespace Util

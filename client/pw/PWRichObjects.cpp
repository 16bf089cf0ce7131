// The objects a chat window embeds in its rich edit besides pictures: texts and system faces.
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"
#include "client/pw/IPWChatRichEdit.h"
#include "client/pw/PWGive.h"

namespace {

// Builds small reference-counted objects that each carry one value, a text or a face code, and
// report their kind through IPWRichObject. The create functions allocate through Make, which
// passes the only reference to the caller, and then fill in the value through the raw pointer Make
// returns.
class CPWRichTextObj : public IPWRichObject, public IPWRichTextObj, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWRichObject)
    KW_INTERFACE_ENTRY(IPWRichTextObj)
  KW_END_INTERFACE_MAP()

  DWORD GetObjectKind() override { return kPWRichRunText; }
  HRESULT GetText(CKWStringW* text) override { return PWGive(text, text_); }

  // Filled in after creation, because Make passes no arguments to the object.
  CKWStringW text_;
};

class CPWRichFaceObj : public IPWRichObject, public IPWRichFaceObj, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWRichObject)
    KW_INTERFACE_ENTRY(IPWRichFaceObj)
  KW_END_INTERFACE_MAP()

  DWORD GetObjectKind() override { return kPWRichRunFace; }
  HRESULT GetFaceCode(DWORD* code) override { return PWGive(code, code_); }

  DWORD code_ = 0;
};

// T must derive from IPWRichObject: the cast through it settles which base supplies the IUnknown
// pointer.
template <class T>
T* Make(IUnknown** out) {
  CKWObject<T>* raw = nullptr;
  if (FAILED(CKWObject<T>::Create(&raw)) || !raw) return nullptr;
  *out = static_cast<IPWRichObject*>(raw);  // Create's count is the caller's
  // This pointer is borrowed. The one reference belongs to `out`, so the create function may write
  // through it but must not release it.
  return raw;
}

}  // namespace

HRESULT PWCreateRichTextObject(const char16_t* text, IUnknown** out) {
  if (!out) return E_POINTER;
  CPWRichTextObj* obj = Make<CPWRichTextObj>(out);
  if (!obj) return E_OUTOFMEMORY;
  // A null text gives an object with an empty string, not an error.
  obj->text_ = text ? text : u"";
  return S_OK;
}

HRESULT PWCreateRichFaceObject(DWORD faceCode, IUnknown** out) {
  if (!out) return E_POINTER;
  CPWRichFaceObj* obj = Make<CPWRichFaceObj>(out);
  if (!obj) return E_OUTOFMEMORY;
  obj->code_ = faceCode;
  return S_OK;
}

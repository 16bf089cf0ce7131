/*
 * Holds a fixed text as the selection of a web form and puts it on the clipboard on request,
 * counting the requests of all forms in one shared atomic counter.
 */
#include "client/pw/PWWebKitForm.h"

#include <atomic>

#include "client/shell/KWClipboard.h"

namespace {

std::atomic<DWORD> g_copies{0};

class CKWWebKitForm : public IKWWebKitForm, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWWebKitForm)
  KW_END_INTERFACE_MAP()

  HRESULT CopySelection() override {
    // Counted before the clipboard is opened, so a call that returns E_FAIL counts too.
    ++g_copies;
    if (!Shell::Clipboard::Open(0)) return E_FAIL;
    Shell::Clipboard::Empty();
    // The size is in bytes and includes the terminating zero: "abc" gives (3 + 1) * 2 = 8.
    Shell::Clipboard::SetData(kCF_UNICODETEXT, text_.c_str(), (text_.size() + 1) * sizeof(char16_t));
    Shell::Clipboard::Close();
    return S_OK;
  }

  std::u16string text_;
};

}  // namespace

HRESULT KWCreateWebKitForm(const char16_t* selectedText, IKWWebKitForm** out) {
  if (!out) return E_POINTER;
  CKWObject<CKWWebKitForm>* raw = nullptr;
  HRESULT hr = CKWObject<CKWWebKitForm>::Create(&raw);
  if (FAILED(hr)) return hr;
  raw->text_ = selectedText ? selectedText : u"";
  *out = raw;
  return S_OK;
}

DWORD KWWebKitFormCopyCount() { return g_copies.load(); }

#include "editor/windows/EditWndHelpers.h"

#include "core/async/KWLoops.h"

namespace {

class CDestroyWindowTask final : public Relay::Task {
 public:
  explicit CDestroyWindowTask(IPWElement* window) {
    if (window) window->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&window_));
  }
  void Run() override {
    if (window_) window_->Destroy();
    window_ = nullptr;
  }
  void Clear() override { window_ = nullptr; }

 private:
  CKWComPtr<IPWFrame> window_;
};

CKWComPtr<IUnknown> Identity(IUnknown* p) {
  CKWComPtr<IUnknown> id;
  if (p) p->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&id));
  return id;
}

}  // namespace

CKWStringW EditWndTitleCut(const CKWStringW& text) {
  return text.GetLength() > static_cast<int>(kEditWndTitleChars) ? text.Left(static_cast<int>(kEditWndTitleChars))
                                                                   : text;
}

bool IsSameEditWnd(IUnknown* a, IUnknown* b) { return a && b && Identity(a) == Identity(b); }

void DestroyEditWndLater(IPWElement* window) {
  if (window) PostMainTask(new CDestroyWindowTask(window));
}

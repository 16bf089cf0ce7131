// The status strip's priority queue: it files each control under a priority of its own and
// keeps exactly one visible, the one of the highest priority; the others stay hidden until the
// shown one goes. It keeps plain pointers: the controls belong to the strip.
#pragma once

#include <atomic>
#include <map>
#include <set>

#include "window/statusbar/IKWStatusBar.h"

// One filed control: counted, it frees itself when the last holder lets it go.
class CKWStatusShowRecord {
 public:
  CKWStatusShowRecord(IPWFrame* control, int priority) : control_(control), priority_(priority) {}
  void AddRef() { refs_.fetch_add(1); }
  void Release() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }
  IPWFrame* Control() const { return control_; }
  int Priority() const { return priority_; }

 private:
  ~CKWStatusShowRecord() = default;
  std::atomic<long> refs_{1};
  IPWFrame* control_;
  int priority_;
};

class CUIShowPriorityQue : public IKWUIShowPriorityQue, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWUIShowPriorityQue);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWUIShowPriorityQue)
  KW_END_INTERFACE_MAP()

  CUIShowPriorityQue() = default;
  ~CUIShowPriorityQue() override;
  CUIShowPriorityQue(const CUIShowPriorityQue&) = delete;
  CUIShowPriorityQue& operator=(const CUIShowPriorityQue&) = delete;

  HRESULT SetFrame(IPWFrame* frame) override;
  HRESULT SetFactory(IKWStatusCtrlFactory* factory) override;
  HRESULT Add(IKWData* params, int priority, IPWFrame** control) override;
  HRESULT Update(IPWFrame* control, IKWData* params) override;
  HRESULT Remove(IPWFrame* control) override;

 private:
  CKWComPtr<IPWFrame> frame_;
  CKWComPtr<IKWStatusCtrlFactory> factory_;
  IPWFrame* current_ = nullptr;
  std::map<IPWFrame*, CKWStatusShowRecord*> records_;
  std::set<int> priorities_;
};

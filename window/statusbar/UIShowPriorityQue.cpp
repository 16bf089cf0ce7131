/*
 * Has the factory make each control, then shows or hides controls as they come and go. SetFrame
 * and SetFactory must both have been given before Add can work. priorities_ mirrors the priorities
 * held in records_, so the two must change together.
 */
#include "window/statusbar/UIShowPriorityQue.h"

CUIShowPriorityQue::~CUIShowPriorityQue() {
  for (auto& [control, record] : records_) record->Release();
  records_.clear();
  priorities_.clear();
}

HRESULT CUIShowPriorityQue::SetFrame(IPWFrame* frame) {
  if (frame_.get() != frame) frame_ = frame;
  return S_OK;
}

HRESULT CUIShowPriorityQue::SetFactory(IKWStatusCtrlFactory* factory) {
  if (factory_.get() != factory) factory_ = factory;
  return S_OK;
}

HRESULT CUIShowPriorityQue::Add(IKWData* params, int priority, IPWFrame** control) {
  if (!params || !frame_ || !factory_) return E_FAIL;
  // One control per priority: a second Add under 100 fails until the first is removed.
  if (priorities_.count(priority)) return E_FAIL;
  CKWComPtr<IPWFrame> made;
  if (FAILED(factory_->CreateCtrl(frame_, params, &made)) || !made) return E_FAIL;
  priorities_.insert(priority);
  records_[made.get()] = new CKWStatusShowRecord(made.get(), priority);
  // With 1 shown, adding 100 hides it and shows the new control; adding 99 after that leaves 100
  // shown and 99 hidden.
  if (!current_) {
    current_ = made.get();
    current_->SetHidden(FALSE);
  } else if (records_.count(current_) && records_[current_]->Priority() < priority) {
    current_->SetHidden(TRUE);
    current_ = made.get();
    current_->SetHidden(FALSE);
  }
  if (control) *control = made.get();
  return S_OK;
}

HRESULT CUIShowPriorityQue::Update(IPWFrame* control, IKWData* params) {
  if (!params) return E_FAIL;
  if (!control || !records_.count(control) || !factory_) return S_OK;
  CKWComPtr<IPWFrame> keep(control);
  factory_->UpdateCtrl(control, params);
  return S_OK;
}

HRESULT CUIShowPriorityQue::Remove(IPWFrame* control) {
  auto found = control ? records_.find(control) : records_.end();
  if (found == records_.end()) return S_OK;
  // Holds the control through Destroy and the clean-up after it.
  CKWComPtr<IPWFrame> keep(control);
  control->Destroy();
  CKWStatusShowRecord* record = found->second;
  priorities_.erase(record->Priority());
  records_.erase(found);
  record->Release();
  if (current_ == control) {
    current_ = nullptr;
    int best = 0;
    for (auto& [other, r] : records_) {
      // The first record is taken whatever its priority, so the starting 0 rules none out. With 1
      // and 99 left, 99 is shown.
      if (!current_ || r->Priority() > best) {
        current_ = other;
        best = r->Priority();
      }
    }
    if (current_) current_->SetHidden(FALSE);
  }
  return S_OK;
}

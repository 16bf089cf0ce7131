// The engine of both windows' sub-toolbar logics over a base sub-toolbar logic: it fills the
// category combo with the window's entries, announces a chosen category as UI event 17 (with the
// category the window showed before) and selects a category on request. The personal and the
// group logic differ only in their profile, where the old category comes from and what they
// listen to.
#pragma once

#include <functional>

#include "core/async/KWEventDelegates.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWElementEventMap.h"
#include "window/search/IKWComboSearchCtrl.h"
#include "window/toolbars/IKWSubToolbarLogic.h"
#include "window/toolbars/SubToolbarCategories.h"

class CKWCategorySubToolbarLogic : public CKWForwardingLogic<IKWSubToolbarLogic>, public IKWEventHandler {
 public:
  explicit CKWCategorySubToolbarLogic(const KWSubToolbarProfile& profile);
  ~CKWCategorySubToolbarLogic() override;

  HRESULT Init(IPWFrame* frame, IKWData* data) override;
  HRESULT GetCtrl(IPWFrame** frame) override { return Forward(&IKWSubToolbarLogic::GetCtrl, frame); }
  HRESULT SetGroupID(DWORD) override { return E_NOTIMPL; }
  HRESULT GetGroupID(DWORD*) override { return E_NOTIMPL; }
  // Events the window's logic does not take go to the base sub-toolbar logic.
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  HRESULT OnCategorySelected(PWEventArgs* args);
  // Selects the first entry of the category; E_FAIL when no entry has it.
  HRESULT SelectCategoryByValue(DWORD category);

 protected:
  // The category the window shows now, kCategoryNone when it cannot be read.
  virtual DWORD CurrentCategory() = 0;
  // A window event of this window's own; true when taken.
  virtual bool OnOwnEvent(DWORD eventId, IKWData* data) = 0;

  // Other modules' requests to show a category, heard through the events interface the
  // delegate `D` serves while the logic lives: its slot `slot` selects the category.
  template <size_t slot, template <class> class D>
  void ListenForCategoryRequests(REFIID events) {
    CKWComPtr<D<CKWCategorySubToolbarLogic>> listener;
    if (FAILED(KWCreateDelegate(listener, this))) return;
    ConnectHandlerSlot<slot>(listener, &CKWCategorySubToolbarLogic::SelectCategoryByValue);
    CoreRegisterExtension(events, listener.get());
    stopListening_ = [listener, iid = GUID(events)]() mutable {
      CoreUnregisterExtension(iid, listener.get());
      DisconnectHandlers(listener);
      ReleaseDelegate(listener);
    };
  }

 private:
  void Fill();
  void AddCategoryItem(DWORD category);

  const KWSubToolbarProfile& profile_;
  CKWComPtr<IPWFrame> frame_;
  CKWComPtr<IKWComboSearchCtrl> combo_;
  CKWElementEventMap<CKWCategorySubToolbarLogic> events_;
  std::function<void()> stopListening_;
};

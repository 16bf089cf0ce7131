// The profile header control: builds "CollectionProfile" inside itself, shows the source and
// time the profile logic gives it, lays the line out after each new source and size change, opens
// the source link on a click, only when the whole text is a web address (the source was written
// by whoever collected the item), and copies it from the link's context menu. UI thread only.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"
#include "window/profile/IKWCollectionProfileCtrl.h"

class CKWCollectionProfileCtrl : public CKWControlBase<IKWCollectionProfileCtrl, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionProfileCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectionProfileCtrl)
    KW_INTERFACE_ENTRY(IPWFrame)
    KW_INTERFACE_ENTRY(IPWElement)
  KW_END_INTERFACE_MAP()

  CKWCollectionProfileCtrl() : events_(this) {}

  HRESULT Create(IPWFrame* pParent) override;
  HRESULT SetSource(const char16_t* pszSource, BOOL bIsUrl) override;
  HRESULT SetTime(DWORD dwTime) override;
  HRESULT FinalDestroy() override;

  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;

  HRESULT OnLinkClick(PWEventArgs* args);
  HRESULT OnLinkMenu(PWEventArgs* args);
  HRESULT OnCopySource(PWEventArgs* args);
  // Sizes the line's parts to the control's width: the button bar first, then the time, then the
  // prefix with the source.
  void LayoutHeader();

 private:
  CKWComPtr<IPWPanel> panel_;
  CKWComPtr<IPWStatic> prefix_;
  CKWComPtr<IPWStatic> time_;
  CKWComPtr<IPWStatic> link_;
  CKWComPtr<IPWStatic> normal_;
  CKWComPtr<IPWFrame> extArea_;
  BOOL layoutPending_ = TRUE;
  PWSize laidOutFor_{};
  CKWElementEventMap<CKWCollectionProfileCtrl> events_;
};

// The one engine of both windows' toolbar controls: a control over an inner frame that builds its
// window's skin part inside itself, keeps the part's search edit and its first button, and
// answers which of them takes the keyboard first. The two windows' controls differ only in their
// profile (`KWToolbarCtrlProfile`).
#pragma once

#include <vector>

#include "client/pw/IPWFocusOrder.h"
#include "items/base/KWControlBase.h"
#include "window/toolbars/IKWToolbarCtrl.h"

struct KWToolbarCtrlProfile {
  // The part of "Misc\Trovary.xml" built inside the control.
  const char16_t* part;
  // The part's buttons, the first of them the one the keyboard reaches after the search edit.
  std::vector<const char16_t*> buttons;
};

class CKWToolbarCtrl : public CKWControlBase<IKWToolbarCtrl, IPWFrame> {
 public:
  HRESULT Create(IPWFrame* pParent, IKWData* pData) override;
  HRESULT FinalDestroy() override;

  // The framework's focus questions about this control (selector 0): the search edit first,
  // then the first button. E_FAIL for another frame or selector, or when the part lacks it.
  HRESULT GetFocusEdit(IPWFrame* frame, DWORD selector, IPWElement** out);
  HRESULT GetFocusButton(IPWFrame* frame, DWORD selector, IPWElement** out);

 protected:
  explicit CKWToolbarCtrl(const KWToolbarCtrlProfile& profile) : profile_(profile) {}

 private:
  HRESULT Give(IPWFrame* frame, DWORD selector, IPWElement* element, IPWElement** out);

  // The framework's keyboard-order callback: the control's two focus answers while it lives.
  class CFocusOrder : public IPWFocusOrder, public CKWObjectRoot {
   public:
    KW_BEGIN_INTERFACE_MAP()
      KW_INTERFACE_ENTRY(IPWFocusOrder)
    KW_END_INTERFACE_MAP()
    void Bind(CKWToolbarCtrl* ctrl) { ctrl_ = ctrl; }
    HRESULT GetFirstFocus(IPWFrame* frame, DWORD selector, IPWElement** element) override;
    HRESULT GetNextFocus(IPWFrame* frame, DWORD selector, IPWElement** element) override;

   private:
    CKWToolbarCtrl* ctrl_ = nullptr;
  };

  const KWToolbarCtrlProfile& profile_;
  CKWComPtr<CKWObject<CFocusOrder>> focusOrder_;
  CKWComPtr<IPWFrame> part_;
  CKWComPtr<IPWFrame> edit_;
  // The first of the profile's buttons the part has.
  CKWComPtr<IPWElement> firstButton_;
};

// The personal window's toolbar: the search box, NewItemBtn, SyncDataBtn and WebAssistBtn.
class CKWCollectionToolbarCtrl : public CKWToolbarCtrl, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5171");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWToolbarCtrl)
    KW_INTERFACE_ENTRY(IPWFrame)
    KW_INTERFACE_ENTRY(IPWElement)
  KW_END_INTERFACE_MAP()

  CKWCollectionToolbarCtrl();
};

// The group window's toolbar: the search box, SyncDataBtn, WebAssistBtn and the sub-toolbar's
// area "SubToolbarArea".
class CKWGroupToolbarCtrl : public CKWToolbarCtrl, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("8E41C2B7-5A09-4D3E-B61F-2C7A9D0E5172");
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWToolbarCtrl)
    KW_INTERFACE_ENTRY(IPWFrame)
    KW_INTERFACE_ENTRY(IPWElement)
  KW_END_INTERFACE_MAP()

  CKWGroupToolbarCtrl();
};

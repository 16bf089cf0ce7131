// The content pane logics: the base container shows the clicked item's view, refills it when
// the item's content arrives, drops it when the list empties or the category changes, and turns
// chat messages into HTML before showing them. The personal and group wrappers wrap one (made
// through the platform core under IKWViewContainerLogic's id) and fetch content from their
// collection's manager. UI thread only; events arrive from the window's event centre.
#pragma once

#include <vector>

#include "core/base/KWForwardingLogic.h"
#include "items/base/IKWEventHandler.h"
#include "public/IKWViewContainerLogic.h"

class CKWBaseViewContainerLogic : public CKWForwardingLogic<IKWViewContainerLogic, IKWLogic>,
                                  public IKWEventHandler,
                                  public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWViewContainerLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWViewContainerLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  ~CKWBaseViewContainerLogic() override;

  HRESULT SetContentFrame(IPWElement* frame, IKWData* initData) override;
  HRESULT GetContentFrame(IPWElement** frame) override;
  HRESULT SetViewFactory(IKWViewFactory* factory) override;
  HRESULT GetViewFactory(IKWViewFactory** factory) override;
  HRESULT SetCurItemId(DWORD id) override;
  HRESULT GetCurItemId(DWORD* id) override;
  HRESULT SetCurItemUuid(const char16_t* uuid) override;
  HRESULT GetCurItemUuid(CKWStringW* uuid) override;
  HRESULT FetchDetail(DWORD localId) override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

 private:
  HRESULT ShowItem(DWORD localId, const char16_t* uuid, IKWData* item);
  void ReleaseCurrentView();
  // FALSE when the item carries no chat message. When it converts, `shown` is a converted copy
  // of the item (the event's tree may be the store's own record and is left as it is).
  BOOL ConvertMsgPackToHtml(IKWData* item, BOOL forced, CKWComPtr<IKWData>& shown);
  void FireShowContent(IKWData* item);

  std::vector<DWORD> pending_;
  DWORD curId_ = 0;
  CKWStringW curUuid_;
  CKWComPtr<IPWElement> frame_;
  CKWComPtr<IKWCollectionView> view_;
  CKWComPtr<IKWViewFactory> factory_;
};

// The wrappers forward the pane operations and the events to the inner base container.
template <class I>
class CKWViewContainerWrapper : public CKWForwardingLogic<I, IKWViewContainerLogic>, public IKWEventHandler {
 public:
  HRESULT SetContentFrame(IPWElement* frame, IKWData* initData) override {
    return this->Forward(&IKWViewContainerLogic::SetContentFrame, frame, initData);
  }
  HRESULT GetContentFrame(IPWElement** frame) override {
    return this->Forward(&IKWViewContainerLogic::GetContentFrame, frame);
  }
  HRESULT SetViewFactory(IKWViewFactory* factory) override {
    return this->Forward(&IKWViewContainerLogic::SetViewFactory, factory);
  }
  HRESULT GetViewFactory(IKWViewFactory** factory) override {
    return this->Forward(&IKWViewContainerLogic::GetViewFactory, factory);
  }
  HRESULT SetCurItemId(DWORD id) override { return this->Forward(&IKWViewContainerLogic::SetCurItemId, id); }
  HRESULT GetCurItemId(DWORD* id) override { return this->Forward(&IKWViewContainerLogic::GetCurItemId, id); }
  HRESULT SetCurItemUuid(const char16_t* uuid) override {
    return this->Forward(&IKWViewContainerLogic::SetCurItemUuid, uuid);
  }
  HRESULT GetCurItemUuid(CKWStringW* uuid) override {
    return this->Forward(&IKWViewContainerLogic::GetCurItemUuid, uuid);
  }
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override {
    CKWComPtr<IKWEventHandler> inner;
    if (!this->Inner() || FAILED(this->Inner()->QueryInterface(KW_IID(IKWEventHandler), reinterpret_cast<void**>(&inner))))
      return E_FAIL;
    return inner->OnEvent(eventId, p2, p3, data);
  }
};

class CKWCollectViewContainerLogic : public CKWViewContainerWrapper<IKWCollectViewContainerLogic>,
                                     public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectViewContainerLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectViewContainerLogic)
    KW_INTERFACE_ENTRY(IKWViewContainerLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  // Through the collection manager.
  HRESULT FetchDetail(DWORD localId) override;
};

class CKWGroupViewContainerLogic : public CKWViewContainerWrapper<IKWGroupViewContainerLogic>,
                                   public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWGroupViewContainerLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupViewContainerLogic)
    KW_INTERFACE_ENTRY(IKWViewContainerLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  // The init data carries the window's dwGroupID; E_FAIL without it.
  HRESULT SetContentFrame(IPWElement* frame, IKWData* initData) override;
  // Through the group manager, for the group set here.
  HRESULT FetchDetail(DWORD localId) override;
  // Follows the window's group switch itself; every other event goes to the base container.
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;
  HRESULT SetGroupId(DWORD groupId) override;
  HRESULT GetGroupId(DWORD* groupId) override;

 private:
  DWORD groupId_ = 0;
};

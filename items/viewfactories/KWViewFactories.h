// The view factories of the detail pane. The base factory knows every item type and the generic
// views; the personal window's factory wraps one and adds the HTML notes (the embedded editor),
// web pages and social-space items (the web view) and high-quality voice; a group window's
// factory wraps one and adds the group editor. The wrappers pass what they do not handle to the
// inner base factory, made through the platform core under IKWViewFactory's id.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWViewFactory.h"

class CKWBaseViewFactory : public CKWForwardingLogic<IKWViewFactory, IKWLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWViewFactory);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWViewFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent, IKWCollectionView** view) override;
  HRESULT UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) override;
};

class CKWCollectViewFactory : public CKWForwardingLogic<IKWCollectViewFactory, IKWViewFactory>,
                              public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectViewFactory);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectViewFactory)
    KW_INTERFACE_ENTRY(IKWViewFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent, IKWCollectionView** view) override;
  HRESULT UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) override;
};

class CKWGroupViewFactory : public CKWForwardingLogic<IKWGroupViewFactory, IKWViewFactory>,
                            public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWGroupViewFactory);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupViewFactory)
    KW_INTERFACE_ENTRY(IKWViewFactory)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT CreateView(const DWORD* itemType, IKWData* item, IPWFrame* parent, IKWCollectionView** view) override;
  HRESULT UpdateView(const DWORD* itemType, IKWData* item, IKWCollectionView* view) override;
  // The group window sets it; no decision of the factory reads it.
  HRESULT SetGroupId(DWORD groupId) override;
  HRESULT GetGroupId(DWORD* groupId) override;

 private:
  DWORD groupId_ = 0;
};

// The common inner object of every detail view: the logic object that serves the view and the
// keep-alive flag a view cache sets. Per-type views wrap one and forward the view operations.
#pragma once

#include "items/base/KWControlBase.h"
#include "public/IKWCollectionView.h"

class CKWCollectionView : public CKWControlBase<IKWCollectionView, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionView);

  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionView)
  KW_END_INTERFACE_MAP()

  HRESULT SetLogic(IUnknown* logic) override;
  HRESULT GetLogic(IUnknown** logic) override;
  HRESULT SetKeepAlive(DWORD keepAlive) override;
  HRESULT IsKeepAlive(DWORD* keepAlive) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT SetAttributes(IKWData* attributes) override;
  HRESULT FinalDestroy() override;

 private:
  DWORD keepAlive_ = 0;
  CKWComPtr<IUnknown> logic_;
};

#define KW_COLLECTION_VIEW_ENTRIES()    \
  KW_CONTROL_BASE_ENTRIES()             \
  KW_INTERFACE_ENTRY(IKWCollectionView)

// The base of every per-type view: an inner base view (made by the view interface's id) and the
// four view operations forwarded to it.
template <class TMain = IKWCollectionView>
class CKWCollectionViewWrapper : public CKWControlBase<TMain, IKWCollectionView> {
  static_assert(std::is_base_of_v<IKWCollectionView, TMain>, "a per-type view is a view");

 public:
  HRESULT SetLogic(IUnknown* logic) override { return this->Forward(&IKWCollectionView::SetLogic, logic); }
  HRESULT GetLogic(IUnknown** logic) override { return this->Forward(&IKWCollectionView::GetLogic, logic); }
  HRESULT SetKeepAlive(DWORD keepAlive) override { return this->Forward(&IKWCollectionView::SetKeepAlive, keepAlive); }
  HRESULT IsKeepAlive(DWORD* keepAlive) override { return this->Forward(&IKWCollectionView::IsKeepAlive, keepAlive); }
};

// The wrapper shape of a window logic over the base (CKWBaseMainWndLogic): it holds the base as
// its inner object, made under the id of IKWMainWndLogic and told this object as its outer, and
// forwards every operation of both window interfaces to it. A window logic derives from it and
// overrides what its window does (CreateWnd, ShowWelcome, the operations only it has).
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWCollectMainWndLogic.h"
#include "window/base/IKWMainWndLogic.h"

// Operations of IKWMainWndLogic go to the inner object through Forward, those of
// IKWCollectMainWndLogic through ForwardCollect and collect_, a second interface of that same
// object. An override in a deriving class replaces the forward, so one that only adds to the
// base's work has to call the version here itself, for example
// CKWMainWndLogicForwarder::CreateWnd.
class CKWMainWndLogicForwarder : public CKWForwardingLogic<IKWMainWndLogic>, public IKWCollectMainWndLogic {
 public:
  // The CKWForwardingLogic base is constructed before this body runs, so Inner() can already be
  // asked. The second interface is looked up once and kept. Without an inner object, or with one
  // that does not offer the interface, collect_ stays null: construction still succeeds and the
  // collect operations answer E_FAIL.
  CKWMainWndLogicForwarder() {
    if (Inner()) Inner()->QueryInterface(KW_IID(IKWCollectMainWndLogic), reinterpret_cast<void**>(&collect_));
  }

  // ---- IKWMainWndLogic ----
  HRESULT SetProfileLogic(IKWLogic* l) override { return Forward(&IKWMainWndLogic::SetProfileLogic, l); }
  HRESULT SetToolbarLogic(IKWLogic* l) override { return Forward(&IKWMainWndLogic::SetToolbarLogic, l); }
  HRESULT SetSubToolbarLogic(IKWLogic* l) override { return Forward(&IKWMainWndLogic::SetSubToolbarLogic, l); }
  HRESULT SetListLogic(IKWListViewLogic* l) override { return Forward(&IKWMainWndLogic::SetListLogic, l); }
  HRESULT SetViewContainerLogic(IKWViewContainerLogic* l) override {
    return Forward(&IKWMainWndLogic::SetViewContainerLogic, l);
  }
  // No part logic is cached in this class, so a derived class that needs one reads it back through
  // these getters.
  HRESULT GetProfileLogic(IKWLogic** l) override { return Forward(&IKWMainWndLogic::GetProfileLogic, l); }
  HRESULT GetToolbarLogic(IKWLogic** l) override { return Forward(&IKWMainWndLogic::GetToolbarLogic, l); }
  HRESULT GetSubToolbarLogic(IKWLogic** l) override { return Forward(&IKWMainWndLogic::GetSubToolbarLogic, l); }
  HRESULT GetListLogic(IKWListViewLogic** l) override { return Forward(&IKWMainWndLogic::GetListLogic, l); }
  HRESULT GetViewContainerLogic(IKWViewContainerLogic** l) override {
    return Forward(&IKWMainWndLogic::GetViewContainerLogic, l);
  }
  HRESULT OnCloseWnd(DWORD v) override { return Forward(&IKWMainWndLogic::OnCloseWnd, v); }
  HRESULT CreateWnd(IKWData* d, IPWFrame** root) override { return Forward(&IKWMainWndLogic::CreateWnd, d, root); }
  HRESULT ShowWelcomePage(BOOL show, const char16_t* welcome, const char16_t* emptyCategory,
                          const char16_t* noResult) override {
    return Forward(&IKWMainWndLogic::ShowWelcomePage, show, welcome, emptyCategory, noResult);
  }

  // ---- IKWCollectMainWndLogic ----
  HRESULT GetSearchKeyword(CKWStringW* k) override { return ForwardCollect(&IKWCollectMainWndLogic::GetSearchKeyword, k); }
  HRESULT GetSelectedFolder(DWORD* f) override { return ForwardCollect(&IKWCollectMainWndLogic::GetSelectedFolder, f); }
  HRESULT GetSelectedCategory(DWORD* c) override {
    return ForwardCollect(&IKWCollectMainWndLogic::GetSelectedCategory, c);
  }
  HRESULT GetWndCenter(KWPoint* p) override { return ForwardCollect(&IKWCollectMainWndLogic::GetWndCenter, p); }
  HRESULT ShowWnd(void* parent, BOOL* created) override {
    return ForwardCollect(&IKWCollectMainWndLogic::ShowWnd, parent, created);
  }
  HRESULT AddItem(DWORD id, IKWData* item, DWORD v) override {
    return ForwardCollect(&IKWCollectMainWndLogic::AddItem, id, item, v);
  }
  HRESULT AddItems(IKWArray* items) override { return ForwardCollect(&IKWCollectMainWndLogic::AddItems, items); }
  HRESULT NotifyItemDel(DWORD id) override { return ForwardCollect(&IKWCollectMainWndLogic::NotifyItemDel, id); }
  HRESULT ReplaceItem(DWORD oldId, DWORD id, IKWData* item) override {
    return ForwardCollect(&IKWCollectMainWndLogic::ReplaceItem, oldId, id, item);
  }
  HRESULT OnItemUpdated(DWORD kind, DWORD id, IKWData* item) override {
    return ForwardCollect(&IKWCollectMainWndLogic::OnItemUpdated, kind, id, item);
  }
  HRESULT RefreshRow(DWORD id) override { return ForwardCollect(&IKWCollectMainWndLogic::RefreshRow, id); }
  HRESULT ConfirmDelete() override { return ForwardCollect(&IKWCollectMainWndLogic::ConfirmDelete); }
  HRESULT ConfirmDeleteOnIndependentWnd() override {
    return ForwardCollect(&IKWCollectMainWndLogic::ConfirmDeleteOnIndependentWnd);
  }
  HRESULT IsShown(BOOL* shown) override { return ForwardCollect(&IKWCollectMainWndLogic::IsShown, shown); }
  // Separate from ShowWelcomePage, which belongs to the other interface and takes the texts:
  // overriding one leaves the other forwarding to the inner object.
  HRESULT ShowWelcome(BOOL show) override { return ForwardCollect(&IKWCollectMainWndLogic::ShowWelcome, show); }
  HRESULT ShowCapacityExceedTip() override { return ForwardCollect(&IKWCollectMainWndLogic::ShowCapacityExceedTip); }
  HRESULT ShowUpdateNotice(BOOL show) override {
    return ForwardCollect(&IKWCollectMainWndLogic::ShowUpdateNotice, show);
  }
  HRESULT ShowMusicPlayStatus(IKWData* state) override {
    return ForwardCollect(&IKWCollectMainWndLogic::ShowMusicPlayStatus, state);
  }
  HRESULT ShowFileDownloadStatus(DWORD id, CKWStringW name) override {
    return ForwardCollect(&IKWCollectMainWndLogic::ShowFileDownloadStatus, id, name);
  }
  HRESULT OpenEditWnd(IKWData* p) override { return ForwardCollect(&IKWCollectMainWndLogic::OpenEditWnd, p); }
  HRESULT ShowForNewItem(BOOL fromTab) override {
    return ForwardCollect(&IKWCollectMainWndLogic::ShowForNewItem, fromTab);
  }
  HRESULT IsOpen(BOOL* open) override { return ForwardCollect(&IKWCollectMainWndLogic::IsOpen, open); }
  HRESULT UpdateRow(DWORD id, IKWData* item, DWORD mode) override {
    return ForwardCollect(&IKWCollectMainWndLogic::UpdateRow, id, item, mode);
  }
  HRESULT RefreshCapacity() override { return ForwardCollect(&IKWCollectMainWndLogic::RefreshCapacity); }

 protected:
  // P is deduced from the operation's signature and A from the arguments, because the two can
  // differ: for ShowFileDownloadStatus the last P is CKWStringW while the last A is CKWStringW&. A
  // single pack for both would be deduced in two ways and not compile.
  template <class... P, class... A>
  HRESULT ForwardCollect(HRESULT (IKWCollectMainWndLogic::*op)(P...), A&&... args) {
    // On this path the output parameters stay untouched: IsShown, for one, returns E_FAIL and
    // leaves *shown as the caller set it, so callers must check the result first.
    if (!collect_) return E_FAIL;
    // A pointer to a virtual member still dispatches virtually, so the call lands in the inner
    // object's implementation and does not come back to the override in this class.
    return (collect_.get()->*op)(std::forward<A>(args)...);
  }

 private:
  // As a member it is released before the CKWForwardingLogic base is destroyed.
  CKWComPtr<IKWCollectMainWndLogic> collect_;
};

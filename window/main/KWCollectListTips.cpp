// The personal list's notification bars: the multi-selection tip, once per user, and the tip that
// the selection limit was reached, which replaces it.
#include "client/basalt/CFmtString.h"
#include "client/basalt/KWStringTable.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWResources.h"
#include "window/main/KWCollectListViewLogic.h"

namespace {

CKWStringW Text(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

// The bars lie over the list: they are made in the frame that holds it.
CKWComPtr<IPWElement> BarParent(IPWFrame* list) {
  CKWComPtr<IPWFrame> parent;
  if (list) list->GetParent(&parent);
  return parent ? parent.As<IPWElement>() : CKWComPtr<IPWFrame>(list).As<IPWElement>();
}

}  // namespace

void CKWCollectListViewLogic::ShowMultiSelTips() {
  CKWComPtr<IPWFrame> list = ListFrame();
  if (!list) return;
  BOOL shownBefore = FALSE;
  if (ConfigGetBool("bShowMultiSelTips", &shownBefore) && shownBefore) return;
  DropTipBar();
  CKWComPtr<IKWCollectYellowBar> bar;
  if (FAILED(CreateCollectYellowBar(BarParent(list), Text(u"Trovary_BatchOpTips").c_str(), 0, &bar)) || !bar) return;
  tipBar_ = bar;
  ConfigSetBool("bShowMultiSelTips", TRUE);
}

void CKWCollectListViewLogic::ShowSelectionLimitTips() {
  CKWComPtr<IPWFrame> list = ListFrame();
  CKWComPtr<IKWCollectionListView> control = ListControl();
  if (!list || !control) return;
  // A bar that rolled itself up (or was closed) has gone: it is let go here.
  BOOL alive = FALSE;
  if (tipBar_ && (FAILED(tipBar_->IsValid(&alive)) || !alive)) tipBar_ = nullptr;
  if (tipBar_) {
    DWORD autoClose = 0;
    tipBar_->GetAutoClose(&autoClose);
    // An earlier limit tip is still rolling up.
    if (autoClose) return;
    DropTipBar();
  }
  DWORD limit = 0;
  control->GetSelectionLimit(&limit);
  CFmtString fmt;
  fmt.PropertyDWord(u"NUM", limit);
  CKWComPtr<IKWCollectYellowBar> bar;
  if (FAILED(CreateCollectYellowBar(BarParent(list), fmt.DoFormat(Text(u"Trovary_BatchLimitTips").c_str()).c_str(), 1,
                                    &bar)) ||
      !bar)
    return;
  tipBar_ = bar;
  // The bar is let go the moment it goes.
  if (events_) events_->Advise(bar.As<IPWElement>(), kYellowBarClosedEvent, &CKWCollectListViewLogic::OnTipBarClosed);
}

HRESULT CKWCollectListViewLogic::OnTipBarClosed(DWORD, IPWElement* sender, PWEventArgs*) {
  if (!sender) return S_OK;
  CKWComPtr<IPWElement> closed;
  sender->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&closed));
  if (events_) events_->Unadvise(closed, kYellowBarClosedEvent);
  if (tipBar_ && tipBar_.As<IPWElement>() == closed) tipBar_ = nullptr;
  return S_OK;
}

void CKWCollectListViewLogic::DropTipBar() {
  if (!tipBar_) return;
  CKWComPtr<IKWCollectYellowBar> bar = tipBar_;
  tipBar_ = nullptr;
  if (events_) events_->Unadvise(bar.As<IPWElement>(), kYellowBarClosedEvent);
  BOOL alive = FALSE;
  if (SUCCEEDED(bar->IsValid(&alive)) && alive) bar->Destroy();
}

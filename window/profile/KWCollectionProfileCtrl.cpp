#include "window/profile/KWCollectionProfileCtrl.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWResources.h"
#include "core/text/TimeTexts.h"
#include "items/base/KWControlHelpers.h"
#include "items/link_view/KWOpenCollectedUrl.h"

namespace {

void ShowStatic(IPWStatic* shown, IPWStatic* hidden, const char16_t* text) {
  if (shown) {
    shown->SetStaticText(text);
    if (CKWComPtr<IPWFrame> frame = CKWComPtr<IPWStatic>(shown).As<IPWFrame>()) frame->SetHidden(FALSE);
  }
  if (hidden)
    if (CKWComPtr<IPWFrame> frame = CKWComPtr<IPWStatic>(hidden).As<IPWFrame>()) frame->SetHidden(TRUE);
}

}  // namespace

HRESULT CKWCollectionProfileCtrl::Create(IPWFrame* pParent) {
  HRESULT hr = CKWControlBase::OnCreate(nullptr, nullptr);
  if (FAILED(hr)) return hr;
  CKWComPtr<IPWFrame> current;
  if (pParent && FAILED(GetParent(&current))) pParent->AddChild(this);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|CollectionProfile";
  panel_ = nullptr;
  CreatePanelByXtml(reference.c_str(), &panel_, static_cast<IPWElement*>(this), nullptr);
  if (!panel_) return E_FAIL;
  IPWElement* panel = panel_.As<IPWElement>().get();
  FindChildStatic(panel, u"collectionPrefix", &prefix_);
  FindChildStatic(panel, u"collectionTime", &time_);
  FindChildStatic(panel, u"collectionSourceLink", &link_);
  FindChildStatic(panel, u"collectionSourceNormal", &normal_);
  FindChildFrame(panel, u"ProfileExtArea", &extArea_);
  if (CKWComPtr<IPWElement> link = link_ ? link_.As<IPWElement>() : nullptr)
    events_.Advise(link, kPWEventClick, &CKWCollectionProfileCtrl::OnLinkClick);
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::SetSource(const char16_t* pszSource, BOOL bIsUrl) {
  if (!normal_) return E_FAIL;
  const char16_t* text = pszSource ? pszSource : u"";
  if (bIsUrl)
    ShowStatic(link_, normal_, text);
  else
    ShowStatic(normal_, link_, text);
  layoutPending_ = TRUE;
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::SetTime(DWORD dwTime) {
  if (!time_) return E_FAIL;
  CKWStringW text;
  if (dwTime != 0xFFFFFFFFu) {
    text = KWLoadString(u"Trovary_CollectionTime", GetPlatformModuleName().c_str());
    CKWStringW when;
    FormatItemTime(when, dwTime);
    text.str() += when.str();
  }
  return time_->SetStaticText(text.c_str());
}

// The source was written by whoever collected the item: only a whole web address is opened.
HRESULT CKWCollectionProfileCtrl::OnLinkClick(PWEventArgs*) {
  CKWStringW text;
  if (link_) link_->GetStaticText(&text);
  if (!text.IsEmpty()) OpenCollectedUrl(text);
  return S_OK;
}

HRESULT CKWCollectionProfileCtrl::FinalDestroy() {
  events_.UnadviseAll();
  prefix_ = nullptr;
  time_ = nullptr;
  link_ = nullptr;
  normal_ = nullptr;
  extArea_ = nullptr;
  panel_ = nullptr;
  TROVARY_LOG(kLogDetail, u"CKWCollectionProfileCtrl::FinalDestroy()");
  return CKWControlBase::FinalDestroy();
}

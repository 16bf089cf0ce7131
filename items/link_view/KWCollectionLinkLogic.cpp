/*
 * Connects the URL line of a view to two actions, opening the kept address and copying it.
 * SetContext looks up the line and advises both handlers. SetUrl and SetLinkType only store values
 * that the handlers read when an event arrives, so they may be called before or after SetContext.
 */
#include "items/link_view/KWCollectionLinkLogic.h"

#include "client/basalt/KWStringTable.h"
#include "core/base/KWResources.h"
#include "core/reports/DataReport.h"
#include "items/base/KWControlHelpers.h"
#include "items/link_view/KWCopyMenu.h"
#include "items/link_view/KWLinkViewCodes.h"
#include "items/link_view/KWOpenCollectedUrl.h"

// The map calls back into this object, so its handlers are removed before the members go.
CKWCollectionLinkLogic::~CKWCollectionLinkLogic() { eventMap_.UnadviseAll(); }

HRESULT CKWCollectionLinkLogic::SetContext(IUnknown* view) {
  Forward(&IKWUiLogic::SetContext, view);
  CKWComPtr<IPWElement> element;
  if (view) view->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&element));
  CKWComPtr<IPWStatic> line;
  if (element && FindChildStatic(element, u"UrlStatic", &line) && line) {
    CKWComPtr<IPWElement> lineElement = line.As<IPWElement>();
    eventMap_.Advise(lineElement, kLinkEventClick, &CKWCollectionLinkLogic::OnUrlClick);
    eventMap_.Advise(lineElement, kLinkEventStaticContext, &CKWCollectionLinkLogic::OnUrlMenu);
  }
  if (view_.get() != element.get()) view_ = element;
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::SetUrl(const char16_t* url) {
  // Null is kept as an empty address, which OnUrlClick takes as nothing to open.
  url_ = url ? url : u"";
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::SetLinkType(DWORD linkType) {
  linkType_ = linkType;
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::OnUrlClick(PWEventArgs*) {
  if (url_.IsEmpty()) return S_OK;
  // Only an address that was opened counts as an opened link.
  if (OpenCollectedUrl(url_) && linkType_ == kLinkTypeRichCard2) CKWDataReport::GetInstance()->ReportOpenLinkKind2();
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::OnUrlMenu(PWEventArgs*) {
  KWCopyMenu copy = MakeCopyMenu(view_);
  if (!copy.menu) return S_OK;
  // The copy item is optional: a menu without it is still shown, just with no handler advised.
  if (copy.item) eventMap_.Advise(copy.item, kLinkEventMenuChoice, &CKWCollectionLinkLogic::CopyUrlToClipboard);
  ShowMenuAtCursor(copy.menu);
  return S_OK;
}

HRESULT CKWCollectionLinkLogic::CopyUrlToClipboard(PWEventArgs*) {
  CopyTextToClipboard(url_);
  return S_OK;
}

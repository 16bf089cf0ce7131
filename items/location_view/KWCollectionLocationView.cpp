/*
 * Places a note line and a web card in the view and passes the location's values on to them. The
 * address becomes the card's title, the address detail its summary, and the map URL the card's
 * URL. OnCreate has to run before the setters: without the note line or the card they drop the
 * value and still return S_OK. The card's events come back through eventMap_ and are only
 * reported.
 */
#include "items/location_view/KWCollectionLocationView.h"

#include "core/reports/DataReport.h"
#include "items/link_view/KWCardViewParts.h"
#include "items/link_view/KWLinkViewCodes.h"

// The subscriptions call methods of this object, so they must end before it is gone.
CKWCollectionLocationView::~CKWCollectionLocationView() { eventMap_.UnadviseAll(); }

HRESULT CKWCollectionLocationView::SetNote(const char16_t* text) {
  if (!noteLine_) return S_OK;
  noteLine_->SetStaticText(text ? text : u"");
  // The note is stored only when the line exists; a null text is kept as an empty one.
  note_ = text ? text : u"";
  return S_OK;
}
HRESULT CKWCollectionLocationView::SetImagePath(const char16_t* path) {
  if (card_) card_->SetImagePath(path, 0);
  return S_OK;
}
HRESULT CKWCollectionLocationView::SetAddress(const char16_t* text) {
  if (card_) card_->SetTitle(text);
  return S_OK;
}
HRESULT CKWCollectionLocationView::SetAddressDetail(const char16_t* text) {
  if (card_) card_->SetSummary(text);
  return S_OK;
}
HRESULT CKWCollectionLocationView::SetSource(const char16_t* text) {
  if (card_) card_->SetSource(text);
  return S_OK;
}
HRESULT CKWCollectionLocationView::SetMapUrl(const char16_t* text) {
  if (card_) card_->SetUrl(text);
  return S_OK;
}

HRESULT CKWCollectionLocationView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  return Build();
}

HRESULT CKWCollectionLocationView::Build() {
  CKWComPtr<IPWFrame> panel;
  if (FAILED(BuildViewLinePanel(static_cast<IPWFrame*>(this), u"NoteStatic", panel, noteLine_))) return E_FAIL;
  noteLine_.As<IPWFrame>()->SetHidden(FALSE);
  // Both parts must exist before the events are subscribed, since the handlers are attached to the
  // card itself.
  if (FAILED(CreateWebCardOn(panel, card_))) return E_FAIL;
  CKWComPtr<IPWElement> cardElement = card_.As<IPWElement>();
  eventMap_.Advise(cardElement, kLinkEventCardOpen, &CKWCollectionLocationView::OnCardOpen);
  eventMap_.Advise(cardElement, kLinkEventCardExhibit, &CKWCollectionLocationView::OnCardExhibit);
  return S_OK;
}

HRESULT CKWCollectionLocationView::OnCardOpen(PWEventArgs*) {
  CKWDataReport::GetInstance()->ReportLocationViewEvent100();
  return S_OK;
}
HRESULT CKWCollectionLocationView::OnCardExhibit(PWEventArgs*) {
  CKWDataReport::GetInstance()->ReportLocationViewEvent102();
  return S_OK;
}

HRESULT CKWCollectionLocationView::FinalDestroy() {
  card_.Release();
  noteLine_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}

#include "items/location_view/KWCollectionLocationView.h"

#include "core/reports/DataReport.h"
#include "items/link_view/KWLinkViewCodes.h"

CKWCollectionLocationView::~CKWCollectionLocationView() { eventMap_.UnadviseAll(); }

HRESULT CKWCollectionLocationView::SetNote(const char16_t* text) {
  if (!noteLine_) return S_OK;
  noteLine_->SetStaticText(text ? text : u"");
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
  CKWComPtr<IPWPanel> panel;
  if (!CreatePanelObject(&panel) || !panel) return E_FAIL;
  CKWComPtr<IPWFrame> panelFrame = panel.As<IPWFrame>();
  panelFrame->OnCreate(nullptr, nullptr);
  AddChild(panelFrame);
  panelFrame->SetAnchor(u"fill");
  panelFrame->SetAutoLayout(TRUE);
  CKWStringW reference = GetXtmlPathPrefix();
  reference.str() += u"Misc\\Trovary.xml|NoteStatic";
  CreateStaticByXtml(reference.c_str(), &noteLine_, panelFrame.As<IPWElement>(), nullptr);
  if (!noteLine_) return E_FAIL;
  CKWComPtr<IPWFrame> note = noteLine_.As<IPWFrame>();
  note->SetName(u"NoteStatic");
  note->SetHidden(FALSE);
  note->SetMargins(PWRect{19, 12, 15, 1});
  CKWComPtr<IKWWebCard> card;
  if (FAILED(Util::PW::CreateObject(KW_IID(IKWWebCard), &card)) || !card) return E_FAIL;
  panelFrame->AddChild(card);
  card->OnCreate(nullptr, nullptr);
  card->SetAnchor(u"TOPLEFT");
  card->SetMargins(PWRect{15, 4, 15, 1});
  card_ = card;
  CKWComPtr<IPWElement> cardElement = card.As<IPWElement>();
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

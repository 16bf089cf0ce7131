/*
 * Adds a summary block to the shared guide window and answers whether its button was pressed.
 * OnCreate builds the window and finds the parts the setters write to, so a setter called before
 * it has no effect.
 */
#include "hostui/tips/KWCollectionGuideTipsWndEx.h"

HRESULT CKWCollectionGuideTipsWndEx::SetSummaryIcon(const char16_t* path) {
  SetPartImage(summaryIcon_, path);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummaryMainText(const char16_t* text) {
  SetPartText(summaryMain_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummarySubText(const char16_t* text) {
  SetPartText(summarySub_, text);
  return S_OK;
}
HRESULT CKWCollectionGuideTipsWndEx::SetSummaryOffsets(PWRect offsets) {
  SetPartOffsets(summaryPanel_, offsets);
  return S_OK;
}

// The qualified call is needed because this method hides the two-argument one of the base, which
// does the modal run.
HRESULT CKWCollectionGuideTipsWndEx::RunForAnswer(DWORD ownerHwnd, DWORD flags, DWORD* answer) {
  if (!answer) return E_POINTER;
  *answer = CKWGuideTipsWndBase::RunForAnswer(ownerHwnd, flags);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWndEx::OnCreate(IKWData* attributes, IKWData* data) {
  CKWGuideTipsWndBase::OnCreate(attributes, data);
  // Must come before the searches below, which look inside the built window.
  if (FAILED(BuildGuide(u"CollectionGuidTipsWndEx", &CKWCollectionGuideTipsWndEx::OnButtonClick))) return E_FAIL;
  FindChildImage(this, u"GuideTips_IconSummary", &summaryIcon_);
  FindChildStatic(this, u"GuideTips_MainSummary", &summaryMain_);
  FindChildStatic(this, u"GuideTips_SubSummary", &summarySub_);
  FindChildPanel(this, u"GuidePanel_Summary", &summaryPanel_);
  return S_OK;
}

HRESULT CKWCollectionGuideTipsWndEx::FinalDestroy() {
  summaryIcon_ = nullptr;
  summaryMain_ = nullptr;
  summarySub_ = nullptr;
  summaryPanel_ = nullptr;
  return CKWGuideTipsWndBase::FinalDestroy();
}

HRESULT CKWCollectionGuideTipsWndEx::OnButtonClick(PWEventArgs*) {
  // Set before the close, because the base RunForAnswer cleared it to 0 and returns it once the
  // run ends.
  answer_ = 1;
  ReportAndClose();
  return S_OK;
}

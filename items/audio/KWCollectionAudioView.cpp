/*
 * Shows a voice clip's note and player in the detail view. OnCreate finds the controls but
 * requests no player; that waits for SetContent, which replaces the player on each call.
 */
#include "items/audio/KWCollectionAudioView.h"

#include "core/records/ItemRecord.h"
#include "items/audio/KWAudioPlayRequest.h"
#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"

namespace {
constexpr PWRect kAudioViewMargins{15, 12, 15, 1};
}  // namespace

HRESULT CKWCollectionAudioView::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionViewWrapper::OnCreate(attributes, data);
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"AudioCommPanel", kAudioViewMargins, panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildStatic(panel, u"AudioNote", &note_);
  FindChildElement(panel, u"AudioPlayFrm", &playFrame_);
  // The view's note may wrap.
  if (note_) SetTextSingleLine(note_, false);
  return S_OK;
}

HRESULT CKWCollectionAudioView::FinalDestroy() {
  note_.Release();
  playFrame_.Release();
  panel_.Release();
  return CKWCollectionViewWrapper::FinalDestroy();
}

HRESULT CKWCollectionAudioView::SetNote(const char16_t* text) {
  if (note_) note_->SetStaticText(text ? text : u"");
  return S_OK;
}

// Takes the Content branch out of the item, whereas the row's SetAudio uses its tree directly. A
// null item or one without Content leaves the host empty and still returns S_OK.
HRESULT CKWCollectionAudioView::SetContent(IKWData* itemData) {
  if (!playFrame_) return S_OK;
  ClearAudioPlayFrame(playFrame_.As<IPWFrame>());
  CKWComPtr<IKWData> content;
  if (itemData) itemData->GetData(ItemKey::Content, &content);
  return CreateAudioPlayFrame(content);
}

HRESULT CKWCollectionAudioView::CreateAudioPlayFrame(IKWData* content) {
  if (!content) return S_OK;
  CKWComPtr<IKWData> request = MakeAudioPlayRequest(content, 0);
  // The host frame is its own update bracket here; the row brackets with its whole panel.
  RequestAudioPlayer(playFrame_.As<IPWFrame>(), playFrame_, request);
  return S_OK;
}

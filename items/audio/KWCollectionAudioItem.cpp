/*
 * Adds a voice panel to the common row and lets the client put a player in it. OnCreate builds the
 * panel, finds the note and host frame and requests the first player; SetAudio clears the host and
 * requests another. Presses on the panel are consumed in FireOwnerEvent before the common row sees
 * them. The control pointers may be null, so the setters test them.
 */
#include "items/audio/KWCollectionAudioItem.h"

#include "client/pw/PWEventIds.h"
#include "items/audio/KWAudioPlayRequest.h"
#include "items/base/KWControlHelpers.h"
#include "items/rowkit/KWItemPanelKit.h"
#include "items/rows/KWRowMetrics.h"
#include "items/rows/KWRowSize.h"

namespace {
// The voice panel sits one unit lower than the other content panels, so the row is one higher.
constexpr int32_t kAudioPanelTop = kRowAvatarSize + kRowAvatarTop - 7;                             // 31
// This is kAudioPanelTop plus kRowContentMetric, 31 + 10 = 41, so a change to the panel's top has
// to be made here too.
constexpr int32_t kAudioRowExtraHeight = kRowContentMetric + kRowAvatarSize + kRowAvatarTop - 7;  // 41
}  // namespace

HRESULT CKWCollectionAudioItem::OnCreate(IKWData* attributes, IKWData* data) {
  CKWCollectionItemWrapper::OnCreate(attributes, data);
  if (FAILED(BuildItemPanel(static_cast<IPWElement*>(this), u"AudioCommPanel",
                            PWRect{kRowPanelLeft, kAudioPanelTop, kRowPanelRight, kRowPanelBottom}, panel_)))
    return E_FAIL;
  CKWComPtr<IPWElement> panel = panel_.As<IPWElement>();
  FindChildStatic(panel, u"AudioNote", &note_);
  FindChildFrame(panel, u"AudioPlayFrm", &playFrame_);
  if (note_) SetTextSingleLine(note_, true);
  CreateAudioPlayFrame(data);
  return S_OK;
}

HRESULT CKWCollectionAudioItem::FinalDestroy() {
  note_.Release();
  playFrame_.Release();
  panel_.Release();
  return CKWCollectionItemWrapper::FinalDestroy();
}

HRESULT CKWCollectionAudioItem::SetNote(const char16_t* text) {
  if (note_) note_->SetStaticText(text ? text : u"");
  return S_OK;
}

HRESULT CKWCollectionAudioItem::SetAudio(IKWData* itemData) {
  if (!playFrame_) return S_OK;
  // The old player has to go first, since a new request does not remove it from the host.
  ClearAudioPlayFrame(playFrame_);
  CreateAudioPlayFrame(itemData);
  return S_OK;
}

HRESULT CKWCollectionAudioItem::CreateAudioPlayFrame(IKWData* itemData) {
  if (!panel_) return S_OK;
  CKWComPtr<IKWData> request = MakeAudioPlayRequest(itemData, kAudioRowPlayerMaxWidth);
  RequestAudioPlayer(panel_.As<IPWFrame>(), playFrame_.As<IPWElement>(), request);
  return S_OK;
}

// Ignores both limits: the size comes from RowSizeInParent, and the panel's height is then fitted
// to it.
HRESULT CKWCollectionAudioItem::CalcSize(int32_t /*widthLimit*/, int32_t /*heightLimit*/, PWSize* size) {
  HRESULT hr = RowSizeInParent(this, false, size);
  if (FAILED(hr)) return hr;
  ApplyPanelHeight(panel_, kAudioRowExtraHeight, size);
  return S_OK;
}

// Consumes only mouse-down events on the panel, setting both handled flags; everything else goes
// to the common row.
HRESULT CKWCollectionAudioItem::FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data,
                                               BOOL* handled) {
  if (id == kPWEventMouseDown && args && IsOnPanel(sender, args->pt)) {
    args->handled = TRUE;
    if (handled) *handled = TRUE;
    return S_OK;
  }
  return CKWCollectionItemWrapper::FireOwnerEvent(id, sender, args, data, handled);
}

// Handles two cases: the panel as sender needs the point inside its client area, while any other
// sender needs the panel among its ancestors.
bool CKWCollectionAudioItem::IsOnPanel(IPWElement* sender, PWPoint pt) {
  CKWComPtr<IPWFrame> panel = panel_.As<IPWFrame>();
  if (!panel || !sender) return false;
  if (sender == panel_.As<IPWElement>().get()) {
    // The point is in the panel's own coordinates.
    PWRect rc{};
    panel->GetClientRect(&rc);
    return rc.Contains(pt);
  }
  // A press on the player inside the panel is the panel's too.
  CKWComPtr<IPWFrame> at;
  sender->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&at));
  while (at) {
    CKWComPtr<IPWFrame> parent;
    if (FAILED(at->GetParent(&parent)) || !parent) return false;
    // Both sides are taken as IPWElement so that like interface pointers are compared. For a
    // button in a player in the host frame, the third step up reaches the panel.
    if (parent.As<IPWElement>().get() == panel_.As<IPWElement>().get()) return true;
    at = parent;
  }
  return false;
}

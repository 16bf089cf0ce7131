/*
 * Implements a list row that keeps its values apart from the objects that show them. Setters store
 * a value, create the text or image on first need and mark the layout dirty; the next Paint or
 * mouse enter then places name and time. Mouse events go through a small state object whose state
 * selects the background, and the pressed state is what counts as selected. SetStatus switches the
 * icon at the right between sending animation, failure and hidden, and blanks the time while
 * either icon shows. The timer reaches the row through a separate callback object, which has to be
 * detached before the row goes.
 */
#include "items/rows/KWCollectionItem.h"

#include "items/rows/KWRowSize.h"

#include <algorithm>
#include <cstdio>

#include "client/basalt/KWStringTable.h"
#include "client/basalt/KWSystemFonts.h"
#include "client/pw/PWEventIds.h"
#include "core/base/KWResources.h"
#include "core/codes/ItemStatuses.h"
#include "core/codes/Sentinels.h"
#include "core/text/TimeTexts.h"
#include "items/base/UiTimerIds.h"
#include "items/rows/KWHeadCover.h"
#include "items/rows/KWItemNameTip.h"
#include "items/rows/KWRowMetrics.h"

namespace {

// Inputs of the row's state object.
enum RowInput : DWORD {
  kInputEnter = 0,
  kInputLeave = 1,
  kInputPress = 2,
};

constexpr const char16_t* kFontFace = u"Microsoft YaHei";
// The pictures are named 1.png to 7.png, while the frame counter runs from 0 to 6.
constexpr DWORD kAnimationFrames = 7;

CKWComPtr<IPWFrame> FrameOf(IUnknown* element) {
  CKWComPtr<IPWFrame> frame;
  if (element) element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame));
  return frame;
}

// Joins prefix and path as they are, with no separator added between them.
CKWStringW ResPath(const char16_t* path) {
  CKWStringW p = GetResPathPrefix();
  p.str() += path;
  return p;
}

bool IsFailure(DWORD status) {
  return status == ItemStatus_UploadFailed || status == ItemStatus_ChangedSinceUpload ||
         status == ItemStatus_PictureUploadFailed || status == ItemStatus_StorageFull;
}

}  // namespace

HRESULT CKWRowTimerCallback::OnTimer(DWORD timerId) {
  // row_ is null once the row has detached itself, so a late tick does nothing.
  if (row_ && timerId == kUiTimerRowSendingAnimation) row_->OnAnimationTick();
  return S_OK;
}

CKWCollectionItem::CKWCollectionItem() {
  CKWObject<CKWRowTimerCallback>* raw = nullptr;
  // The callback gets a plain pointer to the row, not a reference. Without the callback the row
  // still works, but StartAnimation and StopAnimation do nothing.
  if (SUCCEEDED(CKWObject<CKWRowTimerCallback>::Create(&raw, this))) timer_.Attach(raw);
}

CKWCollectionItem::~CKWCollectionItem() {
  // Repeats the cleanup of FinalDestroy for a row that is deleted without it. The timer is erased
  // first, then the callback loses its row pointer, so a callback still held elsewhere cannot
  // reach the deleted row.
  StopAnimation();
  if (timer_) timer_->Detach();
  CKWItemNameTip::ForgetOwner(static_cast<IPWElement*>(this));
}

// ---- build ----

HRESULT CKWCollectionItem::OnCreate(IKWData* attributes, IKWData* data) {
  if (!data) return E_FAIL;
  HRESULT hr = CKWControlBase::OnCreate(attributes, data);
  if (SUCCEEDED(hr)) {
    HRESULT built = S_OK;
    // The outcome of Build stays local: a row whose data has no id is still created, and OnCreate
    // returns what the base returned.
    Build(data, &built);
  }
  return hr;
}

void CKWCollectionItem::Build(IKWData* data, HRESULT* result) {
  state_.Release();
  if (CreateFrameworkObject46FF(&state_) && state_) {
    // Normal and hover alternate on enter and leave, and a press counts only from hover. No input
    // leads out of pressed; only SetState, which sets the state directly, ends a selection.
    for (DWORD s : {kRowStateNormal, kRowStateHover, kRowStatePressed}) state_->AddState(s);
    state_->AddTransition(kRowStateNormal, kRowStateHover, kInputEnter);
    state_->AddTransition(kRowStateHover, kRowStateNormal, kInputLeave);
    state_->AddTransition(kRowStateHover, kRowStatePressed, kInputPress);
    // A selected row stays selected whatever the mouse does.
    for (DWORD input : {kInputEnter, kInputLeave, kInputPress})
      state_->AddTransition(kRowStatePressed, kRowStatePressed, input);
    SetState(kRowStateNormal);
  }
  itemId_ = data->GetDWord("dwId");
  itemType_ = data->GetDWord("dwItemType");
  *result = itemId_ ? S_OK : E_FAIL;

  SetAnchor(u"left,top,right");

  CKWComPtr<IPWImage> line;
  if (CreateImageElement(&line) && line) {
    CKWComPtr<IPWFrame> frame = FrameOf(line);
    frame->SetName(u"bottomLine");
    frame->SetAnchor(u"left,bottom,right");
    frame->SetSize(1, 1);
    line->SetImage(ResPath(u"Misc\\Trovary\\left_line.gft").c_str());
    AddChild(frame);
  }
}

HRESULT CKWCollectionItem::SetAttributes(IKWData* attributes) {
  if (!attributes) return S_FALSE;
  // The framework takes the attributes first, and its result is what the caller gets. A background
  // that cannot be read from the attributes leaves the earlier one in place.
  HRESULT hr = ForwardSlot14(attributes);
  CKWStringW bg;
  if (SUCCEEDED(GetDrawAttribute(attributes, "normalBackground", &bg))) SetNormalBackground(bg.c_str());
  if (SUCCEEDED(GetDrawAttribute(attributes, "hoverBackground", &bg))) SetHoverBackground(bg.c_str());
  if (SUCCEEDED(GetDrawAttribute(attributes, "pressedBackground", &bg))) SetPressedBackground(bg.c_str());
  return hr;
}

HRESULT CKWCollectionItem::FinalDestroy() {
  // The timer and the shared name tip are let go first, so neither refers to a row being torn
  // down. The row's references to its children are dropped before the base class destroys the
  // element.
  StopAnimation();
  CKWItemNameTip::ForgetOwner(static_cast<IPWElement*>(this));
  state_.Release();
  hasNormal_ = hasHover_ = hasPressed_ = false;
  selectionHost_.Release();
  avatar_.Release();
  nameText_.Release();
  timeText_.Release();
  statusIcon_.Release();
  iconClickable_ = false;
  return CKWControlBase::FinalDestroy();
}

// ---- backgrounds and state ----

void CKWCollectionItem::ApplyBackground(BYTE state) {
  // A state without its own background clears the element's background; it does not fall back to
  // the normal one. A row with only a normal background therefore loses it while hovered.
  const CKWStringW* bg = nullptr;
  if (state == kRowStateNormal && hasNormal_) bg = &normalBackground_;
  if (state == kRowStateHover && hasHover_) bg = &hoverBackground_;
  if (state == kRowStatePressed && hasPressed_) bg = &pressedBackground_;
  CKWControlBase::SetBackground(bg ? bg->c_str() : u"");
}

namespace {
// Null and an empty string both mean that the state has no background.
HRESULT KeepBackground(const char16_t* background, CKWStringW* kept, bool* has) {
  *kept = CKWStringW(background ? background : u"");
  *has = background && *background;
  return S_OK;
}
}  // namespace

HRESULT CKWCollectionItem::SetNormalBackground(const char16_t* background) {
  KeepBackground(background, &normalBackground_, &hasNormal_);
  BYTE s = 0;
  // The new background shows at once only if the row is in this state now; otherwise it waits for
  // the next state change. Without a state object GetState fails and the value is merely stored.
  if (SUCCEEDED(GetState(&s)) && s == kRowStateNormal) ApplyBackground(s);
  return S_OK;
}
HRESULT CKWCollectionItem::SetHoverBackground(const char16_t* background) {
  KeepBackground(background, &hoverBackground_, &hasHover_);
  BYTE s = 0;
  if (SUCCEEDED(GetState(&s)) && s == kRowStateHover) ApplyBackground(s);
  return S_OK;
}
HRESULT CKWCollectionItem::SetPressedBackground(const char16_t* background) {
  KeepBackground(background, &pressedBackground_, &hasPressed_);
  BYTE s = 0;
  if (SUCCEEDED(GetState(&s)) && s == kRowStatePressed) ApplyBackground(s);
  return S_OK;
}

HRESULT CKWCollectionItem::SetState(BYTE state) {
  if (!state_) return S_OK;
  state_->SetCurrentState(state);
  // A value above pressed still reaches the state object, but the background stays as it was.
  if (state <= kRowStatePressed) ApplyBackground(state);
  return S_OK;
}

HRESULT CKWCollectionItem::GetState(BYTE* state) {
  if (!state || !state_) return E_FAIL;
  DWORD s = 0;
  state_->GetCurrentState(&s);
  *state = static_cast<BYTE>(s);
  return S_OK;
}

bool CKWCollectionItem::Input(DWORD input) {
  // An input the state object does not answer with S_OK leaves the background alone. The selection
  // host is not told from here; that happens in SetSelected only.
  if (!state_ || state_->Input(input) != S_OK) return false;
  BYTE s = 0;
  GetState(&s);
  ApplyBackground(s);
  return true;
}

// ---- ids ----

HRESULT CKWCollectionItem::GetItemId(DWORD* id) {
  if (!id) return E_FAIL;
  *id = itemId_;
  return S_OK;
}
HRESULT CKWCollectionItem::GetItemType(DWORD* type) {
  if (!type) return E_FAIL;
  *type = itemType_;
  return S_OK;
}
HRESULT CKWCollectionItem::SetFolderId(DWORD folderId) {
  folderId_ = folderId;
  return S_OK;
}
HRESULT CKWCollectionItem::GetFolderId(DWORD* folderId) {
  if (!folderId) return E_FAIL;
  *folderId = folderId_;
  return S_OK;
}

// ---- name, avatar, time ----

bool CKWCollectionItem::EnsureNameText() {
  if (nameText_) return true;
  if (!CreateFrameworkObject69AD(&nameText_) || !nameText_) return false;
  nameText_->SetFont(kFontFace, kRowFontSize);
  nameText_->SetColor(kRowMainTextColor);
  return true;
}

bool CKWCollectionItem::EnsureTimeText() {
  if (timeText_) return true;
  if (!CreateFrameworkObject69AD(&timeText_) || !timeText_) return false;
  timeText_->SetFont(kFontFace, kRowFontSize);
  timeText_->SetColor(kRowSubTextColor);
  return true;
}

bool CKWCollectionItem::EnsureAvatar() {
  if (avatar_) return true;
  if (!CreateImageElement(&avatar_) || !avatar_) return false;
  CKWComPtr<IPWFrame> frame = FrameOf(avatar_);
  frame->SetName(u"avatar");
  frame->SetPos(kRowAvatarLeft, kRowAvatarTop);
  frame->SetSize(kRowAvatarSize, kRowAvatarSize);
  AddChild(frame);
  return true;
}

// Only sets a flag, so several setters in a row cost one layout, done by the next Paint or mouse
// enter.
void CKWCollectionItem::MarkDirty() { layoutDirty_ = true; }

HRESULT CKWCollectionItem::SetUserName(const char16_t* name) {
  // The name is kept beside the text object because ReleaseChildren drops that object and Refresh
  // fills a new one from here. Null counts as empty.
  userName_ = CKWStringW(name ? name : u"");
  if (EnsureNameText()) nameText_->SetObjectText(userName_.c_str());
  MarkDirty();
  return S_OK;
}

HRESULT CKWCollectionItem::GetUserName(CKWStringW* name) {
  // Reads the text object, not userName_, and creates it if needed. After ReleaseChildren the name
  // is in it again only once Refresh or SetUserName has run.
  if (!name || !EnsureNameText()) return E_FAIL;
  return nameText_->GetObjectText(name);
}

HRESULT CKWCollectionItem::SetUserHeadImage(const char16_t* path) {
  headImagePath_ = CKWStringW(path ? path : u"");
  if (EnsureAvatar()) avatar_->SetImage(headImagePath_.c_str());
  MarkDirty();
  return S_OK;
}

HRESULT CKWCollectionItem::GetUserHeadImage(CKWStringW* path) {
  if (!path || !EnsureAvatar()) return E_FAIL;
  return avatar_->GetImage(path);
}

void CKWCollectionItem::UpdateTimeText() {
  if (!EnsureTimeText()) return;
  CKWStringW text;
  // The time stays blank when there is none and while the failure icon is up, so setting a new
  // time on a failed row stores it without showing it.
  if (collectionTime_ != kNoCollectionTime && !iconClickable_) FormatItemTime(text, collectionTime_);
  timeText_->SetObjectText(text.c_str());
  MarkDirty();
}

HRESULT CKWCollectionItem::SetCollectionTime(DWORD time) {
  if (time == collectionTime_) return S_OK;
  collectionTime_ = time;
  UpdateTimeText();
  return S_OK;
}

HRESULT CKWCollectionItem::GetCollectionTime(DWORD* time) {
  if (!time) return E_FAIL;
  *time = collectionTime_;
  return S_OK;
}

HRESULT CKWCollectionItem::GetTimeText(CKWStringW* text) {
  if (text && timeText_) timeText_->GetObjectText(text);
  return S_FALSE;
}

HRESULT CKWCollectionItem::ReleaseChildren() {
  // Removes what shows the avatar, name and time but keeps the stored name, picture path and time,
  // from which Refresh builds them again. The status icon is not touched.
  if (avatar_) {
    CKWComPtr<IPWFrame> frame = FrameOf(avatar_);
    ForwardSlot20(frame);
    frame->Destroy();
    avatar_.Release();
  }
  nameText_.Release();
  timeText_.Release();
  MarkDirty();
  return S_OK;
}

HRESULT CKWCollectionItem::Refresh() {
  BOOL open = FALSE;
  IsInUpdate(&open);
  // Opens an update bracket only if none is open and closes only its own, so a caller already
  // inside a bracket keeps control of when it ends.
  if (!open) BeginUpdate();
  SetUserName(userName_.c_str());
  SetUserHeadImage(headImagePath_.c_str());
  UpdateTimeText();
  if (!open) EndUpdate();
  return S_OK;
}

// ---- status ----

bool CKWCollectionItem::EnsureStatusIcon() {
  if (statusIcon_) return true;
  if (!CreateImageElement(&statusIcon_) || !statusIcon_) return false;
  CKWComPtr<IPWFrame> frame = FrameOf(statusIcon_);
  frame->SetName(u"statusIcon");
  frame->SetAnchor(u"right,top");
  // The right margin is the same as that of the time text, so icon and time share one place; this
  // is why SetStatus blanks the time when it shows the icon.
  frame->SetMargins(PWRect{0, kRowAvatarTop - kRowStatusIconRaise, kRowRightMargin, 0});
  // Starts hidden, as SetStatus creates the icon for any changed status, including those that show
  // none.
  frame->SetHidden(TRUE);
  AddChild(frame);
  return true;
}

void CKWCollectionItem::StartAnimation() {
  if (timer_) KWTimer::SetInterval(kRowSendingAnimationMs, timer_.get(), kUiTimerRowSendingAnimation);
}

void CKWCollectionItem::StopAnimation() {
  if (timer_) KWTimer::EraseTimerCallback(timer_.get(), kUiTimerRowSendingAnimation);
}

HRESULT CKWCollectionItem::SetStatus(DWORD status, IKWData* /*item*/) {
  // Repeating the current status must not restart the animation. A status that none of the
  // branches below handles is only recorded; icon, timer and time text stay as they were.
  if (status == status_) return S_OK;
  EnsureStatusIcon();
  CKWComPtr<IPWFrame> icon = FrameOf(statusIcon_);
  if (status == ItemStatus_Uploading) {
    if (icon) {
      icon->SetHidden(FALSE);
      icon->SetSize(14, 14);
      statusIcon_->SetImage(ResPath(u"ChatFrame\\Group\\1.png").c_str());
      icon->SetText(u"");
    }
    iconClickable_ = false;
    // Frame 0 matches the 1.png set above, so the first tick moves on to 2.png.
    animationFrame_ = 0;
    StartAnimation();
    if (EnsureTimeText()) timeText_->SetObjectText(u"");
    MarkDirty();
  } else if (IsFailure(status)) {
    if (icon) {
      icon->SetHidden(FALSE);
      icon->SetSize(16, 17);
      statusIcon_->SetImage(ResPath(u"Misc\\Trovary\\Fail.png").c_str());
      const char16_t* tip = status == ItemStatus_StorageFull ? u"Trovary_CapacityExceed_FailTips"
                                                             : u"Trovary_ItemStatus_FailTips";
      icon->SetText(KWLoadString(tip, GetPlatformModuleName().c_str()).c_str());
    }
    // Set only if there is an icon to click. While it is true, UpdateTimeText keeps the time blank
    // and a press on the icon does not select the row.
    iconClickable_ = icon != nullptr;
    StopAnimation();
    if (EnsureTimeText()) timeText_->SetObjectText(u"");
    MarkDirty();
  } else if (status == ItemStatus_Synced) {
    if (icon) icon->SetHidden(TRUE);
    // Has to be cleared before UpdateTimeText below, which would otherwise leave the time blank.
    iconClickable_ = false;
    StopAnimation();
    UpdateTimeText();
  }
  status_ = status;
  return S_OK;
}

void CKWCollectionItem::OnAnimationTick() {
  if (!statusIcon_) return;
  // Frame 0 becomes 1 and shows 2.png; frame 6 wraps to 0 and shows 1.png again.
  animationFrame_ = (animationFrame_ + 1) % kAnimationFrames;
  std::u16string name = GetResPathPrefix().str();
  name += u"ChatFrame\\Group\\";
  name += CKWStringW::FromUtf8(std::to_string(animationFrame_ + 1)).str();
  name += u".png";
  statusIcon_->SetImage(name.c_str());
}

HRESULT CKWCollectionItem::HitTestStatusIcon(PWPoint pt, BOOL* hit) {
  if (!hit) return E_FAIL;
  *hit = FALSE;
  // Only the failure icon can be hit; during sending, or with the icon hidden after a sync, the
  // answer is FALSE with S_OK.
  if (statusIcon_ && iconClickable_) {
    PWRect rc{};
    if (SUCCEEDED(FrameOf(statusIcon_)->GetRect(&rc)) && rc.Contains(pt)) *hit = TRUE;
  }
  return S_OK;
}

// ---- events and painting ----

HRESULT CKWCollectionItem::OnEvent(IPWElement* sender, PWEventArgs* args) {
  // Events of other elements, such as the row's children, skip the state handling but are still
  // passed to the base at the end.
  if (args && sender && IsOwnEvent(sender)) {
    switch (args->id) {
      case kPWEventMouseEnter:
        Input(kInputEnter);
        // The tip is given nameRect_, which may be out of date if a setter ran since the last
        // paint.
        if (layoutDirty_) LayoutRow();
        CKWItemNameTip::Show(static_cast<IPWElement*>(this), userName_.c_str(), nameRect_);
        break;
      case kPWEventMouseLeave:
        Input(kInputLeave);
        CKWItemNameTip::Show(nullptr, nullptr, PWRect{});
        break;
      case kPWEventMouseDown: {
        BOOL onIcon = FALSE;
        HitTestStatusIcon(args->pt, &onIcon);
        // A press on the failure icon is left to whoever handles the icon and does not select the
        // row.
        if (!onIcon) Input(kInputPress);
        break;
      }
      case kPWEventSizeChanged:
        MarkDirty();
        break;
      default:
        break;
    }
  }
  return CKWControlBase::OnEvent(sender, args);
}

bool CKWCollectionItem::IsOwnEvent(IPWElement* sender) {
  if (sender == static_cast<IPWElement*>(this)) return true;
  // Wrapped in a per-type item, the row's events name the item: the outermost object.
  CKWComPtr<IUnknown> outer;
  // The sender is an IPWElement pointer, so the outer object is asked for that same interface
  // before the two are compared.
  CKWComPtr<IPWElement> element;
  if (FAILED(GetOuter(&outer)) || !outer) return false;
  outer->QueryInterface(KW_IID(IPWElement), reinterpret_cast<void**>(&element));
  return element.get() == sender;
}

void CKWCollectionItem::LayoutRow() {
  // Works from the right: the time takes its width and the margin first, and the name gets what is
  // left. The rectangles are in row coordinates; Paint moves them to the window.
  layoutDirty_ = false;
  PWSize avatarSize{}, nameSize{}, timeSize{};
  if (avatar_) FrameOf(avatar_)->GetSize(&avatarSize);
  if (nameText_) nameText_->Measure(&nameSize);
  if (timeText_) timeText_->Measure(&timeSize);
  PWRect r{};
  GetClientRect(&r);
  PWRect area = r;
  if (avatar_) {
    FrameOf(avatar_)->GetRect(&avatarRect_);
    // With an avatar the texts start to its right and at a top that depends on the font; without
    // one they start at the client area's corner.
    area.left = r.left + kRowAvatarLeft + avatarSize.cx;
    area.top = r.top + (Util::Misc::IsEnableYaHei() ? kRowTextTop : kRowTextTopNoYaHei);
  }
  timeRect_ = {};
  if (timeText_) {
    timeRect_ = {area.right - kRowRightMargin - timeSize.cx, area.top, area.right - kRowRightMargin,
                 area.top + timeSize.cy};
    area.right -= kRowRightMargin + timeSize.cx;
  }
  nameRect_ = {};
  if (nameText_) {
    // With area.left 50 and area.right 240 the name may take 190 less kRowNameSlack, or its
    // measured width if that is smaller. A very narrow row would give a negative width, which
    // becomes 0.
    int32_t width = std::max(0, std::min(nameSize.cx, area.right - area.left - kRowNameSlack));
    nameRect_ = {area.left + kRowNameGap, area.top, area.left + kRowNameGap + width, area.top + nameSize.cy};
  }
}

HRESULT CKWCollectionItem::Paint(IPWCanvas* canvas) {
  HRESULT hr = CKWControlBase::Paint(canvas);
  // Any result but S_OK, S_FALSE included, ends painting here without name, time or cover.
  if (hr != S_OK) return hr;
  if (layoutDirty_) LayoutRow();
  PWPoint o{};
  Util::PW::FramePoint2WindowPoint(static_cast<IPWElement*>(this), &o);
  // With the row at 100,40 in the window, a rectangle starting at 10,5 is drawn at 110,45.
  auto shifted = [&](PWRect rc) { return PWRect{rc.left + o.x, rc.top + o.y, rc.right + o.x, rc.bottom + o.y}; };
  CKWStringW text;
  if (nameText_ && SUCCEEDED(nameText_->GetObjectText(&text)) && !text.str().empty()) {
    DWORD color = kRowMainTextColor;
    nameText_->GetColor(&color);
    canvas->SetCurrentElement(u"userName");
    canvas->DrawText(shifted(nameRect_), text.c_str(), color);
  }
  if (timeText_ && SUCCEEDED(timeText_->GetObjectText(&text)) && !text.str().empty()) {
    DWORD color = kRowSubTextColor;
    timeText_->GetColor(&color);
    canvas->SetCurrentElement(u"collectionTime");
    canvas->DrawText(shifted(timeRect_), text.c_str(), color);
  }
  // Drawn after the base has painted the children, so the cover lies over the avatar picture.
  if (avatar_) {
    IPWTexture* cover = GetHeadCover(kHeadCoverOfRows);
    CKWStringW path;
    if (cover && SUCCEEDED(cover->GetTexturePath(&path))) {
      PWRect rc{};
      FrameOf(avatar_)->GetRect(&rc);
      canvas->SetCurrentElement(u"headCover");
      canvas->DrawPicture(shifted(rc), path.c_str());
    }
  }
  return hr;
}

// ---- selection and size ----

HRESULT CKWCollectionItem::IsSelected(BOOL* selected) {
  if (!selected) return E_FAIL;
  BYTE s = 0;
  *selected = SUCCEEDED(GetState(&s)) && s == kRowStatePressed ? TRUE : FALSE;
  return S_OK;
}

HRESULT CKWCollectionItem::SetSelected(BOOL selected) {
  // Without a selection host the call changes nothing, not even the row's own state.
  if (!selectionHost_) return S_OK;
  SetState(selected == 1 ? kRowStatePressed : kRowStateNormal);
  if (selected) {
    // The host is told of the outermost object: a per-type item, not its inner row.
    CKWComPtr<IUnknown> outer;
    CKWComPtr<IKWSelectableItem> item;
    if (SUCCEEDED(GetOuter(&outer)) && outer)
      outer->QueryInterface(KW_IID(IKWSelectableItem), reinterpret_cast<void**>(&item));
    // The local reference keeps the host alive during the call, even if the host clears
    // selectionHost_ from inside it. The state is already set by then, so a host that asks sees
    // the row as selected.
    CKWComPtr<IKWItemSelectionHost> host = selectionHost_;
    host->OnItemSelected(item ? item.get() : static_cast<IKWSelectableItem*>(this));
  }
  return S_OK;
}

HRESULT CKWCollectionItem::SetSelectionHost(IKWItemSelectionHost* host) {
  selectionHost_ = host;
  return S_OK;
}

HRESULT CKWCollectionItem::CalcSize(int32_t /*widthLimit*/, int32_t /*heightLimit*/, PWSize* size) {
  // Both limits are ignored; the size comes from the row and its parent.
  return RowSizeInParent(this, true, size);
}

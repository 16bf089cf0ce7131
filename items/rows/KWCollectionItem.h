// The list row of the collection list: background by state, the collector's avatar, name and
// collection time, a line along the bottom and a status icon (an animation while the item is
// being sent, a failure icon with a tip). Per-type items wrap one as their inner row.
#pragma once

#include "client/basalt/KWTimer.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWDrawAttribute.h"
#include "public/IKWCollectionItem.h"

class CKWCollectionItem;

// The row's timer callback: the timer service holds it, not the row, so a row that goes away
// with a timer still set is never kept alive nor called back.
class CKWRowTimerCallback : public IKWTimerCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()
  explicit CKWRowTimerCallback(CKWCollectionItem* row) : row_(row) {}
  void Detach() { row_ = nullptr; }
  HRESULT OnTimer(DWORD timerId) override;
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }

 private:
  CKWCollectionItem* row_;
};

class CKWCollectionItem : public CKWControlBase<IKWCollectionItem, IPWFrame>,
                          public IKWSelectableItem,
                          public IKWMeasurableItem,
                          public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionItem)
    KW_INTERFACE_ENTRY(IKWSelectableItem)
    KW_INTERFACE_ENTRY(IKWMeasurableItem)
  KW_END_INTERFACE_MAP()

  CKWCollectionItem();
  ~CKWCollectionItem() override;

  // ---- IKWCollectionItem ----
  HRESULT SetNormalBackground(const char16_t* background) override;
  HRESULT SetHoverBackground(const char16_t* background) override;
  HRESULT SetPressedBackground(const char16_t* background) override;
  HRESULT GetItemId(DWORD* id) override;
  HRESULT GetItemType(DWORD* type) override;
  HRESULT SetFolderId(DWORD folderId) override;
  HRESULT GetFolderId(DWORD* folderId) override;
  HRESULT SetUserName(const char16_t* name) override;
  HRESULT GetUserName(CKWStringW* name) override;
  HRESULT SetUserHeadImage(const char16_t* path) override;
  HRESULT GetUserHeadImage(CKWStringW* path) override;
  HRESULT SetCollectionTime(DWORD time) override;
  HRESULT GetCollectionTime(DWORD* time) override;
  HRESULT SetState(BYTE state) override;
  HRESULT GetState(BYTE* state) override;
  HRESULT ReleaseChildren() override;
  HRESULT Refresh() override;
  HRESULT HitTestStatusIcon(PWPoint pt, BOOL* hit) override;
  HRESULT SetStatus(DWORD status, IKWData* item) override;
  HRESULT GetTimeText(CKWStringW* text) override;

  // ---- framework operations the row handles itself ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT SetAttributes(IKWData* attributes) override;
  HRESULT FinalDestroy() override;
  // Mouse enter, leave and press, and size changes of the row; then passed on.
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;
  // The framework paints background and children; the row then draws its name and time and
  // the avatar's cover.
  HRESULT Paint(IPWCanvas* canvas) override;

  // ---- IKWSelectableItem ----
  HRESULT IsSelected(BOOL* selected) override;
  HRESULT SetSelected(BOOL selected) override;
  HRESULT SetSelectionHost(IKWItemSelectionHost* host) override;
  // ---- IKWMeasurableItem ----
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

  // One tick of the sending animation.
  void OnAnimationTick();

  // What the last layout placed (row coordinates); tests and the name tip read them.
  PWRect NameRect() const { return nameRect_; }
  PWRect TimeRect() const { return timeRect_; }

 private:
  void Build(IKWData* data, HRESULT* result);
  bool EnsureNameText();
  bool EnsureTimeText();
  bool EnsureAvatar();
  bool EnsureStatusIcon();
  void ApplyBackground(BYTE state);
  void UpdateTimeText();
  void MarkDirty();
  void LayoutRow();
  bool IsOwnEvent(IPWElement* sender);
  // The state input of a mouse event; true when the state moved (the new state shown).
  bool Input(DWORD input);
  void StartAnimation();
  void StopAnimation();

  DWORD itemId_ = 0;
  DWORD folderId_ = 0;
  DWORD itemType_ = 0;
  DWORD status_ = 0;
  CKWComPtr<IKWItemSelectionHost> selectionHost_;
  CKWStringW normalBackground_, hoverBackground_, pressedBackground_;
  bool hasNormal_ = false, hasHover_ = false, hasPressed_ = false;
  CKWComPtr<IPWStateObject> state_;
  bool layoutDirty_ = true;
  CKWComPtr<IPWImage> avatar_;
  CKWComPtr<IPWTextObject> nameText_;
  CKWComPtr<IPWTextObject> timeText_;
  PWRect nameRect_{};
  PWRect timeRect_{};
  PWRect avatarRect_{};
  DWORD collectionTime_ = 0;
  CKWStringW headImagePath_;
  CKWStringW userName_;
  DWORD animationFrame_ = 0;
  bool iconClickable_ = false;
  CKWComPtr<IPWImage> statusIcon_;
  CKWComPtr<CKWObject<CKWRowTimerCallback>> timer_;
};


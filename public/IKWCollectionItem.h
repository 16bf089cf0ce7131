// The list row of the collection list and what the list control reaches it by: the row
// interface, the selectable-item interface (selection driven by the list) and the measuring
// interface (the row's height in the list). Per-type items answer all three, forwarding to their
// inner row what they do not replace.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/pw/IPWElement.h"

// States of a row (IKWCollectionItem::SetState / GetState).
enum KWRowState : BYTE {
  kRowStateNormal = 0,
  kRowStateHover = 1,
  kRowStatePressed = 2,
};

// A row's background is a picture, as the framework draws backgrounds.
struct IKWCollectionItem : IPWFrame {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809101");
  // Kept (replacing the previous one) and shown at once while the row is in that state.
  virtual HRESULT SetNormalBackground(const char16_t* background) = 0;
  virtual HRESULT SetHoverBackground(const char16_t* background) = 0;
  virtual HRESULT SetPressedBackground(const char16_t* background) = 0;
  // The getters answer E_FAIL for a missing out-pointer.
  virtual HRESULT GetItemId(DWORD* id) = 0;
  virtual HRESULT GetItemType(DWORD* type) = 0;
  virtual HRESULT SetFolderId(DWORD folderId) = 0;
  virtual HRESULT GetFolderId(DWORD* folderId) = 0;
  virtual HRESULT SetUserName(const char16_t* name) = 0;
  virtual HRESULT GetUserName(CKWStringW* name) = 0;
  virtual HRESULT SetUserHeadImage(const char16_t* path) = 0;
  virtual HRESULT GetUserHeadImage(CKWStringW* path) = 0;
  // Seconds; 0xFFFFFFFF shows no time.
  virtual HRESULT SetCollectionTime(DWORD time) = 0;
  virtual HRESULT GetCollectionTime(DWORD* time) = 0;
  virtual HRESULT SetState(BYTE state) = 0;
  virtual HRESULT GetState(BYTE* state) = 0;
  // Drops the row's children (avatar, texts; a per-type item also its content panel).
  virtual HRESULT ReleaseChildren() = 0;
  // Shows name, avatar and time again, inside one update bracket unless one is open.
  virtual HRESULT Refresh() = 0;
  // Whether a point of the row lies on a status icon that can be clicked (a failure).
  virtual HRESULT HitTestStatusIcon(PWPoint pt, BOOL* hit) = 0;
  // Shows the item's sending state (Status.dwStatus); the item tree is not read.
  virtual HRESULT SetStatus(DWORD status, IKWData* item) = 0;
  // The time text shown now; S_FALSE whatever it is.
  virtual HRESULT GetTimeText(CKWStringW* text) = 0;

 protected:
  ~IKWCollectionItem() = default;
};

struct IKWSelectableItem;

// The list's side of the selection: told which row became the selected one.
struct IKWItemSelectionHost : IUnknown {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809102");
  virtual HRESULT OnItemSelected(IKWSelectableItem* item) = 0;

 protected:
  ~IKWItemSelectionHost() = default;
};

struct IKWSelectableItem : IUnknown {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809103");
  // E_FAIL for a missing out-pointer; TRUE exactly while the row is pressed (selected).
  virtual HRESULT IsSelected(BOOL* selected) = 0;
  // Only while a host is set; a selected row tells the host.
  virtual HRESULT SetSelected(BOOL selected) = 0;
  virtual HRESULT SetSelectionHost(IKWItemSelectionHost* host) = 0;

 protected:
  ~IKWSelectableItem() = default;
};

struct IKWMeasurableItem : IUnknown {
  KW_DECLARE_IID("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809104");
  // The size the row takes in the list; -1 is no limit.
  virtual HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) = 0;

 protected:
  ~IKWMeasurableItem() = default;
};

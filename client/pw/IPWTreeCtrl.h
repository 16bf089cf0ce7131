// The tree control's interface, its entry states, hit flags, styles and fixed geometry.
#pragma once

#include "client/pw/IPWElement.h"

// Items are handles (never 0); kPWTreeRoot is the invisible root.
inline constexpr DWORD kPWTreeRoot = 0;
// Where InsertTreeItemAfter puts an entry among its siblings, besides after a sibling.
inline constexpr DWORD kPWTreeFirst = 0xFFFF0001u;
inline constexpr DWORD kPWTreeLast = 0xFFFF0002u;
// Entry states (GetTreeItemState masks).
inline constexpr DWORD kPWTreeStateSelected = 0x0002u;
inline constexpr DWORD kPWTreeStateExpanded = 0x0020u;
// What a point hits (HitTestTree flags).
inline constexpr DWORD kPWTreeHitNowhere = 0x0001u;
inline constexpr DWORD kPWTreeHitOnIcon = 0x0002u;
inline constexpr DWORD kPWTreeHitOnLabel = 0x0004u;
inline constexpr DWORD kPWTreeHitOnIndent = 0x0008u;
inline constexpr DWORD kPWTreeHitOnButton = 0x0010u;
inline constexpr DWORD kPWTreeHitOnRight = 0x0020u;
inline constexpr DWORD kPWTreeHitBelow = 0x0200u;
// Tree styles: the expand button of each entry; pictures shown before the texts.
inline constexpr DWORD kPWTreeStyleButtons = 0x0001u;
inline constexpr DWORD kPWTreeStylePictures = 0x0100u;
// The fixed geometry of entries: rows of this height, children indented by this much, the
// expand button and the picture this wide.
inline constexpr int32_t kPWTreeRowHeight = 24;
inline constexpr int32_t kPWTreeIndent = 16;
inline constexpr int32_t kPWTreeButtonWidth = 12;
inline constexpr int32_t kPWTreePictureWidth = 16;

// The tree control. The entries of expanded parents are laid out in rows from the top; an
// entry's row holds, from its indent, the expand button (style kPWTreeStyleButtons), the picture
// (kPWTreeStylePictures) and the text. Each visible entry is painted through kPWEventDrawEntry
// (owner draw), else as its picture and text. Mouse and drag events raised on the tree carry the
// entry under their point in PWEventArgs::item, so the tree serves as a drop target.
struct IPWTreeCtrl : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F5002B");
  virtual HRESULT InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) = 0;
  virtual HRESULT DeleteTreeItem(DWORD item) = 0;
  virtual HRESULT SetTreeItemText(DWORD item, const char16_t* text) = 0;
  virtual HRESULT GetTreeItemText(DWORD item, CKWStringW* text) = 0;
  virtual HRESULT GetTreeItemData(DWORD item, DWORD* data) = 0;
  virtual HRESULT GetTreeChildren(DWORD item, IKWArray** children) = 0;
  // Raises kPWEventTreeSelChanged with the item in `param` when the selection moves.
  virtual HRESULT SelectTreeItem(DWORD item) = 0;
  virtual HRESULT GetSelectedTreeItem(DWORD* item) = 0;
  virtual HRESULT ExpandTreeItem(DWORD item, BOOL expand) = 0;
  virtual HRESULT IsTreeItemExpanded(DWORD item, BOOL* expanded) = 0;
  // `after`: a sibling, kPWTreeFirst or kPWTreeLast; E_INVALIDARG for an entry of another parent.
  virtual HRESULT InsertTreeItemAfter(DWORD parent, DWORD after, const char16_t* text, DWORD data,
                                      DWORD* item) = 0;
  // The sibling before an entry; S_FALSE and 0 for the first.
  virtual HRESULT GetPrevSiblingItem(DWORD item, DWORD* prev) = 0;
  virtual HRESULT GetParentItem(DWORD item, DWORD* parent) = 0;
  // The entry under a point of the client area (0 when none) and what of it the point hits.
  virtual HRESULT HitTestTree(PWPoint pt, DWORD* flags, DWORD* item) = 0;
  // The entry's row (or only its text) in client coordinates; E_FAIL while a parent is folded.
  virtual HRESULT GetTreeItemRect(DWORD item, BOOL textOnly, PWRect* rc) = 0;
  virtual HRESULT GetTreeItemState(DWORD item, DWORD mask, DWORD* state) = 0;
  virtual HRESULT SetTreeItemPictures(DWORD item, const char16_t* normal, const char16_t* selected) = 0;
  virtual HRESULT GetTreeItemPictures(DWORD item, CKWStringW* normal, CKWStringW* selected) = 0;
  // Children, or marked as having them (entries filled when they unfold).
  virtual HRESULT SetTreeItemHasChildren(DWORD item, BOOL hasChildren) = 0;
  virtual HRESULT TreeItemHasChildren(DWORD item, BOOL* hasChildren) = 0;
  // The visible entries in row order.
  virtual HRESULT GetVisibleTreeItems(IKWArray** items) = 0;
  // What the tree draws with, for an owner that draws entries itself: the expand button's
  // picture (skin attributes "expandedButton", "collapsedButton") and its size, the selected
  // entry's background ("selectedBackground", a drawing description) and the size of entry pictures.
  // E_FAIL for a picture or background the skin does not give.
  virtual HRESULT GetTreeButtonPicture(BOOL expanded, CKWStringW* picture, PWSize* size) = 0;
  virtual HRESULT GetTreeSelectedBackground(CKWStringW* drawing) = 0;
  virtual HRESULT GetTreePictureSize(PWSize* size) = 0;

 protected:
  ~IPWTreeCtrl() = default;
};

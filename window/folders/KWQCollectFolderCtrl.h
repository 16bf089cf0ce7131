// The tree control of the folder pane: the framework tree wrapped, entries painted as name and
// grey count (the new-folder entry in blue, the hovered one on the hover background), the hand
// cursor over the new-folder entry, Enter folding and unfolding, and drops of collected items
// from the list turned into the control's drag-over query and drop events.
#pragma once

#include <map>

#include "client/pw/IPWTreeCtrl.h"
#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlBase.h"
#include "window/folders/IKWQCollectFolderCtrl.h"

class CKWQCollectFolderCtrl : public CKWFrameForwarder<IKWQCollectFolderCtrl, IPWFrame>,
                              public IPWTreeCtrl,
                              public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWQCollectFolderCtrl);
  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWQCollectFolderCtrl)
    KW_INTERFACE_ENTRY(IPWTreeCtrl)
  KW_END_INTERFACE_MAP()

  CKWQCollectFolderCtrl();

  // ---- overrides ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT SetAttributes(IKWData* attributes) override;
  HRESULT OnEvent(IPWElement* sender, PWEventArgs* args) override;

  // ---- own operations ----
  HRESULT SetItemHoverBkg(IPWDrawObject* background) override;
  HRESULT GetItemHoverBkg(IPWDrawObject** background) override;
  HRESULT SetItemCountText(DWORD entry, const char16_t* text) override;
  HRESULT GetItemCountText(DWORD entry, CKWStringW* text) override;
  HRESULT SetItemKind(DWORD entry, DWORD kind) override;
  HRESULT GetItemKind(DWORD entry, DWORD* kind) override;

  // ---- the tree's operations, forwarded ----
  HRESULT InsertTreeItem(DWORD parent, const char16_t* text, DWORD data, DWORD* item) override;
  HRESULT DeleteTreeItem(DWORD item) override;
  HRESULT SetTreeItemText(DWORD item, const char16_t* text) override;
  HRESULT GetTreeItemText(DWORD item, CKWStringW* text) override;
  HRESULT GetTreeItemData(DWORD item, DWORD* data) override;
  HRESULT GetTreeChildren(DWORD item, IKWArray** children) override;
  HRESULT SelectTreeItem(DWORD item) override;
  HRESULT GetSelectedTreeItem(DWORD* item) override;
  HRESULT ExpandTreeItem(DWORD item, BOOL expand) override;
  HRESULT IsTreeItemExpanded(DWORD item, BOOL* expanded) override;
  HRESULT InsertTreeItemAfter(DWORD parent, DWORD after, const char16_t* text, DWORD data, DWORD* item) override;
  HRESULT GetPrevSiblingItem(DWORD item, DWORD* prev) override;
  HRESULT GetParentItem(DWORD item, DWORD* parent) override;
  HRESULT HitTestTree(PWPoint pt, DWORD* flags, DWORD* item) override;
  HRESULT GetTreeItemRect(DWORD item, BOOL textOnly, PWRect* rc) override;
  HRESULT GetTreeItemState(DWORD item, DWORD mask, DWORD* state) override;
  HRESULT SetTreeItemPictures(DWORD item, const char16_t* normal, const char16_t* selected) override;
  HRESULT GetTreeItemPictures(DWORD item, CKWStringW* normal, CKWStringW* selected) override;
  HRESULT SetTreeItemHasChildren(DWORD item, BOOL hasChildren) override;
  HRESULT TreeItemHasChildren(DWORD item, BOOL* hasChildren) override;
  HRESULT GetVisibleTreeItems(IKWArray** items) override;
  HRESULT GetTreeButtonPicture(BOOL expanded, CKWStringW* picture, PWSize* size) override;
  HRESULT GetTreeSelectedBackground(CKWStringW* drawing) override;
  HRESULT GetTreePictureSize(PWSize* size) override;

  DWORD HoverEntry() const { return hover_; }

 private:
  struct EntryRecord {
    DWORD kind = kFolderEntryKindDefault;
    CKWStringW countText;
  };
  static constexpr DWORD kFolderEntryKindDefault = 1;

  EntryRecord& Record(DWORD entry) { return records_[entry]; }
  DWORD KindOf(DWORD entry) const;
  // The entry under the mouse cursor (the drag reads the cursor, as the system tells targets).
  DWORD EntryAtCursor();
  void Repaint();
  void OnMouseMove(PWEventArgs* args);
  void OnKeyDown(PWEventArgs* args);
  void OnDragOver(PWEventArgs* args);
  void OnDrop(PWEventArgs* args);
  void OnDrawEntry(PWEventArgs* args);
  // Fires one of the control's own events to its subscribers.
  void FireOwnEvent(DWORD id, IKWData* data);

  CKWComPtr<IPWTreeCtrl> tree_;
  DWORD hover_ = 0;
  std::map<DWORD, EntryRecord> records_;
  CKWComPtr<IPWDrawObject> hoverBackground_;
  CKWComPtr<IPWTextObject> textDrawer_;
};

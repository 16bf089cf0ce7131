// The tree control: entries in sibling order under an invisible root, their states and
// pictures, rows laid out from the top, hit tests, owner draw, and the entry under a drag.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/pw/PWElementImpl.h"

// Callers know an entry by its DWORD handle, which is also its key in nodes_. This state is
// separate from the treeNodes_ map behind the tree methods of CPWElement, so a tree operation left
// to the base class would not see these entries.
class CPWTreeCtrl : public CPWElement, public IPWTreeCtrl {
 public:
  explicit CPWTreeCtrl(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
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

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;
  void PrepareEvent(PWEventArgs* args) override;
  void DefaultAction(PWEventArgs* args) override;
  void PaintContent(IPWCanvas* canvas, PWRect rc) override;

 private:
  // A link between two entries is held at both ends, as parent in the lower one and as a handle in
  // children of the upper one, so the two must change together.
  struct Node {
    DWORD parent = 0;
    std::u16string text;
    DWORD data = 0;
    bool expanded = false;
    // Lets an entry count as a parent while its children list is still empty, see HasChildren.
    bool markedWithChildren = false;
    std::u16string picture;
    std::u16string selectedPicture;
    // The vector holds the sibling order. Putting new entry 3 after 1 in {1, 2} gives {1, 3, 2},
    // an order the sorted keys of nodes_ could not express.
    std::vector<DWORD> children;
  };
  std::vector<DWORD>* ChildrenOf(DWORD item);
  int32_t Depth(DWORD item) const;
  // The entries of unfolded parents in row order.
  std::vector<DWORD> VisibleItems() const;
  void AppendVisible(const std::vector<DWORD>& items, std::vector<DWORD>* out) const;
  // The row of a visible entry and the left edge of its text (client coordinates).
  PWRect RowRect(size_t row) const;
  int32_t TextLeft(DWORD item) const;
  // An entry with no children but with the mark set answers true, so do not take true to mean that
  // node.children has a first element.
  bool HasChildren(const Node& node) const { return !node.children.empty() || node.markedWithChildren; }

  // A std::map keeps its elements in place, so a pointer to one Node survives the insertion of
  // others but not the erasure of that Node.
  std::map<DWORD, Node> nodes_;
  std::vector<DWORD> roots_;
  // Starts at 1, which leaves 0 free to mean no selection in selected_.
  DWORD nextItem_ = 1;
  DWORD selected_ = 0;
  std::u16string expandedButton_;
  std::u16string collapsedButton_;
  std::u16string selectedBackground_;
};

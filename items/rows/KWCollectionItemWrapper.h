// The base of every per-type list item: an inner list row (made by the row interface's id),
// the row interface forwarded to it except what the item replaces, the selectable-item
// interface forwarded too, and the measuring interface left to the item.
#pragma once

#include "items/base/KWControlBase.h"
#include "public/IKWCollectionItem.h"

// Map entries shared by the items; an item lists them between KW_BEGIN_INTERFACE_MAP and
// KW_END_INTERFACE_MAP and adds its own row interface after them. The three interfaces named here
// are the ones the wrapper implements, so a new interface base on the wrapper needs an entry here
// as well.
#define KW_COLLECTION_ITEM_ENTRIES()      \
  KW_CONTROL_BASE_ENTRIES()               \
  KW_INTERFACE_ENTRY(IKWCollectionItem)   \
  KW_INTERFACE_ENTRY(IKWSelectableItem)   \
  KW_INTERFACE_ENTRY(IKWMeasurableItem)

// TMain is the item's own row interface, for example IKWCollectionTextItem. An item overrides only
// the calls it changes and calls the wrapper's version of the same method to reach the inner row,
// as the text item does in Refresh and Paint. An override that leaves that call out cuts the inner
// row off from the request.
template <class TMain = IKWCollectionItem>
class CKWCollectionItemWrapper : public CKWControlBase<TMain, IKWCollectionItem>,
                                 public IKWSelectableItem,
                                 public IKWMeasurableItem {
  // The overrides below are methods of IKWCollectionItem and reach the inner row through pointers
  // to its members, so TMain has to be that interface or derive from it. The default argument
  // passes too, because is_base_of_v is true for a class and itself.
  static_assert(std::is_base_of_v<IKWCollectionItem, TMain>, "an item is a row");

 public:
  // ---- IKWCollectionItem, forwarded to the inner row ----
  HRESULT SetNormalBackground(const char16_t* background) override { return this->Forward(&IKWCollectionItem::SetNormalBackground, background); }
  HRESULT SetHoverBackground(const char16_t* background) override { return this->Forward(&IKWCollectionItem::SetHoverBackground, background); }
  HRESULT SetPressedBackground(const char16_t* background) override { return this->Forward(&IKWCollectionItem::SetPressedBackground, background); }
  HRESULT GetItemId(DWORD* id) override { return this->Forward(&IKWCollectionItem::GetItemId, id); }
  HRESULT GetItemType(DWORD* type) override { return this->Forward(&IKWCollectionItem::GetItemType, type); }
  HRESULT SetFolderId(DWORD folderId) override { return this->Forward(&IKWCollectionItem::SetFolderId, folderId); }
  HRESULT GetFolderId(DWORD* folderId) override { return this->Forward(&IKWCollectionItem::GetFolderId, folderId); }
  HRESULT SetUserName(const char16_t* name) override { return this->Forward(&IKWCollectionItem::SetUserName, name); }
  HRESULT GetUserName(CKWStringW* name) override { return this->Forward(&IKWCollectionItem::GetUserName, name); }
  HRESULT SetUserHeadImage(const char16_t* path) override { return this->Forward(&IKWCollectionItem::SetUserHeadImage, path); }
  HRESULT GetUserHeadImage(CKWStringW* path) override { return this->Forward(&IKWCollectionItem::GetUserHeadImage, path); }
  HRESULT SetCollectionTime(DWORD time) override { return this->Forward(&IKWCollectionItem::SetCollectionTime, time); }
  HRESULT GetCollectionTime(DWORD* time) override { return this->Forward(&IKWCollectionItem::GetCollectionTime, time); }
  HRESULT SetState(BYTE state) override { return this->Forward(&IKWCollectionItem::SetState, state); }
  HRESULT GetState(BYTE* state) override { return this->Forward(&IKWCollectionItem::GetState, state); }
  // An item with children of its own releases them first and then calls this, so that the inner
  // row releases its part too.
  HRESULT ReleaseChildren() override { return this->Forward(&IKWCollectionItem::ReleaseChildren); }
  HRESULT Refresh() override { return this->Forward(&IKWCollectionItem::Refresh); }
  HRESULT HitTestStatusIcon(PWPoint pt, BOOL* hit) override { return this->Forward(&IKWCollectionItem::HitTestStatusIcon, pt, hit); }
  HRESULT SetStatus(DWORD status, IKWData* item) override { return this->Forward(&IKWCollectionItem::SetStatus, status, item); }
  HRESULT GetTimeText(CKWStringW* text) override { return this->Forward(&IKWCollectionItem::GetTimeText, text); }

  // ---- IKWSelectableItem, forwarded to the inner row (E_FAIL when it lacks it) ----
  HRESULT IsSelected(BOOL* selected) override { return ForwardSelectable(&IKWSelectableItem::IsSelected, selected); }
  HRESULT SetSelected(BOOL selected) override { return ForwardSelectable(&IKWSelectableItem::SetSelected, selected); }
  HRESULT SetSelectionHost(IKWItemSelectionHost* host) override { return ForwardSelectable(&IKWSelectableItem::SetSelectionHost, host); }

  // ---- IKWMeasurableItem: the inner row's answer unless the item measures its content ----
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override {
    // E_FAIL is the answer when the inner row does not offer the measuring interface. The text and
    // unknown items replace this method completely and work out their height themselves.
    return this->template ForwardSecondary<IKWMeasurableItem>(E_FAIL, &IKWMeasurableItem::CalcSize, widthLimit,
                                                              heightLimit, size);
  }

 private:
  // P comes from the method's signature and A from the arguments, and they must stay separate
  // packs: IsSelected passes a BOOL* variable, which gives P = BOOL* but A = BOOL*&, and a single
  // pack could not be deduced as both.
  template <class... P, class... A>
  HRESULT ForwardSelectable(HRESULT (IKWSelectableItem::*op)(P...), A&&... args) {
    // The base class depends on TMain, so the word template is needed here; without it the
    // compiler reads the following < as a comparison.
    return this->template ForwardSecondary<IKWSelectableItem>(E_FAIL, op, std::forward<A>(args)...);
  }
};

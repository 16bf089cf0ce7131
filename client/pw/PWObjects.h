// The framework's objects that are not elements: boxes, the popup menu, text, state and texture
// objects (private to the framework).
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"

class CPWMsgBox : public IPWMsgBox, public IPWInputBox, public CKWObjectRoot {
 public:
  explicit CPWMsgBox(bool input) : input_(input) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv);
  HRESULT SetCaption(const char16_t* caption) override;
  HRESULT SetMessage(const char16_t* text) override;
  HRESULT SetBoxStyle(DWORD style) override;
  HRESULT SetPrompt(const char16_t* prompt) override;
  HRESULT SetInputText(const char16_t* text) override;
  HRESULT GetInputText(CKWStringW* text) override;
  HRESULT DoModal(DWORD ownerHwnd, int32_t* answer) override;
  HRESULT CenterWindow(DWORD ownerHwnd) override;
  HRESULT Show() override;

 private:
  bool input_;
  std::u16string caption_, text_, input_text_;
  DWORD style_ = 0;
  bool open_ = false;
  int placedAgain_ = 0;
  int shownAgain_ = 0;
};

class CPWPopupMenu : public IPWPopupMenu, public IPWElement, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWPopupMenu)
    KW_INTERFACE_ENTRY(IPWElement)
  KW_END_INTERFACE_MAP()
  CPWPopupMenu();
  ~CPWPopupMenu() override;

  HRESULT AppendMenuItem(DWORD command, const char16_t* text, DWORD flags) override;
  HRESULT AppendSeparator() override;
  HRESULT GetMenuItemCount(DWORD* count) override;
  HRESULT SetMenuSink(IPWElementEventSink* sink) override;
  HRESULT TrackPopup(PWPoint screenPt, DWORD ownerHwnd) override;
  HRESULT CreateMenuWindow(IPWElement* parent, IKWData* data) override;
  HRESULT CreateMenuItem(IPWFrame** item) override;
  HRESULT AppendItem(IPWFrame* item) override;
  HRESULT ShowMenu(DWORD flags, int32_t x, int32_t y) override;
  HRESULT GetItemElement(DWORD index, IPWFrame** item) override;
  HRESULT GetItemElementCount(DWORD* count) override;
  HRESULT GetShownAt(PWPoint* pt) override;
  HRESULT SetItemSubMenu(IPWFrame* item, IPWPopupMenu* subMenu) override;
  HRESULT GetItemSubMenu(DWORD index, IPWPopupMenu** subMenu) override;

  HRESULT GetElementId(DWORD* id) override;
  HRESULT GetKind(DWORD* kind) override;
  HRESULT SetName(const char16_t* name) override;
  HRESULT GetName(CKWStringW* name) override;
  HRESULT AddDestroyListener(IPWDestroyListener* listener) override;
  HRESULT RemoveDestroyListener(IPWDestroyListener* listener) override;
  HRESULT GetFrameworkCore(void** core) override;

  // The open menu's choice: sends the command of the item with that text; E_FAIL for no such
  // enabled item.
  HRESULT Choose(const std::u16string& text);
  // The same in the sub-menu of the item with that text.
  HRESULT ChooseInSubMenu(const std::u16string& text, const std::u16string& subText);
  void Dismiss();

 private:
  struct Item {
    DWORD command;
    std::u16string text;
    DWORD flags;
  };
  DWORD id_;
  std::u16string name_;
  std::vector<Item> items_;
  // Item elements; the menu destroys them when it goes, so that their subscribers forget them.
  std::vector<CKWComPtr<IPWFrame>> elements_;
  // The sub-menu of each item element (null: the item is a command).
  std::vector<CKWComPtr<IPWPopupMenu>> subMenus_;
  CKWComPtr<IPWElementEventSink> sink_;
  PWPoint shownAt_{};
};

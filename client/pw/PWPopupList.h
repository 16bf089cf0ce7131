// The popup list: texts with data; choosing one raises kPWEventListItemChosen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/pw/PWElementImpl.h"

class CPWPopupList : public CPWElement, public IPWPopupList {
 public:
  explicit CPWPopupList(DWORD kind) : CPWElement(kind) {}
  ~CPWPopupList() override;
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
  HRESULT AddListItem(const char16_t* text, DWORD data) override;
  HRESULT ClearList() override;
  HRESULT GetListCount(DWORD* count) override;
  HRESULT GetListItem(DWORD index, CKWStringW* text, DWORD* data) override;
  HRESULT ChooseListItem(DWORD index) override;
  HRESULT GetChosenIndex(int32_t* index) override;
  HRESULT SetPopup(BOOL popup) override;
  HRESULT IsPopup(BOOL* popup) override;
  HRESULT SetRowHeight(DWORD height) override;
  HRESULT GetTopIndex(DWORD* index) override;
  HRESULT EnsureVisible(DWORD index) override;
  HRESULT SetListBorder(PWRect border) override;
  HRESULT GetListBorder(PWRect* border) override;
  HRESULT SetScrollViewConfig(const char16_t* config) override;
  HRESULT GetScrollViewConfig(CKWStringW* config) override;
  HRESULT SetMultiple(double factor) override;
  HRESULT GetMultiple(double* factor) override;

 protected:
  void OnFinalDestroy() override;
  void DefaultAction(PWEventArgs* args) override;

 private:
  // The whole rows the list's height shows (at least one), and the first shown row kept where
  // the rows after it fill the list.
  DWORD RowsShown() const;
  void SetTop(int64_t top);

  std::vector<std::pair<std::u16string, DWORD>> items_;
  int32_t chosenIndex_ = -1;
  bool popup_ = false;
  DWORD rowHeight_ = 20;
  DWORD top_ = 0;
  PWRect border_{};
  CKWStringW scrollViewConfig_;
  double multiple_ = 0;
};

// A press on an element at a point of its own: every shown pop-up list it misses is asked, then
// hidden unless a handler kept it.
void PWPressOutsidePopups(CPWElement* pressed, PWPoint pt);

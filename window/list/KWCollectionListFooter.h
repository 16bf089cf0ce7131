// The footer under the list's last row: the more button, the loading animation, the search status
// with its own animation, the panel that offers the server and a short status text, one shown at
// a time by the footer state. The animations step through eight frames every 100 ms.
#pragma once

#include "client/basalt/KWTimer.h"
#include "client/pw/IPWWidgets.h"

class CKWCollectionListFooter;

// A framework element of a kind, created, named and (when a parent is given) added to it.
CKWComPtr<IPWFrame> CreateListElement(REFIID kind, const char16_t* name, IPWFrame* parent = nullptr);

// The timer service holds this, not the footer: a footer that goes is never called back.
class CKWFooterTimerCallback : public IKWTimerCallback, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()
  explicit CKWFooterTimerCallback(CKWCollectionListFooter* footer) : footer_(footer) {}
  void Detach() { footer_ = nullptr; }
  HRESULT OnTimer(DWORD timerId) override;
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }

 private:
  CKWCollectionListFooter* footer_;
};

class CKWCollectionListFooter {
 public:
  inline static constexpr int32_t kHeight = 30;
  inline static constexpr DWORD kLoadingTimer = 101;
  inline static constexpr DWORD kSearchTimer = 102;

  ~CKWCollectionListFooter() { TakeDown(); }
  // Builds the container and its parts under the scroll panel.
  bool Build(IPWFrame* scrollPanel);
  void TakeDown();
  IPWFrame* Container() const { return container_.get(); }
  // Whether an element is the more button or the server panel's button.
  bool IsFooterButton(IPWElement* element) const;

  // E_FAIL without a container; S_FALSE for the current state.
  HRESULT SetState(DWORD state);
  DWORD State() const { return state_; }
  void OnTimer(DWORD timerId);

 private:
  void StartAnimation(DWORD timerId, IPWFrame* picture, DWORD* frame);
  void StopAnimation(DWORD timerId, IPWFrame* picture);
  void ShowFrame(IPWFrame* picture, DWORD frame);
  void ShowStatusText(const char16_t* key);

  CKWComPtr<IPWFrame> container_;
  CKWComPtr<IPWFrame> more_;
  CKWComPtr<IPWFrame> loading_;
  CKWComPtr<IPWFrame> serverPanel_;
  CKWComPtr<IPWFrame> serverButton_;
  CKWComPtr<IPWFrame> searchStatus_;
  CKWComPtr<IPWFrame> searchPicture_;
  CKWComPtr<IPWFrame> searchText_;
  CKWComPtr<IPWFrame> statusText_;
  CKWComPtr<CKWFooterTimerCallback> timer_;
  DWORD state_ = 0;
  DWORD loadingFrame_ = 1;
  DWORD searchFrame_ = 1;
};

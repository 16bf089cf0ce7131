// A tips manager that records every call, for tests of code that shows tips. Install() makes it
// the process's tips manager until it goes away.
#pragma once

#include <string>
#include <vector>

#include "core/ui/ICollectionTipsMgr.h"

class RecordingTipsMgr : public ICollectionTipsMgr {
 public:
  struct Call {
    std::string op;  // the operation's name, e.g. "ShowResultTip"
    int x = 0;
    int y = 0;
    std::u16string icon;
    std::u16string text;
    DWORD first = 0;  // ShowFirstUseTips' values, ShowMultiPicTooBigMsgBox's count
    DWORD second = 0;
    IUnknown* parent = nullptr;
  };

  RecordingTipsMgr() = default;
  ~RecordingTipsMgr();
  RecordingTipsMgr(const RecordingTipsMgr&) = delete;
  RecordingTipsMgr& operator=(const RecordingTipsMgr&) = delete;

  // Makes this the manager GetCollectionTipsMgr returns (one recorder at a time).
  void Install();

  const std::vector<Call>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // What ShowMultiPicTooBigMsgBox answers.
  void SetMsgBoxAnswer(int button) { msgBoxAnswer_ = button; }

  void ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) override;
  HRESULT ShowFirstUseTips(DWORD first, DWORD second) override;
  HRESULT ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) override;
  HRESULT ShowPicTooBigTip(int x, int y) override;
  HRESULT ShowMultiPicNumLimitTip(int x, int y) override;
  int ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) override;
  int ShowNumLimitMsgBox() override;

 private:
  std::vector<Call> calls_;
  int msgBoxAnswer_ = 1;
  bool installed_ = false;
};

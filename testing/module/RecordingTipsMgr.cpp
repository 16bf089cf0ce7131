/*
 * Each call becomes one entry in calls_, in call order, and is answered at once with no tip or box
 * shown, so code under test runs on without a user. Install() puts the recorder in the module
 * context, and the destructor takes it out again. There is no lock, so calls and reads must not
 * overlap across threads.
 */
#include "testing/module/RecordingTipsMgr.h"

#include "core/base/KWModuleContext.h"

namespace {

// Building a u16string from a null pointer is undefined, so null is recorded as an empty string.
std::u16string Text(const char16_t* s) { return s ? s : u""; }

}  // namespace

// Withdraws only after Install(), so an unused recorder leaves another provider alone.
RecordingTipsMgr::~RecordingTipsMgr() {
  if (installed_) CKWModuleContext::Withdraw<ICollectionTipsMgr>(this);
}

void RecordingTipsMgr::Install() {
  installed_ = true;
  CKWModuleContext::Provide<ICollectionTipsMgr>(this);
}

void RecordingTipsMgr::ShowResultTip(int x, int y, const char16_t* iconPath, const char16_t* text) {
  Call c;
  c.op = "ShowResultTip";
  c.x = x;
  c.y = y;
  c.icon = Text(iconPath);
  c.text = Text(text);
  calls_.push_back(std::move(c));
}

HRESULT RecordingTipsMgr::ShowFirstUseTips(DWORD first, DWORD second) {
  Call c;
  c.op = "ShowFirstUseTips";
  c.first = first;
  c.second = second;
  calls_.push_back(std::move(c));
  return S_OK;
}

HRESULT RecordingTipsMgr::ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) {
  Call c;
  c.op = "ShowPopupPrompt";
  // Kept as a raw pointer without a reference: fit for comparing, not for calling later.
  c.parent = parentWnd;
  c.icon = Text(iconPath);
  c.text = Text(text);
  calls_.push_back(std::move(c));
  return S_OK;
}

HRESULT RecordingTipsMgr::ShowPicTooBigTip(int x, int y) {
  Call c;
  c.op = "ShowPicTooBigTip";
  c.x = x;
  c.y = y;
  calls_.push_back(std::move(c));
  return S_OK;
}

HRESULT RecordingTipsMgr::ShowMultiPicNumLimitTip(int x, int y) {
  Call c;
  c.op = "ShowMultiPicNumLimitTip";
  c.x = x;
  c.y = y;
  calls_.push_back(std::move(c));
  return S_OK;
}

int RecordingTipsMgr::ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) {
  Call c;
  c.op = "ShowMultiPicTooBigMsgBox";
  c.first = picCount;
  c.parent = parentWnd;
  calls_.push_back(std::move(c));
  return msgBoxAnswer_;
}

int RecordingTipsMgr::ShowNumLimitMsgBox() {
  Call c;
  c.op = "ShowNumLimitMsgBox";
  calls_.push_back(std::move(c));
  // Shares its answer with ShowMultiPicTooBigMsgBox, 1 unless the test sets another.
  return msgBoxAnswer_;
}

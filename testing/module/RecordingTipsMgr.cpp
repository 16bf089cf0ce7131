#include "testing/module/RecordingTipsMgr.h"

namespace {

RecordingTipsMgr* g_installed = nullptr;

ICollectionTipsMgr* GetInstalled() { return g_installed; }

std::u16string Text(const char16_t* s) { return s ? s : u""; }

}  // namespace

RecordingTipsMgr::~RecordingTipsMgr() {
  if (installed_ && g_installed == this) {
    SetCollectionTipsMgrGetter(nullptr);
    g_installed = nullptr;
  }
}

void RecordingTipsMgr::Install() {
  g_installed = this;
  installed_ = true;
  SetCollectionTipsMgrGetter(&GetInstalled);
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

void RecordingTipsMgr::ShowFirstUseTips(DWORD first, DWORD second) {
  Call c;
  c.op = "ShowFirstUseTips";
  c.first = first;
  c.second = second;
  calls_.push_back(std::move(c));
}

void RecordingTipsMgr::ShowPopupPrompt(IUnknown* parentWnd, const char16_t* iconPath, const char16_t* text) {
  Call c;
  c.op = "ShowPopupPrompt";
  c.parent = parentWnd;
  c.icon = Text(iconPath);
  c.text = Text(text);
  calls_.push_back(std::move(c));
}

void RecordingTipsMgr::ShowPicTooBigTip(int x, int y) {
  Call c;
  c.op = "ShowPicTooBigTip";
  c.x = x;
  c.y = y;
  calls_.push_back(std::move(c));
}

void RecordingTipsMgr::ShowMultiPicNumLimitTip(int x, int y) {
  Call c;
  c.op = "ShowMultiPicNumLimitTip";
  c.x = x;
  c.y = y;
  calls_.push_back(std::move(c));
}

int RecordingTipsMgr::ShowMultiPicTooBigMsgBox(DWORD picCount, IUnknown* parentWnd) {
  Call c;
  c.op = "ShowMultiPicTooBigMsgBox";
  c.first = picCount;
  c.parent = parentWnd;
  calls_.push_back(std::move(c));
  return msgBoxAnswer_;
}

void RecordingTipsMgr::ShowNumLimitMsgBox() {
  Call c;
  c.op = "ShowNumLimitMsgBox";
  calls_.push_back(std::move(c));
}

// A window holding the search box ("SearchCtrl"), the window's classes on the platform core and a
// recorder of the window's UI events with their data trees.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/pw/IPWWindow.h"
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWEventCenter.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/window/suite_classes.h"
#include "window/search/IKWComboSearchCtrl.h"

// Records the UI events of one window: id and a copy of the data tree.
class CUiEventLog : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  struct Entry {
    DWORD id;
    CKWComPtr<IKWData> data;
  };
  HRESULT OnEvent(DWORD eventId, DWORD, const char16_t*, IKWData* data) override {
    CKWComPtr<IKWData> copy;
    if (data) data->Clone(&copy);
    entries.push_back({eventId, copy});
    return S_OK;
  }
  std::vector<Entry> Of(DWORD id) const {
    std::vector<Entry> found;
    for (const Entry& e : entries)
      if (e.id == id) found.push_back(e);
    return found;
  }
  std::vector<Entry> entries;
};

// What a search box shows: its visual state, whether its list is open, its text.
inline DWORD BoxState(IKWComboSearchCtrl* box) {
  DWORD state = 99;
  box->GetState(&state);
  return state;
}
inline bool BoxIsOpen(IKWComboSearchCtrl* box) {
  BOOL open = FALSE;
  box->IsDroppedDown(&open);
  return open != FALSE;
}
inline CKWStringW BoxText(IKWComboSearchCtrl* box) {
  CKWStringW text;
  box->GetText(&text);
  return text;
}

class SearchWindowFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), Classes());
    CKWObject<CUiEventLog>* log = nullptr;
    ASSERT_EQ(S_OK, CKWObject<CUiEventLog>::Create(&log));
    log_.Attach(log);
    OpenWindow();
  }
  void TearDown() override {
    CloseWindow();
    log_ = nullptr;
    CKWEventCenter::Reset();
    classes_.reset();
    KWUiFixture::TearDown();
  }

  virtual std::vector<KWClassTable> Classes() const { return WindowSuiteClasses(); }

  // A fresh window with a search box, its UI events recorded.
  void OpenWindow() {
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->SetPlacement({100, 100, 700, 500});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWComboSearchCtrl), &box_), S_OK);
    ASSERT_EQ(S_OK, box_->OnCreate(nullptr, nullptr));
    box_->SetName(u"SearchCtrl");
    window_.As<IPWFrame>()->AddChild(box_);
    box_->SetRect({10, 10, 210, 34});
    window_->Show();
    driver_ = std::make_unique<PWDriver>(window_.As<IPWElement>());
    DWORD hwnd = 0;
    box_->GetHWND(&hwnd);
    CKWEventCenter::GetInstance()->Subscribe(hwnd, log_.get());
  }
  void CloseWindow() {
    driver_.reset();
    box_ = nullptr;
    if (window_) window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
  }

  // The user replaces the box's text, one character at a time.
  void TypeText(const std::u16string& text) { driver_->Type(u"SearchCtrl/edit", text); }
  // A key pressed and released, as the user types it.
  void PressKey(DWORD key) { driver_->Press(u"SearchCtrl/edit", key); }

  std::vector<std::string> Keywords() const {
    std::vector<std::string> words;
    for (const auto& e : log_->Of(27)) words.push_back(KWToUtf8(e.data ? e.data->GetString("strKeyword").c_str() : u"?"));
    return words;
  }
  std::vector<std::string> EntryTexts() const {
    std::vector<std::string> texts;
    DWORD count = 0;
    box_->GetItemCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      CKWComPtr<IKWData> item;
      box_->GetItemAt(i, &item);
      texts.push_back(KWToUtf8(item->GetString("strText").c_str()));
    }
    return texts;
  }
  static std::vector<std::string> SavedRecords() {
    std::vector<std::string> records;
    CKWComPtr<IKWConfigService> config;
    CKWComPtr<IKWData> section;
    if (!GetConfigService(&config) || FAILED(config->OpenSection(kTrovaryConfigSection, &section))) return records;
    CKWComPtr<IKWArray> array;
    if (FAILED(section->GetArray("arrRecords", &array)) || !array) return records;
    for (size_t i = 0; i < array->GetCount(); ++i) records.push_back(KWToUtf8(array->GetString(i).c_str()));
    return records;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<CUiEventLog> log_;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IKWComboSearchCtrl> box_;
  std::unique_ptr<PWDriver> driver_;
};

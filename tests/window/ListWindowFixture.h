// A window with the item list at the left (300 x 400, rows 60 high: seven in view) and the
// folder tree at the right, the module's classes on the core and a recording factory.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "client/pw/PWEventIds.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/window/ListTestSupport.h"
#include "tests/window/suite_classes.h"
#include "window/folders/IKWQCollectFolderCtrl.h"
#include "window/list/IKWCollectionListView.h"

// Puts the item list and the folder tree side by side in one shown window, so that a derived test
// can drive both controls and read back what they did. Module classes are registered first,
// because the controls are created by interface id. InsertRows feeds the list in batches, the
// recording factory is handed to the list for its items, and one event log listens to both
// controls. Tests reach rows by frame name through driver_ and read the selection from the list
// itself.
class ListWindowFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), WindowSuiteClasses());
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->SetPlacement({100, 100, 700, 500});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWCollectionListView), &list_), S_OK);
    list_->OnCreate(nullptr, nullptr);
    list_->SetName(u"CollectionListView");
    window_->AddChild(list_);
    list_->SetRect({0, 0, 300, 400});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IKWQCollectFolderCtrl), &folders_), S_OK);
    folders_->OnCreate(nullptr, nullptr);
    folders_->SetName(u"Folders");
    window_->AddChild(folders_);
    folders_->SetRect({300, 0, 600, 400});
    window_->Show();
    KWCreateObject<RecordingItemFactory>(&factoryRef_);
    // The cast pointer holds no reference: factory_ is usable only while factoryRef_ keeps the
    // object, and log_ depends on logRef_ in the same way.
    factory_ = static_cast<RecordingItemFactory*>(factoryRef_.get());
    list_->SetItemFactory(factoryRef_);
    KWCreateObject<ControlEventLog>(&logRef_);
    log_ = static_cast<ControlEventLog*>(logRef_.get());
    // The list is watched for 21 ids, 0 to 18 and the two from 0x10100; the folder tree only for
    // those last two.
    std::vector<DWORD> ids;
    for (DWORD id = 0; id <= 18; ++id) ids.push_back(id);
    ids.push_back(0x10100);
    ids.push_back(0x10101);
    AdviseEvents(list_, logRef_, ids);
    AdviseEvents(folders_, logRef_, {0x10100, 0x10101});
    driver_ = std::make_unique<PWDriver>(window_.As<IPWElement>());
  }
  void TearDown() override {
    // The driver wraps the window, so it goes first. The control references are dropped before the
    // window is destroyed, and the classes are withdrawn only after the fixture has let go of the
    // objects made from them.
    driver_.reset();
    list_ = nullptr;
    folders_ = nullptr;
    if (window_) window_.As<IPWFrame>()->Destroy();
    window_ = nullptr;
    factoryRef_ = nullptr;
    logRef_ = nullptr;
    classes_.reset();
    KWUiFixture::TearDown();
  }

  void EnableMultiSelect(DWORD limit = 50) {
    list_->SetMultiSelect(TRUE);
    list_->SetSelectionLimit(limit);
  }
  // Rows with the ids given, in that order from a position on, in one batch.
  void InsertRows(const std::vector<DWORD>& ids, DWORD index = 0) {
    CKWComPtr<IKWArray> rows;
    Util::Data::CreateKWArray(&rows);
    for (DWORD id : ids) {
      CKWComPtr<IKWData> entry;
      Util::Data::CreateKWData(&entry);
      entry->SetDWord("dwId", id);
      entry->SetDWord("dwItemType", 1);
      // Positions count up from the start: ids {7, 9} with index 3 go in at 3 and 4.
      entry->SetDWord("index", index++);
      entry->SetData("data", ItemTree(id));
      rows->Add(KWValue::FromData(entry));
    }
    ASSERT_EQ(list_->InsertRows(rows), S_OK);
  }
  void InsertRange(DWORD first, DWORD last) {
    std::vector<DWORD> ids;
    for (DWORD id = first; id <= last; ++id) ids.push_back(id);
    InsertRows(ids);
  }
  static std::u16string RowPath(DWORD id) {
    const std::string name = "Row" + std::to_string(id);
    return std::u16string(name.begin(), name.end());
  }
  CKWComPtr<IPWScrollView> ScrollView() const {
    CKWComPtr<IPWElement> view;
    list_->FindChild(u"ListScrollView", &view);
    return view.As<IPWScrollView>();
  }
  // The top of a row on the window's client area.
  int32_t ScreenTopOf(DWORD id) const {
    CKWComPtr<IPWFrame> row = driver_->FindFrame(RowPath(id));
    PWRect rc{};
    // A row that isn't found leaves the rectangle zeroed, so an answer of 0 can also mean that
    // there is no such frame.
    if (row) row->GetScreenRect(&rc);
    return rc.top;
  }
  DWORD Current() const {
    DWORD id = 0;
    list_->GetSelectedId(&id);
    return id;
  }
  std::vector<DWORD> Selected() const {
    CKWComPtr<IKWArray> ids;
    list_->GetSelectedIds(&ids);
    return DWords(ids);
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IKWCollectionListView> list_;
  CKWComPtr<IKWQCollectFolderCtrl> folders_;
  CKWComPtr<IKWItemFactory> factoryRef_;
  RecordingItemFactory* factory_ = nullptr;
  CKWComPtr<IPWElementEventSink> logRef_;
  ControlEventLog* log_ = nullptr;
  std::unique_ptr<PWDriver> driver_;
};

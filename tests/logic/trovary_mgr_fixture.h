// What the collection manager's tests share: a client with the module's classes on its core, fake
// logics of chosen types, a recording window logic, the recording tips manager, and a manager
// made and started the way the host does it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "client/basalt/KWData.h"
#include "client/shell/KWScreen.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "core/base/KWModuleObjects.h"
#include "logic/TrovaryMgr.h"
#include "testing/module/FakeCollectionLogic.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingMainWndLogic.h"
#include "testing/module/RecordingTipsMgr.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/logic/suite_classes.h"

class TrovaryMgrTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    client().WatchCounter("module objects", KWModuleObjects());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), LogicSuiteClasses());
    tips_.Install();
  }

  void TearDown() override {
    DropMgr();
    fakes_.clear();
    window_.reset();
    classes_.reset();
    tips_.Clear();
    Util::Shell::ResetPrimaryScreenSize();
    KWClientFixture::TearDown();
  }

  // A fake logic of the type, registered from now on (made before the manager's Init).
  FakeCollectionLogic& AddFake(DWORD type, FakeCollectionLogic::Options options = {}) {
    fakes_.push_back(std::make_unique<FakeCollectionLogic>(type, options));
    return *fakes_.back();
  }
  // One fake of each type 0 to 8; the file type answers the download interface.
  void AddAllFakes() {
    for (DWORD type = 0; type <= 8; ++type) {
      FakeCollectionLogic::Options options;
      options.fileInterface = type == ItemType_File;
      byType_[type] = &AddFake(type, options);
    }
  }
  FakeCollectionLogic& Fake(DWORD type) { return *byType_.at(type); }

  // The window logic the manager will create (made before the manager).
  RecordingMainWndLogic& Window() {
    if (!window_) window_ = std::make_unique<RecordingMainWndLogic>();
    return *window_;
  }

  // Makes the manager (and, with `init`, starts it); `asService` registers it as the host does.
  ITrovaryMgr* MakeMgr(bool init = true, bool asService = false) {
    DropMgr();
    EXPECT_EQ(S_OK, (CKWObject<CTrovaryMgr, KWModuleCounterTag>::CreateInstance(
                        KW_IID(ITrovaryMgr), reinterpret_cast<void**>(&mgr_))));
    if (init && mgr_) {
      EXPECT_EQ(S_OK, mgr_.As<IKWModuleObject>()->Init());
    }
    inited_ = init;
    if (asService && mgr_) serviced_ = SUCCEEDED(client().Core()->RegisterService(KW_IID(ITrovaryMgr), mgr_));
    return mgr_.get();
  }
  ITrovaryMgr* Mgr() const { return mgr_.get(); }
  CKWComPtr<IKWModuleObject> MgrModule() const { return mgr_.As<IKWModuleObject>(); }
  // Uninit now, as the host does before the last release.
  void UninitMgr() {
    if (mgr_ && inited_) {
      EXPECT_EQ(S_OK, mgr_.As<IKWModuleObject>()->Uninit());
    }
    inited_ = false;
  }
  CTrovaryMgr* MgrObject() const { return static_cast<CTrovaryMgr*>(mgr_.get()); }

  // Uninit (when started) and the last release, as the host ends it.
  void DropMgr() {
    if (!mgr_) return;
    if (serviced_) client().Core()->UnregisterService(KW_IID(ITrovaryMgr));
    serviced_ = false;
    if (inited_) mgr_.As<IKWModuleObject>()->Uninit();
    inited_ = false;
    mgr_.Release();
  }

  // An item in the local store; its local id.
  static DWORD StoreItem(DWORD type, const char16_t* cid = u"", DWORD status = 3) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetDWord(ItemKey::dwItemType, type);
    item->SetString(ItemKey::uuidId, cid);
    item->SetString(ItemKey::strTitle, u"title");
    item->SetDWord(ItemKey::dwBid, 1);
    CKWComPtr<IKWData> statusTree;
    item->GetOrCreateData(ItemKey::Status, &statusTree);
    statusTree->SetDWord(ItemKey::dwStatus, status);
    EXPECT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(type, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  static CKWComPtr<IKWData> StoredItem(DWORD lid) {
    CKWComPtr<IKWData> item;
    GetCollectDataCenter()->GetItemData(lid, &item);
    return item;
  }

  RecordingTipsMgr tips_;

 private:
  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::vector<std::unique_ptr<FakeCollectionLogic>> fakes_;
  std::map<DWORD, FakeCollectionLogic*> byType_;
  std::unique_ptr<RecordingMainWndLogic> window_;
  CKWComPtr<ITrovaryMgr> mgr_;
  bool inited_ = false;
  bool serviced_ = false;
};

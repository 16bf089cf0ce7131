// What the row, item and view tests share: the module's classes on the core, a host frame of a
// list's width that holds the rows, and trees of item data.
#pragma once

#include <memory>

#include "client/basalt/KWData.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWControlHelpers.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "tests/items/suite_classes.h"

class RowFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), ItemsSuiteClasses(), leftOut_);
    ASSERT_TRUE(CreateInnerFrame(&list_));
    list_->SetName(u"list");
    list_->SetSize(300, 400);
  }
  void TearDown() override {
    if (list_) list_->Destroy();
    list_.Release();
    classes_.reset();
    KWUiFixture::TearDown();
  }

  static CKWComPtr<IKWData> ItemData(DWORD id, DWORD type) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    data->SetDWord("dwId", id);
    data->SetDWord("dwItemType", type);
    return data;
  }

  // An object made by the framework's factory under an interface id, created with the item
  // data and put in the list, `height` high.
  template <class I>
  CKWComPtr<I> MakeInList(int32_t height, IKWData* data) {
    CKWComPtr<I> made;
    EXPECT_EQ(Util::PW::CreateObject(KW_IID(I), &made), S_OK);
    if (!made) return made;
    made->OnCreate(nullptr, data);
    made->SetSize(1, height);
    list_->AddChild(made);
    return made;
  }

  std::vector<CLSID> leftOut_;
  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IPWFrame> list_;
};

/*
 * Checks the contract of the collection logic interface on the default object and on a small
 * wrapper that forwards to it. A table of named calls drives most tests: each picks operations by
 * name or runs the whole table, then compares the results. The default object is created through
 * the core, so a test must register its factory before creating it or a wrapper; leaving the
 * factory out is how the failing cases are made. The last tests follow the link from the default
 * object to its outermost object, including after the wrapper has died.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "client/com/KWClassFactory.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWModuleObjects.h"
#include "logic/CollectionLogicForwarding.h"
#include "logic/LogicBase.h"
#include "public/IKWLogic4File.h"
#include "testing/client/KWClientFixture.h"

namespace {

// The file logic answers the whole personal interface before its own five operations.
static_assert(std::is_base_of_v<IKWCollectionLogic, IKWLogic4File>);

// The creation function named in the class entry. It makes the object with the module's counter,
// the one the fixture watches.
HRESULT CreateLogicBaseObject(REFIID riid, void** ppv) {
  return CKWObject<CLogicBase, KWModuleCounterTag>::CreateInstance(riid, ppv);
}

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> tree;
  Util::Data::CreateKWData(&tree);
  return tree;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> array;
  Util::Data::CreateKWArray(&array);
  return array;
}

// One operation of the interface, called with plausible arguments.
struct Operation {
  const char* name;
  // Takes the object as a parameter, so one table can be run against the default object and the
  // wrapper alike.
  std::function<HRESULT(IKWCollectionLogic*)> call;
};

// Builds the table afresh on each call. The names are the keys by which the tests choose
// operations, so a new interface method needs an entry here to be covered by the loops over the
// table.
std::vector<Operation> AllOperations() {
  // Shared by HandData and DecodeServerHead, which have the same signature, and told apart by the
  // member pointer. The temporary tree lives until the call has returned.
  auto item = [](IKWCollectionLogic* l, HRESULT (IKWCollectionLogic::*op)(IKWData*, IKWData**)) {
    CKWComPtr<IKWData> out;
    return (l->*op)(NewTree().get(), &out);
  };
  return {
      {"PullList", [](IKWCollectionLogic* l) { return l->PullList(1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, u"k"); }},
      {"OnUITaskComplete", [](IKWCollectionLogic* l) { return l->OnUITaskComplete(NewTree().get(), nullptr); }},
      {"CollectFromClient", [](IKWCollectionLogic* l) { return l->CollectFromClient(NewTree().get(), nullptr); }},
      {"OnDraftsHandled", [](IKWCollectionLogic* l) { return l->OnDraftsHandled(NewTree().get(), nullptr); }},
      {"AddFromServer", [](IKWCollectionLogic* l) { return l->AddFromServer(NewTree().get(), 0); }},
      {"UpdateFromServer", [](IKWCollectionLogic* l) { return l->UpdateFromServer(3, NewTree().get()); }},
      {"DeleteItem", [](IKWCollectionLogic* l) { return l->DeleteItem(3); }},
      {"DeleteItems", [](IKWCollectionLogic* l) { return l->DeleteItems(NewArray().get()); }},
      {"FillSourceInfo",
       [](IKWCollectionLogic* l) {
         // Receives the result and releases it on return; the table reports only the HRESULT.
         CKWComPtr<IKWData> out;
         return l->FillSourceInfo(ItemType_Text, NewTree().get(), &out);
       }},
      {"HandData", [item](IKWCollectionLogic* l) { return item(l, &IKWCollectionLogic::HandData); }},
      {"DecodeServerHead", [item](IKWCollectionLogic* l) { return item(l, &IKWCollectionLogic::DecodeServerHead); }},
      {"DecodeServerContent",
       [](IKWCollectionLogic* l) {
         CKWComPtr<IKWData> out;
         return l->DecodeServerContent(NewTree().get(), &out, NewTree().get());
       }},
      {"ReUpload", [](IKWCollectionLogic* l) { return l->ReUpload(3); }},
      {"DownloadItemPictures", [](IKWCollectionLogic* l) { return l->DownloadItemPictures(3); }},
      {"FetchSummary", [](IKWCollectionLogic* l) { return l->FetchSummary(u"cid"); }},
      {"FetchDetail", [](IKWCollectionLogic* l) { return l->FetchDetail(3); }},
      {"DownloadPreviewPictures", [](IKWCollectionLogic* l) { return l->DownloadPreviewPictures(3); }},
      {"DownloadPictures", [](IKWCollectionLogic* l) { return l->DownloadPictures(3, 280); }},
      {"CollectToDownFiles",
       [](IKWCollectionLogic* l) { return l->CollectToDownFiles(NewTree().get(), NewArray().get()); }},
      {"AddGuideItem", [](IKWCollectionLogic* l) { return l->AddGuideItem(); }},
      {"FetchUserInfo", [](IKWCollectionLogic* l) { return l->FetchUserInfo(nullptr, NewTree().get()); }},
      {"FetchFolders", [](IKWCollectionLogic* l) { return l->FetchFolders(); }},
      {"AddFolder", [](IKWCollectionLogic* l) { return l->AddFolder(u"f"); }},
      {"ModifyFolder", [](IKWCollectionLogic* l) { return l->ModifyFolder(7, u"f"); }},
      {"DelFolder", [](IKWCollectionLogic* l) { return l->DelFolder(NewArray().get()); }},
      {"MoveToFolder", [](IKWCollectionLogic* l) { return l->MoveToFolder(NewArray().get(), 7); }},
      {"FetchMovements", [](IKWCollectionLogic* l) { return l->FetchMovements(0xFFFFFFFFu); }},
  };
}

// A per-type class in the shape of the real ones: it decodes content itself (answering 0 without
// doing anything) and forwards everything else to its default object.
class CStandInLogic : public CKWCollectionLogicForwarding<>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectionLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  HRESULT DecodeServerContent(IKWData*, IKWData**, IKWData*) override { return S_OK; }
  // Opens the wrapper's default object to the tests. It hands out no reference of its own, and is
  // null when none could be created.
  IKWCollectionLogic* InnerObject() const { return Inner(); }
};

class LogicInterfaceTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    // Watched from the start of each test, before any module object of its own is made.
    client().WatchCounter("module objects", KWModuleObjects());
  }
  void TearDown() override {
    // Runs for tests that never registered the class as well, so the result is not checked.
    client().Core()->UnregisterClassFactory(CLogicBase::kCLSID);
    KWClientFixture::TearDown();
  }
  void RegisterLogicBase() {
    // Static, so the entry and the addresses in it stay valid after this function returns.
    static const KWClassEntry entry = {&CLogicBase::kCLSID, "CLogicBase", &CreateLogicBaseObject};
    CKWComPtr<IClassFactory> factory;
    // A failed ASSERT leaves only this helper and not the test that called it, which is why the
    // tests check the object they get afterwards.
    ASSERT_EQ(S_OK, KWCreateClassFactory(entry, KWModuleObjects(), &factory));
    ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(CLogicBase::kCLSID, factory));
  }
  CKWComPtr<IKWCollectionLogic> NewDefaultObject() {
    CKWComPtr<IKWCollectionLogic> logic;
    EXPECT_TRUE(CoreCreateObject(KW_IID(IKWCollectionLogic), &logic));
    return logic;
  }
  // Interface pointers to one object can differ in address. Only the pointers obtained for
  // IUnknown may be compared to decide whether two objects are the same.
  static CKWComPtr<IUnknown> Identity(IUnknown* object) {
    CKWComPtr<IUnknown> self;
    object->QueryInterface(KW_IID(IUnknown), reinterpret_cast<void**>(&self));
    return self;
  }
};

TEST_F(LogicInterfaceTest, DefaultObjectAnswersTheContentSpecificOperationsWithNotImplemented) {
  RegisterLogicBase();
  CKWComPtr<IKWCollectionLogic> logic = NewDefaultObject();
  ASSERT_TRUE(logic);
  const std::vector<std::string> notImplemented = {
      "OnUITaskComplete", "CollectFromClient", "OnDraftsHandled", "AddFromServer",
      "UpdateFromServer", "HandData",          "DecodeServerHead", "DecodeServerContent",
      "ReUpload",         "FetchDetail",       "DownloadPreviewPictures", "AddGuideItem"};
  // Guards against a misspelt name, which would match no operation and pass unnoticed: the 12
  // names must lead to 12 checks.
  size_t checked = 0;
  for (const Operation& op : AllOperations()) {
    for (const std::string& name : notImplemented) {
      if (name != op.name) continue;
      // The value of E_NOTIMPL, written out so that the test pins the number callers see.
      EXPECT_EQ(HRESULT(0x80004001), op.call(logic.get())) << op.name;
      ++checked;
    }
  }
  EXPECT_EQ(notImplemented.size(), checked);
}

TEST_F(LogicInterfaceTest, DefaultTypeIndependentOperationsAnswerZeroEvenWhenNothingCouldBeSent) {
  // No collection server is set up: every request fails to go out, and the caller still hears 0.
  RegisterLogicBase();
  CKWComPtr<IKWCollectionLogic> logic = NewDefaultObject();
  ASSERT_TRUE(logic);
  // DownloadPictures and CollectToDownFiles are neither in this list nor among the operations that
  // are not implemented; only the wrapper tests below call them.
  for (const char* name : {"PullList", "DeleteItem", "DeleteItems", "FillSourceInfo", "DownloadItemPictures",
                           "FetchSummary", "FetchUserInfo", "FetchFolders", "AddFolder", "ModifyFolder",
                           "DelFolder", "MoveToFolder", "FetchMovements"}) {
    // Set when the name is met in the table, so a misspelt one fails here instead of being
    // skipped.
    bool found = false;
    for (const Operation& op : AllOperations()) {
      if (std::string(op.name) != name) continue;
      found = true;
      EXPECT_EQ(S_OK, op.call(logic.get())) << name;
    }
    EXPECT_TRUE(found) << name;
  }
  // Lets work that the calls left on the loops finish before tear-down.
  client().RunLoopsUntilIdle();
}

TEST_F(LogicInterfaceTest, DefaultSourceInfoIsANewItemFromTheChatAndSucceedsEvenWithoutOne) {
  RegisterLogicBase();
  CKWComPtr<IKWCollectionLogic> logic = NewDefaultObject();
  ASSERT_TRUE(logic);
  CKWComPtr<IKWData> chat = NewTree();
  // The only field given in the chat context, so finding 4242 in the new item shows that it was
  // taken from there.
  chat->SetDWord(ItemKey::dwAuthorUin, 4242);
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, logic->FillSourceInfo(ItemType_Link, chat.get(), &item));
  ASSERT_TRUE(item);
  EXPECT_EQ(ItemType_Link, item->GetDWord(ItemKey::dwItemType, 99));
  EXPECT_EQ(4242u, item->GetDWord(ItemKey::dwAuthorUin));

  CKWComPtr<IKWData> none;
  // Success alone does not promise an item: callers must check the pointer as well.
  EXPECT_EQ(S_OK, logic->FillSourceInfo(ItemType_Link, nullptr, &none));
  EXPECT_FALSE(none) << "no chat context: no item, and the result stays 0";
}

TEST_F(LogicInterfaceTest, PerTypeClassForwardsWhatItDoesNotOverrideToItsDefaultObject) {
  RegisterLogicBase();
  // A default object apart from the one inside the wrapper, used only as the measure for what each
  // operation should answer.
  CKWComPtr<IKWCollectionLogic> reference = NewDefaultObject();
  CKWComPtr<CKWObject<CStandInLogic>> standIn;
  ASSERT_EQ(S_OK, CKWObject<CStandInLogic>::Create(&standIn));
  ASSERT_NE(nullptr, standIn->InnerObject());
  for (const Operation& op : AllOperations()) {
    if (std::string(op.name) == "DecodeServerContent") {
      EXPECT_EQ(S_OK, op.call(standIn.get())) << "its own override";
      EXPECT_EQ(HRESULT(0x80004001), op.call(reference.get()));
    } else {
      // Equal results alone do not show that the arguments arrived, as many operations answer the
      // same fixed value. The FillSourceInfo call below covers that.
      EXPECT_EQ(op.call(reference.get()), op.call(standIn.get())) << op.name;
    }
  }
  // The forwarded call reaches the default object with its arguments.
  CKWComPtr<IKWData> chat = NewTree();
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, standIn->FillSourceInfo(ItemType_Pic, chat.get(), &item));
  ASSERT_TRUE(item);
  // The type passed to the wrapper is found in the item, so the inner object did receive it, and
  // the out pointer came back through the wrapper.
  EXPECT_EQ(ItemType_Pic, item->GetDWord(ItemKey::dwItemType, 99));
}

TEST_F(LogicInterfaceTest, DefaultObjectKnowsItsWrapperAsTheOutermostObject) {
  RegisterLogicBase();
  // Declared outside the block, so this reference keeps the default object alive after its wrapper
  // is gone.
  CKWComPtr<IKWCollectionLogic> inner;
  {
    CKWComPtr<CKWObject<CStandInLogic>> standIn;
    ASSERT_EQ(S_OK, CKWObject<CStandInLogic>::Create(&standIn));
    inner = standIn->InnerObject();
    // Declared after the wrapper and thus released before it, so leaving the block drops both
    // references to the wrapper.
    CKWComPtr<IUnknown> outer;
    ASSERT_EQ(S_OK, inner->GetOuter(&outer));
    EXPECT_EQ(Identity(standIn.get()).get(), outer.get());
    outer = nullptr;
    // Asked from the wrapper's side, the answer is the same object: both ends agree on who is
    // outermost.
    ASSERT_EQ(S_OK, standIn->GetOuter(&outer));
    EXPECT_EQ(Identity(standIn.get()).get(), outer.get());
  }
  // Its wrapper gone, the default object is its own outermost object again.
  CKWComPtr<IUnknown> outer;
  ASSERT_EQ(S_OK, inner->GetOuter(&outer));
  // Must not still name the destroyed wrapper, which would be a dangling pointer.
  EXPECT_EQ(Identity(inner.get()).get(), outer.get());
}

TEST_F(LogicInterfaceTest, WithoutInnerObjectEveryForwardedOperationFails) {
  // No factory under the interface id: the wrapper gets no default object.
  CKWComPtr<CKWObject<CStandInLogic>> standIn;
  ASSERT_EQ(S_OK, CKWObject<CStandInLogic>::Create(&standIn));
  // Creation itself succeeds without a default object; the lack shows only here and in the calls.
  ASSERT_EQ(nullptr, standIn->InnerObject());
  for (const Operation& op : AllOperations()) {
    // The wrapper's own override needs no inner object, so it alone still answers S_OK. The other
    // value is E_FAIL.
    const HRESULT expected = std::string(op.name) == "DecodeServerContent" ? S_OK : HRESULT(0x80004005);
    EXPECT_EQ(expected, op.call(standIn.get())) << op.name;
  }
  CKWComPtr<IUnknown> outer;
  // These two are not in the table of operations, so they are checked by hand.
  EXPECT_EQ(HRESULT(0x80004005), standIn->AttachOuter(nullptr));
  EXPECT_EQ(HRESULT(0x80004005), standIn->GetOuter(&outer));
}

TEST_F(LogicInterfaceTest, DefaultObjectWithoutRootLogicCannotChainOuterObjects) {
  RegisterLogicBase();
  // Must come before the object is created. The S_OK also confirms that the factory had been
  // registered, so the test really takes something away.
  ASSERT_EQ(S_OK, client().Core()->UnregisterClassFactory(KW_IID(IKWLogic)));
  CKWComPtr<IKWCollectionLogic> logic = NewDefaultObject();
  ASSERT_TRUE(logic);
  CKWComPtr<IUnknown> outer;
  EXPECT_EQ(HRESULT(0x80004005), logic->AttachOuter(nullptr));
  EXPECT_EQ(HRESULT(0x80004005), logic->GetOuter(&outer));
  EXPECT_EQ(HRESULT(0x80004001), logic->FetchDetail(3)) << "the rest of the object still answers";
}

}  // namespace

// The module as the client loads it, used through its window-side singletons (the event centre,
// the view holders, the link-card cache, the translator table) and unloaded: the dead queue
// empties its context, after which nothing of the module is alive. Under AddressSanitizer the
// leak check at exit sees whatever the module left behind.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "client/granite/IKWMsgPack.h"
#include "client/pw/PWFramework.h"
#include "client/relay/Relay.h"
#include "core/codes/ItemForms.h"
#include "core/codes/ItemTypes.h"
#include "core/records/ItemRecord.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWControlHelpers.h"
#include "items/base/UiEventIds.h"
#include "items/containers/KWViewContainerLogic.h"
#include "items/viewfactories/KWViewFactories.h"
#include "module/ClassMap.h"
#include "public/IKWViewContainerLogic.h"
#include "testing/client/KWUiFixture.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/module/loaded_module_fixture.h"

namespace {

class ModuleUnloadTest : public LoadedModuleFixture<KWUiFixture> {
 protected:
  void SetUp() override {
    LoadedModuleFixture::SetUp();
    // Every class of the loaded module on the platform core, as the client's object factory
    // serves them (the class ids are those of the map this program holds too).
    size_t count = 0;
    const KWClassEntry* map = TrovaryClassMap(&count);
    for (size_t i = 0; i < count; ++i) {
      CKWComPtr<IClassFactory> factory;
      ASSERT_EQ(S_OK,
                getClassObject_(*map[i].clsid, KW_IID(IClassFactory), reinterpret_cast<void**>(&factory)));
      ASSERT_EQ(S_OK, client().Core()->RegisterClassFactory(*map[i].clsid, factory));
      registered_.push_back(*map[i].clsid);
    }
  }
  void TearDown() override {
    UnregisterClasses();
    LoadedModuleFixture::TearDown();
  }

  // The class objects are the module's too: they go before the unload check.
  void UnregisterClasses() {
    for (const CLSID& clsid : registered_) client().Core()->UnregisterClassFactory(clsid);
    registered_.clear();
  }

  // An item record of the pane's kind: its ids, its type, and the fields given.
  static CKWComPtr<IKWData> Record(DWORD id, DWORD type, const std::vector<std::pair<const char*, DWORD>>& fields,
                                   const char* contentKey = nullptr, const char16_t* contentText = nullptr) {
    CKWComPtr<IKWData> record;
    Util::Data::CreateKWData(&record);
    record->SetDWord("dwId", id);
    record->SetDWord("dwItemType", type);
    record->SetString("uuidId", (u"uuid-" + CKWStringW::Formatted(u"%u", id)).c_str());
    for (const auto& [key, value] : fields) record->SetDWord(key, value);
    CKWComPtr<IKWData> content, summary;
    record->GetOrCreateData("Content", &content);
    record->GetOrCreateData("Summary", &summary);
    if (contentKey) content->SetString(contentKey, contentText);
    return record;
  }

  std::vector<CLSID> registered_;
};

TEST_F(ModuleUnloadTest, TheDeadQueueEmptiesTheWindowSideSingletonsAndTheModuleUnloadsClean) {
  {
    RecordingTrovaryMgr mgr;
    CKWComPtr<IPWWindow> window;
    ASSERT_TRUE(CreateInnerWindow(&window));
    CKWComPtr<IPWFrame> pane;
    ASSERT_TRUE(CreateInnerFrame(&pane));
    pane->SetName(u"ViewArea");
    window->SetSize(600, 400);
    window->AddChild(pane);

    CKWComPtr<IKWViewContainerLogic> logic;
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWCollectViewContainerLogic), &logic));
    CKWComPtr<IKWViewFactory> factory;
    ASSERT_TRUE(CoreCreateObject(KW_IID(IKWCollectViewFactory), &factory));
    logic->SetContentFrame(pane.As<IPWElement>(), nullptr);
    ASSERT_EQ(S_OK, logic->SetViewFactory(factory));
    CKWComPtr<IKWEventHandler> handler = logic.As<IKWEventHandler>();
    ASSERT_TRUE(handler);

    // A chat text (converted, announced on the event centre), a note (the shared editor), a
    // social-space item (the web view) and a web-card link (the link-card cache).
    CKWComPtr<IKWData> chat = Record(1, ItemType_Text, {});
    CKWComPtr<IKWMsgPack> pack;
    Util::Msg::CreateMsgPack(&pack);
    CKWComPtr<IKWMsgTextElement> text;
    pack->AddElement(KWMsgElement_Text, KW_IID(IKWMsgTextElement), reinterpret_cast<void**>(&text));
    if (text) text->SetText(u"hi there");
    CKWComPtr<IKWData> chatContent;
    chat->GetData("Content", &chatContent);
    chatContent->SetInterface("iMsgPack", pack);
    CKWComPtr<IKWData> note =
        Record(2, ItemType_RichText, {{"dwCategory", ItemRecord::kCategoryNote}, {"dwContentType", 1}}, "strHtml",
               u"<p>two</p>");
    CKWComPtr<IKWData> plaza = Record(3, ItemType_Text, {{"dwBid", 2}});
    CKWComPtr<IKWData> card = Record(4, ItemType_Link, {}, "strUrl", u"https://l.example/");
    card->SetInt("nLinkType", kLinkTypeWebCard);
    for (IKWData* item : {chat.get(), note.get(), plaza.get(), card.get()}) {
      SCOPED_TRACE(item->GetDWord("dwId"));
      EXPECT_EQ(S_OK, handler->OnEvent(kUiRowClickedBefore, item->GetDWord("dwId"),
                                       item->GetString("uuidId").c_str(), item));
    }

    handler.Release();
    logic.Release();
    factory.Release();
    window->Destroy();
  }
  client().RunLoopsUntilIdle();
  UnregisterClasses();
  EXPECT_EQ(S_FALSE, canUnloadNow_()) << "the module's singletons still hold its views";

  Util::Misc::RunDeadQueue();
  client().RunLoopsUntilIdle();
  EXPECT_EQ(S_OK, canUnloadNow_()) << "the dead queue left nothing of the module alive";
}

}  // namespace

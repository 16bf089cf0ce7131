// The manager's local service for the browser plug-in, end to end: its port, a link that a real
// HTTP request collects through the manager's link logic, and a page that reaches the editor
// through the window logic (a recording double here: tests/editor follows a page into the editor).
#include <filesystem>

#include "client/basalt/KWFileSystem.h"
#include "core/records/ItemRecord.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/LoopbackHttpClient.h"
#include "tests/logic/trovary_mgr_fixture.h"

namespace {

using TrovaryMgrHttpTest = TrovaryMgrTest;

std::string LinkBody(const std::string& uri) {
  return R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":0,)"
         R"("author":{"num_id":10001,"type":1}},"link_summary":{"uri":")" + uri + R"("}}}})";
}

TEST_F(TrovaryMgrHttpTest, StartsOncePortAndCollectsALinkAndAPageThroughIt) {
  AddAllFakes();
  Window();
  MakeMgr(true, true);
  DWORD port = 0, again = 0;
  ASSERT_EQ(S_OK, Mgr()->StartHttpServer(&port));
  ASSERT_EQ(S_OK, Mgr()->StartHttpServer(&again));
  EXPECT_EQ(port, again);
  EXPECT_GE(port, 13616u);
  EXPECT_LE(port, 14616u);

  const LoopbackHttpReply link =
      LoopbackHttp::Post(static_cast<uint16_t>(port), "/?cmd=20004&appid=9", "text/plain", LinkBody("http://m.example/"));
  EXPECT_EQ(link.body, R"({"ret":0})");
  // The page's folders are the store's.
  ASSERT_NE(GetCollectDataCenter(), nullptr);
  const std::string page = R"({"ReqMsg_body":{"nimbra.AddRichMediaCollectionMsgReq_body":{"summary":{"title":"P",)"
                           R"("content_type":1,"pic_list":[]},"content":{"raw_data":"PHA+aGk8L3A+"}}}})";
  EXPECT_EQ(LoopbackHttp::Post(static_cast<uint16_t>(port), "/?cmd=20009", "application/json", page).body,
            R"({"ret":0})");
  client().RunLoopsUntilIdle();

  const auto collected = Fake(ItemType_Link).Named("CollectFromClient");
  ASSERT_EQ(collected.size(), 1u);
  const auto opened = Window().Named("OpenEditWnd");
  ASSERT_EQ(opened.size(), 1u);
  CKWComPtr<IKWData> item = opened[0].Data();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetString(ItemKey::strTitle).ToUtf8(), "P");
  const CKWStringW pagePath = item->GetString("strContentHtmlPath");
  ASSERT_FALSE(pagePath.IsEmpty());
  EXPECT_TRUE(FS::IsFileExist(pagePath));
}

}  // namespace

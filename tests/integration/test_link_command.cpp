// The link command over real HTTP: every body form the plug-in sends, the reply's lines and
// headers, and the link item that reaches the manager on the UI thread.
#include <string>

#include "core/records/ItemRecord.h"
#include "tests/integration/http_service_fixture.h"

namespace httptest {
namespace {

using HttpLinkCommand = HttpServiceTest;

TEST_F(HttpLinkCommand, PlainJsonAnswersRetZeroWithTheRepliesHeadersAndCollectsTheLink) {
  const LoopbackHttpReply reply =
      Post("cmd=20004&appid=7&BrowserType=chrome", "text/plain", LinkBody("http://a.example/x?q=1"));
  EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 Ok");
  // The lines are compared as an ordered list, so a header added, dropped or moved fails the test.
  // The length 9 is that of {"ret":0}.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Content-Type", "text/html"},         {"Content-Length", "9"}, {"Cache-control", "no-cache"},
      {"Pragma", "no-cache"},                {"Access-Control-Allow-Origin", "*"},
      {"Connection", "keep-alive"},
  };
  EXPECT_EQ(reply.headers, expected);
  EXPECT_EQ(reply.body, R"({"ret":0})");

  // The reply is already complete here; Delivered runs the main loop, which hands the item to the
  // manager.
  const auto calls = Delivered("CollectItem");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].lid, 2u);
  CKWComPtr<IKWData> item = calls[0].Data();
  ASSERT_TRUE(item);
  CKWComPtr<IKWData> content;
  item->GetData(ItemKey::Content, &content);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->GetString(ItemKey::strUrl).ToUtf8(), "http://a.example/x?q=1");
  // The one num_id of the body, 10001 by default in LinkBody, fills both the chat frame and the
  // author field.
  EXPECT_EQ(item->GetDWord(ItemKey::dwChatFrameId), 10001u);
  EXPECT_EQ(item->GetDWord(ItemKey::dwAuthorUin), 10001u);
  EXPECT_EQ(item->GetInt(ItemKey::nChatType), 1);
  // The application number comes from the query's appid, not from the body.
  EXPECT_EQ(item->GetDWord(ItemKey::dwAppId), 7u);
  // BrowserType=chrome was sent, yet a link item does not carry the field; the page command does
  // set it.
  EXPECT_FALSE(item->HasField(ItemKey::nFromBrowser));
}

// Links answered while the UI thread does not run wait for it; it takes them in the order they
// were answered, several a task, every one of them once.
TEST_F(HttpLinkCommand, LinksAnsweredWhileTheUIThreadWaitsReachItOnceEachInOrder) {
  constexpr int kLinks = 40;
  for (int i = 0; i < kLinks; ++i)
    ASSERT_EQ(Post("cmd=20004", "text/plain", LinkBody("http://order.example/" + std::to_string(i))).body,
              R"({"ret":0})");
  const auto calls = Delivered("CollectItem");
  ASSERT_EQ(calls.size(), static_cast<size_t>(kLinks));
  // The number at the end of each URL ties a call to its place in the sending order, so a swapped,
  // lost or doubled link shows up here.
  for (int i = 0; i < kLinks; ++i) {
    CKWComPtr<IKWData> content;
    ASSERT_TRUE(calls[i].Data());
    calls[i].Data()->GetData(ItemKey::Content, &content);
    ASSERT_TRUE(content) << i;
    EXPECT_EQ(content->GetString(ItemKey::strUrl).ToUtf8(), "http://order.example/" + std::to_string(i));
  }
  // Runs the loop once more: a link delivered twice would raise the count above 40.
  EXPECT_EQ(Delivered("CollectItem").size(), static_cast<size_t>(kLinks));
}

TEST_F(HttpLinkCommand, ReadsEveryBodyFormThePlugInSends) {
  // 0x1'0000'0005 is 2^32 + 5, which needs 33 bits, so the 5 expected below can only come from
  // cutting it. The 4 is the category.
  const std::string json = LinkBody("http://b.example/p", 0x1'0000'0005ull, 2, 4);
  struct Case {
    const char* name;
    std::string query;
    std::string contentType;
    std::string body;
  };
  // The layers are put on in the order gzip, Base64, form encoding and have to come off in
  // reverse. Base64 may hold a plus sign, which form decoding would turn into a space, hence the
  // FormEncode around it.
  const Case cases[] = {
      {"plain", "cmd=20004", "application/json", json},
      {"MsgBody= prefix", "cmd=20004", "text/plain", "MsgBody=" + json},
      {"form post", "cmd=20004", "application/x-www-form-urlencoded", "MsgBody=" + FormEncode(json)},
      {"gzip and Base64, form encoded", "cmd=20004&ce=gzip", "application/x-www-form-urlencoded",
       FormEncode(Base64(Gzip(json)))},
      {"gzip and Base64, plain", "cmd=20004&ce=gzip", "application/json", Base64(Gzip(json))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the calls of the case before, so that the count of one holds for this body alone.
    mgr_->Clear();
    const LoopbackHttpReply reply = Post(c.query, c.contentType, c.body);
    EXPECT_EQ(reply.status, 200);
    const auto calls = Delivered("CollectItem");
    ASSERT_EQ(calls.size(), 1u);
    CKWComPtr<IKWData> item = calls[0].Data();
    CKWComPtr<IKWData> content;
    item->GetData(ItemKey::Content, &content);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->GetString(ItemKey::strUrl).ToUtf8(), "http://b.example/p");
    // The author number keeps its low 32 bits.
    EXPECT_EQ(item->GetDWord(ItemKey::dwAuthorUin), 5u);
    EXPECT_EQ(item->GetDWord(ItemKey::dwCategory), 4u);
  }
}

TEST_F(HttpLinkCommand, FormPostsGetTheRedirectScriptWithAStrictlyEncodedName) {
  // The name decodes to cb one";<x. It has to be encoded again in the reply, or its quote would
  // end the script's string early. The host in the expected address is the URL_Trovary_PluginHost
  // string set by the fixture.
  const LoopbackHttpReply reply = Post("cmd=20004&redirection=cb%20one%22%3B%3Cx", "application/x-www-form-urlencoded",
                                       "MsgBody=" + FormEncode(LinkBody("http://c.example/")));
  EXPECT_EQ(reply.body,
            "<script type = \"text/javascript\"> \n window.location = "
            "\"http://collector.test:8080/plugin/index.html?type=serverResponse&name=cb%20one%22%3B%3Cx&ret=0\"\n"
            "</script>");
  EXPECT_EQ(Delivered("CollectItem").size(), 1u);
}

TEST_F(HttpLinkCommand, BodiesThatCannotBeReadAreAnsweredAndCollectNothing) {
  // 20 MiB of one letter shrink to a small body, so it is the inflated size that meets the limit,
  // not the size sent.
  std::string bomb = Gzip(std::string(20u << 20, 'a'));
  struct Case {
    const char* name;
    std::string query;
    std::string body;
    std::string reply;
  };
  // 190034 means that the text was reached but is not JSON, 190031 that the encoding could not be
  // undone. The d.example links are valid, so their refusal comes from ce alone. A ce that is
  // present but empty counts as an unknown encoding, not as a missing one.
  const Case cases[] = {
      {"not JSON", "cmd=20004", "no json here", R"({"ret":190034})"},
      {"not Base64 gzip", "cmd=20004&ce=gzip", "bm90IGd6aXA=", R"({"ret":190031})"},
      {"inflates past the limit", "cmd=20004&ce=gzip", Base64(bomb), R"({"ret":190031})"},
      {"another encoding", "cmd=20004&ce=deflate", LinkBody("http://d.example/"), R"({"ret":190031})"},
      {"an empty encoding", "cmd=20004&ce=", LinkBody("http://d.example/"), R"({"ret":190031})"},
      {"a page in another encoding", "cmd=20009&ce=br", PageBody("<p>x</p>", "[]"), R"({"ret":190031})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LoopbackHttpReply reply = Post(c.query, "application/json", c.body);
    // The failure is told in the body only; the HTTP status stays 200.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, c.reply);
  }
  // Nothing was cleared between the cases, so these two checks cover all of them, the page
  // command's included.
  EXPECT_TRUE(Delivered("CollectItem").empty());
  EXPECT_TRUE(Delivered("OpenEditWnd").empty());
}

}  // namespace
}  // namespace httptest

#include <gtest/gtest.h>

#include <string>

#include "core/text/FollowableUrl.h"

namespace {

TEST(FollowableUrlTest, OnlyWebAndFtpAddressesWithAHostMayBeFollowed) {
  struct Case {
    std::u16string url;
    bool followable;
  } cases[] = {
      {u"http://example.test/a", true},
      {u"https://example.test", true},
      {u"ftp://files.example.test/a.jpg", true},
      {u"HtTpS://EXAMPLE.test/", true},
      {u"http://user:secret@example.test:8080/p?q#f", true},
      {u"http://127.0.0.1:5/trovary/pic/a/", true},
      {u"file:///etc/passwd", false},
      {u"javascript:alert(1)", false},
      {u"mailto:someone@example.test", false},
      {u"www.example.test", false},
      {u"//example.test/a", false},
      {u"http:example.test", false},
      {u"http://", false},
      {u"http://:80/", false},
      {u"http://user@/", false},
      {u" http://example.test", false},
      {u"http://exa mple.test/", false},
      {u"httpx://example.test", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CKWStringW(c.url).ToUtf8());
    EXPECT_EQ(c.followable ? TRUE : FALSE, IsFollowableUrl(CKWStringW(c.url)));
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "core/text/FollowableUrl.h"

namespace {

TEST(FollowableUrlTest, OnlyWebAndFtpAddressesWithAHostMayBeFollowedAndOnlyWebOnesOpened) {
  struct Case {
    std::u16string url;
    bool followable;
    bool web;
  } cases[] = {
      {u"http://example.test/a", true, true},
      {u"https://example.test", true, true},
      {u"ftp://files.example.test/a.jpg", true, false},
      {u"HtTpS://EXAMPLE.test/", true, true},
      {u"http://user:secret@example.test:8080/p?q#f", true, true},
      {u"http://127.0.0.1:5/trovary/pic/a/", true, true},
      {u"file:///etc/passwd", false, false},
      {u"javascript:alert(1)", false, false},
      {u"mailto:someone@example.test", false, false},
      {u"www.example.test", false, false},
      {u"//example.test/a", false, false},
      {u"http:example.test", false, false},
      {u"http://", false, false},
      {u"http://:80/", false, false},
      {u"http://user@/", false, false},
      {u" http://example.test", false, false},
      {u"http://exa mple.test/", false, false},
      {u"httpx://example.test", false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CKWStringW(c.url).ToUtf8());
    EXPECT_EQ(c.followable ? TRUE : FALSE, IsFollowableUrl(CKWStringW(c.url)));
    EXPECT_EQ(c.web ? TRUE : FALSE, IsWebUrl(CKWStringW(c.url)));
  }
}

}  // namespace

/*
 * Tests the login key store through its two interfaces: the host writes keys through
 * IKWLoginKeyStore, and readers fetch them through IKWLoginKeyService. Both are views of one
 * service object obtained from the client's core, so what one side sets the other must see.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/services/IKWLoginKeyService.h"
#include "testing/client/KWClientFixture.h"

namespace {

// Uses the buffer's size rather than a terminator, since keys may hold zero bytes.
std::string Text(IKWBuffer* b) {
  return std::string(reinterpret_cast<const char*>(b->GetData()), b->GetSize());
}

class LoginKeysTest : public KWClientFixture {
 protected:
  void SetUp() override {
    KWClientFixture::SetUp();
    ASSERT_EQ(S_OK, client().Core()->GetService(SID_KWLoginKeyService, KW_IID(IKWLoginKeyService),
                                                reinterpret_cast<void**>(&service_)));
    // Asks the same object for its store side; the tests cannot set keys without it.
    store_ = service_.As<IKWLoginKeyStore>();
    ASSERT_TRUE(store_);
  }
  void TearDown() override {
    // Both references are dropped before the base fixture tears down the client they came from.
    store_.Release();
    service_.Release();
    KWClientFixture::TearDown();
  }
  CKWComPtr<IKWLoginKeyService> service_;
  CKWComPtr<IKWLoginKeyStore> store_;
};

TEST_F(LoginKeysTest, KeySetByTheHostIsReadBackAsACopy) {
  // The length of 8 counts the zero byte in the middle; a copy that stopped there would return
  // only four bytes.
  ASSERT_EQ(S_OK, store_->SetKey("bufGatepass2SKey", "@abc\0def", 8));
  CKWComPtr<IKWBuffer> key;
  ASSERT_EQ(S_OK, service_->GetKey("bufGatepass2SKey", &key));
  EXPECT_EQ(std::string("@abc\0def", 8), Text(key));

  key->SetData("changed", 7);
  CKWComPtr<IKWBuffer> again;
  ASSERT_EQ(S_OK, service_->GetKey("bufGatepass2SKey", &again));
  EXPECT_EQ(std::string("@abc\0def", 8), Text(again)) << "a reader's copy does not change the key";

  ASSERT_EQ(S_OK, store_->SetKey("bufGatepass2SKey", "new", 3));
  ASSERT_EQ(S_OK, service_->GetKey("bufGatepass2SKey", &again));
  EXPECT_EQ("new", Text(again));
}

TEST_F(LoginKeysTest, MissingKeysFailWithNullAndRemovalForgets) {
  CKWComPtr<IKWBuffer> key;
  // E_FAIL marks a key that is not there, and the output pointer stays null.
  EXPECT_EQ(E_FAIL, service_->GetKey("bufGatepass2SKey", &key));
  EXPECT_FALSE(key);
  EXPECT_EQ(E_FAIL, service_->GetKey(nullptr, &key));
  EXPECT_EQ(E_POINTER, service_->GetKey("bufGatepass2SKey", nullptr));

  ASSERT_EQ(S_OK, store_->SetKey("empty", nullptr, 0));
  ASSERT_EQ(S_OK, service_->GetKey("empty", &key)) << "an empty key is still a key";
  EXPECT_EQ(0u, key->GetSize());

  store_->SetKey("a", "1", 1);
  store_->SetKey("b", "2", 1);
  EXPECT_EQ(S_OK, store_->RemoveKey("a"));
  // Removing a key twice is no error, but S_FALSE tells that nothing was removed.
  EXPECT_EQ(S_FALSE, store_->RemoveKey("a"));
  EXPECT_EQ(E_FAIL, service_->GetKey("a", &key));
  EXPECT_EQ(S_OK, service_->GetKey("b", &key));
  store_->ClearKeys();
  EXPECT_EQ(E_FAIL, service_->GetKey("b", &key));
  EXPECT_EQ(E_FAIL, service_->GetKey("empty", &key));

  EXPECT_EQ(E_INVALIDARG, store_->SetKey("", "x", 1));
  EXPECT_EQ(E_INVALIDARG, store_->SetKey(nullptr, "x", 1));
  // Null data is accepted only with size 0, as for "empty" above.
  EXPECT_EQ(E_INVALIDARG, store_->SetKey("k", nullptr, 1));
}

TEST_F(LoginKeysTest, KeysNeverReachTheLog) {
  store_->SetKey("bufGatepass2SKey", "TOPSECRET-91", 12);
  CKWComPtr<IKWBuffer> key;
  service_->GetKey("bufGatepass2SKey", &key);
  service_->GetKey("missing", &key);
  store_->RemoveKey("bufGatepass2SKey");
  // Searches for just the start of the value, so a line with a shortened key is caught too.
  for (const KWLogLine& line : client().LogLines()) EXPECT_EQ(std::string::npos, line.text.find("TOPSECRET"));
}

}  // namespace

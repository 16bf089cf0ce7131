/*
 * Adds a skin root and tracked GUI elements to the client fixture. The base set-up comes first
 * because the skin root is registered on its core; tear-down goes the other way, so elements and
 * skin root are gone before the base counts leaked objects.
 */
#include "testing/client/KWUiFixture.h"

#include "client/pw/PWScript.h"

std::string KWModuleSkinFolder() { return TROVARY_SKIN_DIR; }
std::string KWTestSkinFolder() { return TROVARY_TEST_SKIN_DIR; }

HRESULT KWInstallTestSkin(IKWCore* core) {
  if (!core) return E_INVALIDARG;
  CKWComPtr<IPWSkinRoot> root;
  HRESULT hr = Util::PW::CreateSkinRoot(KWModuleSkinFolder().c_str(), &root);
  if (FAILED(hr)) return hr;
  root->AddSkinFolder(KWTestSkinFolder().c_str());
  return core->RegisterService(SID_PWSkinRoot, root);
}

void KWUiFixture::SetUp() {
  KWClientFixture::SetUp();
  Util::PW::ResetScript();
  // A failure here ends the set-up, and gtest then skips the test body but still calls TearDown.
  ASSERT_EQ(KWInstallTestSkin(client().Core()), S_OK);
}

CKWComPtr<IPWElement> KWUiFixture::BuildPart(const char16_t* reference) {
  CKWComPtr<IPWElement> element;
  if (FAILED(Util::PW::RawCreatePWElementByXtml(reference, &element, nullptr, nullptr))) return nullptr;
  built_.push_back(element);
  return element;
}

CKWComPtr<IPWWindow> KWUiFixture::BuildWindow(const char16_t* reference) { return BuildPart(reference).As<IPWWindow>(); }

void KWUiFixture::TearDown() {
  // Elements that offer no IPWFrame are not destroyed explicitly; clearing the list just drops the
  // fixture's reference.
  for (auto& element : built_)
    if (CKWComPtr<IPWFrame> frame = element.As<IPWFrame>()) frame->Destroy();
  built_.clear();
  Util::PW::ResetScript();
  client().Core()->UnregisterService(SID_PWSkinRoot);
  KWClientFixture::TearDown();
}

// A search box built from skin attributes beside the fixture's plain one, a recorder of the
// boxes' own events, and pictures of a given size written as real files for the button's images.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/pixora/KWPicture.h"
#include "client/shell/KWScreen.h"
#include "tests/window/search_fixture.h"
#include "window/search/ComboSearchEvents.h"

// Records a box's own events; answers the removal query with its cancel flag.
class CBoxEventLog : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    ids.push_back(id);
    if (id == kComboSearchKey && args && args->data) keys.push_back(args->data->GetDWord("dwKey"));
    if (id == kComboSearchItemRemoving && cancelRemoval && args && args->data) args->data->SetBool("bCancel", true);
    return S_OK;
  }
  size_t Count(DWORD id) const { return std::count(ids.begin(), ids.end(), id); }
  // Listens to every own event of a box.
  void Watch(IPWElement* box) {
    CKWComPtr<IPWElementEvents> source = CKWComPtr<IPWElement>(box).As<IPWElementEvents>();
    for (DWORD id = kComboSearchTextChanged; id <= kComboSearchDropDown; ++id) source->AdviseEvent(id, this);
  }
  std::vector<DWORD> ids;
  std::vector<DWORD> keys;
  bool cancelRemoval = false;
};

using SkinAttributes = std::vector<std::pair<const char*, std::u16string>>;

class ComboSearchBoxFixture : public SearchWindowFixture {
 protected:
  void TearDown() override {
    skinBox_ = nullptr;
    Util::Shell::ResetPrimaryScreenSize();
    Util::Shell::ResetScreenDpi();
    SearchWindowFixture::TearDown();
  }

  // A box named "SkinBox" at (10, 50), 200 x 24, made as the skin makes it from its attributes.
  void MakeSkinBox(const SkinAttributes& attributes) {
    CKWComPtr<IKWData> tree = Attributes(attributes);
    ASSERT_EQ(S_OK, Util::PW::CreateObject(KW_IID(IKWComboSearchCtrl), &skinBox_));
    window_.As<IPWFrame>()->AddChild(skinBox_);
    ASSERT_EQ(S_OK, skinBox_->OnCreate(tree, nullptr));
    skinBox_->SetName(u"SkinBox");
    ASSERT_EQ(S_OK, skinBox_->SetAttributes(tree));
    skinBox_->SetRect({10, 50, 210, 74});
  }
  static CKWComPtr<IKWData> Attributes(const SkinAttributes& attributes) {
    CKWComPtr<IKWData> tree;
    Util::Data::CreateKWData(&tree);
    for (const auto& [key, value] : attributes) tree->SetString(key, value.c_str());
    return tree;
  }
  // A PNG of the size in the test's data folder; its path as the skin names a picture.
  std::u16string WritePicture(const std::string& name, int width, int height) {
    KWBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(static_cast<size_t>(width) * height * 4, 0xFF);
    const std::string path = client().PathIn(name);
    EXPECT_EQ(S_OK, KWPicture::Encode(bitmap, KWPictureFormat::Png, path));
    return CKWStringW::FromUtf8(path).str();
  }
  static CKWComPtr<IKWData> AddEntryTo(IKWComboSearchCtrl* box, const char16_t* text) {
    CKWComPtr<IKWData> item;
    Util::Data::CreateKWData(&item);
    item->SetString("strText", text);
    box->AddItem(item);
    return item;
  }
  PWRect RectOf(const std::u16string& path) const {
    PWRect rc{};
    if (CKWComPtr<IPWFrame> frame = driver_->FindFrame(path)) frame->GetRect(&rc);
    return rc;
  }
  PWRect ScreenRectOf(const std::u16string& path) const {
    PWRect rc{};
    if (CKWComPtr<IPWFrame> frame = driver_->FindFrame(path)) frame->GetScreenRect(&rc);
    return rc;
  }

  CKWComPtr<IKWComboSearchCtrl> skinBox_;
};

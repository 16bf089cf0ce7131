// What the rich-text logic's tests share over the per-type logic fixture: the object as the
// rich-text class, notes of each form in the local store and their upload events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"
#include "core/stored/StoredItem.h"
#include "core/store/KWCollectDataCenter.h"
#include "logic/Logic4RichText.h"
#include "testing/module/RichTextNoteTrees.h"
#include "tests/logic/logic_class_fixture.h"

namespace richtexttest {

using namespace logictest;

// Usage reports: add results 0, 1, 2 and modify results 0, 1, 2.
inline constexpr char16_t kAddOk[] = u"0x8003A18";
inline constexpr char16_t kAddServerFailure[] = u"0x8003A1A";
inline constexpr char16_t kAddOtherFailure[] = u"0x8003A19";
inline constexpr char16_t kModifyOk[] = u"0x8004D2D";
inline constexpr char16_t kModifyServerFailure[] = u"0x8004D2F";
inline constexpr char16_t kModifyOtherFailure[] = u"0x8004D2E";

// New trees for the tests' own free functions as well.
inline CKWComPtr<IKWData> Tree() { return ItemTrees::NewTree(); }
inline CKWComPtr<IKWArray> Array() { return ItemTrees::NewArray(); }

// A picture entry that the server holds: its id, address and file name.
inline CKWComPtr<IKWData> ServerPicture(const char16_t* guid, const char16_t* url, const char16_t* realPath = u"") {
  CKWComPtr<IKWData> pic = Tree();
  pic->SetString(ItemKey::strPicGuid, guid);
  pic->SetString(ItemKey::PicName, (std::u16string(guid) + u".png").c_str());
  pic->SetString(ItemKey::PicRealPath, realPath);
  pic->SetBool(ItemKey::bAtServer, true);
  CKWComPtr<IKWData> custom;
  pic->GetOrCreateData(ItemKey::CustomeData, &custom);
  custom->SetString(ItemKey::strUrl, url);
  custom->SetString(ItemKey::strPicName, (std::u16string(guid) + u".png").c_str());
  custom->SetDWord(ItemKey::dwPicSize, 1234);
  custom->SetDWord(ItemKey::dwPicWidth, 64);
  custom->SetDWord(ItemKey::dwPicHeight, 32);
  return pic;
}

class RichTextTest : public LogicClassTest {
 protected:
  RichTextTest() : LogicClassTest(CLogic4RichText::kCLSID) {}

  CLogic4RichText& Rich() { return *static_cast<CLogic4RichText*>(logic_.get()); }

  // A note that this client made: title, local time, status 1 (sending).
  static CKWComPtr<IKWData> Note(DWORD contentType, DWORD category = ItemRecord::kCategoryChat) {
    return richtextnotes::Note(contentType, category);
  }
  // An HTML note whose working copy is `clone`.
  static CKWComPtr<IKWData> HtmlNote(const std::u16string& clone, DWORD category = ItemRecord::kCategoryChat) {
    return richtextnotes::HtmlNote(clone, category);
  }
  // A segmented note: text "a", the picture, text "b".
  static CKWComPtr<IKWData> SegmentNote(IKWData* picture) {
    CKWComPtr<IKWData> item = Note(0);
    CKWComPtr<IKWData> content;
    item->GetOrCreateData(ItemKey::Content, &content);
    CKWComPtr<IKWArray> pics = Array();
    pics->AddData(picture);
    CKWComPtr<IKWArray> segments = Array();
    for (int i = 0; i < 3; ++i) {
      CKWComPtr<IKWData> segment;
      segments->AddNewData(&segment);
      if (i == 1) {
        segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Pic);
        segment->SetDWord(ItemKey::Content, 0);
      } else {
        segment->SetDWord(ItemKey::RichMediaType, RichMediaType_Text);
        CKWComPtr<IKWData> text;
        segment->GetOrCreateData(ItemKey::Content, &text);
        text->SetString(ItemKey::strContent, i == 0 ? u"a" : u"b");
      }
    }
    content->SetString(ItemKey::Text, u"a[pic]b");
    content->SetArray(ItemKey::RichMedias, segments);
    content->SetArray(ItemKey::PicInfos, pics);
    return item;
  }
  // Puts the item into the store; its local id.
  DWORD Store(IKWData* item) {
    EXPECT_EQ(S_OK, store_->AddItemToDc(ItemType_RichText, item, FALSE));
    return item->GetDWord(ItemKey::dwId);
  }
  // Gives a stored item a server id and time, as an accepted add would.
  void PutOnServer(DWORD lid, const char16_t* cid, uint64_t serverTime) {
    ASSERT_EQ(S_OK, store_->UpdateItemState(lid, cid, serverTime, ItemStatus_Synced));
  }

  size_t UploadFinishes(DWORD lid) const {
    size_t n = 0;
    for (const KWRecordedEvent& e : events_->Named("UploadFinish"))
      if (e.Number(0) == lid) ++n;
    return n;
  }
  // Pumps until `count` commands in all reached the server and their replies were handled.
  bool PumpUntilCommands(size_t count) {
    return loop_->PumpUntil([&] { return protocol_.Commands().size() >= count && Rich().RunningRequestCount() == 0; });
  }
};

}  // namespace richtexttest

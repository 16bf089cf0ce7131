// Drag and drop through the framework's drag loop, driven as a user drags: rows of a list onto
// an entry of a tree, cancelled with Escape, refused for data the target does not take, and onto
// a registered drop target.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWDragDrop.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/shell/KWOle.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

const char16_t kDragFormatName[] = u"COLLECT_OLE_DRAG_DROP_FORMAT";

// The drag buffer of three items: magic, reserved, length, 0, reserved, reserved, then the ids.
std::vector<unsigned char> DragBuffer(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> words = {103, 0, static_cast<uint32_t>(24 + 4 * ids.size()), 0, 0, 0};
  words.insert(words.end(), ids.begin(), ids.end());
  std::vector<unsigned char> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Stands in for the list control: on a drag begin it offers its selected rows in a data object
// (in the registered format, or in another one when told so).
class ListDragOffer : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD, PWEventArgs* args, DWORD, DWORD, DWORD) override {
    if (args->id != kPWEventDragBegin || !args->drag) return S_OK;
    ++begins;
    CKWComPtr<IKWDataObject> data;
    Shell::Ole::CreateDataObject(&data);
    const std::vector<unsigned char> bytes = DragBuffer({7, 9, 12});
    Shell::Ole::SetBytes(data, format, bytes.data(), bytes.size());
    args->drag->data = data;
    args->drag->allowedEffects = kDROPEFFECT_MOVE | kDROPEFFECT_COPY;
    return S_OK;
  }
  DWORD format = 0;
  int begins = 0;
};

// Stands in for the folder tree's logic: takes a drag whose data has the format, with the move
// effect, and keeps what was dropped on which entry.
class TreeDropTaker : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    events.push_back(id);
    if (id == kPWEventDragLeave || !args->drag) return S_OK;
    KWFormatEtc fe;
    fe.cfFormat = format;
    const bool hasFormat = args->drag->data && args->drag->data->QueryGetData(&fe) == S_OK;
    if (hasFormat && args->item) args->drag->effect = kDROPEFFECT_MOVE;
    if (id == kPWEventDrop) {
      Shell::Ole::GetBytes(args->drag->data, format, &dropped);
      droppedOn = args->item;
      keys = args->drag->keyState;
    }
    args->handled = TRUE;
    return S_OK;
  }
  DWORD format = 0;
  std::vector<DWORD> events;
  std::vector<unsigned char> dropped;
  DWORD droppedOn = 0;
  DWORD keys = 0;
};

class PWDragDropTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    format_ = Shell::RegisterClipboardFormat(kDragFormatName);
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->SetPlacement({100, 100, 500, 400});
    list_ = Make(KW_IID(IPWPanel), u"List", window_, {0, 0, 200, 300});
    for (int i = 0; i < 3; ++i)
      Make(KW_IID(IPWFrame), (u"Row" + std::u16string(1, char16_t(u'1' + i))).c_str(), list_, {0, 24 * i, 200, 24 * i + 24});
    tree_ = Make(KW_IID(IPWTreeCtrl), u"Folders", window_, {200, 0, 400, 300});
    CKWComPtr<IPWTreeCtrl> tree = tree_.As<IPWTreeCtrl>();
    tree->InsertTreeItem(kPWTreeRoot, u"Inbox", 1, &inbox_);
    tree->InsertTreeItem(kPWTreeRoot, u"Work", 2, &work_);
    window_->Show();
    KWCreateObject<ListDragOffer>(&offerSink_);
    offer_ = static_cast<ListDragOffer*>(offerSink_.get());
    offer_->format = format_;
    list_.As<IPWEventSource>()->AdviseMessageSink(offerSink_);
    KWCreateObject<TreeDropTaker>(&takerSink_);
    taker_ = static_cast<TreeDropTaker*>(takerSink_.get());
    taker_->format = format_;
    for (DWORD id : {kPWEventDragEnter, kPWEventDragOver, kPWEventDragLeave, kPWEventDrop})
      tree_.As<IPWElementEvents>()->AdviseEvent(id, takerSink_);
  }
  void TearDown() override {
    if (window_) window_->Destroy();
    window_ = nullptr;
    list_ = tree_ = nullptr;
    offerSink_ = nullptr;
    takerSink_ = nullptr;
    KWUiFixture::TearDown();
  }
  CKWComPtr<IPWFrame> Make(REFIID kind, const char16_t* name, IPWFrame* parent, PWRect rc) {
    CKWComPtr<IPWFrame> f;
    EXPECT_EQ(Util::PW::CreateObject(kind, &f), S_OK);
    f->OnCreate(nullptr, nullptr);
    f->SetName(name);
    parent->AddChild(f);
    f->SetRect(rc);
    return f;
  }
  // A point on an entry's text, in the window's client coordinates.
  PWPoint OnEntry(DWORD entry) {
    PWRect rc{};
    EXPECT_EQ(tree_.As<IPWTreeCtrl>()->GetTreeItemRect(entry, TRUE, &rc), S_OK);
    return {200 + rc.left + 2, rc.top + rc.Height() / 2};
  }

  DWORD format_ = 0;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IPWFrame> list_, tree_;
  DWORD inbox_ = 0, work_ = 0;
  CKWComPtr<IPWMessageSink> offerSink_;
  ListDragOffer* offer_ = nullptr;
  CKWComPtr<IPWElementEventSink> takerSink_;
  TreeDropTaker* taker_ = nullptr;
};

TEST_F(PWDragDropTest, ThreeRowsDroppedOnATreeEntryArriveInTheRegisteredFormatWithTheMoveEffect) {
  PWDriver driver(window_);
  EXPECT_EQ(driver.DragTo(u"List/Row2", OnEntry(work_), kMK_CONTROL), kDROPEFFECT_MOVE);
  EXPECT_EQ(offer_->begins, 1);
  EXPECT_EQ(taker_->dropped, DragBuffer({7, 9, 12}));
  EXPECT_EQ(taker_->dropped.size(), 36u);
  EXPECT_EQ(taker_->droppedOn, work_);
  EXPECT_EQ(taker_->keys & kMK_CONTROL, kMK_CONTROL);  // the keys held reach the target
  ASSERT_FALSE(taker_->events.empty());
  EXPECT_EQ(taker_->events.front(), static_cast<DWORD>(kPWEventDragEnter));
  EXPECT_EQ(taker_->events.back(), static_cast<DWORD>(kPWEventDrop));
  EXPECT_FALSE(Util::PW::IsDragging());
  EXPECT_EQ(Shell::Global::LiveCount(), 0u);  // the data object's memory went with it
}

TEST_F(PWDragDropTest, EscapeDuringTheDragCancelsWithNoDrop) {
  PWDriver driver(window_);
  EXPECT_EQ(driver.DragTo(u"List/Row1", OnEntry(inbox_), 0, kPWDragEndEscape), kDROPEFFECT_NONE);
  EXPECT_TRUE(taker_->dropped.empty());
  ASSERT_FALSE(taker_->events.empty());
  EXPECT_EQ(taker_->events.back(), static_cast<DWORD>(kPWEventDragLeave));
  EXPECT_EQ(std::count(taker_->events.begin(), taker_->events.end(), DWORD{kPWEventDrop}), 0);
  EXPECT_FALSE(Util::PW::IsDragging());
}

TEST_F(PWDragDropTest, DataWithoutTheFormatIsRefusedWithEffectNone) {
  offer_->format = Shell::RegisterClipboardFormat(u"SOME_OTHER_FORMAT");
  PWDriver driver(window_);
  EXPECT_EQ(driver.DragTo(u"List/Row3", OnEntry(work_)), kDROPEFFECT_NONE);
  EXPECT_EQ(offer_->begins, 1);
  EXPECT_TRUE(taker_->dropped.empty());
  EXPECT_EQ(std::count(taker_->events.begin(), taker_->events.end(), DWORD{kPWEventDrop}), 0);
}

TEST_F(PWDragDropTest, NothingIsDraggedWhenNoHandlerOffersData) {
  list_.As<IPWEventSource>()->UnadviseMessageSink(offerSink_);
  PWDriver driver(window_);
  EXPECT_EQ(driver.DragTo(u"List/Row1", u"Folders"), kDROPEFFECT_NONE);
  EXPECT_TRUE(taker_->events.empty());
}

TEST_F(PWDragDropTest, DroppingBelowTheEntriesFindsNoEntryAndIsRefused) {
  PWDriver driver(window_);
  EXPECT_EQ(driver.DragTo(u"List/Row1", PWPoint{300, 250}), kDROPEFFECT_NONE);
  EXPECT_TRUE(taker_->dropped.empty());
}

// A drop target registered for an element takes the drag instead of the element's events.
class RecordingTarget : public IKWDropTarget, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDropTarget)
  KW_END_INTERFACE_MAP()
  HRESULT DragEnter(IKWDataObject*, DWORD, int32_t, int32_t, DWORD* effect) override {
    log += u"enter ";
    *effect = kDROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, int32_t x, int32_t y, DWORD* effect) override {
    log += u"over ";
    last = {x, y};
    *effect = kDROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override {
    log += u"leave ";
    return S_OK;
  }
  HRESULT Drop(IKWDataObject*, DWORD, int32_t, int32_t, DWORD* effect) override {
    log += u"drop";
    *effect = kDROPEFFECT_COPY | kDROPEFFECT_LINK;  // more than allowed: cut to what is
    return S_OK;
  }
  std::u16string log;
  PWPoint last{};
};

TEST_F(PWDragDropTest, ARegisteredDropTargetSeesEnterOverAndDropOnTheScreen) {
  CKWComPtr<IKWDropTarget> targetRef;
  KWCreateObject<RecordingTarget>(&targetRef);
  auto* target = static_cast<RecordingTarget*>(targetRef.get());
  ASSERT_EQ(Util::PW::RegisterDragDrop(tree_, targetRef), S_OK);
  PWDriver driver(window_);
  EXPECT_EQ(driver.DragTo(u"List/Row1", PWPoint{300, 10}), kDROPEFFECT_COPY);
  // Entered halfway (the tree starts there), then over it twice, then the drop.
  EXPECT_EQ(target->log, u"enter over over drop");
  EXPECT_EQ(target->last, (PWPoint{400, 110}));  // the window sits at (100, 100)
  EXPECT_TRUE(taker_->events.empty());
  EXPECT_EQ(Util::PW::RevokeDragDrop(tree_), S_OK);
  EXPECT_EQ(Util::PW::RevokeDragDrop(tree_), S_FALSE);
  // An element that goes takes its target with it: the target is let go.
  ASSERT_EQ(Util::PW::RegisterDragDrop(tree_, targetRef), S_OK);
  tree_->Destroy();
  EXPECT_EQ(Util::PW::RevokeDragDrop(tree_), S_FALSE);
}

TEST(PWDropSource, EscapeCancelsTheButtonDownGoesOnAndItsReleaseDrops) {
  CKWComPtr<IKWDropSource> source;
  ASSERT_EQ(Util::PW::CreateDefaultDropSource(&source), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(TRUE, kMK_LBUTTON), kDRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, kMK_LBUTTON | kMK_SHIFT), S_OK);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, kMK_SHIFT), kDRAGDROP_S_DROP);
  EXPECT_EQ(source->GiveFeedback(kDROPEFFECT_MOVE), kDRAGDROP_S_USEDEFAULTCURSORS);
}

}  // namespace

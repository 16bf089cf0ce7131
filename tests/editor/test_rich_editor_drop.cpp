// Dragging onto the raw editor as a user does, through the framework's drag loop: rows of the
// collection list are refused, dropped files go to the logic and their pictures into the page,
// and data the editor does not know is neither taken as rows nor as files.
#include <gtest/gtest.h>

#include <functional>

#include "client/pw/PWDragData.h"
#include "client/pw/PWDragDrop.h"
#include "client/pw/PWEventIds.h"
#include "client/shell/KWOle.h"
#include "items/base/CollectDragBuffer.h"
#include "testing/client/PWDriver.h"
#include "tests/editor/editor_test_support.h"

namespace editortest {
namespace {

// The framework's own drop source, keeping the feedback (the effect shown under the mouse).
class FeedbackSource : public IKWDropSource, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDropSource)
  KW_END_INTERFACE_MAP()
  FeedbackSource() { Util::PW::CreateDefaultDropSource(&inner_); }
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override { return inner_->QueryContinueDrag(escape, keys); }
  HRESULT GiveFeedback(DWORD effect) override {
    shown->push_back(effect);
    return inner_->GiveFeedback(effect);
  }
  std::vector<DWORD>* shown = nullptr;

 private:
  CKWComPtr<IKWDropSource> inner_;
};

// Stands in for a drag source: on a drag begin it offers the data object the test fills.
class DragOffer : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD, PWEventArgs* args, DWORD, DWORD, DWORD) override {
    if (args->id != kPWEventDragBegin || !args->drag) return S_OK;
    shown.clear();
    CKWComPtr<IKWDataObject> data;
    Shell::Ole::CreateDataObject(&data);
    if (fill) fill(data);
    args->drag->data = data;
    CKWComPtr<IKWDropSource> source;
    KWCreateObject<FeedbackSource>(&source);
    static_cast<FeedbackSource*>(source.get())->shown = &shown;
    args->drag->source = source;
    args->drag->allowedEffects = kDROPEFFECT_MOVE | kDROPEFFECT_COPY;
    return S_OK;
  }
  std::function<void(IKWDataObject*)> fill;
  std::vector<DWORD> shown;  // the feedback of every step of the last drag
};

class RichEditorDropTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    editor_ = Make<IBaseRichEditor>();
    CKWComPtr<IPWFrame> source;
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWPanel), &source), S_OK);
    source->OnCreate(nullptr, nullptr);
    source->SetName(u"Source");
    window_->AddChild(source);
    source->SetRect({400, 0, 600, 200});
    KWCreateObject<DragOffer>(&offerSink_);
    offer_ = static_cast<DragOffer*>(offerSink_.get());
    source.As<IPWEventSource>()->AdviseMessageSink(offerSink_);
    driver_ = std::make_unique<PWDriver>(window_.As<IPWElement>());
    PageLoadedQuietly();
  }
  void TearDown() override {
    driver_.reset();
    offerSink_ = nullptr;
    EditorFixture::TearDown();
  }
  // Drags from the source onto the middle of the editor and drops there; the drop's effect.
  DWORD DropOnEditor() { return driver_->DragTo(u"Source", PWPoint{150, 100}); }

  CKWComPtr<IPWMessageSink> offerSink_;
  DragOffer* offer_ = nullptr;
  std::unique_ptr<PWDriver> driver_;
};

void PutCollectBytes(IKWDataObject* data, const std::vector<unsigned char>& bytes) {
  Shell::Ole::SetBytes(data, CollectDragFormat(), bytes.data(), bytes.size());
}

TEST_F(RichEditorDropTest, RowsOfTheCollectionListShowTheNoDropEffectAndDropNothing) {
  offer_->fill = [](IKWDataObject* d) {
    PutCollectBytes(d, BuildCollectDragBuffer({7, 9}));
    // Even with files beside them the rows win: the list's drag is never an insertion.
    Util::PW::SetFileDropData(d, {u"/tmp/a.png"});
  };
  EXPECT_EQ(DropOnEditor(), static_cast<DWORD>(kDROPEFFECT_NONE));
  ASSERT_FALSE(offer_->shown.empty());
  for (DWORD effect : offer_->shown) EXPECT_EQ(effect, static_cast<DWORD>(kDROPEFFECT_NONE));
  EXPECT_TRUE(logic_->calls.empty());
  EXPECT_TRUE(Called().empty());
}

TEST_F(RichEditorDropTest, DroppedFilesGoToTheLogicAndItsPicturesIntoThePage) {
  logic_->dropAnswer = CKWStringW(u"[{\"rawData\":\"/tmp/a.png\"}]");
  offer_->fill = [](IKWDataObject* d) { Util::PW::SetFileDropData(d, {u"/tmp/a.png", u"/tmp/b c.jpg"}); };
  EXPECT_EQ(DropOnEditor(), static_cast<DWORD>(kDROPEFFECT_COPY));
  ASSERT_FALSE(offer_->shown.empty());
  EXPECT_EQ(offer_->shown.back(), static_cast<DWORD>(kDROPEFFECT_COPY)) << "the copy effect shows over the editor";
  EXPECT_EQ(logic_->calls, std::vector<std::string>{"HandleDropImages(/tmp/a.png|/tmp/b c.jpg)"});
  EXPECT_EQ(Called(), std::vector<std::string>{"VInsertDropImgs([{\"rawData\":\"/tmp/a.png\"}])"});
}

TEST_F(RichEditorDropTest, AnEmptyAnswerOfTheLogicInsertsNothing) {
  offer_->fill = [](IKWDataObject* d) { Util::PW::SetFileDropData(d, {u"/tmp/a.txt"}); };
  DropOnEditor();
  EXPECT_EQ(logic_->calls, std::vector<std::string>{"HandleDropImages(/tmp/a.txt)"});
  EXPECT_TRUE(Called().empty());
}

// Payloads in the list's format that are not its rows, and data that is no file list.
TEST_F(RichEditorDropTest, ForeignOrMalformedPayloadsAreNeitherRowsNorFiles) {
  struct Case {
    const char* name;
    std::vector<unsigned char> collect;  // bytes under the list's format (none when empty)
    bool withFiles;
    DWORD effect;
    size_t logicCalls;
  };
  std::vector<unsigned char> foreign = BuildCollectDragBuffer({7});
  foreign[0] = 104;
  std::vector<unsigned char> lying = BuildCollectDragBuffer({7});
  lying[8] = 200;  // a length past the block
  const std::vector<Case> cases = {
      {"another magic with files: the files drop", foreign, true, kDROPEFFECT_COPY, 1},
      {"two bytes with files: the files drop", {103, 0}, true, kDROPEFFECT_COPY, 1},
      {"the list's magic with a lying length: still refused", lying, true, kDROPEFFECT_NONE, 0},
      {"another magic alone: nothing taken", foreign, false, kDROPEFFECT_NONE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logic_->calls.clear();
    offer_->fill = [&c](IKWDataObject* d) {
      if (!c.collect.empty()) PutCollectBytes(d, c.collect);
      if (c.withFiles) Util::PW::SetFileDropData(d, {u"/tmp/a.png"});
    };
    EXPECT_EQ(DropOnEditor(), c.effect);
    EXPECT_EQ(logic_->calls.size(), c.logicCalls);
  }
}

}  // namespace
}  // namespace editortest

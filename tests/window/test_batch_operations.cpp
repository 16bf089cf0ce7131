// Deleting and moving many items with the progress window: chunks of ten, the counts shown, one
// retry of the failed ids, Cancel between chunks, a chunk the manager refuses, and results of ids
// the batch never sent.
#include <gtest/gtest.h>

#include <memory>

#include "client/basalt/KWFileSystem.h"
#include "core/store/KWCollectDataCenter.h"
#include "items/base/KWControlHelpers.h"
#include "public/IKWBatchLogic.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/BatchTestSupport.h"
#include "window/batch/WindowBatchClasses.h"

namespace {

// Runs batch deletes and moves with a real progress window and a recording manager. Each chunk the
// logic sends reaches OnChunk, which stores the ids and posts the answer to the UI loop; there the
// window is read, the results are raised, and AfterResults triggers the test's reaction when the
// button says Retry or OK. Tests set failing_, refuseChunk_ and the callbacks before Start, and
// compare chunks_ and shown_ once it has returned, when the batch is over. A second fixture at the
// end checks the progress window without a batch.
std::vector<DWORD> Range(DWORD first, DWORD last) {
  std::vector<DWORD> ids;
  for (DWORD id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// What a running delete shows. cur counts the items finished before the present chunk, so the
// second chunk of 25 ids shows 10; the bar stands at the same number and there is no icon.
ProgressShown Working(DWORD cur, DWORD total) {
  std::string t = "Deleting " + std::to_string(cur) + " of " + std::to_string(total) + " items...";
  // Copying char by char into UTF-16 is right because the text is plain ASCII.
  return {std::u16string(t.begin(), t.end()), u"Cancel", cur, u""};
}
constexpr char16_t kFailIcon[] = u"systheme:MessageBox\\sysmessagebox_inforFile.png";

class BatchTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    // Done here and again at the end of TearDown, so file systems do not carry over from one test
    // to the next.
    FS::RemoveAllFileSystems();
    ASSERT_TRUE(LoadModuleStrings());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{WindowBatchClasses()});
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &parent_), S_OK);
    parent_->SetPlacement({100, 100, 700, 500});
    parent_->Show();
    // The logic's answer to each chunk, as the collection logic raises it later on the UI loop.
    mgr_->SetDeleteItemsHook([this](IKWArray* ids, DWORD) { return OnChunk(IdsOf(ids), false, 0); });
    mgr_->SetMoveToFolderHook([this](IKWArray* ids, DWORD folder) { return OnChunk(IdsOf(ids), true, folder); });
  }
  void TearDown() override {
    // The manager's hooks capture this fixture, so the manager goes before anything they could
    // reach.
    mgr_.reset();
    if (parent_) parent_->Destroy();
    parent_ = nullptr;
    classes_.reset();
    KWUiFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // Plays the manager's part for one chunk: E_FAIL refuses it at once, S_OK promises results
  // later. The chunk is stored before the check, so n is 1-based like refuseChunk_, and a refused
  // chunk is in chunks_ too.
  HRESULT OnChunk(std::vector<DWORD> ids, bool move, DWORD folder) {
    chunks_.push_back(ids);
    const size_t n = chunks_.size();
    // The results of the chunk before show the failure that follows.
    if (refuseChunk_ == n) return E_FAIL;
    // The ids are captured by value because the task runs after this call has returned.
    PostToUi(client().MainLoop(), [this, ids, move, folder, n] {
      // Read before the results are raised, so the entry shows the counts while this chunk is
      // under way. beforeResults_ comes after it and cannot change it.
      shown_.push_back(ReadProgress());
      if (beforeResults_) beforeResults_(n);
      if (move)
        RaiseMoveResult(folder, ids, failing_);
      else
        RaiseDeleteResult(ids, failing_);
      AfterResults();
    });
    return S_OK;
  }
  // Once results are in and the batch waits for the user, the script's click comes.
  void AfterResults() {
    ProgressShown now = ReadProgress();
    if (now.button != u"Retry" && now.button != u"OK") return;
    shown_.push_back(now);
    // Posted so that the click runs as a step of its own after this task. onFailure_ is called
    // through the fixture, not copied.
    if (onFailure_) PostToUi(client().MainLoop(), [this] { onFailure_(); });
  }

  HRESULT StartDelete(const std::vector<DWORD>& ids, IKWData* title = nullptr) {
    CKWComPtr<IKWBatchDeleteLogic> logic;
    if (!CoreCreateObjectHelper(&logic)) return E_NOINTERFACE;
    return logic->Start(parent_, ArrayOfIds(ids), title);
  }
  HRESULT StartMove(DWORD folder, const std::vector<DWORD>& ids) {
    CKWComPtr<IKWBatchMoveLogic> logic;
    if (!CoreCreateObjectHelper(&logic)) return E_NOINTERFACE;
    return logic->Start(parent_, folder, ArrayOfIds(ids), nullptr);
  }
  template <class I>
  bool CoreCreateObjectHelper(I** out) {
    // The interface id serves as the class id too. Success with a null object counts as a failure.
    const HRESULT hr = client().Core()->CreateObject(KW_IID(I), KW_IID(I), reinterpret_cast<void**>(out));
    return SUCCEEDED(hr) && *out;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWComPtr<IPWWindow> parent_;
  // Passed whole with the results of each chunk, including ids that belong to other chunks. It is
  // read when the results are raised, so clearing it in onFailure_ lets the retry succeed.
  std::set<DWORD> failing_;
  size_t refuseChunk_ = 0;  // 1-based; 0: the manager takes every chunk
  std::function<void(size_t)> beforeResults_;
  std::function<void()> onFailure_;
  std::vector<std::vector<DWORD>> chunks_;
  // One entry for each chunk that was accepted, plus one each time the window waits with Retry or
  // OK.
  std::vector<ProgressShown> shown_;
};

TEST_F(BatchTest, AnEmptyOrMissingIdArrayFailsAndShowsNothing) {
  // parent_ is already open, so the test compares the number of windows instead of expecting none.
  const size_t windows = Util::PW::GetWindowHandles().size();
  EXPECT_EQ(StartDelete({}), E_FAIL);
  CKWComPtr<IKWBatchDeleteLogic> logic;
  ASSERT_TRUE(CoreCreateObjectHelper(&logic));
  EXPECT_EQ(logic->Start(parent_, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(Util::PW::GetWindowHandles().size(), windows);
  EXPECT_EQ(mgr_->Count("DeleteItems"), 0u);
}

TEST_F(BatchTest, TwentyFiveIdsGoInChunksOfTenAndTheWindowClosesWhenAllSucceed) {
  EXPECT_EQ(StartDelete(Range(1, 25)), S_OK);
  EXPECT_EQ(chunks_, (std::vector<std::vector<DWORD>>{Range(1, 10), Range(11, 20), Range(21, 25)}));
  EXPECT_EQ(shown_, (std::vector<ProgressShown>{Working(0, 25), Working(10, 25), Working(20, 25)}));
  EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(BatchTest, FiveFailuresShowTheCountAndRetrySendsThemAgainAtTwentyOfTwentyFive) {
  failing_ = {3, 7, 12, 18, 24};
  onFailure_ = [this] {
    failing_.clear();
    EXPECT_TRUE(ClickProgressButton());
  };
  EXPECT_EQ(StartDelete(Range(1, 25)), S_OK);
  ASSERT_EQ(chunks_.size(), 4u);
  EXPECT_EQ(chunks_[3], (std::vector<DWORD>{3, 7, 12, 18, 24}));
  const ProgressShown partial{u"5 items could not be deleted.", u"Retry", 25, kFailIcon};
  // At the failure the bar stands at 25, as results for all ids are in. The retry sets it back to
  // 25 - 5 = 20, the number already deleted.
  EXPECT_EQ(shown_, (std::vector<ProgressShown>{Working(0, 25), Working(10, 25), Working(20, 25), partial,
                                                Working(20, 25)}));
  EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(BatchTest, ARetryThatFailsAgainEndsWithOkWhichClosesTheWindow) {
  failing_ = {4, 9};
  int failures = 0;
  // failing_ stays as it is, so this runs twice: first the click is on Retry, then on OK.
  onFailure_ = [&] {
    ++failures;
    EXPECT_TRUE(ClickProgressButton());
  };
  EXPECT_EQ(StartDelete(Range(1, 12)), S_OK);
  EXPECT_EQ(failures, 2);
  // Two chunks (0 and 10 of 12), the Retry state, the retry at 12 - 2 = 10, and the OK state.
  ASSERT_EQ(shown_.size(), 5u);
  EXPECT_EQ(shown_[2], (ProgressShown{u"2 items could not be deleted.", u"Retry", 12, kFailIcon}));
  EXPECT_EQ(shown_[3], Working(10, 12));
  // The final state keeps the bar where it stood and offers no second retry.
  EXPECT_EQ(shown_[4], (ProgressShown{u"Some items could not be deleted. Please try again later.", u"OK", 10,
                                      kFailIcon}));
  EXPECT_EQ(chunks_.size(), 3u);
  EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(BatchTest, CancelStopsBetweenChunksAndLateResultsAreNotLookedAt) {
  beforeResults_ = [](size_t chunk) {
    // The click comes before the results of chunk 2 are raised, which makes those the late ones.
    // Ids 21 to 35 are never sent.
    if (chunk == 2) {
      EXPECT_TRUE(ClickProgressButton());
    }
  };
  EXPECT_EQ(StartDelete(Range(1, 35)), S_OK);
  EXPECT_EQ(chunks_.size(), 2u);
  EXPECT_EQ(shown_, (std::vector<ProgressShown>{Working(0, 35), Working(10, 35)}));
  EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(BatchTest, AChunkTheManagerRefusesFailsWithTheQueuedIdsAndOffersTheRetry) {
  // A refused chunk posts no task, so it is AfterResults of chunk 1 that finds the Retry button.
  // Refusing the first chunk would leave no task to do that.
  refuseChunk_ = 2;
  onFailure_ = [this] {
    refuseChunk_ = 0;
    EXPECT_TRUE(ClickProgressButton());
  };
  EXPECT_EQ(StartDelete(Range(1, 25)), S_OK);
  ASSERT_GE(shown_.size(), 2u);
  // Ten of 25 succeeded; the ten refused and the five not yet sent make 15.
  EXPECT_EQ(shown_[1], (ProgressShown{u"15 items could not be deleted.", u"Retry", 25, kFailIcon}));
  // The retry sends the refused chunk and the one behind it.
  ASSERT_EQ(chunks_.size(), 4u);
  // Index 1 holds the refused chunk from the first attempt, so the retry starts at index 2.
  EXPECT_EQ(chunks_[2], Range(11, 20));
  EXPECT_EQ(chunks_[3], Range(21, 25));
  EXPECT_EQ(shown_.back(), Working(20, 25));
  EXPECT_EQ(OpenProgressWindow(), nullptr);
}

TEST_F(BatchTest, ResultsForIdsTheBatchDidNotSendCountForNothing) {
  beforeResults_ = [this](size_t chunk) {
    if (chunk != 1) return;
    // Another delete's result arrives first: the batch keeps waiting for its own ten.
    RaiseDeleteResult({500, 501, 502}, {501});
    // Still one chunk and 0 of 12: neither the three foreign ids nor the failure of 501 moved the
    // batch on.
    EXPECT_EQ(chunks_.size(), 1u);
    EXPECT_EQ(ReadProgress(), Working(0, 12));
  };
  EXPECT_EQ(StartDelete(Range(1, 12)), S_OK);
  EXPECT_EQ(chunks_, (std::vector<std::vector<DWORD>>{Range(1, 10), Range(11, 12)}));
  EXPECT_EQ(shown_, (std::vector<ProgressShown>{Working(0, 12), Working(10, 12)}));
}

TEST_F(BatchTest, TheTitleDataNamesTheWindow) {
  CKWComPtr<IKWData> title;
  Util::Data::CreateKWData(&title);
  title->SetString("strTitle", u"Deleting items");
  std::u16string seen;
  beforeResults_ = [&](size_t) {
    CKWStringW text;
    // Read while the chunk is under way, because the window is gone once the batch has succeeded.
    if (CKWComPtr<IKWCollectionProgressWnd> w = OpenProgressWindow()) w->GetTitle(&text);
    seen = text.str();
  };
  EXPECT_EQ(StartDelete({5, 6}, title), S_OK);
  EXPECT_EQ(seen, u"Deleting items");
}

TEST_F(BatchTest, AMoveNamesItsFolderAndEndsWithTheMoveTexts) {
  // The batch is given just the folder id, so the data center must know the name before the move
  // starts.
  GetCollectDataCenter()->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  struct Case {
    DWORD folder;
    std::u16string working;
  };
  const Case cases[] = {
      {TROVARY::FOLDERID_ALL, u"Moving 0 of 3 items to \"All items\"..."},
      {TROVARY::FOLDERID_UNFOLDED, u"Moving 0 of 3 items to \"Not filed\"..."},
      {7, u"Moving 0 of 3 items to \"Work\"..."},
  };
  for (const Case& c : cases) {
    // The three cases share the fixture's lists; emptying them lets the indexes below start at 0
    // each time.
    chunks_.clear();
    shown_.clear();
    failing_ = {2};
    onFailure_ = [] { EXPECT_TRUE(ClickProgressButton()); };
    EXPECT_EQ(StartMove(c.folder, {1, 2, 3}), S_OK);
    // Id 2 fails both times, which gives four entries: working, Retry, working again, OK.
    ASSERT_EQ(shown_.size(), 4u) << c.folder;
    EXPECT_EQ(shown_[0].text, c.working);
    EXPECT_EQ(shown_[1].text, u"1 items could not be moved.");
    EXPECT_EQ(shown_[3].text, u"Some items could not be moved. Please try again later.");
    EXPECT_EQ(shown_[3].button, u"OK");
    EXPECT_EQ(mgr_->Named("MoveToFolder").back().lid, c.folder);
  }
}

TEST(ModuleStrings, TheMoveFailureButtonKeyHasItsText) {
  // Emptied first so that the text found comes from this load, and again at the end so that it
  // does not reach other tests.
  KWStringTable::Clear();
  ASSERT_TRUE(LoadModuleStrings());
  EXPECT_EQ(KWLoadString(u"TrOvary_Ok", u"platform").str(), u"OK");
  KWStringTable::Clear();
}

}  // namespace

namespace {

// Creates the progress window directly, with no batch logic or manager behind it, so a test can
// set icon, text and button one at a time.
class ProgressWindowTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), std::vector<KWClassTable>{WindowBatchClasses()});
    ASSERT_TRUE(CreateInnerObject(&window_));
    ASSERT_EQ(window_->OnCreate(nullptr, nullptr), S_OK);
  }
  void TearDown() override {
    // Also runs after a test whose click has already closed the window.
    if (window_) window_->Destroy();
    window_ = nullptr;
    classes_.reset();
    KWUiFixture::TearDown();
  }
  CKWComPtr<IPWFrame> Child(const char16_t* name) {
    CKWComPtr<IPWElement> child;
    window_->FindChild(name, &child);
    return child.As<IPWFrame>();
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  CKWComPtr<IKWCollectionProgressWnd> window_;
};

TEST_F(ProgressWindowTest, TheTextSitsBesideAShownPictureAndIsCentredWithoutOne) {
  window_->SetTipIcon(u"systheme:MessageBox\\sysmessagebox_inforFile.png");
  window_->SetTipText(u"2 items could not be deleted.");
  CKWComPtr<IPWFrame> icon = Child(u"tipIcon");
  CKWComPtr<IPWFrame> text = Child(u"tipStatic");
  ASSERT_TRUE(icon && text);
  // Starts at the opposite of the expected value, so a call that writes nothing cannot pass.
  BOOL hidden = TRUE;
  icon->IsHidden(&hidden);
  EXPECT_FALSE(hidden);
  PWRect margins{};
  text->GetMargins(&margins);
  EXPECT_EQ(margins.left, 7);
  EXPECT_EQ(margins.right, 28);
  CKWStringW anchor;
  text->GetAnchor(&anchor);
  EXPECT_NE(anchor.str().find(u"vcenter"), std::u16string::npos);

  window_->SetTipIcon(u"");
  icon->IsHidden(&hidden);
  EXPECT_TRUE(hidden);
  text->GetMargins(&margins);
  EXPECT_EQ(margins.left, 0);
  text->GetAnchor(&anchor);
  EXPECT_NE(anchor.str().find(u"hcenter"), std::u16string::npos);
  PWSize windowSize{}, textSize{};
  window_->GetSize(&windowSize);
  text->GetSize(&textSize);
  EXPECT_EQ(textSize.cx, windowSize.cx - 72);
}

TEST_F(ProgressWindowTest, AButtonWithoutAHandlerClosesTheWindowAndAHandlerMayKeepItOpen) {
  // Records the code of each call and answers through the data: bClose set to false asks the
  // window to stay open.
  struct Keep : IKWCallback, CKWObjectRoot {
    KW_BEGIN_INTERFACE_MAP()
      KW_INTERFACE_ENTRY(IKWCallback)
    KW_END_INTERFACE_MAP()
    HRESULT Invoke(int code, IKWData* data) override {
      codes.push_back(code);
      if (data) data->SetBool("bClose", false);
      return S_OK;
    }
    std::vector<int> codes;
  };
  CKWComPtr<IKWCallback> keepRef;
  KWCreateObject<Keep>(&keepRef);
  // keepRef owns the object; keep is a plain pointer for reading codes and is valid as long as
  // keepRef holds it.
  Keep* keep = static_cast<Keep*>(keepRef.get());
  window_->Show();
  window_->SetButtonHandler(u"Retry", keepRef);
  window_->SetButtonText(u"Retry");
  ASSERT_TRUE(ClickProgressButton());
  EXPECT_EQ(keep->codes, std::vector<int>{kProgressButtonCode});
  BOOL closed = TRUE;
  window_->IsClosed(&closed);
  EXPECT_FALSE(closed);
  // The handler was set for the text Retry. Under OK the click finds none, so the window closes
  // and codes keeps its single entry.
  window_->SetButtonText(u"OK");
  ASSERT_TRUE(ClickProgressButton());
  window_->IsClosed(&closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(keep->codes.size(), 1u);
}

}  // namespace

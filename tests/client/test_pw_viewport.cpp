// A list that fills only what is in view: a scroll view over 100k rows paints (and tells of a
// paint) only the rows in its viewport, reports its extent, and its scroll bar follows and
// drives it.
#include <gtest/gtest.h>

#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

constexpr int kRows = 100000;
constexpr int kRowHeight = 24;
constexpr int kViewHeight = 240;

// Counts the events of one id on every element it is advised to, by sender.
class EventCounter : public IPWElementEventSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs* args) override {
    ++count;
    lastParam = args ? args->param : 0;
    senders.push_back(sender);
    return S_OK;
  }
  int count = 0;
  DWORD lastParam = 0;
  std::vector<IPWElement*> senders;
};

class PWViewportTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->SetPlacement({0, 0, 300, kViewHeight});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWScrollView), &view_), S_OK);
    view_->OnCreate(nullptr, nullptr);
    view_->SetName(u"ListScrollView");
    view_->SetAnchor(u"fill");
    KWCreateObject<EventCounter>(&extentSink_);
    view_.As<IPWElementEvents>()->AdviseEvent(kPWEventExtentChanged, extentSink_);
    window_->AddChild(view_);
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWPanel), &panel_), S_OK);
    panel_->SetName(u"ListPanel");
    panel_->SetAnchor(u"left|right");
    panel_->SetAutoLayout(TRUE);
    view_->AddChild(panel_);
    KWCreateObject<EventCounter>(&paintSink_);
    // One batch: the rows are laid out once.
    const DWORD layoutsBefore = Util::PW::GetLayoutCount(window_);
    window_->BeginUpdate();
    rows_.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      CKWComPtr<IPWFrame> row;
      ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWFrame), &row), S_OK);
      row->SetRect({0, i * kRowHeight, 300, (i + 1) * kRowHeight});
      row->SetAnchor(u"left|right");
      panel_->AddChild(row);
      row.As<IPWElementEvents>()->AdviseEvent(kPWEventPaint, paintSink_);
      rows_.push_back(row.As<IPWElement>());
    }
    window_->EndUpdate();
    batchLayouts_ = Util::PW::GetLayoutCount(window_) - layoutsBefore;
    window_->Show();
  }
  void TearDown() override {
    window_->Destroy();
    window_ = nullptr;
    view_ = panel_ = nullptr;
    rows_.clear();
    paintSink_ = extentSink_ = nullptr;
    KWUiFixture::TearDown();
  }
  EventCounter* Paints() { return static_cast<EventCounter*>(paintSink_.get()); }
  EventCounter* Extents() { return static_cast<EventCounter*>(extentSink_.get()); }
  // The indexes of the rows told of the last paint.
  std::vector<int> PaintedRows() {
    std::vector<int> painted;
    for (IPWElement* s : Paints()->senders)
      for (int i = 0; i < kRows; ++i)
        if (rows_[static_cast<size_t>(i)].get() == s) {
          painted.push_back(i);
          break;
        }
    return painted;
  }

  DWORD batchLayouts_ = 0;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IPWFrame> view_, panel_;
  std::vector<CKWComPtr<IPWElement>> rows_;
  CKWComPtr<IPWElementEventSink> paintSink_, extentSink_;
};

TEST_F(PWViewportTest, AHundredThousandRowsPaintOnlyTheRowsInTheViewport) {
  PWDriver driver(window_);
  EXPECT_EQ(batchLayouts_, 1u);
  driver.Paint();
  EXPECT_EQ(Paints()->count, kViewHeight / kRowHeight);
  EXPECT_EQ(PaintedRows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Scrolled half a row further, eleven rows meet the viewport.
  Paints()->count = 0;
  Paints()->senders.clear();
  ASSERT_EQ(view_.As<IPWScrollView>()->SetScrollPos(500 * kRowHeight + kRowHeight / 2), S_OK);
  driver.Paint();
  EXPECT_EQ(Paints()->count, 11);
  EXPECT_EQ(PaintedRows().front(), 500);
  EXPECT_EQ(PaintedRows().back(), 510);
}

TEST_F(PWViewportTest, RowsOutOfOrderOrChangedSinceTheLayoutArePaintedWhereTheyStand) {
  PWDriver driver(window_);
  // The last row moved to the top: the rows no longer lie in order.
  rows_.back().As<IPWFrame>()->SetPos(0, kRowHeight / 2);
  driver.Paint();
  std::vector<int> painted = PaintedRows();
  EXPECT_EQ(painted.size(), 11u);
  EXPECT_EQ(painted.back(), kRows - 1);
  // A row added inside an open batch, not laid out yet, is found as well.
  Paints()->count = 0;
  Paints()->senders.clear();
  rows_.back().As<IPWFrame>()->SetPos(0, (kRows - 1) * kRowHeight);
  panel_->BeginUpdate();
  rows_[3].As<IPWFrame>()->SetHidden(TRUE);
  driver.Paint();
  panel_->EndUpdate();
  painted = PaintedRows();
  EXPECT_EQ(painted, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
}

TEST_F(PWViewportTest, TheExtentIsReportedAndTheScrollBarFollowsAndDrivesTheView) {
  EXPECT_GE(Extents()->count, 1);
  EXPECT_EQ(Extents()->lastParam, static_cast<DWORD>(kRows * kRowHeight));
  CKWComPtr<IPWScrollBar> bar;
  ASSERT_EQ(view_.As<IPWScrollView>()->GetScrollBar(&bar), S_OK);
  int32_t minimum = -1, maximum = -1, page = -1;
  ASSERT_EQ(bar->GetBarInfo(&minimum, &maximum, &page), S_OK);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, kRows * kRowHeight);
  EXPECT_EQ(page, kViewHeight);

  // The view's moves move the bar; the bar's steps and pages move the view.
  view_.As<IPWScrollView>()->SetScrollPos(1000);
  int32_t pos = 0;
  bar->GetBarPos(&pos);
  EXPECT_EQ(pos, 1000);
  ASSERT_EQ(bar->SetStep(40), S_OK);
  ASSERT_EQ(bar->StepBy(2), S_OK);
  view_.As<IPWScrollView>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, 1080);
  ASSERT_EQ(bar->PageBy(-1), S_OK);
  view_.As<IPWScrollView>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, 1080 - kViewHeight);

  // Its events: every move, and the ends reached.
  CKWComPtr<IPWElementEventSink> moves, tops, bottoms;
  KWCreateObject<EventCounter>(&moves);
  KWCreateObject<EventCounter>(&tops);
  KWCreateObject<EventCounter>(&bottoms);
  bar.As<IPWElementEvents>()->AdviseEvent(kPWEventBarPosChanged, moves);
  bar.As<IPWElementEvents>()->AdviseEvent(kPWEventBarAtTop, tops);
  bar.As<IPWElementEvents>()->AdviseEvent(kPWEventBarAtBottom, bottoms);
  bar->SetBarPos(-50);
  EXPECT_EQ(bar->StepBy(-1), S_FALSE);  // at the top already: no move, no event
  bar->SetBarPos(maximum);
  bar->GetBarPos(&pos);
  EXPECT_EQ(pos, maximum - page);
  EXPECT_EQ(static_cast<EventCounter*>(moves.get())->count, 2);
  EXPECT_EQ(static_cast<EventCounter*>(tops.get())->count, 1);
  EXPECT_EQ(static_cast<EventCounter*>(bottoms.get())->count, 1);
  view_.As<IPWScrollView>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, maximum - page);
  bar.As<IPWElementEvents>()->UnadviseAllEvents(moves);
  bar.As<IPWElementEvents>()->UnadviseAllEvents(tops);
  bar.As<IPWElementEvents>()->UnadviseAllEvents(bottoms);
}

TEST(PWScrollBarTest, ItsRangeRefusesBadValuesAndClampsThePosition) {
  CKWComPtr<IPWScrollBar> bar;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWScrollBar), &bar), S_OK);
  EXPECT_EQ(bar->SetBarInfo(10, 5, 0), E_INVALIDARG);
  EXPECT_EQ(bar->SetBarInfo(0, 100, -1), E_INVALIDARG);
  EXPECT_EQ(bar->SetStep(0), E_INVALIDARG);
  ASSERT_EQ(bar->SetBarInfo(10, 100, 30), S_OK);
  int32_t pos = -1;
  bar->GetBarPos(&pos);
  EXPECT_EQ(pos, 10);
  bar->SetBarPos(1000);
  bar->GetBarPos(&pos);
  EXPECT_EQ(pos, 70);
  bar->SetBarRange(20);  // the old form: 0 to 20, no page
  bar->GetBarPos(&pos);
  EXPECT_EQ(pos, 20);
}

}  // namespace

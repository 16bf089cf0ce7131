// Windows from skin parts: handles, placement, show states, the refusable close and the modal
// run on the test clock.
#include <gtest/gtest.h>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWTimer.h"
#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "client/relay/Relay.h"
#include "client/shell/KWScreen.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// The id the modal tests give their timer. OnTimer ignores the id it receives, so a second timer
// on the same watcher would count as ticks too.
constexpr DWORD kCloseTimer = 1;

// Refuses close requests while asked to, counts closed events, closes a window on a timer.
class WindowWatcher : public IPWElementEventSink, public IKWTimerCallback, public CKWObjectRoot {
 public:
  // One object is both the window's event sink and the timer's callback, so it must answer for
  // both interfaces.
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
    KW_INTERFACE_ENTRY(IKWTimerCallback)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement*, PWEventArgs* args) override {
    // The refusal travels back in args->result, which the window reads once the sink returns. Left
    // alone, the close goes ahead.
    if (id == kPWEventCloseRequest) {
      ++requests;
      immediate.push_back(args->immediate != FALSE);
      if (refuse) args->result = kPWCloseRefused;
    }
    if (id == kPWEventClosed) {
      ++closed;
      closedCode = args->param;
    }
    return S_OK;
  }
  HRESULT OnTimer(DWORD) override {
    ++ticks;
    // The test is "at least", not "equal", so after a refused close each later tick asks again.
    if (ticks >= closeOnTick && window) window->Close(kPWAnswerOk);
    return S_OK;
  }
  // The timer interface demands these two; the tests have no use for them.
  HRESULT OnTimerReserved1() override { return S_OK; }
  HRESULT OnTimerReserved2() override { return S_OK; }
  bool refuse = false;
  int requests = 0, closed = 0, ticks = 0, closeOnTick = 1;
  DWORD closedCode = 0;
  // The immediate-close word of each request.
  std::vector<bool> immediate;
  // A counted reference, set only by tests in which a tick closes the window. TearDown clears it
  // so the watcher does not keep the window alive.
  CKWComPtr<IPWWindow> window;
};

class PWWindowTest : public KWUiFixture {
 protected:
  // Unlike the widget fixture, this leaves the window hidden, since the show states are themselves
  // under test. The watcher is advised of close requests and closings before a test can cause any.
  void SetUp() override {
    KWUiFixture::SetUp();
    window_ = BuildWindow(u"platformxtml:Misc\\TrovaryTest.xml|TestWnd");
    ASSERT_TRUE(window_);
    CKWObject<WindowWatcher>* raw = nullptr;
    ASSERT_EQ(CKWObject<WindowWatcher>::Create(&raw), S_OK);
    watcher_.Attach(raw);
    auto events = window_.As<IPWElementEvents>();
    events->AdviseEvent(kPWEventCloseRequest, watcher_.get());
    events->AdviseEvent(kPWEventClosed, watcher_.get());
  }
  void TearDown() override {
    // Timers go first, so no tick can reach the watcher once it is released. The screen size is
    // reset because it is shared by the whole process, not held by the window.
    KWTimer::EraseAll();
    watcher_->window = nullptr;
    window_ = nullptr;
    watcher_ = nullptr;
    Util::Shell::ResetPrimaryScreenSize();
    KWUiFixture::TearDown();
  }
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<CKWObject<WindowWatcher>> watcher_;
};

TEST_F(PWWindowTest, AWindowFromItsSkinPartHasItsTitlePlacementAndAHandle) {
  CKWStringW title;
  window_->GetTitle(&title);
  EXPECT_EQ(title.str(), u"Test window");
  PWRect placement{};
  window_->GetPlacement(&placement);
  // Left, top, right, bottom: a window 400 wide and 300 high, the size the centring test counts
  // on.
  EXPECT_EQ(placement, (PWRect{100, 50, 500, 350}));
  DWORD hwnd = 0, childHwnd = 0;
  ASSERT_EQ(window_->GetHWND(&hwnd), S_OK);
  EXPECT_NE(hwnd, 0u);
  PWDriver driver(window_);
  ASSERT_EQ(driver.FindFrame(u"Body/List/Row2")->GetHWND(&childHwnd), S_OK);
  // A child has no handle of its own: asked for one, it answers with that of the window it sits
  // in.
  EXPECT_EQ(childHwnd, hwnd);
  CKWComPtr<IPWWindow> byHandle;
  ASSERT_EQ(Util::PW::FindWindowByHandle(hwnd, &byHandle), S_OK);
  EXPECT_EQ(byHandle.get(), window_.get());
  // A second window gets a handle of its own; an element outside every window has none.
  CKWComPtr<IPWWindow> other;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &other), S_OK);
  DWORD otherHwnd = 0;
  other->GetHWND(&otherHwnd);
  EXPECT_NE(otherHwnd, hwnd);
  CKWComPtr<IPWFrame> loose;
  Util::PW::CreateObject(KW_IID(IPWFrame), &loose);
  // The frame was never added to a window, so there is no handle to pass on.
  EXPECT_EQ(loose->GetHWND(&otherHwnd), E_FAIL);
}

TEST_F(PWWindowTest, ItStartsHiddenAndMovesThroughItsShowStates) {
  DWORD state = 9;
  window_->GetShowState(&state);
  EXPECT_EQ(state, static_cast<DWORD>(kPWShowHidden));
  PWDriver driver(window_);
  EXPECT_FALSE(driver.Click(u"Body/OkBtn"));  // nobody can click a hidden window
  window_->Show();
  EXPECT_TRUE(driver.Click(u"Body/OkBtn"));
  // Set before centring and maximizing, as both take their result from the primary screen's size.
  Util::Shell::SetPrimaryScreenSize(1000, 800);
  window_->CenterWindow(0);
  PWRect rc{};
  window_->GetPlacement(&rc);
  // (1000 - 400) / 2 = 300 and (800 - 300) / 2 = 250, with the size kept at 400 by 300.
  EXPECT_EQ(rc, (PWRect{300, 250, 700, 550}));
  window_->Maximize();
  window_->GetPlacement(&rc);
  EXPECT_EQ(rc, (PWRect{0, 0, 1000, 800}));
  PWRect ok{};
  driver.FindFrame(u"Body/OkBtn")->GetScreenRect(&ok);
  // The button keeps its 80 by 24 size and stays 10 from the right and bottom edges: 1000 - 10 =
  // 990 and 800 - 10 = 790.
  EXPECT_EQ(ok, (PWRect{910, 766, 990, 790}));  // anchored to the grown window
  window_->Restore();
  window_->GetPlacement(&rc);
  // Restore goes back to the placement held just before maximizing, the centred one, not to the
  // one from the skin.
  EXPECT_EQ(rc, (PWRect{300, 250, 700, 550}));
  window_->Minimize();
  window_->GetShowState(&state);
  EXPECT_EQ(state, static_cast<DWORD>(kPWShowMinimized));
}

TEST_F(PWWindowTest, ACloseRequestCanBeRefusedAndOtherwiseClosesOnce) {
  window_->Show();
  watcher_->refuse = true;
  PWDriver driver(window_);
  EXPECT_FALSE(driver.RequestClose());
  EXPECT_EQ(watcher_->requests, 1);
  EXPECT_EQ(watcher_->closed, 0);
  BOOL visible = FALSE;
  window_->IsVisible(&visible);
  EXPECT_TRUE(visible);
  watcher_->refuse = false;
  EXPECT_TRUE(driver.RequestClose(7));
  EXPECT_EQ(watcher_->closed, 1);
  EXPECT_EQ(watcher_->closedCode, 7u);
  window_->IsVisible(&visible);
  EXPECT_FALSE(visible);
  // A closed window answers S_FALSE without asking its sinks again, so requests stays at 2: one
  // refused, one granted.
  EXPECT_EQ(window_->Close(7), S_FALSE);  // already closed
  EXPECT_EQ(watcher_->requests, 2);
  EXPECT_EQ(watcher_->immediate, (std::vector<bool>{false, false}));
}

TEST_F(PWWindowTest, TheClientsOwnCloseAsItExitsCarriesTheImmediateCloseWord) {
  window_->Show();
  EXPECT_TRUE(PWDriver(window_).RequestClose(kPWAnswerOk, true));
  // Even an immediate close is announced as a request; the flag tells the sink which kind it is.
  EXPECT_EQ(watcher_->immediate, std::vector<bool>{true});
  EXPECT_EQ(watcher_->closed, 1);
  EXPECT_EQ(window_->CloseImmediately(kPWAnswerOk), S_FALSE);  // already closed
  EXPECT_EQ(watcher_->requests, 1);
}

TEST_F(PWWindowTest, RunModalPumpsTheClockUntilATimerClosesTheWindow) {
  watcher_->window = window_;
  // Three ticks 1000 apart on the test clock make the 3000 measured below. RunModal moves that
  // clock itself, so no real time has to pass.
  watcher_->closeOnTick = 3;
  ASSERT_EQ(KWTimer::SetInterval(1000, watcher_.get(), kCloseTimer), S_OK);
  uint64_t start = KWClock::TickCount64();
  HRESULT hr = window_->RunModal(0, 0);
  // The code given to Close becomes RunModal's return value.
  EXPECT_EQ(hr, static_cast<HRESULT>(kPWAnswerOk));
  EXPECT_EQ(watcher_->ticks, 3);
  EXPECT_EQ(KWClock::TickCount64() - start, 3000u);
  BOOL modal = TRUE;
  window_->IsModal(&modal);
  EXPECT_FALSE(modal);
}

TEST_F(PWWindowTest, RunModalRunsPostedTasksFirst) {
  // The plain pointer is enough, because the fixture holds the window for the whole time the task
  // can run.
  struct CloseTask : Relay::Task {
    IPWWindow* window;
    void Run() override { window->Close(kPWAnswerYes); }
  };
  auto* task = new CloseTask();
  task->window = window_.get();
  client().MainLoop().PostTask(task);
  // No timer is set, so the posted task is the only thing that can end the run.
  EXPECT_EQ(window_->RunModal(0, 0), static_cast<HRESULT>(kPWAnswerYes));
}

TEST_F(PWWindowTest, RunModalFailsWhenNothingCanCloseTheWindow) {
  // With no timer and no task there is nothing to wait for, so the run gives up with an error.
  EXPECT_EQ(window_->RunModal(0, 0), E_FAIL);
  // A refused close keeps it running until the clock limit, without hanging the test.
  watcher_->refuse = true;
  watcher_->window = window_;
  watcher_->closeOnTick = 1;
  // One tick an hour, each asking for a close that is refused. At least 24 ticks means the run
  // lasts a day or more of clock time before it gives up.
  ASSERT_EQ(KWTimer::SetInterval(3600 * 1000, watcher_.get(), kCloseTimer), S_OK);
  EXPECT_EQ(window_->RunModal(0, 0), E_FAIL);
  EXPECT_GE(watcher_->ticks, 24);
}

// Hears the messages that reach a window as owner.
class OwnerSink : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    from = elementId;
    id = message->id;
    // Kept without a reference and only compared by address; the test's own data object outlives
    // the comparison.
    data = message->data;
    return S_OK;
  }
  DWORD from = 0, id = 0;
  IKWData* data = nullptr;
};

// FireOwnerEvent sends to the owner window's message sinks, so the sink is advised on window_, not
// on the popup.
TEST_F(PWWindowTest, APopupTellsItsOwnerWindowOfItsEvents) {
  CKWComPtr<IPWWindow> popup;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &popup), S_OK);
  DWORD owner = 0, popupId = 0;
  window_->GetHWND(&owner);
  popup->GetElementId(&popupId);
  CKWObject<OwnerSink>* raw = nullptr;
  ASSERT_EQ(CKWObject<OwnerSink>::Create(&raw), S_OK);
  CKWComPtr<CKWObject<OwnerSink>> sink;
  sink.Attach(raw);
  window_.As<IPWEventSource>()->AdviseMessageSink(sink.get());
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  BOOL handled = TRUE;
  // Without an owner window nobody hears it.
  EXPECT_EQ(popup.As<IPWEventOwner>()->FireOwnerEvent(kPWEventClosed, nullptr, nullptr, data, &handled), S_FALSE);
  // Popup takes the owner's handle and so makes the link that was absent in the call above.
  popup->Popup(owner, {10, 10});
  ASSERT_EQ(popup.As<IPWEventOwner>()->FireOwnerEvent(kPWEventClosed, nullptr, nullptr, data, &handled), S_OK);
  // The sender is named by its element id, which is not its window handle.
  EXPECT_EQ(sink->from, popupId);
  EXPECT_EQ(sink->id, static_cast<DWORD>(kPWEventClosed));
  EXPECT_EQ(sink->data, data.get());
  // Two windows that own each other do not pass an event round for ever.
  popup->GetHWND(&popupId);
  // popupId now holds the popup's handle, and with this each window owns the other. The event must
  // still come back with S_OK instead of circling.
  window_->SetOwnerWindow(popupId);
  EXPECT_EQ(popup.As<IPWEventOwner>()->FireOwnerEvent(kPWEventClosed, nullptr, nullptr, data, &handled), S_OK);
  // The ring is undone and the sink withdrawn before the popup is destroyed and the locals are
  // released.
  window_->SetOwnerWindow(0);
  window_.As<IPWEventSource>()->UnadviseMessageSink(sink.get());
  popup->Destroy();
}

TEST_F(PWWindowTest, TheWindowExtensionAnswersTheAlpha) {
  ASSERT_EQ(window_->SetAlpha(128), S_OK);
  BYTE alpha = 0;
  // Set through the window and read through its extension interface, so both must share one value.
  window_.As<IPWWindowExt>()->GetLayeredAlpha(&alpha);
  EXPECT_EQ(alpha, 128);
}

TEST_F(PWWindowTest, AHandleLivesAsLongAsItsWindow) {
  CKWComPtr<IPWWindow> w;
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &w), S_OK);
  DWORD hwnd = 0;
  w->GetHWND(&hwnd);
  w->Destroy();
  CKWComPtr<IPWWindow> found;
  EXPECT_EQ(Util::PW::FindWindowByHandle(hwnd, &found), S_OK);  // the test still holds it
  // The lookup returned a reference of its own, so both found and w must be let go before the
  // handle stops resolving. Destroy alone does not retire it.
  found = nullptr;
  w = nullptr;
  EXPECT_EQ(Util::PW::FindWindowByHandle(hwnd, &found), E_FAIL);
}

}  // namespace

// Element events: the sinks of an id, the message sinks, the owner chain and the handled flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// Records (event, sender name) pairs; can mark events handled or act on them.
class Recorder : public IPWElementEventSink, public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWElementEventSink)
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnElementEvent(DWORD id, IPWElement* sender, PWEventArgs* args) override {
    // Logged before the element may be destroyed below, because the entry needs the sender's name.
    Log(u"event", id, sender);
    if (handle) args->handled = TRUE;
    if (destroyOnEvent) destroyOnEvent->Destroy();
    return S_OK;
  }
  HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    // Both parts are single characters: '0' plus the event id, then 1 if the sender is the watched
    // element and 0 if not. Event 6 from the watched element reads "message 6 1". Ids above 9 run
    // on into the characters after '9'.
    log.push_back(u"message " + std::u16string(1, static_cast<char16_t>(u'0' + message->id)) + u" " +
                  std::u16string(1, static_cast<char16_t>(u'0' + (elementId == watchedId))));
    if (handle) message->handled = TRUE;
    return S_OK;
  }
  // An event entry carries the sender's name in place of the watched flag, as in "event 1
  // NewItemBtn".
  void Log(const std::u16string& what, DWORD id, IPWElement* sender) {
    CKWStringW name;
    sender->GetName(&name);
    log.push_back(what + u" " + std::u16string(1, static_cast<char16_t>(u'0' + id)) + u" " + name.str());
  }
  std::vector<std::u16string> log;
  bool handle = false;
  DWORD watchedId = 0;
  // Keeps a reference, so a test can still call the element after it has been destroyed.
  CKWComPtr<IPWFrame> destroyOnEvent;
};

class PWEventsTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    root_ = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|Toolbar");
    ASSERT_TRUE(root_);
    CKWObject<Recorder>* raw = nullptr;
    ASSERT_EQ(CKWObject<Recorder>::Create(&raw), S_OK);
    // Attach takes over the reference that Create handed out, so no Release follows here.
    rec_.Attach(raw);
  }
  void TearDown() override {
    // Drops the recorder's hold on an element first, so that none outlives the tree through it.
    rec_->destroyOnEvent = nullptr;
    root_ = nullptr;
    rec_ = nullptr;
    KWUiFixture::TearDown();
  }
  CKWComPtr<IPWElement> root_;
  CKWComPtr<CKWObject<Recorder>> rec_;
};

TEST_F(PWEventsTest, SinksHearOnlyTheIdTheyAdvisedAndTheOwnerHearsTheRest) {
  PWDriver driver(root_);
  CKWComPtr<IPWElementEvents> button = driver.FindAs<IPWElementEvents>(u"NewItemBtn");
  ASSERT_EQ(button->AdviseEvent(kPWEventClick, rec_.get()), S_OK);
  EXPECT_EQ(button->AdviseEvent(kPWEventClick, rec_.get()), S_FALSE);  // once is enough
  CKWComPtr<IPWEventSource> owner = root_.As<IPWEventSource>();
  ASSERT_EQ(owner->AdviseMessageSink(rec_.get()), S_OK);
  // From here a message entry ending in 1 means that the button sent it.
  driver.FindFrame(u"NewItemBtn")->GetElementId(&rec_->watchedId);

  // For the same click the button's own sink runs before the owner's message sink, hence "event 1"
  // stands ahead of "message 1".
  ASSERT_TRUE(driver.Click(u"NewItemBtn"));
  // The owner gets down, up and click of its child (sender's id); the sink only the click.
  EXPECT_EQ(rec_->log, (std::vector<std::u16string>{u"message 6 1", u"message 7 1", u"event 1 NewItemBtn",
                                                    u"message 1 1"}));
  // Emptied so that the last check speaks for the second click alone.
  rec_->log.clear();
  ASSERT_EQ(button->UnadviseEvent(kPWEventClick, rec_.get()), S_OK);
  EXPECT_EQ(button->UnadviseEvent(kPWEventClick, rec_.get()), S_FALSE);
  owner->UnadviseMessageSink(rec_.get());
  driver.Click(u"NewItemBtn");
  EXPECT_TRUE(rec_->log.empty());
}

TEST_F(PWEventsTest, AHandledEventGoesNoFurther) {
  PWDriver driver(root_);
  driver.FindAs<IPWElementEvents>(u"Box/Deep")->AdviseEvent(kPWEventRightClick, rec_.get());
  root_.As<IPWEventSource>()->AdviseMessageSink(rec_.get());
  // One recorder listens in two places, to the event on Deep and to the messages at the root.
  // Deep's sink marks the right click handled, so a message entry after the event would mean that
  // it had still gone on.
  rec_->handle = true;
  ASSERT_TRUE(driver.RightClick(u"Box/Deep"));
  EXPECT_EQ(rec_->log, (std::vector<std::u16string>{u"event 2 Deep"}));
}

TEST_F(PWEventsTest, FireOwnerEventWalksUpTheOwnersWithTheSender) {
  PWDriver driver(root_);
  CKWComPtr<IPWEventSource> box = driver.FindAs<IPWEventSource>(u"Box");
  box->AdviseMessageSink(rec_.get());
  driver.FindFrame(u"Box/Deep")->GetElementId(&rec_->watchedId);
  CKWComPtr<IPWEventOwner> deep = driver.FindAs<IPWEventOwner>(u"Box/Deep");
  // Starts as TRUE so that the FALSE afterwards shows the call wrote it.
  BOOL handled = TRUE;
  ASSERT_EQ(deep->FireOwnerEvent(kPWEventDrop, nullptr, nullptr, nullptr, &handled), S_OK);
  EXPECT_FALSE(handled);
  ASSERT_EQ(rec_->log.size(), 1u);
  // Only the final character is compared, since it alone tells whether Deep was the sender.
  EXPECT_EQ(rec_->log[0].substr(rec_->log[0].size() - 1), u"1");  // the sender is Deep
  // The top element has no owner.
  EXPECT_EQ(root_.As<IPWEventOwner>()->FireOwnerEvent(kPWEventDrop, nullptr, nullptr, nullptr, &handled), S_FALSE);
}

TEST_F(PWEventsTest, ASinkMayDestroyTheElementWhileItsEventRuns) {
  PWDriver driver(root_);
  CKWComPtr<IPWElementEvents> button = driver.FindAs<IPWElementEvents>(u"SyncDataBtn");
  button->AdviseEvent(kPWEventClick, rec_.get());
  // The sink destroys the very button whose click it is hearing, and the click must still report
  // success.
  rec_->destroyOnEvent = driver.FindFrame(u"SyncDataBtn");
  EXPECT_TRUE(driver.Click(u"SyncDataBtn"));
  EXPECT_FALSE(driver.Find(u"SyncDataBtn"));
  PWEventArgs again;
  again.id = kPWEventClick;
  EXPECT_EQ(rec_->destroyOnEvent->RaiseEvent(&again), E_FAIL);  // a destroyed element raises nothing
  // The one entry is from the click; the event raised after the destruction reached no sink.
  EXPECT_EQ(rec_->log.size(), 1u);
}

TEST_F(PWEventsTest, TheDriverReachesOnlyVisibleEnabledElements) {
  PWDriver driver(root_);
  driver.FindAs<IPWElementEvents>(u"NewItemBtn")->AdviseEvent(kPWEventClick, rec_.get());
  driver.FindFrame(u"NewItemBtn")->SetEnabled(FALSE);
  EXPECT_FALSE(driver.Click(u"NewItemBtn"));
  // Enabled again so that only the hidden root can make the next click fail.
  driver.FindFrame(u"NewItemBtn")->SetEnabled(TRUE);
  // Hides the top element and not the button: an element counts as visible only if what holds it
  // is visible too.
  root_.As<IPWFrame>()->SetHidden(TRUE);
  EXPECT_FALSE(driver.Click(u"NewItemBtn"));
  EXPECT_FALSE(driver.Click(u"NoSuchButton"));
  EXPECT_TRUE(rec_->log.empty());
}

TEST_F(PWEventsTest, ClickAtAPointHitsTheDeepestElementThere) {
  PWDriver driver(root_);
  driver.FindAs<IPWElementEvents>(u"Box/Deep")->AdviseEvent(kPWEventClick, rec_.get());
  // The recorder is advised on Deep alone, so its entry shows that the hit went through Box to the
  // child inside.
  ASSERT_TRUE(driver.ClickAt({16, 30}));
  EXPECT_EQ(rec_->log, (std::vector<std::u16string>{u"event 1 Deep"}));
}

}  // namespace

namespace {

// Records the ids of the elements whose left-click message passes by.
class ClickMessages : public IPWMessageSink, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IPWMessageSink)
  KW_END_INTERFACE_MAP()
  HRESULT OnMessage(DWORD elementId, PWEventArgs* message, DWORD, DWORD, DWORD) override {
    if (message->id == kPWMsgLeftClick) ids.push_back(elementId);
    return S_OK;
  }
  std::vector<DWORD> ids;
};

class PWClickMessageTest : public KWUiFixture {};

TEST_F(PWClickMessageTest, ALeftClickReachesEveryPanelThatHoldsTheClickedElementInnermostFirst) {
  CKWComPtr<IPWElement> window = BuildPart(u"platformxtml:Misc\\TrovaryTest.xml|TestWnd");
  ASSERT_TRUE(window);
  PWDriver driver(window);
  CKWComPtr<IPWFrame> body = driver.FindFrame(u"Body");
  ASSERT_TRUE(body);
  // Uses EXPECT because a fatal ASSERT returns without a value, which a lambda that returns the
  // child cannot do.
  auto add = [](IPWFrame* parent, const IID& kind, const char16_t* name, PWRect rc) {
    CKWComPtr<IPWFrame> child;
    EXPECT_EQ(Util::PW::CreateObject(kind, &child), S_OK);
    child->OnCreate(nullptr, nullptr);
    child->SetName(name);
    child->SetRect(rc);
    parent->AddChild(child);
    return child;
  };
  // Builds Body, Inner and Dot nested in one another, with Dot an 8 by 8 image in Inner's top left
  // corner.
  CKWComPtr<IPWFrame> inner = add(body, KW_IID(IPWPanel), u"Inner", PWRect{300, 10, 340, 40});
  add(inner, KW_IID(IPWImage), u"Dot", PWRect{0, 0, 8, 8});
  window.As<IPWWindow>()->Show();
  CKWObject<ClickMessages>* raw = nullptr;
  ASSERT_EQ(CKWObject<ClickMessages>::Create(&raw), S_OK);
  CKWComPtr<ClickMessages> messages;
  messages.Attach(raw);
  // A single sink on the window hears the message once for each panel the click passes.
  window.As<IPWEventSource>()->AdviseMessageSink(messages.get());
  DWORD bodyId = 0, innerId = 0;
  body->GetElementId(&bodyId);
  inner->GetElementId(&innerId);

  ASSERT_TRUE(driver.Click(u"Body/Inner/Dot"));
  // Dot is an image and not a panel, so its own id is absent; Inner comes before Body because it
  // lies closer to the click.
  EXPECT_EQ(messages->ids, (std::vector<DWORD>{innerId, bodyId}));
  messages->ids.clear();
  ASSERT_TRUE(driver.Click(u"Body"));
  // A panel clicked directly reports itself.
  EXPECT_EQ(messages->ids, (std::vector<DWORD>{bodyId}));
  messages->ids.clear();
  ASSERT_TRUE(driver.Click(u"OkBtn"));
  EXPECT_EQ(messages->ids, (std::vector<DWORD>{bodyId})) << "a button on the panel";
  messages->ids.clear();
  ASSERT_TRUE(driver.RightClick(u"Body/Inner/Dot"));
  EXPECT_TRUE(messages->ids.empty()) << "only a left click";
  window.As<IPWEventSource>()->UnadviseMessageSink(messages.get());
  // The fixture adds no TearDown of its own, so the test destroys the window it has shown.
  window.As<IPWFrame>()->Destroy();
}

}  // namespace

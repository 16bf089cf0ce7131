// Element event maps: routing a child's events to member handlers, the tables' precedence,
// re-advising, elements destroyed while mapped, and the Ex map's message routing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pw/IPWWidgets.h"
#include "client/pw/PWEventIds.h"
#include "client/pw/PWFramework.h"
#include "items/base/KWElementEventMap.h"
#include "testing/client/KWUiFixture.h"
#include "testing/client/PWDriver.h"

namespace {

// An owner as a UI class would be: the map is its member.
class Owner {
 public:
  // Both maps get the owner's address while it is still being built. They are declared last, so
  // they are destroyed first, while calls and destroy still exist.
  Owner() : map(this), ex(this) {}
  HRESULT OnClick(PWEventArgs* args) {
    calls.push_back("B:" + std::to_string(args->id));
    // The call is logged before the element goes, so the test sees it even though the map forgets
    // the element while this handler is still running.
    if (destroy) destroy->Destroy();
    return S_OK;
  }
  HRESULT OnClickLater(PWEventArgs* args) {
    calls.push_back("B2:" + std::to_string(args->id));
    return S_OK;
  }
  // The handler's signature picks the table: this form goes to table A, the one taking only the
  // arguments to table B. The letter or digit at the start of each log entry tells which handler
  // ran.
  HRESULT OnAny(DWORD id, IPWElement* sender, PWEventArgs*) {
    CKWStringW name;
    sender->GetName(&name);
    calls.push_back("A:" + std::to_string(id) + ":" + name.ToUtf8());
    return S_OK;
  }
  HRESULT OnKeyed(DWORD id, IPWElement*, PWEventArgs*) {
    calls.push_back("C:" + std::to_string(id));
    return S_OK;
  }
  HRESULT OnMessage(PWEventArgs* msg, DWORD, DWORD, DWORD) {
    calls.push_back("1:" + std::to_string(msg->id));
    // 5 here and 6 in OnMessage2 differ from the 0 that Dispatch gives when it finds no handler.
    return 5;
  }
  HRESULT OnMessage2(DWORD elementId, PWEventArgs* msg, DWORD, DWORD, DWORD) {
    // An element id of 0 adds a question mark, so the entry 2:2 also shows that a real id arrived.
    calls.push_back("2:" + std::to_string(msg->id) + (elementId ? "" : "?"));
    return 6;
  }
  std::vector<std::string> calls;
  CKWComPtr<IPWFrame> destroy;
  CKWElementEventMap<Owner> map;
  CKWElementEventMapEx<Owner> ex;
};

// Builds and shows a window from the test skin and gives each test a fresh Owner with two empty
// maps.
class ElementEventMapTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    window_ = BuildWindow(u"platformxtml:Misc\\TrovaryTest.xml|TestWnd");
    ASSERT_TRUE(window_);
    window_->Show();
    owner_ = std::make_unique<Owner>();
  }
  void TearDown() override {
    // The owner goes first, so its maps can unadvise while the window's elements still exist.
    owner_.reset();
    window_ = nullptr;
    KWUiFixture::TearDown();
  }
  PWDriver Driver() { return PWDriver(window_); }
  CKWComPtr<IPWWindow> window_;
  std::unique_ptr<Owner> owner_;
};

TEST_F(ElementEventMapTest, AClickOnANamedChildReachesTheMemberHandler) {
  // AdviseChild gets only the bare name, though the button sits under Body: the lookup goes below
  // the window's direct children. An unknown name gives FALSE and registers nothing.
  ASSERT_TRUE(owner_->map.AdviseChild(window_, u"OkBtn", kPWEventClick, &Owner::OnClick));
  EXPECT_FALSE(owner_->map.AdviseChild(window_, u"NoSuchChild", kPWEventClick, &Owner::OnClick));
  ASSERT_TRUE(Driver().Click(u"Body/OkBtn"));
  EXPECT_EQ(owner_->calls, (std::vector<std::string>{"B:1"}));
  Driver().Click(u"Body/Name");  // another element: nothing
  EXPECT_EQ(owner_->calls.size(), 1u);
}

TEST_F(ElementEventMapTest, TableBBeatsTableAForTheSamePair) {
  CKWComPtr<IPWElement> ok = Driver().Find(u"Body/OkBtn");
  // The click is claimed by both tables and the right click by A alone. Two gestures must give two
  // entries, B:1 and A:2:OkBtn; a third would mean that both tables ran for the click.
  ASSERT_TRUE(owner_->map.Advise(ok, kPWEventClick, &Owner::OnAny));
  ASSERT_TRUE(owner_->map.Advise(ok, kPWEventRightClick, &Owner::OnAny));
  ASSERT_TRUE(owner_->map.Advise(ok, kPWEventClick, &Owner::OnClick));
  Driver().Click(u"Body/OkBtn");
  Driver().RightClick(u"Body/OkBtn");
  EXPECT_EQ(owner_->calls, (std::vector<std::string>{"B:1", "A:2:OkBtn"}));
}

TEST_F(ElementEventMapTest, ReAdvisingKeepsTheLaterHandlerAndOneElement) {
  CKWComPtr<IPWElement> ok = Driver().Find(u"Body/OkBtn");
  owner_->map.Advise(ok, kPWEventClick, &Owner::OnClick);
  owner_->map.Advise(ok, kPWEventClick, &Owner::OnClickLater);
  // The second Advise replaces the first for the same element and event, so the counts stay at 1
  // and 1 and only B2 is logged.
  EXPECT_EQ(owner_->map.ElementCount(), 1u);
  EXPECT_EQ(owner_->map.HandlerCount(), 1u);
  Driver().Click(u"Body/OkBtn");
  EXPECT_EQ(owner_->calls, (std::vector<std::string>{"B2:1"}));
  ASSERT_TRUE(owner_->map.Unadvise(ok, kPWEventClick));
  EXPECT_EQ(owner_->map.HandlerCount(), 0u);
  EXPECT_EQ(owner_->map.ElementCount(), 1u);  // still known
  Driver().Click(u"Body/OkBtn");
  EXPECT_EQ(owner_->calls.size(), 1u);
}

TEST_F(ElementEventMapTest, AnElementDestroyedWhileMappedIsForgotten) {
  CKWComPtr<IPWFrame> ok = Driver().FindFrame(u"Body/OkBtn");
  owner_->map.Advise(ok, kPWEventClick, &Owner::OnClick);
  owner_->map.AdviseByKey(ok, kPWEventClick, &Owner::OnKeyed);
  owner_->map.AdviseChild(window_, u"Name", kPWEventClick, &Owner::OnAny);
  // OkBtn has entries in two tables and Name in one. Destroying OkBtn must clear both of its
  // entries, which leaves one element and one handler.
  ASSERT_EQ(owner_->map.ElementCount(), 2u);
  ok->Destroy();
  EXPECT_EQ(owner_->map.ElementCount(), 1u);
  EXPECT_EQ(owner_->map.HandlerCount(), 1u);  // only the edit's
  ok = nullptr;  // the map held no reference that would keep the dead button alive
  owner_->map.UnadviseAll();
  EXPECT_EQ(owner_->map.ElementCount(), 0u);
}

TEST_F(ElementEventMapTest, AHandlerMayDestroyItsElement) {
  owner_->map.AdviseChild(window_, u"OkBtn", kPWEventClick, &Owner::OnClick);
  // This reference keeps the frame object in memory while its own click is being handled. It is
  // dropped only after the click has returned.
  owner_->destroy = Driver().FindFrame(u"Body/OkBtn");
  EXPECT_TRUE(Driver().Click(u"Body/OkBtn"));
  owner_->destroy = nullptr;
  EXPECT_EQ(owner_->map.ElementCount(), 0u);
  EXPECT_EQ(owner_->map.HandlerCount(), 0u);
}

TEST_F(ElementEventMapTest, TheMapUnadvisesEverythingWhenItsOwnerGoes) {
  owner_->map.AdviseChild(window_, u"OkBtn", kPWEventClick, &Owner::OnClick);
  // Attaching the second map as well means that both have a live subscription to undo when the
  // owner is reset.
  owner_->ex.Attach(Driver().Find(u"Body"));
  owner_.reset();
  EXPECT_TRUE(Driver().Click(u"Body/OkBtn"));  // no call into the gone owner
}

TEST_F(ElementEventMapTest, KeysOfElementsApartOnlyAbove32BitsStayApart) {
  // Both addresses end in the same 32 bits, 0x00001000, and differ only above them, 1 against 2. A
  // key cut to 32 bits would mix them up. The pointers only go into keys and are never read
  // through.
  const void* low = reinterpret_cast<const void*>(uintptr_t{0x100001000});
  const void* high = reinterpret_cast<const void*>(uintptr_t{0x200001000});
  EXPECT_NE(MakeHexKey(low, kPWEventClick), MakeHexKey(high, kPWEventClick));
  EXPECT_NE(MakeHexKey(low, kPWEventClick), MakeHexKey(low, kPWEventRightClick));
  EXPECT_EQ(MakeHexKey(low, kPWEventClick), MakeHexKey(low, kPWEventClick));
}

TEST_F(ElementEventMapTest, KeyedHandlersAreFoundByTheirText) {
  owner_->map.AdviseByKey(Driver().Find(u"Body/OkBtn"), kPWEventClick, &Owner::OnKeyed);
  Driver().Click(u"Body/OkBtn");
  EXPECT_EQ(owner_->calls, (std::vector<std::string>{"C:1"}));
}

TEST_F(ElementEventMapTest, ElementsWithoutTheEventInterfacesAreRefused) {
  CKWComPtr<IPWPopupMenu> menu;
  // The menu is an IPWElement but lacks the event interfaces. Advise answers FALSE and Attach
  // E_FAIL, and the element count of 0 below shows that no half-made entry stays behind.
  ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWPopupMenu), &menu), S_OK);
  CKWComPtr<IPWElement> element = menu.As<IPWElement>();
  EXPECT_FALSE(owner_->map.Advise(element, kPWEventClick, &Owner::OnClick));
  EXPECT_EQ(owner_->ex.Attach(element), E_FAIL);
  EXPECT_FALSE(owner_->map.Advise(nullptr, kPWEventClick, &Owner::OnClick));
  EXPECT_EQ(owner_->map.ElementCount(), 0u);
}

TEST_F(ElementEventMapTest, TheExMapChoosesTheHandlerByElementAndMessageId) {
  CKWComPtr<IPWElement> body = Driver().Find(u"Body");
  // The ids are asked from the live elements, and AddHandler must be given these same values for a
  // message to find its handler.
  DWORD okId = 0, nameId = 0;
  Driver().Find(u"Body/OkBtn")->GetElementId(&okId);
  Driver().Find(u"Body/Name")->GetElementId(&nameId);
  ASSERT_EQ(owner_->ex.Attach(body), S_OK);
  // OkBtn's click is in both tables and gives only 1:1. Name's right click is in table 2 alone and
  // gives 2:2. Clicks reach the map because Body, their owner, is attached.
  owner_->ex.AddHandler(okId, kPWEventClick, &Owner::OnMessage);
  owner_->ex.AddHandler2(okId, kPWEventClick, &Owner::OnMessage2);  // table 1 wins
  owner_->ex.AddHandler2(nameId, kPWEventRightClick, &Owner::OnMessage2);
  Driver().Click(u"Body/OkBtn");  // down, up, click reach the body as owner; only click is handled
  Driver().RightClick(u"Body/Name");
  Driver().RightClick(u"Body/OkBtn");  // no handler for this pair
  EXPECT_EQ(owner_->calls, (std::vector<std::string>{"1:1", "2:2"}));
  PWEventArgs unknown;
  unknown.id = 999;
  // Called directly, Dispatch answers 0 both for an id without a handler and for a null message.
  EXPECT_EQ(owner_->ex.Dispatch(okId, &unknown, 0, 0, 0), 0);
  EXPECT_EQ(owner_->ex.Dispatch(okId, nullptr, 0, 0, 0), 0);
}

TEST_F(ElementEventMapTest, TheExMapLetsGoWhenAnAttachedElementGoes) {
  CKWComPtr<IPWFrame> list = Driver().FindFrame(u"Body/List");
  ASSERT_EQ(owner_->ex.Attach(list), S_OK);
  ASSERT_EQ(owner_->ex.Attach(Driver().Find(u"Body/Tabs")), S_OK);
  // Only List is destroyed, yet the count falls from two elements to 0: losing one attached
  // element makes this map let go of the others too. The plain map forgets just the dead one.
  list->Destroy();
  EXPECT_EQ(owner_->ex.ElementCount(), 0u);
}

}  // namespace

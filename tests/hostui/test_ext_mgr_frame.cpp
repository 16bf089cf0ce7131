// The extension manager's frame: its extension lookup, the life of its delegates, the menu
// entries it answers and the posting of its tips.
#include "client/relay/Relay.h"
#include "core/base/KWResources.h"
#include "hostui/extmgr/PostToMainLoop.h"
#include "tests/hostui/ext_mgr_fixture.h"

namespace {

using ExtMgrFrameTest = ExtMgrTest;

// Checks the lookup itself: the errors for a missing out pointer and an unknown id, then the
// presence of the client's points.
TEST_F(ExtMgrFrameTest, GetExtensionAnswersTheClientsPoints) {
  // A marker value that is never dereferenced; it shows that a failed lookup leaves the caller's
  // pointer untouched.
  void* out = reinterpret_cast<void*>(1);
  // WebClip is a known point, so the error is for the null out pointer.
  EXPECT_EQ(E_INVALIDARG, ext_->GetExtension(KWExtPoint::WebClip, 0, 0, nullptr));
  EXPECT_EQ(E_NOINTERFACE, ext_->GetExtension(KWPanelCmd::Open, 0, 0, &out));
  EXPECT_EQ(reinterpret_cast<void*>(1), out);
  // Both chat menu points lead to one delegate. Comparing the IUnknown pointers is the COM way to
  // tell that two interfaces belong to the same object.
  EXPECT_EQ(host_->Delegate<IUnknown>(KWExtPoint::ChatRightClickMenu).get(),
            host_->Delegate<IUnknown>(KWExtPoint::ChatRightClickMenu2).get());
  for (const GUID& point : {KWExtPoint::MsgSelectMenu, KWExtPoint::LinkRoute, KWExtPoint::FaceEditTip,
                            KWExtPoint::FaceEditButton, KWExtPoint::ChatLink, KWExtPoint::FirstUseTips,
                            KWExtPoint::ChatRightClickMenu, KWExtPoint::WebKitFormMenu, KWExtPoint::ChatFrameImage,
                            KWExtPoint::VoiceMsgMenu, KWExtPoint::FurtherMenuEntry, KWExtPoint::ImageViewerMenu,
                            KWExtPoint::TrovaryEvents, KWExtPoint::PanelCommand, KWExtPoint::MainMenuToolItem,
                            KWExtPoint::WebClip})
    EXPECT_TRUE(host_->Has(point));
  // A single delegate answers its point's id; a command delegate the callback interface.
  EXPECT_TRUE(host_->Delegate<IKWWebClipExt>(KWExtPoint::WebClip));
  EXPECT_TRUE(host_->Delegate<IKWExtensionCallback>(KWExtPoint::VoiceMsgMenu));
  // QueryItemEx is not implemented, so a caller has to use QueryItem for the entry.
  EXPECT_EQ(E_NOTIMPL, host_->QueryItemEx(KWExtPoint::VoiceMsgMenu, Tree()));
}

// Uninit leaves the delegates connected to a living manager. What changes is the answer per point:
// the chat menu still works from its context, while the image viewer and the web clip return
// E_NOTIMPL.
TEST_F(ExtMgrFrameTest, AfterUninitTheChatMenuAnswersAndTheImageViewerDoesNot) {
  // Called while ext_ still holds the manager; the next test releases it as well and gets a
  // different error.
  ext_.As<IKWModuleObject>()->Uninit();
  CKWComPtr<IPWRichEdit> edit = NewRichEdit(true);
  edit->AppendText(u"words");
  edit->SetSel(0, -1);
  CKWComPtr<IKWData> entry;
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, ChatContext(edit, kBuddy, 0), entry));
  EXPECT_TRUE(entry);
  EXPECT_EQ(E_NOTIMPL, host_->QueryItem(KWExtPoint::ImageViewerMenu, Tree(), entry));
  EXPECT_EQ(E_NOTIMPL, host_->Invoke(KWExtPoint::ImageViewerMenu, nullptr, Tree()));
  EXPECT_EQ(E_NOTIMPL, host_->Delegate<IKWWebClipExt>(KWExtPoint::WebClip)->OnWebClipCommand({}, {}, nullptr));
  EXPECT_EQ(S_OK, host_->Delegate<IKWWebClipExt>(KWExtPoint::WebClip) ? S_OK : E_FAIL);
}

// The host keeps its delegates beyond the manager's life. Each must notice that the manager is
// gone and answer E_UNEXPECTED instead of calling into it.
TEST_F(ExtMgrFrameTest, AfterTheManagerIsGoneEveryDelegateAnswersUnexpected) {
  ext_.As<IKWModuleObject>()->Uninit();
  ext_.Release();  // the destructor lets every delegate go
  CKWComPtr<IKWData> entry;
  // These points share the callback interface and can be checked in a loop. The remaining ones
  // have interfaces of their own and are called one by one below.
  for (const GUID& point : {KWExtPoint::MsgSelectMenu, KWExtPoint::FaceEditTip, KWExtPoint::FaceEditButton,
                            KWExtPoint::ChatRightClickMenu, KWExtPoint::WebKitFormMenu, KWExtPoint::ChatFrameImage,
                            KWExtPoint::VoiceMsgMenu, KWExtPoint::FurtherMenuEntry, KWExtPoint::ImageViewerMenu,
                            KWExtPoint::MainMenuToolItem}) {
    // The context is a real object, so the error cannot be mistaken for a complaint about a null
    // argument.
    EXPECT_EQ(E_UNEXPECTED, host_->QueryItem(point, Tree(), entry));
    EXPECT_EQ(E_UNEXPECTED, host_->Invoke(point, nullptr, Tree()));
  }
  EXPECT_EQ(E_UNEXPECTED, host_->Delegate<IKWLinkRouteExt>(KWExtPoint::LinkRoute)->OnLinkRoute({}, Tree(), 0));
  EXPECT_EQ(E_UNEXPECTED, host_->Delegate<IKWChatLinkExt>(KWExtPoint::ChatLink)->OnCollectChatLink(Tree()));
  EXPECT_EQ(E_UNEXPECTED, host_->Delegate<IKWFirstUseTipsExt>(KWExtPoint::FirstUseTips)->OnShowFirstUseTips(1, 2));
  EXPECT_EQ(E_UNEXPECTED, host_->Delegate<IKWPanelCommandExt>(KWExtPoint::PanelCommand)->OnPanelCommand(nullptr));
  EXPECT_EQ(E_UNEXPECTED, host_->Delegate<IKWWebClipExt>(KWExtPoint::WebClip)->OnWebClipCommand({}, {}, nullptr));
  EXPECT_EQ(E_UNEXPECTED, Events()->CollectText(Tree()));
  EXPECT_EQ(E_UNEXPECTED, Events()->OpenTrovaryWnd());
  EXPECT_TRUE(Collected().empty());
}

// The entry trees of the menus for each context.
TEST_F(ExtMgrFrameTest, MenuEntriesFollowTheirContexts) {
  const CKWStringW texture = GetResPathPrefix() + CKWStringW(u"Misc\\Trovary\\trovary.png");
  // Reused for every query below. An expected null entry after an earlier success therefore also
  // shows that the query clears the old pointer.
  CKWComPtr<IKWData> entry;

  // The chat history with a selection, in a buddy chat: the entry without submenu.
  CKWComPtr<IPWRichEdit> history = NewRichEdit(true);
  history->AppendText(u"words");
  history->SetSel(0, -1);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, ChatContext(history, kBuddy, 0), entry));
  ASSERT_TRUE(entry);
  EXPECT_EQ(u"Collect message", entry->GetString("text").str());
  EXPECT_EQ(texture.str(), entry->GetString("texture").str());
  EXPECT_FALSE(entry->HasField("subMenu"));

  // A stored emoticon: no entry.
  CKWComPtr<IKWData> storeFace = ChatContext(history, kBuddy, 0);
  // Edit and selection are the same as in the query above, so the flag alone removes the entry.
  storeFace->SetBool("bsIsStoreFace", true);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, storeFace, entry));
  EXPECT_FALSE(entry);

  // The input box without selection: no entry, even over a message.
  CKWComPtr<IPWRichEdit> input = NewRichEdit(false);
  input->AppendText(u"draft");
  // The box holds text, but an empty range; for an input box the text alone is not enough.
  input->SetSel(0, 0);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, ChatContext(input, kBuddy, 0), entry));
  EXPECT_FALSE(entry);

  // A group chat: the submenu only when the group lists the collection application.
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, ChatContext(history, kGroupUin, 1), entry));
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->HasField("subMenu"));
  // The low 32 bits equal the application's id and the high half is 1. A comparison cut down to 32
  // bits would match wrongly here.
  Util::ChatServices::SetGroupApps(kGroupCode, {5, (UINT64{1} << 32) | CTrovaryExtMgr::kGroupCollectionAppId});
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, ChatContext(history, kGroupUin, 1), entry));
  EXPECT_FALSE(entry->HasField("subMenu"));  // the high half must be 0
  // The id stands second in the list, so the search has to go past the first application.
  Util::ChatServices::SetGroupApps(kGroupCode, {5, CTrovaryExtMgr::kGroupCollectionAppId});
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ChatRightClickMenu, ChatContext(history, kGroupUin, 1), entry));
  CKWComPtr<IKWData> sub, children;
  ASSERT_EQ(S_OK, entry->GetData("subMenu", &sub));
  ASSERT_EQ(S_OK, sub->GetData("children", &children));
  ASSERT_EQ(2u, children->GetCount());
  // The keys also fix the order of the submenu: the user's own collection first, then the group.
  EXPECT_EQ("Collect", children->GetKeyAt(0));
  EXPECT_EQ("Collect to group", children->GetKeyAt(1));

  // The voice message menu: the submenu for a group unless the source is 2.
  CKWComPtr<IKWData> voice = Tree();
  voice->SetInt("nChatType", 1);
  voice->SetDWord("dwToUin", kGroupUin);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::VoiceMsgMenu, voice, entry));
  EXPECT_TRUE(entry->HasField("subMenu"));
  // Chat type and group stay as they were, so the source alone takes the submenu away.
  voice->SetInt("nSource", 2);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::VoiceMsgMenu, voice, entry));
  EXPECT_FALSE(entry->HasField("subMenu"));

  // The message-select entry's report id by chat type.
  const std::pair<const char16_t*, const char16_t*> reportIds[] = {
      {u"buddy", u"0x8003EB3"}, {u"group", u"0x80040D3"}, {u"discuss", u"0x80040CA"}, {u"other", u""}};
  // An unknown chat type still gets the entry, with an empty report id instead of an error.
  for (const auto& [type, id] : reportIds) {
    CKWComPtr<IKWData> c = Tree();
    c->SetString("bsChatType", type);
    EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::MsgSelectMenu, c, entry));
    EXPECT_EQ(u"Collect picture", entry->GetString("text").str());
    EXPECT_EQ(std::u16string(id), entry->GetString("reportId").str());
  }
  // This menu needs its context for the chat type; the emoticon editor's entries below are
  // answered with a null one.
  EXPECT_EQ(E_INVALIDARG, host_->QueryItem(KWExtPoint::MsgSelectMenu, nullptr, entry));

  // The image viewer: greyed on a stored emoticon, absent when the client hides the button.
  CKWComPtr<IKWData> viewer = Tree();
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ImageViewerMenu, viewer, entry));
  EXPECT_EQ(u"Collect image", entry->GetString("text").str());
  // The default of true means that a missing field counts as enabled; the greyed case below
  // therefore needs an explicit false.
  EXPECT_TRUE(entry->GetBool("enable", true));
  viewer->SetBool("bsIsStoreFace", true);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ImageViewerMenu, viewer, entry));
  EXPECT_FALSE(entry->GetBool("enable", true));
  // bsIsStoreFace is still set from the step before, so hiding the button takes precedence over
  // greying the entry.
  viewer->SetBool("g_bShowCollectionBtn", false);
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::ImageViewerMenu, viewer, entry));
  EXPECT_FALSE(entry);

  // The emoticon editor: a tooltip, and a button.
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::FaceEditTip, nullptr, entry));
  EXPECT_EQ(u"Collect face", entry->GetString("toolTip").str());
  EXPECT_FALSE(entry->HasField("text"));
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::FaceEditButton, nullptr, entry));
  EXPECT_TRUE(entry->GetBool("bButton"));
  EXPECT_EQ(S_OK, host_->QueryItem(KWExtPoint::WebKitFormMenu, Tree(), entry));
  EXPECT_EQ(u"Collect picture", entry->GetString("text").str());
  // This point has no menu entry to give and answers with an error, unlike the cases above that
  // return S_OK with a null entry.
  EXPECT_EQ(E_FAIL, host_->QueryItem(KWExtPoint::ChatFrameImage, nullptr, entry));
}

void RecordCall(DWORD a, DWORD b);
// Global because PostToMainLoop takes a plain function pointer, which cannot carry a reference to
// a local list. The test clears it first, since it outlives a single run.
std::vector<std::pair<DWORD, DWORD>> g_calls;
void RecordCall(DWORD a, DWORD b) { g_calls.emplace_back(a, b); }

// Covers both ways a posted call can run: later on the main loop, or within PostToMainLoop itself
// when no loop is set.
TEST_F(ExtMgrFrameTest, PostToMainLoopRunsOnTheLoopOrAtOnceWithoutOne) {
  g_calls.clear();
  const DWORD values[2] = {3, 4};
  PostToMainLoop(&RecordCall, values, 0);
  // Still empty here: with a loop set, the call must not run before PostToMainLoop returns.
  EXPECT_TRUE(g_calls.empty());
  client().RunLoopsUntilIdle();
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(std::make_pair(DWORD{3}, DWORD{4}), g_calls[0]);
  // The logged task name is built from the function's address, so it can be compared without
  // naming the function.
  EXPECT_EQ(PostedCallName(reinterpret_cast<const void*>(&RecordCall)).str(), Util::Misc::GetLastLoggedTaskName());

  // Without loops the call runs immediately, so the count goes from 1 to 2 with no
  // RunLoopsUntilIdle in between.
  Util::Misc::SetAsyncMsgLoops(nullptr, nullptr);
  PostToMainLoop(&RecordCall, values, 0);
  EXPECT_EQ(2u, g_calls.size());
  // Puts the client's loops back, as the fixture and later tests post through them.
  Util::Misc::SetAsyncMsgLoops(&client().MainLoop(), &client().LogicLoop());
}

TEST_F(ExtMgrFrameTest, ThePostedCallsNameHoldsAWholeSixtyFourBitAddress) {
  // Both 32-bit halves are non-zero. A name formatted from a 32-bit value would lose the upper
  // half and leave only the digits ef012345.
  const void* high = reinterpret_cast<const void*>(uintptr_t{0x7fffabcdef012345});
  EXPECT_EQ(u"0x7fffabcdef012345", PostedCallName(high).str());
}

TEST_F(ExtMgrFrameTest, TheFirstUseTipsPointPostsTheTipAndReports) {
  // The two numbers are passed through to the tip; the first one, 5, is checked there below.
  EXPECT_EQ(S_OK, host_->Delegate<IKWFirstUseTipsExt>(KWExtPoint::FirstUseTips)->OnShowFirstUseTips(5, 6));
  EXPECT_EQ(std::vector<std::u16string>{u"0x8004007"}, Reports());
  EXPECT_EQ(std::vector<std::string>{"ShowFirstUseTips"}, Tips());
  EXPECT_EQ(5u, tips_.Calls()[0].first);
}

}  // namespace

// The folder pane's logic over the real tree control and the store's folders: the tree it
// builds, new folders typed and answered, names cut at the byte limit, the menu's rename and
// delete, the folder events of the collection, drops on folders and the window's UI events.
#include <gtest/gtest.h>

#include <memory>

#include "client/basalt/KWFileSystem.h"
#include "client/pw/PWScript.h"
#include "core/store/KWCollectDataCenter.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "testing/module/ModuleClassesOnCore.h"
#include "testing/module/RecordingTrovaryMgr.h"
#include "tests/window/BatchTestSupport.h"
#include "tests/window/suite_classes.h"
#include "window/folders/FolderCtrlEvents.h"
#include "window/folders/IKWCollectionFolderLogic.h"

namespace {

// Fixture for the pane's logic with a manager that records the requests made to it. A test fills
// the store, calls Build, then acts through the tree, the queued box answers or the open menu, and
// looks at mgr_ for what was asked and at log_ for what was fired. Folder replies are played with
// Raise, so the test decides when, and whether, they come.
class FolderLogicTest : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    // Cleared before the strings are loaded and again after the test, so that no file system
    // registered by one test is left for the next.
    FS::RemoveAllFileSystems();
    ASSERT_TRUE(LoadModuleStrings());
    classes_ = std::make_unique<ModuleClassesOnCore>(client().Core(), WindowSuiteClasses());
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    store_ = GetCollectDataCenter();
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWWindow), &window_), S_OK);
    window_->SetPlacement({100, 100, 400, 600});
    ASSERT_EQ(Util::PW::CreateObject(KW_IID(IPWFrame), &panel_), S_OK);
    window_->AddChild(panel_);
    panel_->SetRect({0, 0, 300, 500});
    window_->Show();
    // The manager accepts a move at once and the result follows from the main loop. The ids are
    // copied into the task because it runs after this call has returned.
    mgr_->SetMoveToFolderHook([this](IKWArray* ids, DWORD folder) {
      std::vector<DWORD> sent = IdsOf(ids);
      PostToUi(client().MainLoop(), [sent, folder] { RaiseMoveResult(folder, sent, {}); });
      return S_OK;
    });
  }
  void TearDown() override {
    // Null when Build has not made it. The subscriptions are keyed by the window's handle, so the
    // key is removed while the window still exists to give it.
    if (logic_) {
      CKWEventCenter::GetInstance()->RemoveKey(Hwnd());
      logic_ = nullptr;
    }
    ctrl_ = nullptr;
    tree_ = nullptr;
    log_ = nullptr;
    logRef_ = nullptr;
    mgr_.reset();
    panel_ = nullptr;
    // gtest runs TearDown even after a fatal failure in SetUp, so the window may not be there.
    if (window_) window_->Destroy();
    window_ = nullptr;
    // The classes go after the objects made from them have been released.
    classes_.reset();
    Util::PW::ResetScript();
    KWUiFixture::TearDown();
    FS::RemoveAllFileSystems();
  }

  // The store's folders first, then the pane, subscribed to the window's events as the main
  // window does, beside a listener of the events it fires.
  void Build() {
    ASSERT_EQ(client().Core()->CreateObject(KW_IID(IKWCollectionFolderLogic), KW_IID(IKWCollectionFolderLogic),
                                            reinterpret_cast<void**>(&logic_)),
              S_OK);
    ASSERT_EQ(logic_->Create(panel_, nullptr), S_OK);
    ASSERT_EQ(logic_->GetTreeCtrl(&ctrl_), S_OK);
    ASSERT_TRUE(ctrl_);
    tree_ = ctrl_.As<IPWTreeCtrl>();
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logic_.As<IKWEventHandler>());
    // The listener joins after Create, so selecting All while the tree is built leaves no event in
    // the log.
    KWCreateObject<WindowEventLog>(&logRef_);
    log_ = static_cast<WindowEventLog*>(logRef_.get());
    CKWEventCenter::GetInstance()->Subscribe(Hwnd(), logRef_);
  }
  DWORD Hwnd() {
    DWORD hwnd = 0;
    window_->GetHWND(&hwnd);
    return hwnd;
  }
  // All is expected to be the one top-level entry; 0 stands for none or several.
  DWORD Root() {
    CKWComPtr<IKWArray> top;
    tree_->GetTreeChildren(kPWTreeRoot, &top);
    return top && top->GetCount() == 1 ? top->GetDWord(0) : 0;
  }
  // The texts of All's children, in order.
  std::vector<std::u16string> Children() {
    CKWComPtr<IKWArray> children;
    tree_->GetTreeChildren(Root(), &children);
    std::vector<std::u16string> texts;
    for (DWORD entry : IdsOf(children)) {
      CKWStringW text;
      tree_->GetTreeItemText(entry, &text);
      texts.push_back(text.str());
    }
    return texts;
  }
  // Finds an entry by its text, or gives 0. All is taken by its place at the top without comparing
  // its text, and otherwise its direct children are searched; of equal texts the first wins.
  DWORD Entry(const std::u16string& text) {
    if (text == u"All items") return Root();
    CKWComPtr<IKWArray> children;
    tree_->GetTreeChildren(Root(), &children);
    for (DWORD entry : IdsOf(children)) {
      CKWStringW t;
      tree_->GetTreeItemText(entry, &t);
      if (t.str() == text) return entry;
    }
    return 0;
  }
  std::u16string Count(const std::u16string& text) {
    CKWStringW count;
    ctrl_->GetItemCountText(Entry(text), &count);
    return count.str();
  }
  DWORD Selected() {
    DWORD entry = 0;
    tree_->GetSelectedTreeItem(&entry);
    return entry;
  }
  // In the tree's own coordinates, 40 in from the entry's left edge and halfway down.
  PWPoint Centre(DWORD entry) {
    PWRect rc{};
    tree_->GetTreeItemRect(entry, FALSE, &rc);
    return {rc.left + 40, rc.top + rc.Height() / 2};
  }
  // A mouse event on the entry, as the tree raises it; the event as the handlers left it.
  PWEventArgs Mouse(DWORD id, DWORD entry) {
    PWEventArgs args;
    args.id = id;
    args.pt = Centre(entry);
    ctrl_->RaiseEvent(&args);
    return args;
  }
  // One of the control's own events with its data, as the control hands it to its owners.
  void Own(DWORD id, IKWData* data) {
    PWEventArgs args;
    args.id = id;
    args.data = data;
    // OnEvent is called directly with the control as sender, so no mouse position or drag loop is
    // involved.
    ctrl_->OnEvent(ctrl_.As<IPWElement>(), &args);
  }
  // The owner answers by writing bAllow into the query it was handed, so the same object is read
  // afterwards.
  bool DragOverAllows(DWORD entry) {
    CKWComPtr<IKWData> query;
    Util::Data::CreateKWData(&query);
    query->SetDWord("dwLocFID", entry);
    Own(kFolderCtrlDragOverQuery, query);
    return query->GetBool("bAllow");
  }
  // Drops without a drag-over first, so the drop handling has to decide for itself.
  void Drop(DWORD entry, const std::vector<DWORD>& ids) {
    CKWComPtr<IKWData> drop;
    Util::Data::CreateKWData(&drop);
    drop->SetDWord("dwLocFID", entry);
    drop->SetArray("dwIDs", ArrayOfIds(ids));
    Own(kFolderCtrlDrop, drop);
  }
  std::vector<DWORD> EventIds() {
    std::vector<DWORD> ids;
    for (const auto& e : log_->events) ids.push_back(e.id);
    return ids;
  }
  // A plain data object of DWORD fields; in spite of the name it has nothing to do with the tree
  // control.
  static CKWComPtr<IKWData> Tree(std::initializer_list<std::pair<const char*, DWORD>> fields) {
    CKWComPtr<IKWData> data;
    Util::Data::CreateKWData(&data);
    for (const auto& [key, value] : fields) data->SetDWord(key, value);
    return data;
  }
  // The outcome of an operation on several ids, where result 0 is success and the 1 used by the
  // tests a failure of that id. The folder is a pointer so that null leaves dwFolderID out, which
  // differs from writing 0.
  static CKWComPtr<IKWData> Results(std::initializer_list<std::pair<DWORD, DWORD>> results, const DWORD* folder = nullptr) {
    CKWComPtr<IKWData> opr;
    Util::Data::CreateKWData(&opr);
    if (folder) opr->SetDWord("dwFolderID", *folder);
    CKWComPtr<IKWArray> list;
    opr->GetOrCreateArray("arrResult", &list);
    for (const auto& [id, result] : results) {
      CKWComPtr<IKWData> entry;
      list->AddNewData(&entry);
      entry->SetDWord("dwID", id);
      entry->SetDWord("dwResult", result);
    }
    return opr;
  }
  // The text gives the event's name and parameters, and the callable makes the call on the
  // listener it is handed.
  template <class F>
  static void Raise(const char16_t* text, F&& call) {
    FireTrovaryEvent(text, std::forward<F>(call));
  }
  CKWComPtr<IKWArray> StoreFolders() {
    CKWComPtr<IKWArray> folders;
    store_->GetFolderList(&folders);
    return folders;
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  CKWCollectDataCenter* store_ = nullptr;
  CKWComPtr<IPWWindow> window_;
  CKWComPtr<IPWFrame> panel_;
  CKWComPtr<IKWCollectionFolderLogic> logic_;
  // ctrl_ and tree_ are two interfaces of one control: the first for kinds, counts and events, the
  // second for entries and selection.
  CKWComPtr<IKWQCollectFolderCtrl> ctrl_;
  CKWComPtr<IPWTreeCtrl> tree_;
  CKWComPtr<IKWEventHandler> logRef_;
  WindowEventLog* log_ = nullptr;
};

TEST_F(FolderLogicTest, TheTreeFillsThePaneItIsMadeInWithTheLookOfItsSkinClass) {
  Build();
  PWRect rc{};
  ctrl_->GetRect(&rc);
  EXPECT_EQ(rc, (PWRect{0, 0, 300, 500}));
  CKWComPtr<IPWDrawObject> hover;
  ctrl_->GetItemHoverBkg(&hover);
  ASSERT_TRUE(hover);
  DWORD color = 0;
  EXPECT_EQ(hover->GetColor(&color), S_OK);
  EXPECT_EQ(color, 0xFFE5F1FBu);
  // A user resizing the pane resizes the tree.
  panel_->SetRect({0, 0, 200, 300});
  ctrl_->GetRect(&rc);
  EXPECT_EQ(rc, (PWRect{0, 0, 200, 300}));
}

TEST_F(FolderLogicTest, AnEmptyStoreGivesAllWithDefaultAndTheNewFolderEntryExpandedAndSelected) {
  Build();
  // What the test names call All and Default show in the tree as "All items" and "Not filed".
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"New folder"}));
  BOOL expanded = FALSE;
  tree_->IsTreeItemExpanded(Root(), &expanded);
  EXPECT_TRUE(expanded);
  EXPECT_EQ(Selected(), Root());
  EXPECT_EQ(Count(u"All items"), u"(0)");
  DWORD kind = 0;
  ctrl_->GetItemKind(Entry(u"New folder"), &kind);
  EXPECT_EQ(kind, kFolderEntryNewFolder);
  CKWStringW normal, selected;
  tree_->GetTreeItemPictures(Entry(u"New folder"), &normal, &selected);
  EXPECT_NE(normal.str().find(u"Trovary\\folderAdd.png"), std::u16string::npos);
}

TEST_F(FolderLogicTest, TheStoresFoldersComeBetweenDefaultAndTheNewFolderEntryWithTheirCounts) {
  // Trips goes in first, yet Work is expected first: the tree does not follow the order of adding.
  store_->AddOrUpdateFolder(9, u"Trips", 300, 400, 2);
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 3);
  Build();
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Work", u"Trips", u"New folder"}));
  DWORD total = 0;
  // The expected count is the store's own total, put in brackets and widened character by
  // character, which is enough for digits.
  store_->GetFolderTotal(7, &total);
  const std::string expected = "(" + std::to_string(total) + ")";
  EXPECT_EQ(Count(u"Work"), std::u16string(expected.begin(), expected.end()));
}

TEST_F(FolderLogicTest, TypingWorkAsksTheManagerAndItsReplyInsertsItBeforeTheNewFolderEntryOnce) {
  store_->AddOrUpdateFolder(7, u"Trips", 100, 200, 0);
  Build();
  // The answer is queued first because the box takes it while the click is being handled.
  Util::PW::PushInputBoxAnswer(kPWAnswerOk, u"Work");
  EXPECT_TRUE(Mouse(kPWEventClick, Entry(u"New folder")).handled);
  ASSERT_EQ(mgr_->Count("AddFolder"), 1u);
  EXPECT_EQ(mgr_->Named("AddFolder")[0].text, u"Work");
  const std::vector<PWBoxCall> boxes = Util::PW::GetBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"New folder");
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Trips", u"New folder"}));

  // The reply holds just the id, so the store must know the folder's name before the event is
  // raised.
  store_->AddOrUpdateFolder(12, u"Work", 300, 300, 0);
  CKWComPtr<IKWData> added = Tree({{"dwFolderID", 12}});
  Raise(u"OnAddFolder(nRspCode, pData)", [&](ITrovaryEvents* l) { l->OnAddFolder(0, added); });
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Trips", u"Work", u"New folder"}));
  // The same folder again (the folder list's refresh and the add's reply both tell of it).
  Raise(u"OnAddFolder(nRspCode, pData)", [&](ITrovaryEvents* l) { l->OnAddFolder(0, added); });
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Trips", u"Work", u"New folder"}));
  store_->DeleteFolder(12);
  Raise(u"OnRefleshFoldersInfo(nRspCode, parrAllFolders)",
        [&](ITrovaryEvents* l) { l->OnRefleshFoldersInfo(0, StoreFolders()); });
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Trips", u"New folder"}));
}

TEST_F(FolderLogicTest, ACancelledNewFolderBoxAsksNothingYetTheClickIsHandled) {
  Build();
  // No answer is queued, which the box treats as Cancel.
  EXPECT_TRUE(Mouse(kPWEventClick, Entry(u"New folder")).handled);
  EXPECT_EQ(mgr_->Count("AddFolder"), 0u);
  EXPECT_EQ(Util::PW::GetBoxLog().size(), 1u);
  // Failed adds change nothing here.
  store_->AddOrUpdateFolder(12, u"Work", 300, 300, 0);
  CKWComPtr<IKWData> added = Tree({{"dwFolderID", 12}});
  // The store does hold folder 12, so the nonzero code is what keeps the entry out.
  Raise(u"OnAddFolder(nRspCode, pData)", [&](ITrovaryEvents* l) { l->OnAddFolder(215024, added); });
  EXPECT_EQ(Entry(u"Work"), 0u);
}

TEST_F(FolderLogicTest, ANameIsCutAtThirtyUtf8BytesNeverInsideACharacter) {
  Build();
  const std::u16string ascii30(30, u'a');
  struct Case {
    std::u16string typed;
    std::u16string sent;
  };
  // The limit counts UTF-8 bytes while the strings are UTF-16. 29 letters and a 2-byte one make
  // 31, so the last goes and 29 are sent; after 28 it ends exactly at 30 and the z goes. Eleven
  // 3-byte characters are 33 bytes, so ten stay. The surrogate pair takes 4 bytes: after 28
  // letters it would end at 32 and goes whole, after 26 it ends at 30 and stays.
  const Case cases[] = {
      {ascii30 + u"bcd", ascii30},
      {std::u16string(29, u'a') + u"\u00e9", std::u16string(29, u'a')},             // 2-byte letter at byte 30
      {std::u16string(28, u'a') + u"\u00e9z", std::u16string(28, u'a') + u"\u00e9"},  // exactly 30
      {std::u16string(11, u'\u65e5'), std::u16string(10, u'\u65e5')},               // 3-byte characters
      {std::u16string(28, u'a') + u"\U0001F600", std::u16string(28, u'a')},          // a pair, whole or not at all
      {std::u16string(26, u'a') + u"\U0001F600", std::u16string(26, u'a') + u"\U0001F600"},
      {u"Work", u"Work"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty record, so index 0 below is its own request.
    mgr_->Clear();
    Util::PW::PushInputBoxAnswer(kPWAnswerOk, c.typed);
    Mouse(kPWEventClick, Entry(u"New folder"));
    ASSERT_EQ(mgr_->Count("AddFolder"), 1u);
    EXPECT_EQ(mgr_->Named("AddFolder")[0].text, c.sent) << c.typed.size();
  }
}

TEST_F(FolderLogicTest, TheMenuRenamesAndDeletesAFolderOnlyOnceTheUserConfirms) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  Build();
  // The three fixed entries open no menu, which GetOpenMenu reports as E_FAIL.
  for (const std::u16string text : {u"All items", u"Not filed", u"New folder"}) {
    Mouse(kPWEventRightClick, Entry(text));
    CKWComPtr<IUnknown> menu;
    EXPECT_EQ(Util::PW::GetOpenMenu(&menu), E_FAIL) << std::string(text.begin(), text.end());
  }

  Mouse(kPWEventRightClick, Entry(u"Work"));
  Util::PW::PushInputBoxAnswer(kPWAnswerOk, u"Office");
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Rename"), S_OK);
  ASSERT_EQ(mgr_->Count("ModifyFolder"), 1u);
  EXPECT_EQ(mgr_->Named("ModifyFolder")[0].lid, 7u);
  EXPECT_EQ(mgr_->Named("ModifyFolder")[0].text, u"Office");
  // The entry changes with the server's answer only.
  EXPECT_NE(Entry(u"Work"), 0u);
  CKWComPtr<IKWData> renamed = Tree({{"dwFolderID", 7}});
  // This test leaves Work in the store, so the entry's new text has to come from the reply.
  renamed->SetString("strName", u"Office");
  Raise(u"OnModifyFolder(nRspCode, pCstm)", [&](ITrovaryEvents* l) { l->OnModifyFolder(0, renamed); });
  EXPECT_NE(Entry(u"Office"), 0u);

  Mouse(kPWEventRightClick, Entry(u"Office"));
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete folder"), S_OK);  // nobody answers: Cancel
  EXPECT_EQ(mgr_->Count("DelFolder"), 0u);
  Mouse(kPWEventRightClick, Entry(u"Office"));
  Util::PW::PushMsgBoxAnswer(kPWAnswerOk);
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete folder"), S_OK);
  ASSERT_EQ(mgr_->Count("DelFolder"), 1u);
  EXPECT_EQ(IdsOf(mgr_->Named("DelFolder")[0].Array()), std::vector<DWORD>{7});
  // The log also holds the rename box and the cancelled prompt, so the latest is taken.
  const PWBoxCall box = Util::PW::GetBoxLog().back();
  EXPECT_EQ(box.caption, u"Delete folder");
  EXPECT_NE(box.text.find(u"\"Office\""), std::u16string::npos);
  EXPECT_EQ(box.style, 0x41u);
}

TEST_F(FolderLogicTest, TheDeletePromptShowsAMarkupNameEscapedAndStillDeletesTheFolder) {
  store_->AddOrUpdateFolder(7, u"<R&D \"x\">", 100, 200, 0);
  Build();
  Mouse(kPWEventRightClick, Entry(u"<R&D \"x\">"));
  Util::PW::PushMsgBoxAnswer(kPWAnswerOk);
  ASSERT_EQ(Util::PW::ChooseOpenMenuItem(u"Delete folder"), S_OK);
  const PWBoxCall box = Util::PW::GetBoxLog().back();
  // Each special character is escaped exactly once. The ampersand has to be handled before or
  // together with the others, or those of the entities already written would be escaped again.
  EXPECT_NE(box.text.find(u"&lt;R&amp;D &quot;x&quot;&gt;"), std::u16string::npos) << std::string(box.text.begin(), box.text.end());
  EXPECT_EQ(box.text.find(u"<R&D"), std::u16string::npos);
  ASSERT_EQ(mgr_->Count("DelFolder"), 1u);
  // The request goes by id, so the escaped text of the prompt has no part in it.
  EXPECT_EQ(IdsOf(mgr_->Named("DelFolder")[0].Array()), std::vector<DWORD>{7});
}

TEST_F(FolderLogicTest, DeletingTheFolderShownSelectsDefaultAndAFailedDeleteKeepsTheEntry) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  Build();
  tree_->SelectTreeItem(Entry(u"Work"));
  mgr_->SetSelectedFolder(7);
  // Folder 7 was deleted and 9 failed. The test leaves both in the store, so what goes from the
  // tree follows from these results.
  CKWComPtr<IKWData> result = Results({{7, 0}, {9, 1}});
  Raise(u"OnDelFolder(bAllDone, pOprResult)", [&](ITrovaryEvents* l) { l->OnDelFolder(1, result); });
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Trips", u"New folder"}));
  EXPECT_EQ(Selected(), Entry(u"Not filed"));
}

TEST_F(FolderLogicTest, AFolderListWithoutTheSelectedFolderRemovesItAndSelectsDefault) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  Build();
  tree_->SelectTreeItem(Entry(u"Trips"));
  store_->DeleteFolder(9);
  // The same id with a new name: one refresh has to rename this entry and remove the other.
  store_->AddOrUpdateFolder(7, u"Office", 100, 300, 0);
  Raise(u"OnRefleshFoldersInfo(nRspCode, parrAllFolders)",
        [&](ITrovaryEvents* l) { l->OnRefleshFoldersInfo(0, StoreFolders()); });
  EXPECT_EQ(Children(), (std::vector<std::u16string>{u"Not filed", u"Office", u"New folder"}));
  EXPECT_EQ(Selected(), Entry(u"Not filed"));
}

TEST_F(FolderLogicTest, DropsAreTakenByDefaultAndEveryFolderButAllAndTheOneShown) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  store_->AddOrUpdateFolder(9, u"Trips", 100, 200, 0);
  Build();
  // Makes Work the folder shown, which is why it refuses below.
  tree_->SelectTreeItem(Entry(u"Work"));
  struct Case {
    std::u16string entry;
    bool allowed;
    DWORD folder;
  };
  const Case cases[] = {
      {u"All items", false, 0},
      {u"Work", false, 0},
      {u"Not filed", true, TROVARY::FOLDERID_UNFOLDED},
      {u"Trips", true, 9},
      {u"New folder", false, 0},
  };
  for (const Case& c : cases) {
    const std::string name(c.entry.begin(), c.entry.end());
    mgr_->Clear();
    EXPECT_EQ(DragOverAllows(Entry(c.entry)), c.allowed) << name;
    // Dropped even where the drag-over was refused: no request may reach the manager then. Where
    // it is allowed, the manager gets the folder's id, not the tree's entry handle.
    Drop(Entry(c.entry), {4, 5});
    const std::vector<RecordingTrovaryMgr::Call> moves = mgr_->Named("MoveToFolder");
    ASSERT_EQ(moves.size(), c.allowed ? 1u : 0u) << name;
    if (c.allowed) {
      EXPECT_EQ(moves[0].lid, c.folder);
      EXPECT_EQ(IdsOf(moves[0].Array()), (std::vector<DWORD>{4, 5}));
    }
  }
}

TEST_F(FolderLogicTest, ChoosingAFolderFiresItsIdAndTheNewFolderEntryFiresNothing) {
  store_->AddOrUpdateFolder(7, u"Work", 100, 200, 0);
  Build();
  tree_->SelectTreeItem(Entry(u"Work"));
  tree_->SelectTreeItem(Entry(u"Not filed"));
  tree_->SelectTreeItem(Entry(u"New folder"));
  // In spite of its name, kUiFolderCreated is fired here when a folder is selected. Three
  // selections give two events, as New folder fires none.
  ASSERT_EQ(EventIds(), (std::vector<DWORD>{kUiFolderCreated, kUiFolderCreated}));
  EXPECT_EQ(log_->events[0].data->GetDWord("dwSrvFID"), 7u);
  EXPECT_EQ(log_->events[1].data->GetDWord("dwSrvFID"), TROVARY::FOLDERID_UNFOLDED);
}

TEST_F(FolderLogicTest, MovesAndMovementsReachTheWindowAsItsEvents) {
  Build();
  const DWORD folder = 7;
  CKWComPtr<IKWData> partly = Results({{4, 0}, {5, 1}, {6, 0}}, &folder);
  CKWComPtr<IKWData> none = Results({{4, 1}}, &folder);
  // Five events go in and three come out. The partly failed move reports 4 and 6, the fully failed
  // one still reports, with an empty list, the third is passed over as its bAllDone is 0, and an
  // empty movement list fires nothing.
  Raise(u"OnMoveToFolder(bAllDone, pOprResult)", [&](ITrovaryEvents* l) { l->OnMoveToFolder(1, partly); });
  Raise(u"OnMoveToFolder(bAllDone, pOprResult)", [&](ITrovaryEvents* l) { l->OnMoveToFolder(1, none); });
  Raise(u"OnMoveToFolder(bAllDone, pOprResult)", [&](ITrovaryEvents* l) { l->OnMoveToFolder(0, partly); });
  CKWComPtr<IKWArray> empty;
  Util::Data::CreateKWArray(&empty);
  Raise(u"OnMovements(parrMovement)", [&](ITrovaryEvents* l) { l->OnMovements(empty); });
  CKWComPtr<IKWArray> movements;
  Util::Data::CreateKWArray(&movements);
  movements->AddData(Tree({{"dwId", 4}, {"dwFolderID", 7}}));
  Raise(u"OnMovements(parrMovement)", [&](ITrovaryEvents* l) { l->OnMovements(movements); });
  ASSERT_EQ(EventIds(), (std::vector<DWORD>{kUiMoveResult, kUiMoveResult, kUiItemsMoved}));
  CKWComPtr<IKWArray> moved;
  log_->events[0].data->GetArray("arrMoveSucItemIDs", &moved);
  EXPECT_EQ(IdsOf(moved), (std::vector<DWORD>{4, 6}));
  EXPECT_EQ(log_->events[0].data->GetDWord("dwSrvFID"), 7u);
  log_->events[1].data->GetArray("arrMoveSucItemIDs", &moved);
  EXPECT_EQ(IdsOf(moved), std::vector<DWORD>{});
}

TEST_F(FolderLogicTest, TheFolderGuideGetsTheNewFolderEntrysScreenRectangleByValue) {
  Build();
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  // The handler writes its answer into the data passed here, and it is read as soon as Fire
  // returns, so the handling has to be finished by then.
  CKWEventCenter::GetInstance()->Fire(Hwnd(), kUiShowFolderGuide, 0, u"", data);
  PWRect entry{};
  tree_->GetTreeItemRect(Entry(u"New folder"), FALSE, &entry);
  PWRect ctrl{};
  ctrl_->GetScreenRect(&ctrl);
  // The rectangle comes as four separate integers in screen coordinates: the control's screen
  // corner plus the entry's place inside the control.
  EXPECT_EQ(data->GetKind("nLeft"), KWDataKind::Int);
  EXPECT_EQ(data->GetInt("nLeft"), ctrl.left + entry.left);
  EXPECT_EQ(data->GetInt("nTop"), ctrl.top + entry.top);
  EXPECT_EQ(data->GetInt("nRight"), ctrl.left + entry.right);
  EXPECT_EQ(data->GetInt("nBottom"), ctrl.top + entry.bottom);
  EXPECT_FALSE(data->HasField("rect"));
}

}  // namespace

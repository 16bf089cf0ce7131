// The drafts manager and the embedded editor of the collection window: the real editor with its
// real logic, made by the view holder the manager reads, the page shown by the page model.
#include "core/base/KWModuleContext.h"
#include "editor/drafts/KWAppHtmlDraftsMgr.h"
#include "items/viewfactories/KWViewHolders.h"
#include "tests/editor/editor_logic_support.h"

namespace {

using namespace editorlogictest;

class DraftsLocalSaveTest : public EditorLogicFixture {
 protected:
  void SetUp() override {
    EditorLogicFixture::SetUp();
    CKWObject<CKWAppHtmlDraftsMgr>* raw = nullptr;
    CKWObject<CKWAppHtmlDraftsMgr>::Create(&raw);
    manager_.Attach(raw);
    manager_->Init();
    note_ = Note(7, u"t", u"<p>a</p>");
    mgr_->SetItem(7, note_.get());
    TakeEmbeddedEditor(note_.get());
    Show(note_.get());
  }
  void TearDown() override {
    manager_->Uninit();
    manager_ = nullptr;
    mgr_->ForgetItems();
    note_ = nullptr;
    page_ = nullptr;
    logic_.Release();
    editor_.Release();
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    EditorLogicFixture::TearDown();
  }
  size_t LocalSaves() const { return mgr_->Named("SaveDraft").size(); }

  CKWComPtr<CKWObject<CKWAppHtmlDraftsMgr>> manager_;
  CKWComPtr<IKWData> note_;
};

TEST_F(DraftsLocalSaveTest, TheEmbeddedNoteIsSavedLocallyAMinuteAfterEditingStarts) {
  mgr_->Clear();
  Type(u"<p>typed</p>", u"typed");
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::OnStartEditContent!启动保存本地草稿的定时器..."));
  // The first edit of a note without a draft forces one at once.
  const size_t first = LocalSaves();
  EXPECT_EQ(1u, first);
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::CommitDraftsWhenNoDrafts!内嵌编辑：第一次没草稿强制生成一份[dwLocalID=7]"));
  client().Advance(59999);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(first, LocalSaves());
  client().Advance(1);
  client().RunLoopsUntilIdle();
  ASSERT_EQ(first + 1, LocalSaves());
  EXPECT_EQ(7u, mgr_->Named("SaveDraft").back().lid);
  EXPECT_TRUE(client().HasLogLine("CKWAppHtmlDraftsMgr::OnTimer!定时保存本地[dwLocalID=7]"));
}

TEST_F(DraftsLocalSaveTest, ANoteThatWasNotEditedIsNotSaved) {
  mgr_->Clear();
  manager_->OnTimer(100);
  EXPECT_EQ(0u, LocalSaves());
  client().Advance(120000);
  client().RunLoopsUntilIdle();
  EXPECT_EQ(0u, LocalSaves());
}

}  // namespace

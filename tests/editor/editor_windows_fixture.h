// The base of the editor window tests: the editor, logic, worker, window-base and editor-window
// classes on the core, and the windows' recording neighbours (the collection manager, the drafts
// commit service, the tips manager). The module context is emptied at tear-down.
#pragma once

#include "core/base/KWModuleContext.h"
#include "editor/windows/EditorWindowsClasses.h"
#include "tests/editor/editor_logic_support.h"

namespace editorlogictest {

class EditorWindowsFixture : public KWUiFixture {
 protected:
  void SetUp() override {
    KWUiFixture::SetUp();
    classes_ = std::make_unique<ModuleClassesOnCore>(
        client().Core(), std::vector<KWClassTable>{ItemsViewsClasses(), EditorControlClasses(), EditorLogicsClasses(),
                                                   EditorWorkersClasses(), WindowBaseClasses(), EditorWindowsClasses()});
    tips_.Install();
    mgr_ = std::make_unique<RecordingTrovaryMgr>();
    mgr_->SetReadStore(false);
    drafts_ = std::make_unique<RecordingDraftsCommitService>();
  }
  void TearDown() override {
    if (CKWModuleContext::Exists()) CKWModuleContext::Get().Empty();
    client().RunLoopsUntilIdle();
    drafts_.reset();
    mgr_.reset();
    tips_.Clear();
    classes_.reset();
    KWUiFixture::TearDown();
  }

  std::unique_ptr<ModuleClassesOnCore> classes_;
  RecordingTipsMgr tips_;
  std::unique_ptr<RecordingTrovaryMgr> mgr_;
  std::unique_ptr<RecordingDraftsCommitService> drafts_;
};

}  // namespace editorlogictest

/*
 * Runs the editors of the content pane. From construction to destruction the personal logic
 * listens for commit answers and picture updates; it passes a finished record to the service's
 * CommitDrafts and loads the note again when the answer's draft came from an editor window. The
 * group logic passes a click on and then reports failure.
 */
#include "editor/logics/KWEmbedRichEditorLogic.h"

#include "core/base/KWCoreServices.h"
#include "core/stored/ItemHelpers.h"

CKWEmbedRichEditorLogic::CKWEmbedRichEditorLogic() {
  KWCreateDelegate(commitEvents_, this);
  ConnectHandler(commitEvents_, &CKWEmbedRichEditorLogic::OnCommitDraftsComplete);
  RegisterListener<IKWDraftsCommitEvents>(commitEvents_);
  CreateDelegate27(trovaryEvents_, this);
  ConnectHandlerSlot<0>(trovaryEvents_, &CKWEmbedRichEditorLogic::OnUpdateCollectionImages);
  RegisterListener<ITrovaryEvents>(trovaryEvents_);
}

CKWEmbedRichEditorLogic::~CKWEmbedRichEditorLogic() {
  UnregisterListener<IKWDraftsCommitEvents>(commitEvents_);
  UnregisterListener<ITrovaryEvents>(trovaryEvents_);
}

// The wrapper's version is not called, so the inner logic does not hear of the load. The mark is
// set first because the early returns below must leave the note marked as shown too.
HRESULT CKWEmbedRichEditorLogic::OnHtmlContentLoadDone() {
  MarkContentShown();
  // A new, empty note is there to be written in.
  if (!IsDraftEmpty(LocalId())) return S_OK;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (!editor) return S_OK;
  BOOL editable = FALSE;
  editor->GetContentEditable(&editable);
  // An editor already editable is left alone, so the focus is not moved to it again.
  if (editable) return S_OK;
  editor->SetContentEditable(TRUE);
  editor->SetFocus();
  return S_OK;
}

HRESULT CKWEmbedRichEditorLogic::HandDataDone(IKWData* record, const Json::Value&) {
  return CommitRecord(record, &IKWDraftsCommitService::CommitDrafts,
                      u"CKWEmbedRichEditorLogic::HandDataDone!定时同步草稿到server[dwLocalID=%d]..");
}

// A draft without dwCommitFrm counts as 0, this editor's own, and is not loaded again. Reload goes
// through LoadData, so the note counts as not shown until the page reports its content once more.
HRESULT CKWEmbedRichEditorLogic::OnCommitDraftsComplete(DWORD dwLocalID, IKWData* data) {
  CKWComPtr<IKWData> drafts;
  const HRESULT hr =
      AnswerDraft(dwLocalID, data, u"CKWEmbedRichEditorLogic::OnCommitDraftsComplete!草稿为空[dwLoalID=%d]", drafts);
  // Only a commit of an editor window changes what this editor shows.
  if (drafts && drafts->GetDWord(ItemKey::dwCommitFrm, 0) == 1) Reload(data, drafts);
  return hr;
}

HRESULT CKWEmbedRichEditorLogic::OnUpdateCollectionImages(DWORD dwLocalID, IKWArray* images) {
  return UpdateImagesOf(dwLocalID, images,
                        u"CKWEmbedRichEditorLogic::OnUpdateCollectionImages!更新正在编辑的HTML图片[dwLocalID=%d]..");
}

HRESULT CKWGroupEmbedEditorLogic::OnClickEditArea() {
  CKWRichEditorLogicWrapper::OnClickEditArea();
  return E_FAIL;
}

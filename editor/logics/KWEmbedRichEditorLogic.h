// The logics of the editors in the collection window's content pane. The personal one saves a
// draft locally whenever the editor commits its title or content and hands a finished commit to
// the drafts commit service for a timed synchronisation; it hears the commits' answers and the
// picture updates of the note it shows. The group one only shows notes: it never lets a click
// make the editor editable and saves nothing.
#pragma once

#include "core/async/KWEventDelegates.h"
#include "editor/logics/KWDraftEditorLogic.h"
#include "editor/logics/KWEditorLogicDelegates.h"
#include "public/IKWEditorViews.h"

class CKWEmbedRichEditorLogic : public CKWDraftEditorLogic<IKWEmbedRichEditorLogic, 0>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWEmbedRichEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEmbedRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWContentShown)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  CKWEmbedRichEditorLogic();
  ~CKWEmbedRichEditorLogic() override;

  HRESULT OnHtmlContentLoadDone() override;
  HRESULT HandDataDone(IKWData* record, const Json::Value& images) override;

  // ---- event handlers ----
  HRESULT OnCommitDraftsComplete(DWORD dwLocalID, IKWData* data);
  HRESULT OnUpdateCollectionImages(DWORD dwLocalID, IKWArray* images);

 private:
  CKWComPtr<CKWDraftsCommitDelegate<CKWEmbedRichEditorLogic>> commitEvents_;
  CKWComPtr<CKWDelegate27<CKWEmbedRichEditorLogic>> trovaryEvents_;
};

class CKWGroupEmbedEditorLogic : public CKWRichEditorLogicWrapper<IKWGroupEmbedEditorLogic>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWGroupEmbedEditorLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupEmbedEditorLogic)
    KW_INTERFACE_ENTRY(IKWRichEditorLogic)
    KW_INTERFACE_ENTRY(IKWEntityLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  // The click is still told (event 26), but the editor stays read-only.
  HRESULT OnClickEditArea() override;
};

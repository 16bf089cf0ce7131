// The draft policy the embedded and the independent-window editor logics share over their inner
// base logic: the flags their records carry (the commit's origin kCommitFrm: 0 the embedded
// editor, 1 an editor window), the local save of the editor's commits through the drafts commit
// service, and the picture updates of the note shown. They differ in where a finished commit
// goes and in what they do with a commit's answer.
#pragma once

#include "client/basalt/KWData.h"
#include "core/base/KWCoreLog.h"
#include "core/records/ItemRecord.h"
#include "editor/logics/KWDraftsCommitAccess.h"
#include "editor/logics/KWRichEditorLogicWrapper.h"

// Whether the editor's page has reported the content of a note shown: until then an empty page
// says nothing about the note, so nothing may be deleted for being empty.
struct IKWContentShown : IUnknown {
  KW_DECLARE_IID("3E9A61C4-5B27-4F08-A1D3-7C64E2B90F15");
  virtual BOOL IsContentShown(DWORD dwLocalID) = 0;

 protected:
  ~IKWContentShown() = default;
};

// Saves at once what the editor holds since its last save as the note's local draft: before
// anything loads the note into the editor again. S_FALSE when nothing was edited.
struct IKWDraftLocalSave : IUnknown {
  KW_DECLARE_IID("5C2B8E47-1D93-4A6F-B0E2-8F31C7A4D926");
  virtual HRESULT SaveEditsLocally() = 0;

 protected:
  ~IKWDraftLocalSave() = default;
};

template <class I, DWORD kCommitFrm>
class CKWDraftEditorLogic : public CKWRichEditorLogicWrapper<I>, public IKWContentShown, public IKWDraftLocalSave {
  using Base = CKWRichEditorLogicWrapper<I>;

 public:
  HRESULT LoadData(IKWData* item) override {
    shownId_ = 0;
    return Base::LoadData(item);
  }

  HRESULT OnHtmlContentLoadDone() override {
    MarkContentShown();
    return Base::OnHtmlContentLoadDone();
  }

  BOOL IsContentShown(DWORD dwLocalID) override { return dwLocalID != 0 && shownId_ == dwLocalID; }

  HRESULT GetCommitData(IKWData** record, BOOL resetEdited) override {
    if (!record) return E_POINTER;
    CKWComPtr<IKWData> data;
    const HRESULT hr = Base::GetCommitData(&data, resetEdited);
    if (FAILED(hr) || !data) return FAILED(hr) ? hr : E_FAIL;
    SetFlags(data, true);
    *record = data.Detach();
    return S_OK;
  }

  HRESULT SaveEditsLocally() override {
    CKWComPtr<IBaseRichEditor> editor = this->Editor();
    BOOL edited = FALSE;
    if (!editor || FAILED(editor->IsContentEdited(&edited)) || !edited) return S_FALSE;
    const DWORD lid = this->LocalId();
    CKWComPtr<IKWDraftsCommitService> service;
    // The edited mark is cleared only with a save to go to.
    if (lid == 0 || !GetDraftsCommitService(&service)) return E_FAIL;
    CKWComPtr<IKWData> record;
    if (FAILED(GetCommitData(&record, TRUE)) || !record) return E_FAIL;
    service->SaveDrafts(lid, record);
    return S_OK;
  }

  HRESULT SaveLocal(const char16_t* title, const char16_t* text, const char16_t* html,
                    const Json::Value& images) override {
    CKWComPtr<IKWData> record;
    this->MakeCommitDataFromJson(title, text, html, images, &record);
    const DWORD lid = this->LocalId();
    if (!record || lid == 0) return E_FAIL;
    SetFlags(record, true);
    CKWComPtr<IKWDraftsCommitService> service;
    if (GetDraftsCommitService(&service)) service->SaveDrafts(lid, record);
    Base::SaveLocal(title, text, html, images);
    return S_OK;
  }

 protected:
  void MarkContentShown() { shownId_ = this->LocalId(); }

  // bIsZip is always 0: the store packs the HTML when it writes the item.
  static void SetFlags(IKWData* record, bool needHandHTML) {
    record->SetBool(ItemKey::bIsZip, false);
    record->SetBool(ItemKey::bNeedHandHTML, needHandHTML);
    record->SetDWord(ItemKey::dwCommitFrm, kCommitFrm);
  }

  // A full commit's record goes to `commit` of the service; E_FAIL without a record or an item.
  HRESULT CommitRecord(IKWData* record, HRESULT (IKWDraftsCommitService::*commit)(DWORD, IKWData*),
                       const char16_t* logText) {
    const DWORD lid = this->LocalId();
    if (!record || lid == 0) return E_FAIL;
    SetFlags(record, false);
    CKWComPtr<IKWDraftsCommitService> service;
    if (!GetDraftsCommitService(&service)) return E_FAIL;
    (service.get()->*commit)(lid, record);
    TROVARY_LOG(kLogDetail, logText, lid);
    return S_OK;
  }

  // New picture sources for the note shown; other notes are not this editor's.
  HRESULT UpdateImagesOf(DWORD dwLocalID, IKWArray* images, const char16_t* logText) {
    if (this->LocalId() != dwLocalID) return S_OK;
    this->UpdateHTMLImgTag(images);
    TROVARY_LOG(kLogDetail, logText, dwLocalID);
    return S_OK;
  }

  // The draft of a commit's answer for the note shown; null (and S_OK) for another note.
  HRESULT AnswerDraft(DWORD dwLocalID, IKWData* data, const char16_t* emptyLogText, CKWComPtr<IKWData>& drafts) {
    if (this->LocalId() != dwLocalID) return S_OK;
    if (!data) return E_FAIL;
    data->GetData(ItemKey::Drafts, &drafts);
    if (!drafts) TROVARY_LOG(kLogProgress, emptyLogText, dwLocalID);
    return S_OK;
  }

  // Shows the committed draft again; the editor learns that it still needs processing.
  void Reload(IKWData* data, IKWData* drafts) {
    this->LoadData(data);
    if (!drafts->GetBool(ItemKey::bNeedHandHTML)) return;
    if (CKWComPtr<IBaseRichEditor> editor = this->Editor()) editor->SetNeedHandHTML();
  }
 private:
  DWORD shownId_ = 0;
};

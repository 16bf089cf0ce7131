// What the wrapper editor logics share: an inner base editor logic, made by the platform core
// under KW_IID(IKWRichEditorLogic) and told its outer object, to which every operation a
// wrapper does not override goes unchanged (E_FAIL without it). The class leaves IUnknown to the
// most derived class.
#pragma once

#include "core/base/KWForwardingLogic.h"
#include "public/IKWRichEditor.h"

// Hands the calls of an editor logic to the inner logic by passing Forward the matching member
// pointer and the unchanged arguments. A derived logic replaces single operations and calls this
// class's version where it still wants the inner behaviour; leaving that call out keeps the inner
// logic from hearing of the operation. Editor() and LocalId() ask through the virtual GetEntity
// and GetItemId, so overriding those changes what the helpers see as well.
template <class I>
class CKWRichEditorLogicWrapper : public CKWForwardingLogic<I, IKWRichEditorLogic> {
  using L = IKWRichEditorLogic;

 public:
  // The explicit this-> is required: the base class depends on I, so a plain Forward would not be
  // looked up in it.
  HRESULT SetEntity(IUnknown* entity) override { return this->Forward(&L::SetEntity, entity); }
  HRESULT GetEntity(IUnknown** entity) override { return this->Forward(&L::GetEntity, entity); }
  HRESULT SetItem(DWORD dwLocalId, const char16_t* cid) override { return this->Forward(&L::SetItem, dwLocalId, cid); }
  HRESULT GetItemId(DWORD* dwLocalId) override { return this->Forward(&L::GetItemId, dwLocalId); }
  HRESULT GetItemCid(CKWStringW* cid) override { return this->Forward(&L::GetItemCid, cid); }

  // The draft logics clear their shown mark before they forward this call, so a load must go
  // through the override and not straight to the inner logic.
  HRESULT LoadData(IKWData* item) override { return this->Forward(&L::LoadData, item); }
  HRESULT HandEditData() override { return this->Forward(&L::HandEditData); }
  HRESULT HandleLocalImgByUserSel(PWVariant* result) override {
    return this->Forward(&L::HandleLocalImgByUserSel, result);
  }
  HRESULT HandleScreenSnap(PWVariant* result) override { return this->Forward(&L::HandleScreenSnap, result); }
  HRESULT OnRequireUndo(PWVariant* result) override { return this->Forward(&L::OnRequireUndo, result); }
  HRESULT OnRequireFontFormat(PWVariant* result) override { return this->Forward(&L::OnRequireFontFormat, result); }
  HRESULT OpenUrl(const char16_t* url) override { return this->Forward(&L::OpenUrl, url); }
  HRESULT HandleDropImages(const std::vector<CKWStringW>& paths, CKWStringW* json) override {
    return this->Forward(&L::HandleDropImages, paths, json);
  }
  HRESULT HandForeImageSync(const PWVariant& argument, CKWStringW* out) override {
    return this->Forward(&L::HandForeImageSync, argument, out);
  }
  HRESULT OnClickEditArea() override { return this->Forward(&L::OnClickEditArea); }
  // No note id is checked at this level. UpdateImagesOf compares the id first; another caller must
  // make sure that the pictures belong to the note shown.
  HRESULT UpdateHTMLImgTag(IKWArray* images) override { return this->Forward(&L::UpdateHTMLImgTag, images); }
  HRESULT OnDbClickImage(const char16_t* path, const PWVariant& json) override {
    return this->Forward(&L::OnDbClickImage, path, json);
  }
  HRESULT MakeCommitData(const char16_t* title, const char16_t* text, const char16_t* html, IKWArray* images,
                         IKWData** record) override {
    return this->Forward(&L::MakeCommitData, title, text, html, images, record);
  }
  // The draft logics' SaveLocal ignores this result and tests the record for null, so a failure
  // has to leave *record unset.
  HRESULT MakeCommitDataFromJson(const char16_t* title, const char16_t* text, const char16_t* html,
                                 const Json::Value& images, IKWData** record) override {
    return this->Forward(&L::MakeCommitDataFromJson, title, text, html, images, record);
  }
  // resetEdited decides whether the edited mark survives. SaveEditsLocally passes TRUE because the
  // record is about to be saved; a caller passing FALSE lets a later save find the same edits
  // again.
  HRESULT GetCommitData(IKWData** record, BOOL resetEdited) override {
    return this->Forward(&L::GetCommitData, record, resetEdited);
  }
  HRESULT SaveLocal(const char16_t* title, const char16_t* text, const char16_t* html,
                    const Json::Value& images) override {
    return this->Forward(&L::SaveLocal, title, text, html, images);
  }
  HRESULT OnHtmlContentLoadDone() override { return this->Forward(&L::OnHtmlContentLoadDone); }
  HRESULT HandDataDone(IKWData* record, const Json::Value& images) override {
    return this->Forward(&L::HandDataDone, record, images);
  }
  HRESULT ReportCommit(BOOL hasTitle) override { return this->Forward(&L::ReportCommit, hasTitle); }

 protected:
  // The bound editor; null without one.
  CKWComPtr<IBaseRichEditor> Editor() {
    CKWComPtr<IUnknown> entity;
    GetEntity(&entity);
    CKWComPtr<IBaseRichEditor> editor;
    if (entity) entity->QueryInterface(KW_IID(IBaseRichEditor), reinterpret_cast<void**>(&editor));
    return editor;
  }
  // The result of GetItemId is ignored and lid starts at 0, so 0 stands for "no item". The saving
  // and committing methods of the draft logics refuse that id.
  DWORD LocalId() {
    DWORD lid = 0;
    GetItemId(&lid);
    return lid;
  }
};

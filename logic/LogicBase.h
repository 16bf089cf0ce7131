// The default personal logic object: the inner object of every per-type logic class. It answers
// the operations that do not depend on the content type through the logic base it derives from,
// and E_NOTIMPL for the content-specific ones, which the per-type classes override. The platform
// core makes it under the interface id of IKWCollectionLogic used as class id.
//
// Its own outer chain ends in the client's root logic object, made through the platform core
// under KW_IID(IKWLogic); without one, AttachOuter and GetOuter answer E_FAIL.
#pragma once

#include "core/server/CollectLogicBase.h"
#include "core/base/KWModuleObjects.h"
#include "core/async/KWSafeDelegate.h"
#include "public/IKWCollectionLogic.h"

// Deletes the object on the UI loop: at once when called there (or when no UI loop exists), else
// by a task posted to it. Logic objects are used on the UI thread only, but the logic loop may
// hold the last reference.
void KWDeleteOnMainLoop(CKWObjectRoot* self);

class CLogicBase : public IKWCollectionLogic, public CKWCollectLogicBase, public CKWObjectRoot {
 public:
  // The wrappers reach their default object by interface id, so the class id is the same value.
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWCollectionLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  CLogicBase();
  ~CLogicBase() override;
  CLogicBase(const CLogicBase&) = delete;
  CLogicBase& operator=(const CLogicBase&) = delete;

  // ---- IKWLogic ----
  // A null outer makes this object the outermost again.
  HRESULT AttachOuter(IUnknown* outer) override;
  HRESULT GetOuter(IUnknown** out) override;

  // ---- IKWCollectionLogic ----
  HRESULT PullList(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit,
                   CKWStringW strKeyword) override;
  HRESULT OnUITaskComplete(IKWData* pTaskData, IKWCallback* pCallback) override;
  HRESULT CollectFromClient(IKWData* pClientData, IKWCallback* pCallback) override;
  HRESULT OnDraftsHandled(IKWData* pDraftsData, IKWCallback* pCallback) override;
  HRESULT AddFromServer(IKWData* pServerRecord, DWORD dwParam) override;
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pServerRecord) override;
  HRESULT DeleteItem(DWORD dwLocalId) override;
  HRESULT DeleteItems(IKWArray* pLocalIds) override;
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  HRESULT DecodeServerHead(IKWData* pServerRecord, IKWData** ppItem) override;
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  HRESULT ReUpload(DWORD dwLocalId) override;
  HRESULT DownloadItemPictures(DWORD dwLocalId) override;
  HRESULT FetchSummary(CKWStringW strCid) override;
  HRESULT FetchDetail(DWORD dwLocalId) override;
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override;
  HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pToDownFiles) override;
  HRESULT AddGuideItem() override;
  HRESULT FetchUserInfo(IKWLogicCallback* pCallback, IKWData* pCustomData) override;
  HRESULT FetchFolders() override;
  HRESULT AddFolder(CKWStringW strName) override;
  HRESULT ModifyFolder(DWORD dwFolderId, CKWStringW strName) override;
  HRESULT DelFolder(IKWArray* pFolderIds) override;
  HRESULT MoveToFolder(IKWArray* pLocalIds, DWORD dwFolderId) override;
  HRESULT FetchMovements(DWORD dwStartTime) override;

  // ---- CKWCollectLogicBase ----
  // The default object sends no command of its own type: every reply goes to the core's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // ---- Transfer callbacks (result, step, item record) ----
  // An item's pictures arrived (step 2): the window redraws it (kind 4).
  HRESULT OnItemPicturesDone(int nResult, int nStep, IKWData* pData);
  // The cover picture arrived (step 2): it is applied to the item.
  HRESULT OnCoverPictureDone(int nResult, int nStep, IKWData* pData);

  // Called by the object's final release instead of a plain delete.
  void KWFinalRelease(CKWObjectRoot* self) { KWDeleteOnMainLoop(self); }

 private:
  using TransferCallback = CKWSafeDelegate1x3<CLogicBase>;

  CKWComPtr<IKWLogic> root_;
  CKWComPtr<TransferCallback> itemPicturesDone_;
  CKWComPtr<TransferCallback> coverPictureDone_;
};

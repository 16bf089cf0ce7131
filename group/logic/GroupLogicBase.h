// The default group logic: the inner object of every group logic class. It answers the
// operations that do not depend on the content type through the group network base it derives
// from, queues and applies picture downloads, and answers E_NOTIMPL for the content-specific
// operations, which the per-type classes override. The platform core makes it under the
// interface id of IKWGroupCollectionLogic used as class id; it has no provider and the manager
// never lists it.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "core/base/KWForwardingLogic.h"
#include "core/base/KWModuleObjects.h"
#include "group/net/GroupCollectionNet.h"
#include "public/IKWGroupCollectionLogic.h"

class CGroupLogicBase : public CGroupCollectionNet,
                        public CKWForwardingLogic<IKWGroupCollectionLogic, IKWLogic>,
                        public CKWObjectRoot {
 public:
  // The wrappers reach their default object by interface id, so the class id is the same value.
  static constexpr CLSID kCLSID = KW_IID(IKWGroupCollectionLogic);

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupCollectionLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  CGroupLogicBase();
  ~CGroupLogicBase() override;
  CGroupLogicBase(const CGroupLogicBase&) = delete;
  CGroupLogicBase& operator=(const CGroupLogicBase&) = delete;

  // ---- IKWGroupCollectionLogic ----
  HRESULT PullList(BOOL bAsc, DWORD dwGroupId, DWORD dwWantedCount, DWORD dwBit, CKWStringW strKeyword) override;
  HRESULT CollectFromClient(IKWData* pChatData, IUnknown* pExtra) override;
  HRESULT AddFromServer(DWORD dwGroupId, IKWData* pRecord, DWORD dwParam) override;
  HRESULT UpdateFromServer(DWORD dwLocalId, IKWData* pRecord) override;
  HRESULT DeleteItem(DWORD dwLocalId) override;
  // Fills the out item (null for a missing context) and answers E_NOTIMPL.
  HRESULT FillSourceInfo(DWORD dwItemType, IKWData* pChatData, IKWData** ppItem) override;
  HRESULT HandData(IKWData* pChatData, IKWData** ppItem) override;
  HRESULT DecodeServerHead(DWORD dwGroupId, IKWData* pRecord, IKWData** ppItem) override;
  HRESULT DecodeServerContent(IKWData* pContent, IKWData** ppOut, IKWData* pStoredItem) override;
  HRESULT ReUpload(DWORD dwLocalId) override;
  HRESULT DownloadItemPictures(DWORD dwLocalId) override;
  HRESULT FetchSummary(CKWStringW strCid) override;
  HRESULT FetchDetail(DWORD dwLocalId) override;
  HRESULT DownloadPreviewPictures(DWORD dwLocalId) override;
  HRESULT DownloadToDownFiles(DWORD dwLocalId) override;
  HRESULT DownloadPictures(DWORD dwLocalId, DWORD dwDownloadSize) override;
  HRESULT CollectToDownFiles(IKWData* pItem, IKWArray* pFinished) override;
  HRESULT Reserved() override;

  // ---- CGroupCollectionNet ----
  // The default object sends no add command: every reply goes to the network base's table.
  BOOL OnCollectionCmdReply(DWORD cmd, PendingRequest* context, IKWData* customData, int32_t retcode,
                            IKWBuffer* body, IKWData* head) override;

  // ---- Transfer callbacks (result, kind, item) ----
  // The item's pictures arrived: they go into the summary, the window hears change kind 4.
  HRESULT OnItemPicturesDownloaded(int nResult, int nKind, IKWData* pItem);
  // The queued ToDownFiles arrived: CollectToDownFiles (change kind 2).
  HRESULT OnToDownFilesDownloaded(int nResult, int nKind, IKWData* pItem);

  // Called by the object's final release instead of a plain delete.
  void KWFinalRelease(CKWObjectRoot* self);

 private:
  using CompletionCallback = CKWSafeDelegate1x3<CGroupLogicBase>;

  void* m_reserved = nullptr;
  CKWComPtr<CompletionCallback> m_picturesDownloaded;
  CKWComPtr<CompletionCallback> m_toDownFilesDownloaded;
};

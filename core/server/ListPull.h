// The server list pull, one collaborator of a conversation: pages of the list command asked one
// after another in each direction, each record applied to the profile's store, until enough ids
// were collected for the window's query, the server said the list ended, or a page brought
// nothing new (a failure: such a server would be asked without end); then the profile's
// update-list hook. The start times live where the profile keeps them. A keyword pull has its
// page's items filtered on the logic loop through the owner's hop (PostFilter), which comes back
// with OnBatchStored. The personal logic base holds one pull; the group network one per group.
#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/basalt/KWHttpDownload.h"
#include "client/basalt/KWString.h"
#include "core/server/CollectNetBase.h"

// One direction of the server list pull.
struct ListPullState {
  DWORD dwKind = 0;   // "sync_policy": 0 ascending, 1 descending
  DWORD dwOrder = 0;  // "order_type": 0 ascending, 2 descending
  DWORD dwFolderId = 0xFFFFFFFFu;
  DWORD dwBit = 0;
  CKWStringW strKeyword;
  DWORD dwWantedCount = 0xFFFFFFFFu;  // all ones: not set
  UINT64 u64StartTime = 0;
  DWORD bRunning = 0;
  CKWHttpDownload* pRequest = nullptr;  // the page in flight
  DWORD dwEndMark = 0;
  // The last page stored nothing and left the start time where it was: asked again, a server
  // that has not said the list ended would answer the same page for ever.
  BOOL bStalled = FALSE;
  CKWComPtr<IKWArray> arrResults;
  // The ids of arrResults, so that a long pull tests membership in constant time.
  std::unordered_set<DWORD> resultSet;

  void Reset(BOOL bAsc);

  // ---- The pull's bookkeeping ----
  // The last page ended normally: no end mark yet, or the end of the list.
  BOOL IsOk() const;
  BOOL IsKeywordEmpty() const { return strKeyword.IsEmpty(); }
  // Appends the local ids (u32) to the results, when (folder, bit, keyword) is still this
  // pull's query; FALSE, and nothing appended, for a batch of another query.
  BOOL AddBatch(DWORD folderId, DWORD bit, const CKWStringW& keyword, IKWArray* lids);
  // Appends the local ids of the stored items of these server ids that pass the pull's filter.
  void AddMatchingItems(const ICollectStore& store, IKWArray* cids);
  // Another page is worth asking for: the server has not said the list ended, the last page
  // moved the pull on, and fewer ids than wanted were collected. (A folder total would be no
  // guide: it arrives with a reply that may come after the first page.)
  BOOL NeedMore() const;
  // Takes an item that left the store out of the results.
  void ForgetResult(DWORD lid);
};

class CKWListPull {
 public:
  // Hands a keyword page's items (private copies no other thread touches) to FilterBatch on the
  // logic loop and its result to OnBatchStored on the UI loop, while the owner lives; false when
  // there is no logic loop to take them.
  using PostFilter =
      std::function<bool(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* items)>;

  // `scope` is the collection the pull serves, as the profile names it.
  CKWListPull(CKWCollectNetBase& net, PostFilter postFilter, DWORD scope = 0);
  ~CKWListPull();
  CKWListPull(const CKWListPull&) = delete;
  CKWListPull& operator=(const CKWListPull&) = delete;

  // Starts a pull of one direction (bAsc 0 descending, else ascending; an ascending pull of a
  // store that has seen nothing yet runs descending). S_OK when the first page was asked for,
  // S_FALSE when a pull of that direction is running, E_FAIL when the request did not go out.
  HRESULT Start(DWORD bAsc, DWORD dwWantedCount, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword);
  // A page's reply; a request that is no pull's page changes nothing.
  void OnPage(IKWBuffer* body, int32_t retcode, CKWHttpDownload* request);
  // Whether `request` is the page one of the pull's directions waits for.
  BOOL IsPageOf(CKWHttpDownload* request) const;
  // The failure path's step for a list page: the pull that waited for `request` ends with
  // update kind 2; any other request changes nothing.
  void Release(CKWHttpDownload* request);

  // ---- Keyword pulls ----
  // The local ids of the items that pass the query (on the logic loop).
  static CKWComPtr<IKWArray> FilterBatch(const ICollectStore& store, DWORD dwFolderId, DWORD dwBit,
                                         const CKWStringW& strKeyword, IKWArray* items);
  void OnBatchStored(BOOL bAsc, DWORD dwFolderId, DWORD dwBit, const CKWStringW& strKeyword, IKWArray* lids);
  // Copies of the stored items of the server ids, in order; ids the store lacks are skipped.
  static HRESULT ItemsByCids(const ICollectStore& store, IKWArray* cids, IKWArray** outItems);

  // Takes every stored copy of the server id off the server: copies with drafts stay as local
  // items, the others leave the store (their local ids in `deleted`) and the pulls' results.
  void DetachStoredCopies(const CKWStringW& cid, std::vector<DWORD>& deleted);
  // Hands the pulled server ids to the previews and raises the update (1 done, 2 failed).
  void RaiseUpdateListEvent(int eUpdate, BOOL bAsc);

  ListPullState& Asc() { return m_asc; }
  ListPullState& Desc() { return m_desc; }

 private:
  ListPullState& State(BOOL bAsc) { return bAsc ? m_asc : m_desc; }
  const ICollectStore& Store() const { return m_net.Profile().Store(); }
  // After a page: the next one while the pull needs more, else the pull ends.
  void Continue(BOOL bAsc);
  // One record of a page applied to the store; a server id that the batch must list is added.
  void ApplyRecord(IKWData* record, IKWArray* batch);
  void ReportResult(int nResult);
  void ReportNotSent();

  CKWCollectNetBase& m_net;
  PostFilter m_postFilter;
  DWORD m_scope;
  CKWComPtr<IKWArray> m_pulledCids;
  ListPullState m_asc;
  ListPullState m_desc;
};

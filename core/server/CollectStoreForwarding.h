// The part of a store accessor (CollectStore.h) that both stores answer alike: the item lookups
// and changes and the write batch, forwarded to the store `GetStore` answers. An accessor derives
// from it and adds what its store does its own way.
#pragma once

#include "core/server/CollectStore.h"

template <class TStore, TStore* (*GetStore)()>
class CKWCollectStoreForwarding : public ICollectStore {
 public:
  HRESULT GetLidByCid(const CKWStringW& cid, DWORD* lid) const override { return GetStore()->GetLidByCid(cid, lid); }
  HRESULT GetItemData(DWORD lid, IKWData** item) const override { return GetStore()->GetItemData(lid, item); }
  HRESULT GetItemDataByCid(const CKWStringW& cid, IKWData** item) const override {
    return GetStore()->GetItemDataByCid(cid, item);
  }
  HRESULT GetCidByLid(DWORD lid, CKWStringW& cid) const override { return GetStore()->GetCidByLid(lid, cid); }
  HRESULT SetItemData(DWORD lid, IKWData* item) const override { return GetStore()->SetItemData(lid, item); }
  void BeginWriteBatch() const override { GetStore()->Engine().BeginWriteBatch(); }
  void EndWriteBatch() const override { GetStore()->Engine().EndWriteBatch(); }
  void FlushWrites() const override { GetStore()->FlushDataCenter(); }
};

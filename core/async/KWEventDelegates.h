// Delegates of the module's event interfaces, for owners that listen to the collection's events
// (registered with CoreRegisterExtension) or take the calls of other client modules.
#pragma once

#include "core/async/KWDelegate.h"
#include "public/IGroupCollectionEvents.h"
#include "public/ITrovaryEvents.h"
#include "public/ITrovaryFileEvents.h"

// ITrovaryEvents: the handler of each operation, by slot. The slot order is not the interface
// order; owners bind by slot number.
using KWTrovaryEventSlots = KWDelegateSlots<&ITrovaryEvents::UpdateCollectionImages,      // 0
                                            &ITrovaryEvents::UploadFinish,                // 1
                                            &ITrovaryEvents::CollectLocation,             // 2
                                            &ITrovaryEvents::CollectPath,                 // 3
                                            &ITrovaryEvents::CollectText,                 // 4
                                            &ITrovaryEvents::CollectFrameImages,          // 5
                                            &ITrovaryEvents::NoDraftsTaskWhenCloseWnd,    // 6
                                            &ITrovaryEvents::OpenTrovaryWnd,              // 7
                                            &ITrovaryEvents::CloseTrovaryWnd,             // 8
                                            &ITrovaryEvents::DestroyTrovaryWnd,           // 9
                                            &ITrovaryEvents::CollectLink,                 // 10
                                            &ITrovaryEvents::OnUITaskQueEvent,            // 11
                                            &ITrovaryEvents::OnUpdateListEvent,           // 12
                                            &ITrovaryEvents::OnLoadDataEvent,             // 13
                                            &ITrovaryEvents::OnDelCollectionResultEvent,  // 14
                                            &ITrovaryEvents::OnSyncServerDataEvent,       // 15
                                            &ITrovaryEvents::ReservedEvent,               // 16
                                            &ITrovaryEvents::QueryServerConfig,           // 17
                                            &ITrovaryEvents::IncClickedCount,             // 18
                                            &ITrovaryEvents::IncShowedCount,              // 19
                                            &ITrovaryEvents::OnRefleshFolder,             // 20
                                            &ITrovaryEvents::OnRefleshFoldersInfo,        // 21
                                            &ITrovaryEvents::OnAddFolder,                 // 22
                                            &ITrovaryEvents::OnModifyFolder,              // 23
                                            &ITrovaryEvents::OnDelFolder,                 // 24
                                            &ITrovaryEvents::OnMoveToFolder,              // 25
                                            &ITrovaryEvents::OnMovements,                 // 26
                                            &ITrovaryEvents::SelectCollectionCategory>;   // 27

// Each override hands its arguments to Call with the slot number that KWTrovaryEventSlots gives
// its operation. The caller gets E_UNEXPECTED once the owner pointer is cleared, E_NOTIMPL while
// the slot is unbound, and otherwise the handler's own result. The numbers are kept in step with
// the list by hand: several operations share a signature, so a wrong number can compile and reach
// another operation's handler. With 4 instead of 3, for example, CollectPath would run the
// CollectText handler.
template <class Owner>
class CKWDelegate27 final : public CKWDelegate<ITrovaryEvents, KWTrovaryEventSlots, Owner> {
  using Base = CKWDelegate<ITrovaryEvents, KWTrovaryEventSlots, Owner>;

 public:
  using Base::Base;

  // The array pointer goes through as it came and the delegate takes no reference on it, so a
  // handler that keeps it past the call needs a reference of its own. The same holds for the data
  // objects below.
  HRESULT UpdateCollectionImages(DWORD dwItemID, IKWArray* p) override {
    return this->template Call<0>(dwItemID, p);
  }
  HRESULT UploadFinish(DWORD dwLocalID) override { return this->template Call<1>(dwLocalID); }
  HRESULT CollectLocation(IKWData* p) override { return this->template Call<2>(p); }
  // The overrides are not in slot order: after 2 come 6 to 10, then 3 to 5, so a number cannot be
  // worked out from its neighbours here.
  HRESULT NoDraftsTaskWhenCloseWnd() override { return this->template Call<6>(); }
  HRESULT OpenTrovaryWnd() override { return this->template Call<7>(); }
  HRESULT CloseTrovaryWnd() override { return this->template Call<8>(); }
  HRESULT DestroyTrovaryWnd() override { return this->template Call<9>(); }
  HRESULT CollectLink(IKWData* p) override { return this->template Call<10>(p); }
  // Slots 2, 3, 4, 5, 10 and 15 all take a single IKWData*, so the compiler cannot tell when an
  // owner binds one of their handlers to another's number.
  HRESULT CollectPath(IKWData* p) override { return this->template Call<3>(p); }
  HRESULT CollectText(IKWData* p) override { return this->template Call<4>(p); }
  HRESULT CollectFrameImages(IKWData* p) override { return this->template Call<5>(p); }
  HRESULT ReservedEvent(DWORD v) override { return this->template Call<16>(v); }
  // The pointers are passed by value, so the handler writes straight into the caller's variables.
  // With no owner or no handler nothing is written, and the caller has to look at the result
  // before reading them.
  HRESULT QueryServerConfig(DWORD* a, DWORD* b, BSTR* c) override {
    return this->template Call<17>(a, b, c);
  }
  HRESULT IncClickedCount(DWORD id) override { return this->template Call<18>(id); }
  HRESULT IncShowedCount(DWORD id) override { return this->template Call<19>(id); }
  // Slots 11 to 14 and 22 to 25 share the signature (int, IKWData*). A handler has to declare the
  // first argument as int; one that takes a DWORD there does not fit the slot and cannot be
  // connected.
  HRESULT OnUITaskQueEvent(int e, IKWData* p) override { return this->template Call<11>(e, p); }
  HRESULT OnUpdateListEvent(int e, IKWData* p) override { return this->template Call<12>(e, p); }
  HRESULT OnLoadDataEvent(int e, IKWData* p) override { return this->template Call<13>(e, p); }
  HRESULT OnDelCollectionResultEvent(int b, IKWData* p) override { return this->template Call<14>(b, p); }
  HRESULT OnSyncServerDataEvent(IKWData* p) override { return this->template Call<15>(p); }
  HRESULT OnRefleshFolder(DWORD id) override { return this->template Call<20>(id); }
  // Takes an array where slots 22 to 25 take a data object, so a handler written for one of those
  // does not compile for slot 21.
  HRESULT OnRefleshFoldersInfo(int rsp, IKWArray* p) override { return this->template Call<21>(rsp, p); }
  HRESULT OnAddFolder(int rsp, IKWData* p) override { return this->template Call<22>(rsp, p); }
  HRESULT OnModifyFolder(int rsp, IKWData* p) override { return this->template Call<23>(rsp, p); }
  HRESULT OnDelFolder(int b, IKWData* p) override { return this->template Call<24>(b, p); }
  HRESULT OnMoveToFolder(int b, IKWData* p) override { return this->template Call<25>(b, p); }
  HRESULT OnMovements(IKWArray* p) override { return this->template Call<26>(p); }
  // This is the last slot, and counting from 0 it makes kHandlers 28, the count that
  // DisconnectHandlers27 asserts. A further operation needs an entry in the slot list, an override
  // here and a new count in that assertion. Adding the entry at the end keeps the numbers that
  // owners already bind by.
  HRESULT SelectCollectionCategory(DWORD c) override { return this->template Call<27>(c); }
};

// ITrovaryFileEvents: the n-th operation calls handler n - 1.
using KWTrovaryFileEventSlots =
    KWDelegateSlots<&ITrovaryFileEvents::OnAioFileDownLoadComplete,
                    &ITrovaryFileEvents::OnAioFileDownLoadProgress, &ITrovaryFileEvents::OnFileDownLoadEvent,
                    &ITrovaryFileEvents::OnFileThumbnailsDownload, &ITrovaryFileEvents::OnMainWndClosed,
                    &ITrovaryFileEvents::OnItemDel, &ITrovaryFileEvents::OnCheckMsgBoxMainWndClosed,
                    &ITrovaryFileEvents::OnCallItemSelected, &ITrovaryFileEvents::OnBeNeedCancelFileDownLoad,
                    &ITrovaryFileEvents::ShowResultTip>;

// Here the overrides, the slot list and the numbers run in the same order, so the ten operations
// use slots 0 to 9, the count DisconnectHandlers10 asserts. Inserting an operation in the middle
// of the list would shift the later slots, and both the Call numbers below and the owners'
// bindings would have to move with them.
template <class Owner>
class CKWDelegate10 final : public CKWDelegate<ITrovaryFileEvents, KWTrovaryFileEventSlots, Owner> {
  using Base = CKWDelegate<ITrovaryFileEvents, KWTrovaryFileEventSlots, Owner>;

 public:
  using Base::Base;

  HRESULT OnAioFileDownLoadComplete(DWORD lid, DWORD cookie, DWORD err) override {
    return this->template Call<0>(lid, cookie, err);
  }
  // All four arguments are DWORDs, so a handler that lists them in another order still connects
  // and silently reads, say, the speed as the percentage.
  HRESULT OnAioFileDownLoadProgress(DWORD lid, DWORD cookie, DWORD speed, DWORD percent) override {
    return this->template Call<1>(lid, cookie, speed, percent);
  }
  // Unlike the progress operation, this one mixes int and DWORD, and the handler must repeat the
  // types exactly: lid, speed and percent unsigned, state and result signed.
  HRESULT OnFileDownLoadEvent(DWORD lid, int state, int result, DWORD speed, DWORD percent) override {
    return this->template Call<2>(lid, state, result, speed, percent);
  }
  // Only the pointer is passed on, not a copy of the text, so a handler that needs the path after
  // it returns should copy it.
  HRESULT OnFileThumbnailsDownload(DWORD lid, const char16_t* path) override {
    return this->template Call<3>(lid, path);
  }
  // The answer travels through closed and not through the HRESULT. The delegate never sets it, so
  // without an owner or a handler it keeps the value the caller gave it.
  HRESULT OnMainWndClosed(BOOL show, BOOL* closed) override { return this->template Call<4>(show, closed); }
  HRESULT OnItemDel(DWORD lid) override { return this->template Call<5>(lid); }
  HRESULT OnCheckMsgBoxMainWndClosed(DWORD lid, BOOL* close) override {
    return this->template Call<6>(lid, close);
  }
  // Has the same signature as OnItemDel in slot 5, so swapping the two bindings compiles.
  HRESULT OnCallItemSelected(DWORD lid) override { return this->template Call<7>(lid); }
  // As with the other BOOL pointers, the caller should set a default first, because an unbound
  // slot leaves it unchanged.
  HRESULT OnBeNeedCancelFileDownLoad(BOOL* need) override { return this->template Call<8>(need); }
  HRESULT ShowResultTip(BOOL ok, const char16_t* text, int x, int y) override {
    return this->template Call<9>(ok, text, x, y);
  }
};

// IGroupCollectionEvents: the n-th operation calls handler n - 1.
using KWGroupCollectionEventSlots = KWDelegateSlots<&IGroupCollectionEvents::CloseGroupCollectWnd,
                                                    &IGroupCollectionEvents::DestroyGroupCollectWnd,
                                                    &IGroupCollectionEvents::SelectCollectionCategory,
                                                    &IGroupCollectionEvents::OnSyncServerDataEvent,
                                                    &IGroupCollectionEvents::OnUpdateListEvent,
                                                    &IGroupCollectionEvents::OnLoadDataEvent,
                                                    &IGroupCollectionEvents::OnDelCollectionResultEvent>;

// The slot numbers do not carry over from ITrovaryEvents: SelectCollectionCategory is slot 2 here
// and 27 there, and OnUpdateListEvent is 4 here and 12 there. The last four operations also carry
// a leading DWORD g, so a handler written for the ITrovaryEvents operation of the same name does
// not fit.
template <class Owner>
class CKWDelegate7 final : public CKWDelegate<IGroupCollectionEvents, KWGroupCollectionEventSlots, Owner> {
  using Base = CKWDelegate<IGroupCollectionEvents, KWGroupCollectionEventSlots, Owner>;

 public:
  using Base::Base;

  HRESULT CloseGroupCollectWnd() override { return this->template Call<0>(); }
  HRESULT DestroyGroupCollectWnd() override { return this->template Call<1>(); }
  HRESULT SelectCollectionCategory(DWORD c) override { return this->template Call<2>(c); }
  HRESULT OnSyncServerDataEvent(DWORD g, IKWData* p) override { return this->template Call<3>(g, p); }
  // Slots 4, 5 and 6 share the signature (DWORD, int, IKWData*), so only the number keeps the
  // three handlers apart.
  HRESULT OnUpdateListEvent(DWORD g, int e, IKWData* p) override { return this->template Call<4>(g, e, p); }
  HRESULT OnLoadDataEvent(DWORD g, int e, IKWData* p) override { return this->template Call<5>(g, e, p); }
  HRESULT OnDelCollectionResultEvent(DWORD g, int b, IKWData* p) override { return this->template Call<6>(g, b, p); }
};

// Each creator makes the delegate with no handler bound, one reference held by the holder.
template <class Owner>
HRESULT CreateDelegate27(CKWComPtr<CKWDelegate27<Owner>>& holder, Owner* owner) {
  // On E_OUTOFMEMORY the holder is left as it was. The owner is only stored, not called, so an
  // owner can pass itself while it is still being constructed.
  return KWCreateDelegate(holder, owner);
}
template <class Owner>
HRESULT CreateDelegate7(CKWComPtr<CKWDelegate7<Owner>>& holder, Owner* owner) {
  // Owner is deduced from both the holder and the pointer, so the two must name the same class; a
  // pointer to a derived class does not compile.
  return KWCreateDelegate(holder, owner);
}
template <class Owner>
HRESULT CreateDelegate10(CKWComPtr<CKWDelegate10<Owner>>& holder, Owner* owner) {
  // Until handlers are connected, the new delegate answers E_NOTIMPL to each operation. An owner
  // that creates a second time should call ReleaseDelegate first, since nothing here clears the
  // owner pointer of the delegate being replaced.
  return KWCreateDelegate(holder, owner);
}

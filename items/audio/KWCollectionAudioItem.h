// The list row of a voice clip: the common row with a panel that holds a note line and the
// client's voice player, which the client builds in the panel's host frame on request.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/rowkit/IKWTypedItems.h"
#include "items/rows/KWCollectionItemWrapper.h"

class CKWCollectionAudioItem : public CKWCollectionItemWrapper<IKWAudioItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWAudioItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWAudioItem)
  KW_END_INTERFACE_MAP()

  // ---- IKWAudioItem ----
  HRESULT SetNote(const char16_t* text) override;
  HRESULT SetAudio(IKWData* itemData) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;
  // A press on the player's panel stays there: it neither presses nor selects the row.
  HRESULT FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data, BOOL* handled) override;

 private:
  HRESULT CreateAudioPlayFrame(IKWData* itemData);
  // Whether the sender is the panel (and the point inside it) or lies within it.
  bool IsOnPanel(IPWElement* sender, PWPoint pt);

  CKWComPtr<IPWPanel> panel_;
  CKWComPtr<IPWStatic> note_;
  CKWComPtr<IPWFrame> playFrame_;
};

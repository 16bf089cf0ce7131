// The detail view of a voice clip: a note line and the client's voice player, asked for anew on
// every refill.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/audio/IKWAudioViews.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionAudioView : public CKWCollectionViewWrapper<IKWAudioView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWAudioView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWAudioView)
  KW_END_INTERFACE_MAP()

  // ---- IKWAudioView ----
  HRESULT SetNote(const char16_t* text) override;
  HRESULT SetContent(IKWData* itemData) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

 private:
  HRESULT CreateAudioPlayFrame(IKWData* content);

  CKWComPtr<IPWPanel> panel_;
  CKWComPtr<IPWStatic> note_;
  CKWComPtr<IPWElement> playFrame_;
};

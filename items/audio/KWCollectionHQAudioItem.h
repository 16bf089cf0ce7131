// The list row of a high-quality voice clip: the common row with a panel of a picture, a title
// and a summary. It plays nothing itself.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/audio/KWHQAudioFace.h"
#include "items/rowkit/IKWTypedItems.h"
#include "items/rows/KWCollectionItemWrapper.h"

class CKWCollectionHQAudioItem : public CKWCollectionItemWrapper<IKWHQAudioItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWHQAudioItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWHQAudioItem)
  KW_END_INTERFACE_MAP()

  // ---- IKWHQAudioItem ----
  HRESULT SetImage(const char16_t* path) override;
  HRESULT SetTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  // The row's own measure, as high as the panel needs.
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

 private:
  CKWComPtr<IPWPanel> panel_;
  CKWHQAudioFace face_;
};

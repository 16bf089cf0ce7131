// The avatar head: a skin control over the framework's picture element that shows one to four
// pictures in one square, each under the avatar cover, like the avatars of the list rows.
#pragma once

#include <vector>

#include "items/base/KWControlBase.h"
#include "items/rows/IKWRowItems.h"

class CKWCollectionGridHead : public CKWFrameForwarder<IKWCollectionGridHead, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionGridHead);

  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionGridHead)
  KW_END_INTERFACE_MAP()

  CKWCollectionGridHead();

  HRESULT SetHeadImages(IKWArray* list) override;
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  // The frame paints first (its own picture cleared), then the grid and the covers.
  HRESULT Paint(IPWCanvas* canvas) override;

  size_t PictureCount() const { return pictures_.size(); }

 private:
  std::vector<CKWComPtr<IPWTexture>> pictures_;
};

// Deletes many items at once, ten a time, with the progress window.
#pragma once

#include "core/base/KWModuleObjects.h"
#include "public/IKWBatchLogic.h"
#include "window/batch/KWBatchRun.h"

class CKWBatchDeleteLogic : public IKWBatchDeleteLogic, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWBatchDeleteLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWBatchDeleteLogic)
  KW_END_INTERFACE_MAP()

  CKWBatchDeleteLogic() : run_(kBatchDeleteProfile) {}

  HRESULT Start(IPWFrame* pParent, IKWArray* pIds, IKWData* pTitle) override {
    return run_.Start(pParent, pIds, pTitle);
  }

 private:
  CKWBatchRun run_;
};

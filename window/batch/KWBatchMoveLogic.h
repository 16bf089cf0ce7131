// Moves many items into a folder at once, ten a time, with the progress window.
#pragma once

#include "core/base/KWModuleObjects.h"
#include "public/IKWBatchLogic.h"
#include "window/batch/KWBatchRun.h"

class CKWBatchMoveLogic : public IKWBatchMoveLogic, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWBatchMoveLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWBatchMoveLogic)
  KW_END_INTERFACE_MAP()

  CKWBatchMoveLogic() : run_(kBatchMoveProfile) {}

  HRESULT Start(IPWFrame* pParent, DWORD dwFolderId, IKWArray* pIds, IKWData* pTitle) override {
    run_.SetTargetFolder(dwFolderId);
    return run_.Start(pParent, pIds, pTitle);
  }

 private:
  CKWBatchRun run_;
};

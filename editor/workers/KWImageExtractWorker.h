// The extract worker of the visible editor: the page's inline and cached pictures written to
// temporary image files inside the call, answered with their paths (null for one that failed).
#pragma once

#include <json/json.h>

#include "editor/workers/KWHtmlWorkers.h"

class CKWImageExtractWorker : public CKWHtmlWorkerOver<IKWImageExtractWorker, IKWHtmlWorkerSync>,
                              public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWImageExtractWorker);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWImageExtractWorker)
    KW_INTERFACE_ENTRY(IKWHtmlWorkerSync)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  // E_FAIL for text that is no JSON; a root that is neither an object nor an array writes nothing.
  HRESULT Process(const PWVariant& in, CKWStringW* out) override;

 private:
  // {"rawData": plain path} of the written file, or null.
  Json::Value HandJsonObjSync(const Json::Value& object);
};

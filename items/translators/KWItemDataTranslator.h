// The process-wide table of item translators: one per content type (0 common, 1 text, 2 link,
// 3 picture, 4 file, 5 rich text, 6 audio, 7 high-quality audio, 8 location); any other type is
// translated as common. Built on first use on the UI loop, a singleton of the module context.
#pragma once

#include <cstdint>
#include <map>

#include "client/basalt/KWData.h"
#include "items/translators/IKWItemDataTranslator.h"

class CKWItemDataTranslator {
 public:
  // The list row's tree of the item, or null.
  static CKWComPtr<IKWData> TranslateSummary(int32_t contentType, IKWData* item);
  // The detail view's (and profile area's) tree of the item, or null.
  static CKWComPtr<IKWData> TranslateContent(int32_t contentType, IKWData* item);

  // Whether the table has been built and not yet forgotten (tests, shutdown checks).
  static bool Exists();

 private:
  friend class CKWModuleContext;
  CKWItemDataTranslator();
  ~CKWItemDataTranslator();
  CKWItemDataTranslator(const CKWItemDataTranslator&) = delete;
  CKWItemDataTranslator& operator=(const CKWItemDataTranslator&) = delete;

  static CKWItemDataTranslator* Get();
  IKWItemDataTranslator* Find(int32_t contentType) const;

  std::map<int32_t, IKWItemDataTranslator*> m_translators;
};

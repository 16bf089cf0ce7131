// A translator of stored item records into the flat, display-ready trees of the list rows
// (summary) and of the detail views and profile area (content), one per content type.
#pragma once

#include <atomic>

#include "client/basalt/KWData.h"

class IKWItemDataTranslator {
 public:
  // A new tree in `out`, or none when the item is missing or lacks the type's required sub-tree.
  virtual void TranslateSummary(CKWComPtr<IKWData>& out, IKWData* item) = 0;
  virtual void TranslateContent(CKWComPtr<IKWData>& out, IKWData* item) = 0;

  // Counted from any thread: rows are translated on the UI loop, tables torn down at shutdown.
  void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 protected:
  virtual ~IKWItemDataTranslator() = default;

 private:
  std::atomic<long> m_refs{1};
};

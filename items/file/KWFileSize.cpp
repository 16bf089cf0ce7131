/*
 * Turns a byte count into short display text by picking the largest binary unit that the count
 * reaches.
 */
#include "items/file/KWFileSize.h"

void FormatFileSize(CKWStringW& out, UINT64 size) {
  constexpr UINT64 kKiB = 1024;
  constexpr UINT64 kMiB = kKiB * 1024;
  constexpr UINT64 kGiB = kMiB * 1024;
  constexpr UINT64 kTiB = kGiB * 1024;
  out.Empty();
  if (size == 0) {
    out = u"0KB";
  } else if (size < kKiB) {
    out.Format(u"%lluB", static_cast<unsigned long long>(size));
  } else if (size < kMiB) {
    // 1536 bytes give 1536 / 1024 = "1.50KB". The unit is chosen before rounding, so 1048575 bytes
    // still read "1024.00KB".
    out.Format(u"%.2fKB", static_cast<double>(size) / static_cast<double>(kKiB));
  } else if (size < kGiB) {
    out.Format(u"%.2fMB", static_cast<double>(size) / static_cast<double>(kMiB));
  } else if (size < kTiB) {
    out.Format(u"%.2fGB", static_cast<double>(size) / static_cast<double>(kGiB));
  } else {
    out.Format(u"%.2fTB", static_cast<double>(size) / static_cast<double>(kTiB));
  }
}

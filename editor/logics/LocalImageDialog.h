// The open-file dialog through which the user picks pictures from disk for the editor: several
// files at once, a selection of more than 10 refused while the dialog stays open, and the chosen
// paths handed out one by one.
#pragma once

#include <memory>

#include "client/basalt/KWString.h"
#include "client/com/KWTypes.h"

class LocalImageDialog {
 public:
  // The most pictures one selection may hold.
  static constexpr size_t kMaxSelection = 10;
  // The result buffer, in UTF-16 units.
  static constexpr DWORD kBufferSize = 0x10400;
  // What the dialog always adds to the caller's flags: explorer style, hook, no read-only box,
  // current folder kept.
  static constexpr DWORD kOwnFlags = 0x8002C;

  LocalImageDialog() = default;
  LocalImageDialog(const LocalImageDialog&) = delete;
  LocalImageDialog& operator=(const LocalImageDialog&) = delete;

  // 1 when the user confirmed a non-empty selection, else 0. The filter holds its display text
  // and pattern parts, each ended by a NUL, the list by a second NUL.
  BOOL Open(DWORD ownerHwnd, const char16_t* title, const char16_t* filter, const char16_t* initialDir,
            DWORD flags);
  // 1 while a path is handed out (with its extension, from its last point), 0 after the last.
  BOOL GetNextPath(CKWStringW& path, CKWStringW& extension);

 private:
  void Reset();

  std::unique_ptr<char16_t[]> buffer_;
  size_t read_ = 0;  // the start of the first string (the folder, or the single path)
  size_t name_ = 0;  // the start of the current name
  bool first_ = true;
  bool finished_ = true;
};

/*
 * Converts between the bytes of a data object and a list of paths or a text. ExtractOleDDData
 * tries the file-drop block first and turns to Unicode text when that block is absent or ReadFiles
 * rejects it. SetFileDropData writes the layout that ReadFiles takes apart.
 */
#include "client/pw/PWDragData.h"

#include "client/shell/KWClipFormats.h"

namespace {

// The file-drop block: the offset of the paths, the drop point (two words), the non-client flag
// and the wide flag, then NUL-terminated paths closed by an empty one.
constexpr size_t kDropFilesHeader = 20;

// Little-endian: the bytes 14 00 00 00 give 20. The caller makes sure that at + 3 lies inside the
// block.
DWORD WordAt(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 | static_cast<DWORD>(b[at + 2]) << 16 |
         static_cast<DWORD>(b[at + 3]) << 24;
}
void PutWord(std::vector<unsigned char>* b, DWORD v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The paths of a wide block; false for a narrow, short or unterminated one.
bool ReadFiles(const std::vector<unsigned char>& b, std::vector<std::u16string>* files) {
  if (b.size() < kDropFilesHeader) return false;
  const size_t offset = WordAt(b, 0);
  // The paths may start neither inside the header nor past the end; the word at byte 16 is the
  // wide flag.
  if (offset < kDropFilesHeader || offset > b.size() || WordAt(b, 16) == 0) return false;
  std::u16string path;
  for (size_t at = offset; at + 1 < b.size(); at += 2) {
    const char16_t c = static_cast<char16_t>(b[at] | b[at + 1] << 8);
    if (c != 0) {
      path.push_back(c);
      continue;
    }
    // The closing empty path. With no path before it the block counts as unreadable, so the caller
    // goes on to the text.
    if (path.empty()) return !files->empty();
    files->push_back(std::move(path));
    path.clear();
  }
  return false;
}

}  // namespace

namespace Util {
namespace PW {

HRESULT ExtractOleDDData(IKWDataObject* data, PWDragData* out) {
  if (!out) return E_POINTER;
  *out = PWDragData{};
  if (!data) return E_FAIL;
  std::vector<unsigned char> bytes;
  if (Shell::Ole::GetBytes(data, kCF_HDROP, &bytes)) {
    std::vector<std::u16string> files;
    if (ReadFiles(bytes, &files)) {
      out->kind = kPWDragDataFiles;
      out->files = std::move(files);
      return S_OK;
    }
  }
  if (Shell::Ole::GetBytes(data, kCF_UNICODETEXT, &bytes)) {
    // Ends at the first NUL or at the end of the bytes; an odd last byte is ignored.
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
      const char16_t c = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
      if (c == 0) break;
      out->text.push_back(c);
    }
    out->kind = kPWDragDataText;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT SetFileDropData(IKWDataObject* data, const std::vector<std::u16string>& files) {
  if (!data) return E_POINTER;
  std::vector<unsigned char> b;
  PutWord(&b, kDropFilesHeader);
  PutWord(&b, 0);
  PutWord(&b, 0);
  PutWord(&b, 0);
  PutWord(&b, 1);
  auto put16 = [&b](char16_t c) {
    b.push_back(static_cast<unsigned char>(c & 0xFF));
    b.push_back(static_cast<unsigned char>(c >> 8));
  };
  for (const std::u16string& f : files) {
    for (char16_t c : f) put16(c);
    put16(0);
  }
  // Closes the list: a single file "a" makes 20 header bytes, 4 for the name and its NUL, and
  // these 2, so 26.
  put16(0);
  return Shell::Ole::SetBytes(data, kCF_HDROP, b.data(), b.size());
}

}  // namespace PW
}  // namespace Util

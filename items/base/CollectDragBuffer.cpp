/*
 * Packs local ids into a drag block and reads such blocks back from a data object. Reading has two
 * stages: ReadBlock copies the global memory and releases the medium, then ParseCollectDragBuffer
 * checks the copy without touching the drag again. The public readers repeat both stages on each
 * call and keep nothing in between.
 */
#include "items/base/CollectDragBuffer.h"

#include "client/shell/KWClipFormats.h"
#include "client/shell/KWGlobalMemory.h"

namespace {

constexpr size_t kLengthOffset = 8;

// Bytes are written lowest first, whatever the machine's own order or the alignment: 103 becomes
// 67 00 00 00 in hex. WordAt is the exact inverse.
void PutWord(unsigned char* at, DWORD v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
DWORD WordAt(const unsigned char* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

// The block under the format, copied out and freed; false when there is none.
bool ReadBlock(IKWDataObject* data, std::vector<unsigned char>* bytes) {
  if (!data) return false;
  KWFormatEtc format = CollectDragFormatEtc();
  KWStgMedium medium;
  if (FAILED(data->GetData(&format, &medium))) return false;
  bool ok = false;
  if (medium.tymed == kTYMED_HGLOBAL && medium.hGlobal) {
    // Windows may report more than was asked for at allocation, so the copy can carry trailing
    // bytes beyond the block's own length.
    const size_t size = Shell::Global::Size(medium.hGlobal);
    if (const auto* p = static_cast<const unsigned char*>(Shell::Global::Lock(medium.hGlobal))) {
      bytes->assign(p, p + size);
      Shell::Global::Unlock(medium.hGlobal);
      ok = true;
    }
  }
  // Also runs when the medium has another type or the lock failed, since a successful GetData
  // leaves it to the caller to release.
  Shell::Ole::ReleaseStgMedium(&medium);
  return ok;
}

}  // namespace

std::vector<unsigned char> BuildCollectDragBuffer(const std::vector<DWORD>& ids) {
  if (ids.empty()) return {};
  // Two ids give 24 + 8 = 32 bytes: the length field holds 32 and the ids sit at 24 and 28. The
  // zero fill covers the header words not written below.
  std::vector<unsigned char> out(kCollectDragHeaderSize + 4 * ids.size(), 0);
  PutWord(out.data(), kCollectDragMagic);
  PutWord(out.data() + kLengthOffset, static_cast<DWORD>(out.size()));
  for (size_t i = 0; i < ids.size(); ++i) PutWord(out.data() + kCollectDragHeaderSize + 4 * i, ids[i]);
  return out;
}

CollectDragParse ParseCollectDragBuffer(const unsigned char* bytes, size_t size) {
  CollectDragParse parse;
  if (!bytes || size < 4) return parse;
  // Set before the other checks, so a block of 4 to 23 bytes can report the magic without being
  // well formed.
  parse.magic = WordAt(bytes);
  if (parse.magic != kCollectDragMagic || size < kCollectDragHeaderSize) return parse;
  // In a block of 40 bytes, 32 is accepted and gives two ids; 24 (no id), 30 (a broken id) and 44
  // (too long) are refused. The lower bound is tested first, so the subtraction cannot wrap.
  const size_t length = WordAt(bytes + kLengthOffset);
  // The length field comes from the drag's source: it must name whole ids the block holds.
  if (length <= kCollectDragHeaderSize || (length - kCollectDragHeaderSize) % 4 != 0 || length > size) return parse;
  parse.wellFormed = true;
  // Stops at the stated length, not at size, so trailing bytes never become ids.
  for (size_t at = kCollectDragHeaderSize; at < length; at += 4) parse.ids.push_back(WordAt(bytes + at));
  return parse;
}

// Windows returns the same number for a name already registered, so asking again on each use is
// fine.
DWORD CollectDragFormat() { return Shell::RegisterClipboardFormat(kCollectDragFormatName); }

KWFormatEtc CollectDragFormatEtc() {
  KWFormatEtc f;
  f.cfFormat = CollectDragFormat();
  f.ptd = nullptr;
  f.dwAspect = 0;
  f.lindex = 0;
  f.tymed = kTYMED_HGLOBAL;
  return f;
}

DWORD GetDragItemsMagic(IKWDataObject* data) {
  std::vector<unsigned char> bytes;
  if (!ReadBlock(data, &bytes)) return 0;
  return ParseCollectDragBuffer(bytes.data(), bytes.size()).magic;
}

bool IsCollectItemsDrag(IKWDataObject* data) {
  std::vector<unsigned char> bytes;
  return ReadBlock(data, &bytes) && ParseCollectDragBuffer(bytes.data(), bytes.size()).wellFormed;
}

BOOL GetDragItemIds(IKWDataObject* data, IKWArray** ids) {
  if (!data || !ids) return FALSE;
  *ids = nullptr;
  std::vector<unsigned char> bytes;
  if (!ReadBlock(data, &bytes)) return FALSE;
  CollectDragParse parse = ParseCollectDragBuffer(bytes.data(), bytes.size());
  // TRUE with a null array is a possible answer, so callers must test the array too; a non-null
  // one is theirs to release.
  if (!parse.wellFormed) return TRUE;
  CKWComPtr<IKWArray> out;
  if (FAILED(Util::Data::CreateKWArray(&out)) || !out) return TRUE;
  for (DWORD id : parse.ids) out->Add(KWValue::FromDWord(id));
  *ids = out.Detach();
  return TRUE;
}

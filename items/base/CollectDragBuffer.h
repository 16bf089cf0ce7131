// The drag payload of collected items: a little-endian block of 32-bit words, the magic 103, a
// reserved word, the block's total length, three more words, then the local ids of the dragged
// rows. It travels in global memory under the registered format "COLLECT_OLE_DRAG_DROP_FORMAT".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/shell/KWOle.h"

inline constexpr DWORD kCollectDragMagic = 103;
inline constexpr size_t kCollectDragHeaderSize = 24;
inline constexpr char16_t kCollectDragFormatName[] = u"COLLECT_OLE_DRAG_DROP_FORMAT";

// What a block read from another process's drag says of itself.
struct CollectDragParse {
  DWORD magic = 0;        // the first word; 0 for a block shorter than one word
  bool wellFormed = false;  // magic 103, a length of 24 + 4n (n >= 1) that the block holds
  std::vector<DWORD> ids;   // the ids, only when well formed
};

// The buffer for one or more ids (empty for none).
std::vector<unsigned char> BuildCollectDragBuffer(const std::vector<DWORD>& ids);
// Reads a block without trusting its length field: every word read lies inside `size`.
CollectDragParse ParseCollectDragBuffer(const unsigned char* bytes, size_t size);

// The registered format and the format description the writer and the readers use.
DWORD CollectDragFormat();
KWFormatEtc CollectDragFormatEtc();

// The buffer's first word; 0 without data, format or a whole word.
DWORD GetDragItemsMagic(IKWDataObject* data);
// Whether the data holds a well-formed buffer of collected items.
bool IsCollectItemsDrag(IKWDataObject* data);
// FALSE without data, out place or buffer. TRUE otherwise; the ids are handed out only for a
// well-formed buffer, in buffer order.
BOOL GetDragItemIds(IKWDataObject* data, IKWArray** ids);

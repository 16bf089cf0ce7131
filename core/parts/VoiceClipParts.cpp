/*
 * Moves voice clips between files, item trees and server trees. On the way out, SetStoredClip puts
 * a stored file's length, path and bytes into the item's Content, and NewAddRequest reads Content
 * to fill the request, so Content must be set before a request is built. On the way in,
 * AudioSummaryOf finds the voice fields that ApplyAudioSummary copies, and ApplyFetchedClip saves
 * the audio itself. Items count the length in seconds and server trees in milliseconds, so both
 * directions convert.
 */
#include "core/parts/VoiceClipParts.h"

#include <algorithm>

#include "client/basalt/KWFile.h"
#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/protocol/ServerRecordMap.h"
#include "core/records/ItemRecord.h"
#include "core/records/ItemTrees.h"

namespace VoiceParts {

namespace {

using ItemTrees::NewArray;
using ItemTrees::NewTree;
using ItemTrees::SubTree;

constexpr char kCommInfo[] = "comm_info";
constexpr char kSummary[] = "summary";
constexpr char kContent[] = "content";
constexpr char kAudioSummary[] = "audio_summary";
constexpr char kDuration[] = "duration";
constexpr char kData[] = "data";
constexpr char kStt[] = "stt";
constexpr char kNote[] = "note";

constexpr UINT64 kMsPerSecond = 1000;
constexpr DWORD kWriteNew = FS::kFileWrite | FS::kFileCreate;

// Null when no array could be made: SetStoredClip then fails, while ApplyFetchedClip goes on and
// leaves RelatedFiles as it was.
CKWComPtr<IKWArray> PathArray(const CKWStringW& path) {
  CKWComPtr<IKWArray> paths = NewArray();
  if (paths) paths->AddString(path);
  return paths;
}

}  // namespace

CKWComPtr<IKWBuffer> ReadFileBytes(const CKWStringW& path) {
  CKWComPtr<IKWFile> file;
  CKWComPtr<IKWBuffer> bytes;
  // A failed ReadAll also resets the buffer, so a caller never gets part of a file.
  if (!FS::CreateFileW(path, FS::kFileRead, &file) || !file || FAILED(file->ReadAll(&bytes))) bytes = nullptr;
  if (file) file->Close();
  return bytes;
}

bool WriteNewFile(const CKWStringW& path, IKWBuffer* bytes) {
  if (path.IsEmpty() || !bytes) return false;
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path, kWriteNew, &file) || !file) return false;
  const bool written = SUCCEEDED(file->Write(bytes->GetData(), static_cast<DWORD>(bytes->GetSize()), nullptr));
  // Runs after a failed write too, and its result counts: the file stays only when both steps
  // succeed.
  const bool closed = SUCCEEDED(file->Close());
  if (written && closed) return true;
  FS::DeleteFileW(path);
  return false;
}

HRESULT SetStoredClip(IKWData* item, IKWData* clientContent, const CKWStringW& stored, bool keepsCodec) {
  if (!item || !clientContent) return E_FAIL;
  CKWComPtr<IKWData> content = NewTree();
  CKWComPtr<IKWArray> related = PathArray(stored);
  // Both parts exist before the item is touched, so a failure leaves its old Content and
  // RelatedFiles in place. On success the new Content replaces the old one whole.
  if (!content || !related) return E_OUTOFMEMORY;
  content->SetDWord(ItemKey::dwAudioTime, clientContent->GetDWord(ItemKey::dwAudioTime, 0));
  content->SetString(ItemKey::strFilePath, stored);
  if (keepsCodec) content->SetDWord(ItemKey::dwCodec, clientContent->GetDWord(ItemKey::dwCodec, 0));
  // An unreadable file is no failure: bufAudioContent stays unset, and NewAddRequest then leaves
  // out the data field.
  if (CKWComPtr<IKWBuffer> bytes = ReadFileBytes(stored)) content->SetBuffer(ItemKey::bufAudioContent, bytes);
  item->SetArray(ItemKey::RelatedFiles, related);
  item->SetData(ItemKey::Content, content);
  return S_OK;
}

HRESULT NewAddRequest(IKWData* item, const char* bodyName, IKWData** request) {
  if (!request) return E_POINTER;
  *request = nullptr;
  CKWComPtr<IKWData> content = SubTree(item, ItemKey::Content);
  CKWComPtr<IKWData> out = NewTree();
  CKWComPtr<IKWData> body;
  if (!content || !out || FAILED(out->GetOrCreateData(bodyName, &body)) || !body) return E_FAIL;
  CKWComPtr<IKWData> commInfo;
  CKWComPtr<IKWData> summary;
  CKWComPtr<IKWData> clip;
  if (FAILED(ItemDataToCommInfo(item, &commInfo)) || !commInfo || FAILED(body->GetOrCreateData(kSummary, &summary)) ||
      !summary || FAILED(body->GetOrCreateData(kContent, &clip)) || !clip)
    return E_FAIL;
  body->SetData(kCommInfo, commInfo);
  // Widened before multiplying: 4294968 s gives 4294968000 ms, which would wrap to 704 in 32 bits
  // and is capped at 4294967295 instead.
  const UINT64 ms = static_cast<UINT64>(content->GetDWord(ItemKey::dwAudioTime, 0)) * kMsPerSecond;
  summary->SetDWord(kDuration, static_cast<DWORD>(std::min<UINT64>(ms, 0xFFFFFFFFu)));
  CKWComPtr<IKWBuffer> bytes;
  if (SUCCEEDED(content->GetBuffer(ItemKey::bufAudioContent, &bytes)) && bytes) clip->SetBuffer(kData, bytes);
  *request = out.Detach();
  return S_OK;
}

CKWComPtr<IKWData> AudioSummaryOf(IKWData* record) { return SubTree(SubTree(record, kSummary), kAudioSummary); }

void ApplyAudioSummary(IKWData* audioSummary, IKWData* content) {
  if (!audioSummary || !content) return;
  // 61999 ms becomes 61 s; a missing duration sets 0 over the old length.
  content->SetDWord(ItemKey::dwAudioTime, audioSummary->GetDWord(kDuration, 0) / kMsPerSecond);
  content->SetString(ItemKey::strSTT, audioSummary->GetString(kStt));
  content->SetString(ItemKey::strNote, audioSummary->GetString(kNote));
}

HRESULT ApplyFetchedClip(IKWData* record, IKWData* item, const CKWStringW& path) {
  if (!record || !item) return E_FAIL;
  CKWComPtr<IKWBuffer> bytes;
  if (FAILED(record->GetBuffer(kData, &bytes)) || !bytes || bytes->GetSize() == 0) return S_OK;
  CKWComPtr<IKWData> content;
  if (FAILED(item->GetOrCreateData(ItemKey::Content, &content)) || !content) return E_OUTOFMEMORY;
  // After a failed write, strFilePath and RelatedFiles keep their former values, so they do not
  // name a file that was not saved.
  if (WriteNewFile(path, bytes)) {
    if (CKWComPtr<IKWArray> related = PathArray(path)) item->SetArray(ItemKey::RelatedFiles, related);
    content->SetString(ItemKey::strFilePath, path);
  } else {
    TROVARY_LOG(kLogDetail, u"VoiceParts::ApplyFetchedClip!clip not saved[%s]", path.c_str());
  }
  content->SetBuffer(ItemKey::bufAudioContent, bytes);
  item->SetModified(true);
  return S_OK;
}

}  // namespace VoiceParts

// The parts of a voice item that the personal and the group voice logics build alike: the
// content of a collected clip once its file is stored, the add request's body, the voice fields
// of a server record, and a fetched clip written to a new file. They differ only in the store
// that keeps the files, whose paths the caller gives.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

namespace VoiceParts {

// The whole file, or null when it cannot be read.
CKWComPtr<IKWBuffer> ReadFileBytes(const CKWStringW& path);
// A new file holding the bytes; a file that could not be written whole is not left behind.
bool WriteNewFile(const CKWStringW& path, IKWBuffer* bytes);
// The item's Content {dwAudioTime, strFilePath = stored, dwCodec when kept, bufAudioContent the
// stored file's bytes when it reads} and RelatedFiles [stored], from the client's Content.
HRESULT SetStoredClip(IKWData* item, IKWData* clientContent, const CKWStringW& stored, bool keepsCodec);
// The add request {bodyName: {comm_info, summary.duration (ms), content.data}} of the item;
// E_FAIL for an item without Content.
HRESULT NewAddRequest(IKWData* item, const char* bodyName, IKWData** request);
// The record's summary.audio_summary, or null.
CKWComPtr<IKWData> AudioSummaryOf(IKWData* record);
// The summary's voice fields on a Content: whole seconds (truncated), speech text and note.
void ApplyAudioSummary(IKWData* audioSummary, IKWData* content);
// The clip bytes of a content record put in the item's Content (made when missing): written to
// `path` first, which then becomes Content.strFilePath and the item's only related file; the
// bytes are kept whether or not the file was written. Nothing for a record without bytes.
HRESULT ApplyFetchedClip(IKWData* record, IKWData* item, const CKWStringW& path);

}  // namespace VoiceParts

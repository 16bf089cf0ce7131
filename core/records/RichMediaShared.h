// What the personal and the group rich-text logic share: the title and source of a server's
// rich-media summary, the summary of a new note, the display message pack of a segmented note,
// the rich-text to web converter, and the checked forms of a note's zipped HTML. No state of
// their own; they run on the caller's thread for trees that thread owns.
//
// Out trees are new references for the caller; a null out pointer is E_POINTER unless an
// operation says otherwise.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "client/granite/IKWMsgPack.h"
#include "core/records/IKWRichText2WebFmtConvert.h"

// The longest note text a summary keeps whole; a longer one keeps its first kNoteAbstractCut
// characters (never ending inside a surrogate pair).
inline constexpr int kNoteAbstractMax = 250;
inline constexpr int kNoteAbstractCut = 249;

// The server summary's title ("title", else "sub_title", else empty) into `title`, and the
// source line of the item's chat fields into `source` when that line is not empty (else
// `source` keeps its value). E_FAIL, nothing written, when the item or the summary is null.
HRESULT GetRichMediaSrcAndTitle(IKWData* item, IKWData* summary, CKWStringW& source, CKWStringW& title);

// A new Summary tree for a note made from `source` (client data or an item): the abstract and
// its face flag from Content.Text, bShowPic 1, the title, subtitle, original address and
// publisher copied, bShowPublisher 1 when a publisher is set, and `pics` itself as PicInfos.
// S_OK with nothing handed out when the source has no Content; E_FAIL for a null argument.
HRESULT BuildRichMediaSummary(IKWData* source, IKWArray* pics, IKWData** out);

// A new message pack with the segments of `richMedias` in order: text segments as their text
// elements, picture segments as the picture entry of `picInfos` they name (a segment naming no
// entry adds nothing). E_FAIL and a log line when an array is null.
HRESULT MakeUIMessagePack(IKWArray* richMedias, IKWArray* picInfos, IKWMsgPack** out);

// A new converter with one reference in `out`, and the same pointer without another reference
// in `second` when given. 1 on success; 0, `out` null, when `out` is null or no converter class
// is registered with the platform core.
int CreateRichText2WebFmtConvert(IKWRichText2WebFmtConvert** out, IKWRichText2WebFmtConvert** second = nullptr);

// The HTML held by a zipped note text (standard Base64 of the gzip of the UTF-16LE bytes); an
// empty text holds the empty page. E_FAIL, `html` untouched, when the text is not well-formed
// Base64, the bytes are no whole gzip stream or their content is no UTF-16LE text.
HRESULT UnzipNoteHtml(const CKWStringW& zipped, CKWStringW& html);
// The zipped form of the HTML; E_FAIL, `zipped` untouched, when it could not be made.
HRESULT ZipNoteHtml(const CKWStringW& html, CKWStringW& zipped);

// The parts of a link item that the personal and the group link logics build alike: the summary
// and content of a collected link, the link summary of the add request, the summary decoded from
// a server record, and a detail's content made from the summary. They differ only in the store
// that keeps the pictures, which the caller names.
#pragma once

#include <functional>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

namespace LinkParts {

// Stores the picture file of a chat picture entry: the stored entry and its path, or a failure.
using PictureStore = std::function<HRESULT(IKWData* entry, IKWData** outPic, CKWStringW& storedPath)>;

// Summary and Content of a link collected from the chat's content (its pictures stored by
// `store`, their paths added to `related`); the link's title becomes the item's title when it
// has one. E_OUTOFMEMORY when a tree could not be made.
HRESULT BuildFromClientContent(IKWData* item, IKWData* clientContent, IKWArray* related, const PictureStore& store);
// The add request {bodyName: {comm_info, link_summary}} of the item: the link summary from the
// item's Content (none: an empty summary); a bare address carries no title, publisher or brief.
HRESULT NewAddRequest(IKWData* item, const char* bodyName, IKWData** request);
// The item's Summary (and empty RelatedFiles and ToDownFiles) from the record's
// summary.link_summary, missing parts logged and read as empty; an empty title takes the brief,
// then the address; an empty source line the author's chat name, then the author's number.
HRESULT DecodeServerSummary(IKWData* record, IKWData* item);
// A detail's content from the summary: address, title, brief, publisher, and with bFull the
// resource address and the link kind. Null without a summary.
CKWComPtr<IKWData> NewContentFromSummary(IKWData* summary, BOOL bFull);

}  // namespace LinkParts

// Keys of the server's link summary, which the personal and the group link logic read and write.
namespace LinkKeys {
inline constexpr char kLinkSummary[] = "link_summary";
inline constexpr char kTitle[] = "title";
inline constexpr char kPublisher[] = "publisher";
inline constexpr char kBrief[] = "brief";
inline constexpr char kResourceUri[] = "resource_uri";
inline constexpr char kPicList[] = "pic_list";
}  // namespace LinkKeys

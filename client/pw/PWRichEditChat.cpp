// The chat window's additions to the rich edit: embedded objects, the display-control flag and
// the message bubbles of the history.
#include "client/pw/PWGive.h"
#include "client/pw/PWRichEdit.h"

// Puts objects among the text and ties message data to objects or to ranges of positions.
// InsertObject adds to the common run list, while bubble data goes into two lists of its own, one
// searched by object identity and one by position. The lookups clear the caller's pointer first,
// then hand out a result or return E_FAIL.
HRESULT CPWRichEdit::SetDisplayControl(BOOL display) {
  richDisplay_ = display ? TRUE : FALSE;
  return S_OK;
}
HRESULT CPWRichEdit::IsDisplayControl(BOOL* display) { return PWGive(display, richDisplay_); }

HRESULT CPWRichEdit::InsertObject(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  RichRun r;
  r.kind = kPWRichRunObject;
  r.object = object;
  RichAppend(std::move(r));
  return S_OK;
}

HRESULT CPWRichEdit::SetBubbleInfo(IUnknown* object, IKWData* info) {
  if (!object || !info) return E_INVALIDARG;
  richBubbleInfos_.emplace_back(CKWComPtr<IUnknown>(object), CKWComPtr<IKWData>(info));
  return S_OK;
}

HRESULT CPWRichEdit::GetBubbleInfo(IUnknown* object, IKWData** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  // Interface pointers to one COM object may differ in value. Asking both sides for IUnknown gives
  // pointers that are equal exactly when the object is the same.
  const CKWComPtr<IUnknown> identity = CKWComPtr<IUnknown>(object).As<IUnknown>();
  for (const auto& [holder, data] : richBubbleInfos_)
    if (holder.As<IUnknown>().get() == identity.get()) return data.CopyTo(info);
  return E_FAIL;
}

HRESULT CPWRichEdit::AddMessageBubble(int32_t start, int32_t end, IKWData* message) {
  // An empty or reversed range is refused, since no position could ever fall inside it.
  if (!message || end <= start) return E_INVALIDARG;
  richBubbles_.push_back({start, end, CKWComPtr<IKWData>(message)});
  return S_OK;
}

HRESULT CPWRichEdit::HitTestBubble(PWPoint pt, IKWData** message) {
  if (!message) return E_POINTER;
  *message = nullptr;
  int32_t pos = -1;
  if (FAILED(PosFromPoint(pt, &pos))) return E_FAIL;
  // Bubbles are tried in the order they were added, so where ranges overlap the earliest one
  // answers.
  for (const RichBubble& b : richBubbles_)
    if (pos >= b.start && pos < b.end) return b.message.CopyTo(message);
  return E_FAIL;
}

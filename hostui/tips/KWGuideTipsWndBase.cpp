/*
 * Applies an image, a text or margins to a window part, and does nothing for a null part or, with
 * margins, one without IPWFrame.
 */
#include "hostui/tips/KWGuideTipsWndBase.h"

void SetPartImage(IPWImage* image, const char16_t* path) {
  if (image) image->SetImage(path);
}

void SetPartText(IPWStatic* text, const char16_t* value) {
  if (text) text->SetStaticText(value);
}

void SetPartOffsets(IUnknown* part, PWRect offsets) {
  CKWComPtr<IPWFrame> frame;
  if (part && SUCCEEDED(part->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) && frame)
    frame->SetMargins(offsets);
}

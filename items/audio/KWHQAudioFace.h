// What the high-quality voice row and view both show of a clip: its "Image", "Title" and
// "Summary" children of a built part. Without a child its setter changes nothing.
#pragma once

#include "items/base/KWControlHelpers.h"

struct CKWHQAudioFace {
  void Find(IPWElement* part) {
    FindChildImage(part, u"Image", &image);
    FindChildStatic(part, u"Title", &title);
    FindChildStatic(part, u"Summary", &summary);
  }
  void SetImage(const char16_t* path) {
    if (image) image->SetImage(path ? path : u"");
  }
  void SetTitle(const char16_t* text) {
    if (title) title->SetStaticText(text ? text : u"");
  }
  void SetSummary(const char16_t* text) {
    if (summary) summary->SetStaticText(text ? text : u"");
  }
  void Release() {
    title.Release();
    summary.Release();
    image.Release();
  }

  CKWComPtr<IPWImage> image;
  CKWComPtr<IPWStatic> title;
  CKWComPtr<IPWStatic> summary;
};

// A skin part with an "Image" picture and a "Summary" text, built under an element; the unknown
// item and the unknown view show one. Without the part (or a child) the setters change nothing.
#pragma once

#include "items/base/KWControlHelpers.h"

struct CKWPicturePanel {
  // Builds the part "Misc\Trovary.xml|<part>" under the parent; false when it cannot be made.
  bool Build(const char16_t* part, IPWElement* parent) {
    Release();
    CKWStringW reference = GetXtmlPathPrefix();
    reference.str() += u"Misc\\Trovary.xml|";
    reference.str() += part;
    CreatePanelByXtml(reference.c_str(), &panel, parent, nullptr);
    if (!panel) return false;
    CKWComPtr<IPWFrame> frame = panel.As<IPWFrame>();
    FindChildImage(frame, u"Image", &image);
    FindChildStatic(frame, u"Summary", &summary);
    return true;
  }
  void SetImage(const char16_t* picture) {
    if (image) image->SetImage(picture ? picture : u"");
  }
  void SetSummary(const char16_t* text) {
    if (summary) summary->SetStaticText(text ? text : u"");
  }
  void Release() {
    image.Release();
    summary.Release();
    panel.Release();
  }

  CKWComPtr<IPWPanel> panel;
  CKWComPtr<IPWImage> image;
  CKWComPtr<IPWStatic> summary;
};

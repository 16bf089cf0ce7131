// The text segmenter: cuts a message text into plain text, links, custom emoji faces and system
// faces, in text order, and gives the one-line summary form of the whole text.
#pragma once

#include <list>
#include <vector>

#include "client/basalt/KWString.h"

enum TextSegmentType : DWORD {
  TextSegment_Text = 0,
  TextSegment_Link = 1,
  TextSegment_CustomFace = 2,
  TextSegment_SystemFace = 3,
};

struct TextSegment {
  DWORD type = TextSegment_Text;
  // Custom face: its key; system face: its code as decimal text; else empty.
  CKWStringW extra;
  // Text: the text; link: the link's text; custom face: its picture file (strFileorg);
  // system face: its name without "/".
  CKWStringW text;
};

using TextSegmentList = std::vector<TextSegment>;

// Process-wide and used on the UI thread only, so one scratch list serves every split.
class TextSegmenter {
 public:
  // The list of segments in order; the summary form (links and texts as they are, custom faces
  // as the "EmojiFace" text, system faces as "[name]") is appended to `flat`.
  void Split(const CKWStringW& text, TextSegmentList& out, CKWStringW& flat);

 private:
  void SplitLinks();
  void SplitCustomFaces();
  void SplitSystemFaces();

  std::list<TextSegment> scratch_;
};

// Created on first use, never destroyed; its creation has the face manager load its faces.
TextSegmenter* GetTextSegmenter();
void SplitSummaryText(TextSegmenter* segmenter, const CKWStringW& text, TextSegmentList& out,
                      CKWStringW& flat);

// 0 with the face's code text when the text is exactly "/" and a system face's name (the lowest
// face number wins); E_FAIL otherwise.
HRESULT FaceCodeFromTipText(const CKWStringW& text, CKWStringW& codeText);
// The name of the shortest system face written after the 0x14 at `pos`; `length` is that of the
// "/" and the name, `type` TextSegment_SystemFace. Not found: empty name, length 0, type 0.
CKWStringW ParseSystemFaceAt(const CKWStringW& text, int pos, int* length, CKWStringW* codeText, DWORD* type);

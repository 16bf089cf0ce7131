/*
 * Appends each paint call to one list, stamped with the element name last given to
 * SetCurrentElement, so a painter must name its element before it draws. Null strings are recorded
 * as empty ones. Clear empties the list but leaves the current name in force.
 */
#include "client/pw/PWCanvas.h"

HRESULT CPWRecordedCanvas::FillRect(PWRect rc, DWORD argb) {
  calls_.push_back({kPWDrawFill, current_, rc, u"", argb});
  return S_OK;
}
HRESULT CPWRecordedCanvas::DrawText(PWRect rc, const char16_t* text, DWORD argb) {
  calls_.push_back({kPWDrawText, current_, rc, text ? text : u"", argb});
  return S_OK;
}
HRESULT CPWRecordedCanvas::DrawPicture(PWRect rc, const char16_t* picture) {
  calls_.push_back({kPWDrawPicture, current_, rc, picture ? picture : u"", 0});
  return S_OK;
}
HRESULT CPWRecordedCanvas::SetCurrentElement(const char16_t* name) {
  current_ = name ? name : u"";
  return S_OK;
}
std::vector<std::u16string> CPWRecordedCanvas::Texts() const {
  std::vector<std::u16string> texts;
  for (const PWDrawCall& c : calls_)
    if (c.kind == kPWDrawText) texts.push_back(c.text);
  return texts;
}

HRESULT PWCreateRecordedCanvas(CKWObject<CPWRecordedCanvas>** out) {
  return CKWObject<CPWRecordedCanvas>::Create(out);
}

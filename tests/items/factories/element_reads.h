// What a user would read of an item's named children: texts, visibility, line modes, colours,
// pictures and margins.
#pragma once

#include <string>

#include "client/pw/IPWWidgets.h"
#include "items/base/KWControlHelpers.h"
#include "public/IKWCollectionItem.h"

namespace rowtest {

// Looks up a named child below an item's root and reads back one property of it, so tests can
// compare what ended up on the elements. The lookup here turns the root into an IPWElement and
// lets FindChildFrame fill the pointer, which stays null if no frame is handed back. The readers
// below build on it and fall back to a fixed value instead of dereferencing null. Measured
// differs: it asks the item itself.
inline CKWComPtr<IPWFrame> Child(IUnknown* root, const char16_t* name) {
  CKWComPtr<IPWFrame> frame;
  CKWComPtr<IPWElement> element = CKWComPtr<IUnknown>(root).As<IPWElement>();
  FindChildFrame(element, name, &frame);
  return frame;
}
inline std::u16string TextOf(IUnknown* root, const char16_t* name) {
  CKWComPtr<IPWStatic> text = Child(root, name).As<IPWStatic>();
  CKWStringW value;
  if (text) text->GetStaticText(&value);
  return value.str();
}
inline bool Shown(IUnknown* root, const char16_t* name) {
  CKWComPtr<IPWFrame> frame = Child(root, name);
  // Starts as TRUE so that an IsHidden call that writes nothing reads as not shown.
  BOOL hidden = TRUE;
  if (frame) frame->IsHidden(&hidden);
  return frame && !hidden;
}
inline std::u16string Attr(IUnknown* root, const char16_t* name, const char* key) {
  CKWComPtr<IPWFrame> frame = Child(root, name);
  CKWStringW value;
  if (frame) frame->GetAttribute(key, &value);
  return value.str();
}
// "1 single" or "3 multi": the line mode the item set.
inline std::u16string Lines(IUnknown* root, const char16_t* name) {
  // Two lookups make one text: maxlines 2 with singleline 0 gives "2 multi", while a missing child
  // gives just " multi".
  return Attr(root, name, "maxlines") + (Attr(root, name, "singleline") == u"1" ? u" single" : u" multi");
}
inline DWORD Colour(IUnknown* root, const char16_t* name) {
  DWORD argb = 0;
  if (CKWComPtr<IPWFrame> frame = Child(root, name)) frame->GetTextColor(&argb);
  return argb;
}
inline std::u16string PictureOf(IUnknown* root, const char16_t* name) {
  CKWComPtr<IPWImage> image = Child(root, name).As<IPWImage>();
  CKWStringW value;
  if (image) image->GetImage(&value);
  return value.str();
}
inline PWRect MarginsOf(IUnknown* root, const char16_t* name) {
  // -1 on all sides tells a missing child apart from one whose margins are 0.
  PWRect margins{-1, -1, -1, -1};
  if (CKWComPtr<IPWFrame> frame = Child(root, name)) frame->GetMargins(&margins);
  return margins;
}
inline PWSize SizeOf(IUnknown* root, const char16_t* name) {
  PWSize size{};
  if (CKWComPtr<IPWFrame> frame = Child(root, name)) frame->GetSize(&size);
  return size;
}
inline int32_t Measured(IUnknown* item) {
  PWSize size{};
  if (CKWComPtr<IKWMeasurableItem> m = CKWComPtr<IUnknown>(item).As<IKWMeasurableItem>()) m->CalcSize(-1, -1, &size);
  return size.cy;
}

}  // namespace rowtest

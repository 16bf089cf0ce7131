// The image: one picture drawn over the element.
#pragma once

#include "client/pw/PWElementImpl.h"
#include "client/pw/PWGive.h"

// Holds one picture reference as text and passes it to the canvas when the element's content is
// painted. SetImage and the "image" skin attribute write the same field, so the later one wins,
// and an empty or null picture draws nothing.
class CPWImage : public CPWElement, public IPWImage {
 public:
  explicit CPWImage(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == KW_IID(IPWImage)) return PWGiveInterface<IPWImage>(this, ppv);
    return CPWElement::InternalQueryInterface(riid, ppv);
  }
  HRESULT SetImage(const char16_t* picture) override {
    image_ = picture ? picture : u"";
    return S_OK;
  }
  HRESULT GetImage(CKWStringW* picture) override { return PWGive(picture, image_); }

 protected:
  // True means the key was consumed here; any other key is left to the caller.
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override {
    if (key != "image") return false;
    image_ = value;
    return true;
  }
  void PaintContent(IPWCanvas* canvas, PWRect rc) override {
    if (!image_.empty()) canvas->DrawPicture(rc, image_.c_str());
  }

 private:
  std::u16string image_;
};

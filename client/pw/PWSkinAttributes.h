// Typed skin attributes: what an element reads of its attribute tree beyond plain text. Draw
// objects ("#AARRGGBB" a colour fill, anything else a picture path), fonts ("face,size" with
// optional ",bold", ",italic", ",underline"), rectangles ("l,t,r,b") and colours. Each getter
// answers E_FAIL for a missing or empty key and E_INVALIDARG for a value of another form.
#pragma once

#include <string>

#include "client/basalt/KWData.h"
#include "client/pw/IPWElement.h"

// Something the skin draws over a rectangle: a picture or a colour.
struct IPWDrawObject : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50042");
  virtual HRESULT Draw(IPWCanvas* canvas, PWRect rc) = 0;
  // S_FALSE (and nothing) for the other kind.
  virtual HRESULT GetPicture(CKWStringW* picture) = 0;
  virtual HRESULT GetColor(DWORD* argb) = 0;
  // The size it has of its own: a picture's pixels (read from its file, through the skin folders
  // or as a plain path), 0 x 0 for a colour or a picture that cannot be read.
  virtual HRESULT GetNaturalSize(PWSize* size) = 0;

 protected:
  ~IPWDrawObject() = default;
};

struct PWFont {
  std::u16string face;
  DWORD size = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const PWFont&) const = default;
};

namespace Util {
namespace PW {
HRESULT CreateDrawObject(const char16_t* drawing, IPWDrawObject** out);
HRESULT GetDrawObjectAttribute(IKWData* attributes, const char* key, IPWDrawObject** out);
HRESULT GetFontAttribute(IKWData* attributes, const char* key, PWFont* font);
HRESULT GetRectAttribute(IKWData* attributes, const char* key, PWRect* rc);
HRESULT GetColorAttribute(IKWData* attributes, const char* key, DWORD* argb);
}  // namespace PW
}  // namespace Util

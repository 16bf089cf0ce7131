// The controls' draw attributes: as text for the row's backgrounds, as draw objects for the
// list and the search control; missing and empty keys give nothing.
#include <gtest/gtest.h>

#include "items/base/KWDrawAttribute.h"

TEST(DrawAttribute, ReadsTextAndDrawObjectsAndRefusesMissingOrEmptyKeys) {
  CKWComPtr<IKWData> attrs;
  Util::Data::CreateKWData(&attrs);
  attrs->SetString("normalBackground", u"Misc\\row.png");
  attrs->SetString("itemHoverBkg", u"#FFF2F2F2");
  attrs->SetString("pressedBackground", u"");
  CKWStringW text(u"kept");
  ASSERT_EQ(GetDrawAttribute(attrs, "normalBackground", &text), S_OK);
  EXPECT_EQ(text.str(), u"Misc\\row.png");
  CKWComPtr<IPWDrawObject> hover;
  ASSERT_EQ(GetDrawAttribute(attrs, "itemHoverBkg", &hover), S_OK);
  DWORD color = 0;
  ASSERT_EQ(hover->GetColor(&color), S_OK);
  EXPECT_EQ(color, 0xFFF2F2F2u);
  for (const char* key : {"pressedBackground", "absent"}) {
    CKWStringW none(u"kept");
    EXPECT_EQ(GetDrawAttribute(attrs, key, &none), E_FAIL) << key;
    EXPECT_EQ(none.str(), u"kept");
    CKWComPtr<IPWDrawObject> object;
    EXPECT_EQ(GetDrawAttribute(attrs, key, &object), E_FAIL) << key;
    EXPECT_FALSE(object);
  }
  EXPECT_EQ(GetDrawAttribute(nullptr, "normalBackground", &text), E_FAIL);
}

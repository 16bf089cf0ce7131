/*
 * Checks the conversion between image trees and JSON in both directions. A tree's id and path
 * become "id" and "rawData", and a set of images becomes an array in the same order. Reading is
 * lenient for sets, where values that are no object are dropped, but strict for a single image.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/basalt/KWJson.h"
#include "core/media/ImageInfoJson.h"

namespace {

CKWComPtr<IKWData> Image(const char16_t* id, const char16_t* path) {
  CKWComPtr<IKWData> image;
  EXPECT_EQ(S_OK, Util::Data::CreateKWData(&image));
  image->SetString(kImgInfoId, id);
  image->SetString(kImgInfoPath, path);
  return image;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(KWJson::Parse(text, &v)) << text;
  return v;
}

TEST(ImageInfoJsonTest, SetWritesOneObjectPerImageInOrderAsUtf8) {
  CKWComPtr<IKWData> set;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&set));
  CKWComPtr<IKWArray> images;
  set->GetOrCreateArray(kImgInfoArray, &images);
  images->AddData(Image(u"img1", u"C:\\pics\\\u56FE.png"));
  images->AddData(Image(u"img2", u"data:image/png;base64,AAA="));

  Json::Value array(Json::arrayValue);
  ASSERT_EQ(S_OK, ImgInfosToJson(set, array));
  // U+56FE becomes the three UTF-8 bytes E5 9B BE and is not escaped, while each backslash of the
  // path is doubled as JSON demands.
  EXPECT_EQ(
      "[{\"id\":\"img1\",\"rawData\":\"C:\\\\pics\\\\\xE5\x9B\xBE.png\"},"
      "{\"id\":\"img2\",\"rawData\":\"data:image/png;base64,AAA=\"}]",
      KWJson::Write(array));

  Json::Value none(Json::arrayValue);
  EXPECT_EQ(E_FAIL, ImgInfosToJson(nullptr, none));
  EXPECT_EQ(E_FAIL, ImgInfoToJson(nullptr, none));
}

TEST(ImageInfoJsonTest, SetWithoutImagesGivesAnEmptyArray) {
  CKWComPtr<IKWData> set;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&set));
  // Starts as a JSON null, so "[]" shows that the function turns it into an array even when there
  // is nothing to add.
  Json::Value array;
  ASSERT_EQ(S_OK, ImgInfosToJson(set, array));
  EXPECT_EQ("[]", KWJson::Write(array));
}

TEST(ImageInfoJsonTest, ObjectReadsBackAndIdIsOptional) {
  const Json::Value object = ParseJson("{\"id\":\"a\",\"rawData\":\"\xE5\x9B\xBE\"}");
  CKWComPtr<IKWData> image;
  ASSERT_EQ(S_OK, ImgInfoFromJson(&object, &image));
  EXPECT_EQ(u"a", image->GetString(kImgInfoId).str());
  EXPECT_EQ(u"\u56FE", image->GetString(kImgInfoPath).str());

  const Json::Value noId = ParseJson("{\"rawData\":\"p\"}");
  CKWComPtr<IKWData> second;
  ASSERT_EQ(S_OK, ImgInfoFromJson(&noId, &second));
  // A missing id leaves the field out instead of storing an empty one, so readers can tell the two
  // apart.
  EXPECT_FALSE(second->HasField(kImgInfoId));
  EXPECT_EQ(u"p", second->GetString(kImgInfoPath).str());
}

TEST(ImageInfoJsonTest, ImageRefusesValuesThatAreNoObject) {
  const char* refused[] = {"null", "[]", "1", "\"s\""};
  for (const char* text : refused) {
    const Json::Value v = ParseJson(text);
    CKWComPtr<IKWData> image;
    EXPECT_EQ(E_FAIL, ImgInfoFromJson(&v, &image)) << text;
    // The output stays null on refusal, so there is no half-filled tree to release.
    EXPECT_FALSE(image) << text;
  }
  const Json::Value object = ParseJson("{}");
  EXPECT_EQ(E_FAIL, ImgInfoFromJson(&object, nullptr));
  CKWComPtr<IKWData> image;
  EXPECT_EQ(E_FAIL, ImgInfoFromJson(nullptr, &image));
}

TEST(ImageInfoJsonTest, SetTakesObjectsOnly) {
  // A bare object counts as a set of one image. Input without any object, such as [1, 2, 3] or a
  // string, still succeeds but hands out no tree; only null fails.
  struct Case {
    const char* json;
    HRESULT hr;
    std::vector<std::u16string> ids;  // empty: no tree handed out
  } cases[] = {
      {"[1, {\"id\":\"x\",\"rawData\":\"p\"}]", S_OK, {u"x"}},
      {"[null, {\"id\":\"x\"}, \"s\", {\"id\":\"y\"}]", S_OK, {u"x", u"y"}},
      {"{\"id\":\"only\"}", S_OK, {u"only"}},
      {"[1, 2, 3]", S_OK, {}},
      {"[]", S_OK, {}},
      {"\"text\"", S_OK, {}},
      {"null", E_FAIL, {}},
  };
  for (const Case& c : cases) {
    const Json::Value v = ParseJson(c.json);
    CKWComPtr<IKWData> set;
    EXPECT_EQ(c.hr, ImgInfosFromJson(&v, &set)) << c.json;
    // S_OK alone does not promise a tree, so a caller has to test the pointer as well.
    if (c.ids.empty()) {
      EXPECT_FALSE(set) << c.json;
      continue;
    }
    ASSERT_TRUE(set) << c.json;
    CKWComPtr<IKWArray> images;
    ASSERT_EQ(S_OK, set->GetArray(kImgInfoArray, &images));
    // The count matches the objects only: [null, x, "s", y] gives two images, with no gaps where
    // values were dropped.
    ASSERT_EQ(c.ids.size(), images->GetCount()) << c.json;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      CKWComPtr<IKWData> image;
      images->GetData(i, &image);
      EXPECT_EQ(c.ids[i], image->GetString(kImgInfoId).str()) << c.json;
    }
  }
  CKWComPtr<IKWData> set;
  EXPECT_EQ(E_FAIL, ImgInfosFromJson(nullptr, &set));
}

}  // namespace

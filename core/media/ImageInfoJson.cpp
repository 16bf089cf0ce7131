/*
 * Converts image trees to JSON for the editor page and back. The two set functions walk their
 * entries and hand each one to the single-image function, passing over entries that cannot be read
 * instead of failing the set.
 */
#include "core/media/ImageInfoJson.h"

HRESULT ImgInfoToJson(IKWData* image, Json::Value& object) {
  if (!image) return E_FAIL;
  object["id"] = image->GetString(kImgInfoId).ToUtf8();
  object["rawData"] = image->GetString(kImgInfoPath).ToUtf8();
  return S_OK;
}

HRESULT ImgInfosToJson(IKWData* images, Json::Value& array) {
  if (!images) return E_FAIL;
  // An array that already holds elements is kept and appended to; another kind of value is
  // replaced, since append needs an array.
  if (!array.isArray()) array = Json::Value(Json::arrayValue);
  CKWComPtr<IKWArray> entries;
  if (FAILED(images->GetArray(kImgInfoArray, &entries)) || !entries) return S_OK;
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWData> image;
    if (FAILED(entries->GetData(i, &image)) || !image) continue;
    Json::Value object(Json::objectValue);
    ImgInfoToJson(image, object);
    array.append(object);
  }
  return S_OK;
}

HRESULT ImgInfoFromJson(const Json::Value* value, IKWData** out) {
  if (!out || !value || !value->isObject()) return E_FAIL;
  CKWComPtr<IKWData> image;
  HRESULT hr = Util::Data::CreateKWData(&image);
  if (FAILED(hr)) return hr;
  const Json::Value& id = (*value)["id"];
  // A missing key reads as null, which converts to text, so isMember is what keeps an absent id
  // unset instead of empty. A number is taken too: 12 becomes "12".
  if (value->isMember("id") && id.isConvertibleTo(Json::stringValue))
    image->SetString(kImgInfoId, CKWStringW::FromUtf8(id.asString()));
  const Json::Value& raw = (*value)["rawData"];
  const bool rawIsText = raw.isConvertibleTo(Json::stringValue);
  // The path, unlike the id, is set in every case, and is empty when "rawData" is missing or is an
  // object or array.
  image->SetString(kImgInfoPath, rawIsText ? CKWStringW::FromUtf8(raw.asString()) : CKWStringW());
  *out = image.Detach();
  return S_OK;
}

HRESULT ImgInfosFromJson(const Json::Value* value, IKWData** out) {
  if (!out || !value || value->isNull()) return E_FAIL;
  *out = nullptr;
  CKWComPtr<IKWArray> entries;
  HRESULT hr = Util::Data::CreateKWArray(&entries);
  if (FAILED(hr)) return hr;
  if (value->isObject()) {
    CKWComPtr<IKWData> image;
    if (SUCCEEDED(ImgInfoFromJson(value, &image))) entries->AddData(image);
  } else if (value->isArray()) {
    for (const Json::Value& element : *value) {
      CKWComPtr<IKWData> image;
      if (!element.isNull() && SUCCEEDED(ImgInfoFromJson(&element, &image))) entries->AddData(image);
    }
  }
  // S_OK with a null set means nothing was taken, so callers have to test the pointer as well as
  // the result.
  if (entries->GetCount() == 0) return S_OK;
  CKWComPtr<IKWData> set;
  hr = Util::Data::CreateKWData(&set);
  if (FAILED(hr)) return hr;
  set->SetArray(kImgInfoArray, entries);
  *out = set.Detach();
  return S_OK;
}

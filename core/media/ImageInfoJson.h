// The image information the editor page and the module exchange. Inside the module an image is
// {strId, strPath} and a set {arrImgInfos: [...]}; in JSON an image is {"id", "rawData"} (UTF-8)
// and a set an array of them.
#pragma once

#include <json/json.h>

#include "client/basalt/KWData.h"

inline constexpr char kImgInfoId[] = "strId";
inline constexpr char kImgInfoPath[] = "strPath";
inline constexpr char kImgInfoArray[] = "arrImgInfos";

// E_FAIL for a null tree.
HRESULT ImgInfoToJson(IKWData* image, Json::Value& object);
HRESULT ImgInfosToJson(IKWData* images, Json::Value& array);
// A new image tree for a JSON object; E_FAIL for a null out pointer or a value that is null or
// not an object.
HRESULT ImgInfoFromJson(const Json::Value* value, IKWData** out);
// An object gives a set of one; an array one image per non-null object element, and a set only
// when it took one; other values give nothing. E_FAIL for a null out pointer or value.
HRESULT ImgInfosFromJson(const Json::Value* value, IKWData** out);

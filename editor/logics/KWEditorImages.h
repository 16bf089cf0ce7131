// The pictures of the editor page as the editor logics read and answer them: the page's JSON
// list of pictures ([{"rawData": path}]) to a data array and back, and the picture formats the
// editor takes.
#pragma once

#include <json/json.h>

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"

namespace KWEditorImages {
// [{strPath}] from every element of the list that is a non-null object; logged with its count.
CKWComPtr<IKWArray> GetImageList(const Json::Value& images);
// {"rawData": path} with the path in UTF-8.
Json::Value RawDataEntry(const CKWStringW& path);
// The styled JSON text of the value as UTF-16; "" for a null value.
CKWStringW JsonToText(const Json::Value& value);
// TRUE for a file whose content the picture codec reads as JPEG, GIF, PNG or BMP.
BOOL IsSupportedImageFormat(const CKWStringW& path);
}  // namespace KWEditorImages

/*
 * Turns the page's JSON pictures into a data array for the logics, builds the JSON entries that
 * answer the page, and asks the picture codec for a file's format. The functions share no state
 * and may be called in whatever order.
 */
#include "editor/logics/KWEditorImages.h"

#include "client/pixora/KWVexCodec.h"
#include "core/base/KWCoreLog.h"

namespace KWEditorImages {

// Null when the array cannot be created; a value that is no JSON array gives an empty list
// instead. For [{"rawData": "a.png"}, 5, {}] the list holds two pictures, "a.png" and an empty
// path: the number is skipped, the object without rawData is kept.
CKWComPtr<IKWArray> GetImageList(const Json::Value& images) {
  CKWComPtr<IKWArray> list;
  if (FAILED(Util::Data::CreateKWArray(&list)) || !list) return nullptr;
  if (images.isArray()) {
    for (const Json::Value& entry : images) {
      if (!entry.isObject()) continue;
      const Json::Value& raw = entry["rawData"];
      CKWComPtr<IKWData> picture;
      if (FAILED(list->AddNewData(&picture)) || !picture) continue;
      picture->SetString("strPath", CKWStringW::FromUtf8(raw.isString() ? raw.asString() : std::string()).c_str());
    }
  }
  TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::GetImageList!共有[%d]张图片", static_cast<int>(list->GetCount()));
  return list;
}

Json::Value RawDataEntry(const CKWStringW& path) {
  Json::Value entry(Json::objectValue);
  entry["rawData"] = path.ToUtf8();
  return entry;
}

CKWStringW JsonToText(const Json::Value& value) {
  if (value.isNull()) return CKWStringW();
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "\t";
  return CKWStringW::FromUtf8(Json::writeString(builder, value));
}

BOOL IsSupportedImageFormat(const CKWStringW& path) {
  KWVexStub* stub = vexCreateStub(path.ToUtf8().c_str());
  if (!stub) return FALSE;
  const int type = vexGetImageType(stub);
  // Deleted before the type is compared, so the stub is freed for a refused format too.
  vexDeleteStub(stub);
  return type == kVexImageJpeg || type == kVexImagePng || type == kVexImageBmp || type == kVexImageGif ? TRUE
                                                                                                         : FALSE;
}

}  // namespace KWEditorImages

/*
 * Saves the pictures in the page's JSON as temporary files before Process returns: HandJsonObjSync
 * picks a new path by the picture's type, writes the base64 data there and answers with the path
 * or null.
 */
#include "editor/workers/KWImageExtractWorker.h"

#include "core/base/KWCoreLog.h"
#include "core/codes/LogLevels.h"
#include "editor/logics/KWEditorImages.h"
#include "editor/page/KWPageJson.h"
#include "editor/workers/TempImageFiles.h"

HRESULT CKWImageExtractWorker::Process(const PWVariant& in, CKWStringW* out) {
  Json::Value root;
  if (in.vt != kPWVtBstr || !KWPageJson::Parse(in.bstrVal.str(), &root)) return E_FAIL;
  if (root.isObject()) {
    const Json::Value result = HandJsonObjSync(root);
    if (out) *out = KWEditorImages::JsonToText(result);
    return S_OK;
  }
  if (!root.isArray()) return S_OK;
  Json::Value results(Json::arrayValue);
  for (const Json::Value& element : root) {
    // A failed picture holds its place as null, while an element that is no object is dropped:
    // [good, 5, bad] gives [{"rawData": path}, null].
    if (element.isObject()) results.append(HandJsonObjSync(element));
  }
  if (out) *out = KWEditorImages::JsonToText(results);
  return S_OK;
}

Json::Value CKWImageExtractWorker::HandJsonObjSync(const Json::Value& object) {
  const CKWStringW type = KWPageJson::String(object, "type");
  CKWStringW path;
  if (type == u"data") {
    path = TempImageFiles::NewPlainPath(TempImageFiles::SuffixOfImgType(KWPageJson::String(object, "imgType")));
  } else if (type == u"http" || type == u"https") {
    // No imgType is read for a web picture, so its path is made from an empty suffix.
    path = TempImageFiles::NewPlainPath(CKWStringW());
  } else {
    TROVARY_LOG(kLogProgress, u"CKWImageExtractWorker::HandJsonObjSync!不该来的类型[%s]", type.c_str());
    return Json::Value();
  }
  const Json::Value& data = object["rawData"];
  if (!data.isString() || !TempImageFiles::WriteBase64(CKWStringA(data.asString()), path)) return Json::Value();
  Json::Value result(Json::objectValue);
  result["rawData"] = path.ToUtf8();
  return result;
}

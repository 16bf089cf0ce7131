/*
 * Runs one draft's HTML through the hidden page. SetQuery resets the state, Load puts the HTML in
 * the page and keeps the caller's callback as the one open task, and the page's picture list
 * arrives in HandBkgImages, which gives it to a replace worker. The worker answers through
 * delegate_ to OnReplaceFinish, which has the page swap its tags, reads the outcome back and
 * answers the task. Cancel ends the task directly before the worker starts, and through the worker
 * afterwards.
 */
#include "editor/workers/KWHandEditDataLogic.h"

#include <set>
#include <string>

#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/codes/CallbackKinds.h"
#include "core/codes/LogLevels.h"
#include "core/media/ImageInfoJson.h"
#include "editor/page/KWPageJson.h"

namespace {

// The ids whose tags the worker emptied (a picture it did not take).
std::set<std::string> NeutralisedIds(const CKWStringW& imgJson) {
  std::set<std::string> ids;
  Json::Value list;
  if (!KWPageJson::Parse(imgJson.str(), &list) || !list.isArray()) return ids;
  for (const Json::Value& entry : list) {
    if (!entry.isObject()) continue;
    const Json::Value& raw = entry["rawData"];
    // An id may be text or a number in the JSON: 3 and "3" both become "3" here, and ReadBack
    // turns the page's ids to text the same way before comparing.
    if (raw.isString() && raw.asString().empty() && entry["id"].isConvertibleTo(Json::stringValue))
      ids.insert(entry["id"].asString());
  }
  return ids;
}

}  // namespace

CKWHandEditDataLogic::CKWHandEditDataLogic() {
  CreateSafeDelegate(delegate_, this);
  ConnectSafeHandler(delegate_, &CKWHandEditDataLogic::OnReplaceFinish);
}

CKWHandEditDataLogic::~CKWHandEditDataLogic() {
  // A worker may still hold the delegate as its callback, so the handler is cut off before the
  // delegate is let go.
  DisconnectSafeHandler(delegate_);
  ReleaseSafeDelegate(delegate_);
}

HRESULT CKWHandEditDataLogic::SetQuery(DWORD value, const char16_t* text) {
  canceled_ = false;
  state_ = kNotStarted;
  return CKWEntityLogicOver::SetQuery(value, text);
}

HRESULT CKWHandEditDataLogic::GetLocalID(DWORD* localId) { return GetQueryValue(localId); }

CKWComPtr<IKWEmbedRichEditor> CKWHandEditDataLogic::View() {
  CKWComPtr<IUnknown> entity;
  if (FAILED(GetContext(&entity)) || !entity) return nullptr;
  CKWComPtr<IKWEmbedRichEditor> view;
  entity->QueryInterface(KW_IID(IKWEmbedRichEditor), reinterpret_cast<void**>(&view));
  return view;
}

HRESULT CKWHandEditDataLogic::ProcessHtml(const char16_t* html, IKWCallback* callback) {
  return Load(false, html, callback);
}

HRESULT CKWHandEditDataLogic::ProcessHtmlByURL(const char16_t* url, IKWCallback* callback) {
  return Load(true, url, callback);
}

HRESULT CKWHandEditDataLogic::Load(bool byUrl, const char16_t* content, IKWCallback* callback) {
  // One task at a time: a second load is refused, without its callback being invoked, until
  // OnReplaceFinish or an early Cancel takes task_.
  if (task_) return E_FAIL;
  CKWComPtr<IKWEmbedRichEditor> view = View();
  if (!view) {
    // With no page there is no result to wait for: the task ends with null data and the call still
    // succeeds.
    if (callback) callback->Invoke(kCallbackStored, nullptr);
    return S_OK;
  }
  task_ = callback;
  if (byUrl)
    view->LoadBkgHTMLDataByURL(content ? content : u"");
  else
    view->LoadBkgHTMLData(content ? content : u"");
  return S_OK;
}

HRESULT CKWHandEditDataLogic::HandBkgImages(const PWVariant& images) {
  if (!worker_) {
    if (!CoreCreateObject(KW_IID(IKWImageReplaceWorker), &worker_) || !worker_) return E_FAIL;
    DWORD localId = 0;
    GetLocalID(&localId);
    worker_->SetLocalID(localId);
  }
  state_ = kReplacing;
  // The worker may answer inside the call and be released by the answer.
  CKWComPtr<IKWImageReplaceWorker> worker = worker_;
  CKWComPtr<IKWEmbedRichEditor> view = View();
  return worker->Process(view.get(), images, delegate_.get());
}

HRESULT CKWHandEditDataLogic::HandRawDataOfCacheImg(const PWVariant& data) {
  Json::Value root;
  if (data.vt != kPWVtBstr || !KWPageJson::Parse(data.bstrVal.str(), &root) || !root.isObject()) {
    TROVARY_LOG(kLogProgress, u"CKWHandEditDataLogic::HandRawDataOfCacheImg!JSON数据解析失败???");
    return E_FAIL;
  }
  const Json::Value& raw = root["rawData"];
  // Raw data that is no string goes on as empty text: the worker then saves nothing for that
  // picture but still moves to the next.
  const std::string rawData = raw.isString() ? raw.asString() : std::string();
  CKWComPtr<IKWImageReplaceWorker> worker = worker_;
  if (worker) worker->OnRawDataOfCacheImg(KWPageJson::String(root, "url"), CKWStringA(rawData));
  return S_OK;
}

HRESULT CKWHandEditDataLogic::OnReplaceFinish(int code, IKWData* data) {
  CKWComPtr<IKWHandEditDataLogic> self(this);
  if (code == kCallbackStored && data) {
    CKWComPtr<IKWEmbedRichEditor> view = View();
    if (view) {
      // The tags are rewritten before ReadBack asks for the HTML, otherwise the old sources would
      // be read.
      if (data->HasField("strImgJSON")) {
        const CKWStringW json = data->GetString("strImgJSON");
        view->CallScriptNoReply(u"VReplaceBkgHTMLImgTag", 1, &json, nullptr);
      }
      ReadBack(view.get(), data);
    }
  }
  // Worker, state and task are cleared before the callback runs, so it can start the next load at
  // once.
  worker_.Release();
  state_ = kDone;
  CKWComPtr<IKWCallback> task = std::move(task_);
  if (task) task->Invoke(code, data);
  return S_OK;
}

void CKWHandEditDataLogic::ReadBack(IBaseRichEditor* view, IKWData* data) {
  PWVariant answer;
  view->CallScript(u"VGetBkgHTMLData", 0, nullptr, &answer);
  Json::Value root;
  if (answer.vt != kPWVtBstr || !KWPageJson::Parse(answer.bstrVal.str(), &root) || !root.isObject()) return;
  // A picture the worker did not take keeps no place in the list the upload stores.
  const std::set<std::string> neutralised = NeutralisedIds(data->GetString("strImgJSON"));
  Json::Value images(Json::arrayValue);
  const Json::Value& list = root["imageList"];
  if (list.isArray()) {
    for (const Json::Value& image : list) {
      if (!image.isObject()) continue;
      const Json::Value& id = image["id"];
      const Json::Value& raw = image["rawData"];
      // With ids 1, 2 and 3, where 2 was refused and 3 came back with empty rawData, only 1 goes
      // on into allImgInfoCache.
      if (id.isConvertibleTo(Json::stringValue) && neutralised.count(id.asString())) continue;
      if (!raw.isString() || raw.asString().empty()) continue;
      images.append(image);
    }
  }
  CKWComPtr<IKWData> infos;
  if (SUCCEEDED(ImgInfosFromJson(&images, &infos)) && infos) data->SetData("allImgInfoCache", infos);
  if (root["html"].isString()) data->SetString("strHtml", CKWStringW::FromUtf8(root["html"].asString()));
}

HRESULT CKWHandEditDataLogic::Cancel() {
  canceled_ = true;
  if (state_ == kNotStarted) {
    DWORD localId = 0;
    GetLocalID(&localId);
    TROVARY_LOG(kLogProgress, u"CKWHandEditDataLogic::Cancel!图片还没开始处理, 被取消[dwLocalID=%d]...", localId);
    CKWComPtr<IKWCallback> task = std::move(task_);
    if (task) task->Invoke(kCallbackDropped, nullptr);
  } else if (state_ == kReplacing) {
    // A running worker answers the cancel with kCallbackDropped through OnReplaceFinish, which
    // ends the task; it is held here because that answer releases worker_.
    CKWComPtr<IKWImageReplaceWorker> worker = worker_;
    if (worker) worker->CancelProcess();
  }
  return S_OK;
}

HRESULT CKWHandEditDataLogic::GetCanceled(BOOL* canceled) {
  if (canceled) *canceled = canceled_ ? TRUE : FALSE;
  return S_OK;
}

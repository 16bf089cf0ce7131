// The replace worker of the background page: every picture of a draft's page made a file of the
// temporary image folder before the draft is uploaded. Inline pictures are written and local
// picture files copied on the logic loop, web pictures asked of the page's cache one at a time
// once those are done; the worker then reports which source became which file. The logic-loop
// steps only compute: the lists are kept on the UI loop, so a cancel never races a step, and a
// file a step finishes after a cancel goes to the clean-up. Steps ending in _Logic run on the
// logic loop, those ending in _Main on the UI loop.
#pragma once

#include <json/json.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/async/KWTimerDelegate.h"
#include "core/async/KWWeakRefOwner.h"
#include "editor/workers/KWHtmlWorkers.h"
#include "public/IKWRichEditor.h"

class CKWImageReplaceWorker : public CKWHtmlWorkerOver<IKWImageReplaceWorker, IKWHtmlWorkerAsync>,
                              public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWImageReplaceWorker);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWImageReplaceWorker)
    KW_INTERFACE_ENTRY(IKWHtmlWorkerAsync)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  // The longest wait for the page's answer to one cache request; the picture then counts as
  // done without a file.
  static constexpr DWORD kCacheWaitMs = 30000;
  enum : DWORD { kTimerCacheWait = 1 };

  CKWImageReplaceWorker();
  ~CKWImageReplaceWorker() override;

  HRESULT CancelProcess() override;
  HRESULT Process(IUnknown* view, const PWVariant& in, IKWCallback* callback) override;
  HRESULT OnRawDataOfCacheImg(const CKWStringW& url, const CKWStringA& data) override;

  // What a logic-loop step made: the file (empty when none) and, for the replaced list, the
  // source it stands for (empty when it is not listed). `refused` marks a local file that was
  // not taken: its tag is neutralised.
  struct JobResult {
    CKWStringW path;
    CKWStringW source;
    bool refused = false;
  };

 private:
  struct NetPicture {
    std::string id;
    CKWStringW url;
  };

  bool IsRunning() const;
  void Dispatch(const Json::Value& picture);
  HRESULT GetRawDataOfCacheImg();
  void ExtractData_Logic(std::string id, CKWStringA data, CKWStringW path);
  void ExtractLocalFile_Logic(std::string id, CKWStringW source, CKWStringW path, bool related);
  HRESULT CopyLocalFile_Logic(const CKWStringW& source, const CKWStringW& path);
  void SaveCacheImg_Logic(std::string id, CKWStringA data, CKWStringW url, CKWStringW path);
  void PostDone(const char* kind, const std::string& id, JobResult result);
  void OnJobDone_Main(std::string kind, std::string id, JobResult result);
  void CancelFinalWork_Main();
  void Finish();
  void AddImgInfo(const std::string& id, const CKWStringW& path);
  void AddReplaced(const CKWStringW& source, const CKWStringW& path);
  HRESULT OnTimer(DWORD timerId);

  CKWComPtr<IKWArray> replaced_;
  CKWComPtr<IKWData> imgInfos_;
  std::vector<std::string> refusedIds_;
  int dataJobs_ = 0;
  int fileJobs_ = 0;
  bool canceled_ = false;
  std::vector<NetPicture> queue_;
  // The URL asked of the page and not answered yet; empty when none is.
  CKWStringW awaited_;
  CKWComPtr<IKWCallback> callback_;
  CKWComPtr<IBaseRichEditor> view_;
  CKWComPtr<CKWTimerDelegate<CKWImageReplaceWorker>> timer_;
  // Read by the logic-loop steps as they start: after a cancel they make nothing. A step already
  // running finishes and its answer reaches the UI loop, which hands its file to the clean-up.
  std::atomic<bool> stopSteps_{false};
  CKWWeakRefOwner<CKWImageReplaceWorker> weak_{this};
};

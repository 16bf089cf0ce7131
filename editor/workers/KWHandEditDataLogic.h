// The logic of the hidden background page: it loads a draft's HTML into the page, hands the
// page's picture list to a replace worker, and when the worker is done has the page rewrite its
// picture tags and reads the final HTML and picture list back for the waiting task.
#pragma once

#include "core/async/KWSafeDelegate.h"
#include "editor/logics/KWEntityLogics.h"
#include "public/IKWHtmlWorkers.h"
#include "public/IKWRichEditor.h"

class CKWHandEditDataLogic : public CKWEntityLogicOver<IKWHandEditDataLogic>,
                             public IKWBkgPageWorker,
                             public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWHandEditDataLogic);
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWHandEditDataLogic)
    KW_INTERFACE_ENTRY(IKWBkgPageWorker)
    KW_INTERFACE_ENTRY(IKWItemQueryUiLogic)
    KW_INTERFACE_ENTRY(IKWUiLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
  KW_END_INTERFACE_MAP()

  enum State { kNotStarted = 0, kReplacing = 1, kDone = 2 };

  CKWHandEditDataLogic();
  ~CKWHandEditDataLogic() override;

  // A new item: not canceled, not started.
  HRESULT SetQuery(DWORD value, const char16_t* text) override;

  HRESULT Cancel() override;
  HRESULT GetCanceled(BOOL* canceled) override;
  HRESULT HandBkgImages(const PWVariant& images) override;
  HRESULT HandRawDataOfCacheImg(const PWVariant& data) override;
  HRESULT ProcessHtml(const char16_t* html, IKWCallback* callback) override;
  HRESULT ProcessHtmlByURL(const char16_t* url, IKWCallback* callback) override;
  HRESULT GetLocalID(DWORD* localId) override;

  State GetState() const { return state_; }

 private:
  CKWComPtr<IKWEmbedRichEditor> View();
  HRESULT Load(bool byUrl, const char16_t* content, IKWCallback* callback);
  HRESULT OnReplaceFinish(int code, IKWData* data);
  // The page's final HTML and pictures into the result tree.
  void ReadBack(IBaseRichEditor* view, IKWData* data);

  CKWComPtr<CKWSafeDelegate<CKWHandEditDataLogic>> delegate_;
  bool canceled_ = false;
  State state_ = kNotStarted;
  CKWComPtr<IKWCallback> task_;
  CKWComPtr<IKWImageReplaceWorker> worker_;
};

// The web card of the link and location views: the page's picture, title, summary and source,
// a line that opens the page and, when the client shows rich links in a browser of its own
// choice, a line that opens it there. Its clicks raise its own element events 100, 101 and 102
// after it opened its address.
#pragma once

#include "core/async/KWTimerDelegate.h"
#include "items/base/KWControlBase.h"
#include "items/base/KWElementEventMap.h"
#include "items/link_view/IKWLinkViews.h"

class CKWCollectionRichObj : public CKWControlBase<IKWWebCard, IPWFrame>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWWebCard);

  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWWebCard)
  KW_END_INTERFACE_MAP()

  CKWCollectionRichObj();
  ~CKWCollectionRichObj() override;

  HRESULT SetUrl(const char16_t* url) override;
  HRESULT SetImagePath(const char16_t* path, DWORD imageMode) override;
  HRESULT SetImage(const char16_t* texture, DWORD imageMode, DWORD imageFlag) override;
  HRESULT SetTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;
  HRESULT SetSource(const char16_t* text) override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  // The card frame's size (the measuring answer).
  HRESULT GetDesiredSize(PWSize* size) override;

  HRESULT OnExhibitClick(PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);
  HRESULT OnOpenClick(PWEventArgs* args);
  HRESULT OnBrowserOpenClick(PWEventArgs* args);
  HRESULT OnTimer(DWORD timerId);

 private:
  void SetUpBrowserLine();
  void AdjustInfoLayout();
  void SetStaticAndTip(IPWStatic* line, const char16_t* text);
  void RaiseOwn(DWORD id, PWEventArgs* args);

  CKWElementEventMapEx<CKWCollectionRichObj> childMap_{this};
  CKWElementEventMap<CKWCollectionRichObj> eventMap_{this};
  CKWComPtr<CKWTimerDelegate<CKWCollectionRichObj>> timer_;
  CKWComPtr<IPWStatic> title_;
  CKWComPtr<IPWStatic> summary_;
  CKWComPtr<IPWStatic> source_;
  CKWComPtr<IPWImage> picture_;
  CKWComPtr<IPWStatic> open_;
  CKWComPtr<IPWFrame> card_;
  CKWStringW url_;
};

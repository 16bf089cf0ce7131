// The detail view of a high-quality voice clip: picture, title, summary, a button that saves a
// copy of the audio file, and, once a copy exists, a tip with a button that shows it in its
// folder. The file jobs are its logic's; the view shows their outcome in the two buttons.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "core/async/KWSafeDelegate.h"
#include "items/audio/IKWAudioViews.h"
#include "items/audio/KWHQAudioFace.h"
#include "items/base/KWElementEventMap.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionHQAudioView : public CKWCollectionViewWrapper<IKWHQAudioView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWHQAudioView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWHQAudioView)
  KW_END_INTERFACE_MAP()

  CKWCollectionHQAudioView();
  ~CKWCollectionHQAudioView() override;

  // ---- IKWHQAudioView ----
  HRESULT SetImage(const char16_t* path) override;
  HRESULT SetTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;
  HRESULT RefreshSavedState() override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

 private:
  bool GetHQAudioLogic(CKWComPtr<IKWHQAudioLogic>& logic);
  void SetDownloadEnabled(BOOL enabled);
  void ShowOpenFolderTip(BOOL show);
  HRESULT OnSaveAsClicked(PWEventArgs* args);
  HRESULT OnOpenFolderClicked(PWEventArgs* args);
  HRESULT OnLogicResult(int code, IKWData* param);

  CKWComPtr<IPWFrame> richObj_;
  CKWComPtr<IPWFrame> tipObj_;
  CKWHQAudioFace face_;
  CKWComPtr<IPWStatic> downloadButton_;
  CKWComPtr<IPWStatic> openFolderButton_;
  CKWComPtr<CKWSafeDelegate<CKWCollectionHQAudioView>> result_;
  CKWElementEventMap<CKWCollectionHQAudioView> events_;
};

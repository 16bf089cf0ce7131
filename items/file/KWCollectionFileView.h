// The detail view of a file: its icon (or a picture's thumbnail), name and size, and a link that
// downloads the file into a place the user chooses, or cancels a download under way. While the
// file logic downloads, a progress bar and a status line follow its file events; once the file
// is on disk a tip offers to open it or its folder.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "core/async/KWEventDelegates.h"
#include "items/base/KWElementEventMap.h"
#include "items/file/IKWFileView.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionFileView : public CKWCollectionViewWrapper<IKWFileView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWFileView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWFileView)
  KW_END_INTERFACE_MAP()

  CKWCollectionFileView();
  ~CKWCollectionFileView() override;

  // ---- IKWFileView ----
  HRESULT SetContent(IKWData* itemData) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  // ---- file events ----
  HRESULT OnFileDownLoadEvent(DWORD dwLocalID, int state, int result, DWORD speed, DWORD percent);
  HRESULT OnFileThumbnailsDownload(DWORD dwLocalID, const char16_t* path);
  HRESULT OnCheckMsgBoxMainWndClosed(DWORD dwLocalID, BOOL* close);

 private:
  void ShowFile(IKWData* itemData);
  void ShowDownloadedTip();
  void HideDownloadedTip();
  void ShowIdle();
  void SetLinkText(const char16_t* key);
  void ShowProgress(bool show);
  void StartDownload();
  bool IsUserOffline();
  // The item as the store holds it, and its Content; false when either is missing.
  bool GetStoredContent(CKWComPtr<IKWData>& item, CKWComPtr<IKWData>& content);
  void ShowNoSpaceBox(const CKWStringW& path);
  int MessageBox(const CKWStringW& text, DWORD style);
  void Open(bool folder);
  HRESULT OnLinkClicked(PWEventArgs* args);
  HRESULT OnOpenClicked(PWEventArgs* args);
  HRESULT OnOpenFolderClicked(PWEventArgs* args);

  CKWComPtr<IPWFrame> content_;
  CKWComPtr<IPWStatic> link_;
  CKWComPtr<IPWProgress> progress_;
  CKWComPtr<IPWImage> icon_;
  CKWComPtr<IPWStatic> name_;
  CKWComPtr<IPWStatic> size_;
  CKWComPtr<IPWStatic> status_;
  CKWComPtr<IPWFrame> tip_;
  CKWComPtr<IPWImage> tipIcon_;
  CKWComPtr<IPWStatic> tipText_;
  CKWComPtr<IPWStatic> openLink_;
  CKWComPtr<IPWStatic> openFolderLink_;
  bool tipLinksAdvised_ = false;
  CKWStringW fileName_;
  CKWStringW sizeText_;
  UINT64 fileSize_ = 0;
  CKWComPtr<IKWData> viewData_;
  DWORD localId_ = 0;
  CKWElementEventMap<CKWCollectionFileView> events_;
  CKWComPtr<CKWDelegate10<CKWCollectionFileView>> fileEvents_;
  int lastState_ = eFileDownLoad_Free;
  int lastResult_ = eResult_Suc;
};

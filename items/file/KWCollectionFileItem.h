// The list row of a file: the common row with a panel of the file's icon, name and size. A
// picture file shows its thumbnail instead of the icon, and asks the file logic for it once when
// it is not on disk yet.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "core/async/KWEventDelegates.h"
#include "core/async/KWTimerDelegate.h"
#include "items/rowkit/IKWTypedItems.h"
#include "items/rowkit/KWPanelBracketItem.h"

class CKWCollectionFileItem : public CKWPanelBracketItem<IKWFileItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWFileItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWFileItem)
  KW_END_INTERFACE_MAP()

  CKWCollectionFileItem();
  ~CKWCollectionFileItem() override;

  // ---- IKWFileItem and the row ----
  HRESULT SetFileData(IKWData* itemData) override;
  HRESULT ReleaseChildren() override;
  // A row whose panel was released builds it again and shows the kept file once more.
  HRESULT Refresh() override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  // The file name; S_OK.
  HRESULT GetDescriptionText(CKWStringW* text) override;
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

  // ---- handlers ----
  HRESULT OnThumbnailDownloaded(DWORD dwLocalID, const char16_t* path);
  HRESULT OnTimer(DWORD timerId);

 private:
  HRESULT BuildPanel();
  void ShowPicture(const CKWStringW& path);
  void StopTimer();

  CKWStringW fileName_;
  CKWStringW sizeText_;
  CKWComPtr<IPWStatic> nameStatic_;
  CKWComPtr<IPWStatic> sizeStatic_;
  CKWComPtr<IPWImage> image_;
  DWORD localId_ = 0;
  CKWComPtr<IKWData> fileData_;
  CKWComPtr<CKWDelegate10<CKWCollectionFileItem>> fileEvents_;
  CKWComPtr<CKWTimerDelegate<CKWCollectionFileItem>> timer_;
};

// The list row of a picture item, and of a social-space note shown by its pictures: the common
// row with a content panel that shows the cover picture, a picture-count line and a source
// line. A click on the cover opens it in the client's image viewer.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/rowkit/KWPanelBracketItem.h"
#include "items/rowkit/IKWTypedItems.h"

class CKWCollectionPictureItem : public CKWPanelBracketItem<IKWPictureItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWPictureItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWPictureItem)
  KW_END_INTERFACE_MAP()

  // ---- IKWPictureItem ----
  HRESULT SetPictures(IKWArray* pictures) override;
  HRESULT GetPictures(IKWArray** pictures) override;
  HRESULT SetSource(const char16_t* text) override;

  // ---- the row's operations it extends ----
  HRESULT ReleaseChildren() override;
  HRESULT Refresh() override;
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT GetDescriptionText(CKWStringW* text) override;
  HRESULT FireOwnerEvent(DWORD id, IPWElement* sender, PWEventArgs* args, IKWData* data, BOOL* handled) override;

  // The picture shown when the cover does not load.
  static CKWStringW PlaceholderPath();

 private:
  HRESULT BuildPanel(IKWData* data);
  void ReleasePanelChildren();
  // Opens the cover picture when its file is a picture that exists.
  void OpenCoverPicture();

  CKWStringW source_;
  CKWComPtr<IKWData> itemData_;
  CKWComPtr<IKWArray> pictures_;
  CKWComPtr<IPWStatic> summaryText_;
  CKWComPtr<IPWStatic> sourceText_;
  CKWComPtr<IPWImage> image_;
  CKWComPtr<IPWElement> summaryPanel_;
  DWORD plaza_ = 0;
};

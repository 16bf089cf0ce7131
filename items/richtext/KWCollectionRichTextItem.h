// The list row of a rich-media note: the common row with a content panel beside the avatar
// that shows a title, a summary, a publisher line and one picture. The factory picks the texts,
// line counts and colours; the item shows them.
#pragma once

#include "client/pw/IPWWidgets.h"
#include "items/rows/KWCollectionItemWrapper.h"
#include "items/rowkit/IKWTypedItems.h"

class CKWCollectionRichTextItem : public CKWCollectionItemWrapper<IKWRichTextItem>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWRichTextItem);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_ITEM_ENTRIES()
    KW_INTERFACE_ENTRY(IKWRichTextItem)
  KW_END_INTERFACE_MAP()

  // ---- IKWRichTextItem ----
  HRESULT ClearContent() override;
  HRESULT SetImage(const char16_t* path) override;
  HRESULT GetImagePath(CKWStringW* path) override;
  HRESULT SetTitle(const char16_t* text) override;
  HRESULT SetSummary(const char16_t* text) override;
  HRESULT SetPublisher(const char16_t* text) override;
  HRESULT SetTitleLines(DWORD lines) override;
  HRESULT SetSummaryLines(DWORD lines) override;
  HRESULT SetSummaryColor(DWORD argb) override;
  HRESULT GetTitleLineCount(int32_t* lines) override;

  // ---- the row's operations it extends ----
  HRESULT ReleaseChildren() override;
  HRESULT Refresh() override;
  HRESULT CalcSize(int32_t widthLimit, int32_t heightLimit, PWSize* size) override;

  // ---- framework operations ----
  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;
  HRESULT Layout() override;
  HRESULT GetDescriptionText(CKWStringW* text) override;

  // The picture shown when the note's own does not load.
  static CKWStringW DefaultImagePath();

 private:
  HRESULT BuildPanel();
  void ReleasePanelChildren();
  HRESULT SetLines(IPWStatic* text, DWORD lines);

  CKWStringW imagePath_;
  CKWStringW title_;
  CKWStringW summary_;
  CKWStringW publisher_;
  CKWComPtr<IPWStatic> titleText_;
  CKWComPtr<IPWStatic> summaryText_;
  CKWComPtr<IPWStatic> publisherText_;
  CKWComPtr<IPWImage> imageView_;
  CKWComPtr<IPWElement> summaryPanel_;
  CKWComPtr<IPWPanel> panel_;
};

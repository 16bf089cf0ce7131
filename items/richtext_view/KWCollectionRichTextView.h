// The detail view of a rich-text item shown as a chat message: a read-only rich edit with the
// client's fonts and picture zoom marks, a context menu (cut, copy, paste, select all, save
// picture as), links that open in the client and pictures that open in its image viewer.
#pragma once

#include "items/base/KWElementEventMap.h"
#include "items/richtext_view/IKWRichTextView.h"
#include "items/views/KWCollectionView.h"

class CKWCollectionRichTextView : public CKWCollectionViewWrapper<IKWRichTextView>, public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWRichTextView);

  KW_BEGIN_INTERFACE_MAP()
    KW_COLLECTION_VIEW_ENTRIES()
    KW_INTERFACE_ENTRY(IKWRichTextView)
  KW_END_INTERFACE_MAP()

  HRESULT SetReadOnly(BOOL readOnly) override;
  HRESULT AppendText(const char16_t* text) override;
  HRESULT InsertFace(DWORD faceIndex) override;
  HRESULT AppendLinkText(const char16_t* text, GUID linkId, IKWData* linkData, DWORD* cookie) override;
  HRESULT InsertPicture(const CKWRichMsgElement* record, IUnknown** object) override;
  HRESULT ClearContent() override;

  HRESULT OnCreate(IKWData* attributes, IKWData* data) override;
  HRESULT FinalDestroy() override;

  HRESULT ReadDefaultFormat(PWCharFormat* format);

  HRESULT OnPictureClick(PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);
  HRESULT OnPictureDoubleClick(PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);
  HRESULT OnContextMenu(PWEventArgs* message, DWORD p1, DWORD p2, DWORD p3);
  HRESULT OnNotify(PWEventArgs* args);
  HRESULT OnScrollBar(PWEventArgs* args);
  HRESULT OnLinkMessage(PWEventArgs* args);
  HRESULT OnLinkOpen(PWEventArgs* args);
  HRESULT OnMenuCommand(PWEventArgs* args);

 private:
  HRESULT BuildRichEdit();
  HRESULT OpenPictureAt(PWEventArgs* message, bool ownTest);
  void AddMenuItem(IPWPopupMenu* menu, DWORD command, const char16_t* key, bool disabled);
  bool PictureOfSelection();
  void SetParagraphs(int32_t rightIndent);

  CKWComPtr<IPWFrame> scrollBar_;
  CKWComPtr<IPWRichEdit> rich_;
  CKWElementEventMapEx<CKWCollectionRichTextView> messageMap_{this};
  CKWElementEventMap<CKWCollectionRichTextView> eventMap_{this};
  DWORD linkRightClicked_ = 0;
  DWORD linkCookie_ = 0;
  CKWStringW picturePath_;
};

// The rich edit of the rich-text view: a control around the framework's rich edit that forwards
// every frame and rich-edit operation to it (one picture-callback hook excepted, which it
// answers itself), so the view can use it wherever a rich edit is expected.
#pragma once

#include "items/base/KWControlBase.h"
#include "items/richtext_view/IKWRichTextView.h"

class CKWCollectionRichEdit : public CKWFrameForwarder<IKWCollectionRichEdit, IPWFrame>,
                              public IPWRichEdit,
                              public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = KW_IID(IKWCollectionRichEdit);

  KW_BEGIN_INTERFACE_MAP()
    KW_CONTROL_BASE_ENTRIES()
    KW_INTERFACE_ENTRY(IKWCollectionRichEdit)
    KW_INTERFACE_ENTRY(IPWRichEdit)
  KW_END_INTERFACE_MAP()

  CKWCollectionRichEdit();

#define KW_RICH_FORWARD(name, params, args) \
  HRESULT name params override { return rich_ ? rich_->name args : E_FAIL; }
  KW_RICH_FORWARD(Clear, (), ())
  KW_RICH_FORWARD(AppendText, (const char16_t* text), (text))
  KW_RICH_FORWARD(AppendLink, (const char16_t* text, const char16_t* url), (text, url))
  KW_RICH_FORWARD(InsertPicture, (const char16_t* picture), (picture))
  KW_RICH_FORWARD(GetTextLength, (DWORD* length), (length))
  KW_RICH_FORWARD(GetPlainText, (CKWStringW* text), (text))
  KW_RICH_FORWARD(SetRichReadOnly, (BOOL readOnly), (readOnly))
  KW_RICH_FORWARD(GetRichReadOnly, (BOOL* readOnly), (readOnly))
  KW_RICH_FORWARD(SetSel, (int32_t start, int32_t end), (start, end))
  KW_RICH_FORWARD(GetSel, (int32_t* start, int32_t* end), (start, end))
  KW_RICH_FORWARD(SetReadOnly, (BOOL readOnly), (readOnly))
  KW_RICH_FORWARD(GetReadOnly, (BOOL* readOnly), (readOnly))
  KW_RICH_FORWARD(SendMessage, (DWORD message, uintptr_t wParam, intptr_t lParam, int64_t* result),
                  (message, wParam, lParam, result))
  KW_RICH_FORWARD(AppendText, (const char16_t* text, const PWCharFormat* format), (text, format))
  KW_RICH_FORWARD(AppendLink, (const char16_t* text, GUID linkId, IKWData* linkData, const PWCharFormat* format, DWORD* cookie),
                  (text, linkId, linkData, format, cookie))
  KW_RICH_FORWARD(GetLinkRange, (int32_t* start, int32_t* end, DWORD cookie), (start, end, cookie))
  KW_RICH_FORWARD(GetDefaultCharFormat, (PWCharFormat* format), (format))
  KW_RICH_FORWARD(SetDefaultCharFormat, (const PWCharFormat* format), (format))
  KW_RICH_FORWARD(SetCharFormat, (const PWCharFormat* format), (format))
  KW_RICH_FORWARD(SetParaFormat, (const PWParaFormat2* format), (format))
  KW_RICH_FORWARD(InsertPicture, (const CKWRichMsgElement* record, DWORD* word, IUnknown** object), (record, word, object))
  KW_RICH_FORWARD(InsertFace, (DWORD faceIndex), (faceIndex))
  KW_RICH_FORWARD(SetPictureZoomOptions, (IKWData* options), (options))
  KW_RICH_FORWARD(HitTestObject, (PWPoint pt, IUnknown** object, int32_t* index), (pt, object, index))
  KW_RICH_FORWARD(GetOleObjects, (IPWRichOleObjects** objects), (objects))
  KW_RICH_FORWARD(ResetPosition, (int32_t x, int32_t y), (x, y))
  KW_RICH_FORWARD(GetRunCount, (DWORD* count), (count))
  KW_RICH_FORWARD(GetRun, (DWORD index, PWRichRunInfo* info), (index, info))
  KW_RICH_FORWARD(GetParaFormat, (PWParaFormat2* format), (format))
  KW_RICH_FORWARD(GetPictureZoomOptions, (IKWData** options), (options))
  KW_RICH_FORWARD(PosFromPoint, (PWPoint pt, int32_t* pos), (pt, pos))
  KW_RICH_FORWARD(PointFromPos, (int32_t pos, PWPoint* pt), (pos, pt))
#undef KW_RICH_FORWARD
  // The view has no picture callback to give; the hook is answered here.
  HRESULT SetPictureCallback(IUnknown*, DWORD, DWORD) override { return S_OK; }

 private:
  CKWComPtr<IPWRichEdit> rich_;
};

// The collection rich edit, made through the framework's factory by its id.
BOOL CreateCollectionRichEdit(IKWCollectionRichEdit** out);

// The rich edit's interfaces: the control, its embedded objects and its pictures.
#pragma once

#include "client/pw/IPWElement.h"
#include "client/pw/PWRichTypes.h"

// A picture embedded in a rich edit.
struct INBRichPicObj : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50035");
  // Fills the record with the fields its mask asks for.
  virtual HRESULT GetPicInfo(CKWRichMsgElement* record) = 0;
  // S_OK when the point (the rich edit's client coordinates) lies on the picture's active
  // area (its zoom mark), S_FALSE elsewhere.
  virtual HRESULT HitTestPic(PWPoint pt) = 0;

 protected:
  ~INBRichPicObj() = default;
};

// The embedded objects of a rich edit.
struct IPWRichOleObjects : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50036");
  // Index -1: the object that the selection is; E_FAIL when there is none.
  virtual HRESULT GetObject(int32_t index, PWRichObjectRecord* record, DWORD flags) = 0;
  virtual HRESULT GetObjectCount(DWORD* count) = 0;

 protected:
  ~IPWRichOleObjects() = default;
};

// What a rich edit shows at one position, for readers of its content.
enum PWRichRunKind : DWORD {
  kPWRichRunText = 0,
  kPWRichRunLink = 1,
  kPWRichRunFace = 2,
  kPWRichRunPicture = 3,
  kPWRichRunObject = 4,  // an object the chat window embedded (IPWChatRichEdit)
};
struct PWRichRunInfo {
  DWORD kind = kPWRichRunText;
  CKWStringW text;     // text and links
  DWORD faceIndex = 0; // faces
  CKWStringW picture;  // pictures: the file
  DWORD imageType = 0;
  GUID picId = GUID_NULL;
  PWCharFormat format; // text and links
  DWORD cookie = 0;    // links
};

// The rich edit: text and links with their character formats, faces and pictures, each a
// position of its own (a face or a picture counts one character). Positions under a point are
// found by the fixed text metrics: kPWCharWidth per position, kPWLineHeight per line, lines
// as wide as the control. Its events and messages are PWRichEventId; its copy writes the
// clipboard's Unicode text (pictures and faces leave no text).
struct IPWRichEdit : IUnknown {
  KW_DECLARE_IID("5A3C7E10-8B21-4D6F-A0B1-C2D3E4F50026");
  // Deletes the selection (everything when the whole text is selected).
  virtual HRESULT Clear() = 0;
  // Plain runs in the default format, links with a url, pictures by file.
  virtual HRESULT AppendText(const char16_t* text) = 0;
  virtual HRESULT AppendLink(const char16_t* text, const char16_t* url) = 0;
  virtual HRESULT InsertPicture(const char16_t* picture) = 0;
  virtual HRESULT GetTextLength(DWORD* length) = 0;
  virtual HRESULT GetPlainText(CKWStringW* text) = 0;
  virtual HRESULT SetRichReadOnly(BOOL readOnly) = 0;
  virtual HRESULT GetRichReadOnly(BOOL* readOnly) = 0;
  // ---- the client rich edit's operations ----
  // [start, end); end -1 is the end of the text.
  virtual HRESULT SetSel(int32_t start, int32_t end) = 0;
  virtual HRESULT GetSel(int32_t* start, int32_t* end) = 0;
  virtual HRESULT SetReadOnly(BOOL readOnly) = 0;
  virtual HRESULT GetReadOnly(BOOL* readOnly) = 0;
  // The window messages of PWRichTypes.h; lParam carries a record's address where one is
  // needed. E_INVALIDARG for a message the control does not know.
  virtual HRESULT SendMessage(DWORD message, uintptr_t wParam, intptr_t lParam, int64_t* result) = 0;
  virtual HRESULT AppendText(const char16_t* text, const PWCharFormat* format) = 0;
  // The link's cookie is handed out (null: not wanted).
  virtual HRESULT AppendLink(const char16_t* text, GUID linkId, IKWData* linkData,
                             const PWCharFormat* format, DWORD* cookie) = 0;
  // E_FAIL for a cookie no link has.
  virtual HRESULT GetLinkRange(int32_t* start, int32_t* end, DWORD cookie) = 0;
  virtual HRESULT GetDefaultCharFormat(PWCharFormat* format) = 0;
  virtual HRESULT SetDefaultCharFormat(const PWCharFormat* format) = 0;
  // The format of what is appended next.
  virtual HRESULT SetCharFormat(const PWCharFormat* format) = 0;
  // Applies to the paragraphs of the selection (the control keeps one paragraph format for
  // its text: a selection of everything sets it).
  virtual HRESULT SetParaFormat(const PWParaFormat2* format) = 0;
  // Inserts at the end the picture the record describes; the picture object is handed out.
  // E_INVALIDARG without record or path.
  virtual HRESULT InsertPicture(const CKWRichMsgElement* record, DWORD* word, IUnknown** object) = 0;
  virtual HRESULT InsertFace(DWORD faceIndex) = 0;
  // strPicZoomMask, strPicZoomMaskHover, strPicZoomMode.
  virtual HRESULT SetPictureZoomOptions(IKWData* options) = 0;
  virtual HRESULT SetPictureCallback(IUnknown* callback, DWORD cookie, DWORD flags) = 0;
  // The embedded object at a point of the control and its position; E_FAIL when none is there.
  virtual HRESULT HitTestObject(PWPoint pt, IUnknown** object, int32_t* index) = 0;
  virtual HRESULT GetOleObjects(IPWRichOleObjects** objects) = 0;
  // Scrolls back to (x, y) of the content and puts the caret at its start.
  virtual HRESULT ResetPosition(int32_t x, int32_t y) = 0;
  // ---- what readers see ----
  virtual HRESULT GetRunCount(DWORD* count) = 0;
  virtual HRESULT GetRun(DWORD index, PWRichRunInfo* info) = 0;
  virtual HRESULT GetParaFormat(PWParaFormat2* format) = 0;
  // The zoom options given (a copy) and the position of the last ResetPosition.
  virtual HRESULT GetPictureZoomOptions(IKWData** options) = 0;
  // The position (character index) under a point; E_FAIL past the content.
  virtual HRESULT PosFromPoint(PWPoint pt, int32_t* pos) = 0;
  virtual HRESULT PointFromPos(int32_t pos, PWPoint* pt) = 0;

 protected:
  ~IPWRichEdit() = default;
};

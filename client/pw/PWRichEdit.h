// The rich edit: runs of text, links, faces and pictures, its selection, its messages, its own
// vertical scroll bar and its picture objects.
#pragma once

#include <string>
#include <vector>

#include "client/pw/IPWChatRichEdit.h"
#include "client/pw/PWElementImpl.h"

// Keeps its content as a list of runs and addresses it by a single character position that counts
// through them in order. The selection and the message bubbles are stored as such positions, so a
// point on the screen has to pass through PosFromPoint before it can be compared with a bubble.
// Two interfaces are served by one object, so callers of either work on the same runs, formats and
// selection. Data tied to an object or to a range of positions is kept in lists beside the runs,
// not inside them.
class CPWRichEdit : public CPWElement, public IPWRichEdit, public IPWChatRichEdit {
 public:
  explicit CPWRichEdit(DWORD kind) : CPWElement(kind) {}
  HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;

  HRESULT Clear() override;
  HRESULT AppendText(const char16_t* text) override;
  HRESULT AppendLink(const char16_t* text, const char16_t* url) override;
  HRESULT InsertPicture(const char16_t* picture) override;
  HRESULT GetTextLength(DWORD* length) override;
  HRESULT GetPlainText(CKWStringW* text) override;
  HRESULT SetRichReadOnly(BOOL readOnly) override;
  HRESULT GetRichReadOnly(BOOL* readOnly) override;
  HRESULT SetSel(int32_t start, int32_t end) override;
  HRESULT GetSel(int32_t* start, int32_t* end) override;
  HRESULT SetReadOnly(BOOL readOnly) override;
  HRESULT GetReadOnly(BOOL* readOnly) override;
  HRESULT SendMessage(DWORD message, uintptr_t wParam, intptr_t lParam, int64_t* result) override;
  HRESULT AppendText(const char16_t* text, const PWCharFormat* format) override;
  HRESULT AppendLink(const char16_t* text, GUID linkId, IKWData* linkData, const PWCharFormat* format,
                     DWORD* cookie) override;
  HRESULT GetLinkRange(int32_t* start, int32_t* end, DWORD cookie) override;
  HRESULT GetDefaultCharFormat(PWCharFormat* format) override;
  HRESULT SetDefaultCharFormat(const PWCharFormat* format) override;
  HRESULT SetCharFormat(const PWCharFormat* format) override;
  HRESULT SetParaFormat(const PWParaFormat2* format) override;
  HRESULT InsertPicture(const CKWRichMsgElement* record, DWORD* word, IUnknown** object) override;
  HRESULT InsertFace(DWORD faceIndex) override;
  HRESULT SetPictureZoomOptions(IKWData* options) override;
  HRESULT SetPictureCallback(IUnknown* callback, DWORD cookie, DWORD flags) override;
  HRESULT HitTestObject(PWPoint pt, IUnknown** object, int32_t* index) override;
  HRESULT GetOleObjects(IPWRichOleObjects** objects) override;
  HRESULT ResetPosition(int32_t x, int32_t y) override;
  HRESULT GetRunCount(DWORD* count) override;
  HRESULT GetRun(DWORD index, PWRichRunInfo* info) override;
  HRESULT GetParaFormat(PWParaFormat2* format) override;
  HRESULT GetPictureZoomOptions(IKWData** options) override;
  HRESULT PosFromPoint(PWPoint pt, int32_t* pos) override;
  HRESULT PointFromPos(int32_t pos, PWPoint* pt) override;
  // The chat window's additions (PWRichEditChat.cpp).
  HRESULT SetDisplayControl(BOOL display) override;
  HRESULT IsDisplayControl(BOOL* display) override;
  HRESULT InsertObject(IUnknown* object) override;
  HRESULT SetBubbleInfo(IUnknown* object, IKWData* info) override;
  HRESULT GetBubbleInfo(IUnknown* object, IKWData** info) override;
  HRESULT AddMessageBubble(int32_t start, int32_t end, IKWData* message) override;
  HRESULT HitTestBubble(PWPoint pt, IKWData** message) override;

 protected:
  bool ApplyKindAttribute(const std::string& key, const std::u16string& value) override;
  void OnFirstCreate() override;
  void DefaultAction(PWEventArgs* args) override;
  void PaintContent(IPWCanvas* canvas, PWRect rc) override;
  std::u16string MeasuredText() const override;

 private:
  // One record serves all kinds of run, and `kind` says which fields count. The others keep their
  // defaults: InsertObject, for example, fills in `kind` and `object` alone.
  struct RichRun {
    DWORD kind = kPWRichRunText;
    std::u16string text;
    std::u16string url;
    std::u16string picture;
    GUID linkId = GUID_NULL;
    // Holds a reference, so the link's data lives at least as long as the run.
    CKWComPtr<IKWData> linkData;
    DWORD cookie = 0;
    PWCharFormat format;
    DWORD faceIndex = 0;
    // An embedded object is kept here too, by a reference of the run's own.
    CKWComPtr<IUnknown> object;  // pictures: their picture object
    // The text "abc", a picture and the link text "xy" take 3 + 1 + 2 = 6 positions. Text is
    // counted in UTF-16 units, so a character outside the basic plane takes two.
    size_t Length() const { return IsObjectLike() ? 1 : text.size(); }
    // A new kind without text must be listed here. Otherwise its length is that of its empty text,
    // 0, and it takes up no position at all.
    bool IsObjectLike() const {
      return kind == kPWRichRunFace || kind == kPWRichRunPicture || kind == kPWRichRunObject;
    }
  };

  int32_t RichLength() const;
  // The run that holds a position, or -1.
  int RichRunAt(int32_t pos) const;
  void RichDelete(int32_t start, int32_t end);
  // Objects (faces, pictures, embedded objects) read as kPWRichObjectChar with `withObjects`,
  // else leave no text.
  std::u16string RichTextOf(int32_t start, int32_t end, bool withObjects = false) const;
  void RichCopy();
  // Takes the run by value, so a caller that has built one can move it in, as InsertObject does,
  // without copying its strings.
  void RichAppend(RichRun run);
  void RichRaise(DWORD id, IKWData* data, PWPoint pt);
  void RichUpdateScrollBar();
  int32_t RichCharsPerLine() const;

  BOOL readOnly_ = FALSE;
  int32_t selStart_ = 0;
  int32_t selEnd_ = 0;
  std::vector<RichRun> runs_;
  PWCharFormat richDefault_;
  PWCharFormat richCurrent_;
  // A default-built PWCharFormat is already a complete record with a mask of 0, so this flag is
  // needed to tell a current format that was set from one that was not.
  bool richCurrentSet_ = false;
  PWParaFormat2 richPara_;
  CKWComPtr<IKWData> richZoom_;
  // Starts at 1 while a run's cookie defaults to 0, so a run without a cookie does not match the
  // first value.
  DWORD nextCookie_ = 1;
  bool richBarShown_ = false;
  PWPoint richResetPos_{};
  BOOL richDisplay_ = FALSE;
  // The range is half open: HitTestBubble counts `start` in and `end` out. With bubbles 0 to 5 and
  // 5 to 9, position 5 belongs to the second.
  struct RichBubble {
    int32_t start;
    int32_t end;
    CKWComPtr<IKWData> message;
  };
  std::vector<RichBubble> richBubbles_;
  // Each pair holds references to both its object and its data, so an object entered here stays
  // alive as long as its entry does.
  std::vector<std::pair<CKWComPtr<IUnknown>, CKWComPtr<IKWData>>> richBubbleInfos_;
};

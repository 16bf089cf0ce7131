// The own interfaces of the per-type list items the factories fill: each follows the row
// interface with the operations of its content. The framework creates each item by its
// interface id, so every id here is also its item's class id.
#pragma once

#include "client/basalt/KWData.h"
#include "client/basalt/KWString.h"
#include "public/IKWCollectionItem.h"

// A rich-media item: title, summary, publisher line and one picture.
struct IKWRichTextItem : IKWCollectionItem {
  KW_DECLARE_IID("E20721D6-C942-40F5-B283-1D19B0B096F0");
  // Hides and empties the panel's texts and picture; the kept strings stay.
  virtual HRESULT ClearContent() = 0;
  // A picture that does not load shows the default picture instead.
  virtual HRESULT SetImage(const char16_t* path) = 0;
  virtual HRESULT GetImagePath(CKWStringW* path) = 0;
  // An empty text hides the line and leaves its old text in place.
  virtual HRESULT SetTitle(const char16_t* text) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;
  virtual HRESULT SetPublisher(const char16_t* text) = 0;
  // 0 and 1 give one single line; more give that many lines at most.
  virtual HRESULT SetTitleLines(DWORD lines) = 0;
  virtual HRESULT SetSummaryLines(DWORD lines) = 0;
  virtual HRESULT SetSummaryColor(DWORD argb) = 0;
  // The lines the title takes now.
  virtual HRESULT GetTitleLineCount(int32_t* lines) = 0;

 protected:
  ~IKWRichTextItem() = default;
};

// A link item: the page title, the site and one preview picture.
struct IKWLinkItem : IKWCollectionItem {
  KW_DECLARE_IID("3DB22CEB-82DF-427A-A580-091D8114D824");
  virtual HRESULT SetTitle(const char16_t* text) = 0;
  // The link row shows no summary; kept for the fill's sake.
  virtual HRESULT SetSummary(const char16_t* text) = 0;
  virtual HRESULT SetSource(const char16_t* text) = 0;
  // E_FAIL without array.
  virtual HRESULT SetPictures(IKWArray* pictures) = 0;

 protected:
  ~IKWLinkItem() = default;
};

// A picture item: the cover, a picture-count line and a source line.
struct IKWPictureItem : IKWCollectionItem {
  KW_DECLARE_IID("69C7B369-13F3-4F1A-815F-85CFEAEA30E9");
  virtual HRESULT SetPictures(IKWArray* pictures) = 0;
  // The kept array, counted; S_OK and `pictures` untouched when none is kept.
  virtual HRESULT GetPictures(IKWArray** pictures) = 0;
  virtual HRESULT SetSource(const char16_t* text) = 0;

 protected:
  ~IKWPictureItem() = default;
};

// A location item: an icon and up to three lines (note or source, place name, address).
struct IKWLocationItem : IKWCollectionItem {
  KW_DECLARE_IID("A3B58694-D2A2-4FE1-A528-21B44C44FFF4");
  virtual HRESULT SetIcon(const char16_t* path) = 0;
  // E_FAIL, and nothing shown, while a text line of the panel is missing.
  virtual HRESULT SetLocation(const CKWStringW& note, const CKWStringW& addressName,
                              const CKWStringW& address, const CKWStringW& source) = 0;

 protected:
  ~IKWLocationItem() = default;
};

// A file item: everything it shows comes from the item tree.
struct IKWFileItem : IKWCollectionItem {
  KW_DECLARE_IID("D19B23CF-4D54-4ADF-9B54-F7059F8CAC30");
  virtual HRESULT SetFileData(IKWData* itemData) = 0;

 protected:
  ~IKWFileItem() = default;
};

// A voice clip: a note line and the player.
struct IKWAudioItem : IKWCollectionItem {
  KW_DECLARE_IID("4E3F2B24-2DCD-453D-A9AC-1ED23CCBA3CE");
  virtual HRESULT SetNote(const char16_t* text) = 0;
  virtual HRESULT SetAudio(IKWData* itemData) = 0;

 protected:
  ~IKWAudioItem() = default;
};

// A high-quality voice clip: a picture, a title and a summary.
struct IKWHQAudioItem : IKWCollectionItem {
  KW_DECLARE_IID("E338B363-B405-4C57-87F0-746537B6BA67");
  virtual HRESULT SetImage(const char16_t* path) = 0;
  virtual HRESULT SetTitle(const char16_t* text) = 0;
  virtual HRESULT SetSummary(const char16_t* text) = 0;

 protected:
  ~IKWHQAudioItem() = default;
};

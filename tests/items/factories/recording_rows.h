// Rows that record what a fill or a factory asks of them, one line per call ("Summary(text)"),
// for every per-type row interface. They stand on the real list row for everything else, and
// serve as the classes of the types whose rows are made elsewhere.
#pragma once

#include <string>
#include <vector>

#include "client/com/KWClassFactory.h"
#include "items/rowkit/IKWTypedItems.h"
#include "items/rows/IKWRowItems.h"
#include "items/rows/KWCollectionItemWrapper.h"

namespace rowtest {

// Stands in for the row classes and turns the calls it records into lines of text, so a test can
// compare a whole fill, order included, with a list of strings. CRecordingRowBase holds the list
// and logs the calls shared by the row kinds; the classes below add the setters of one interface
// apiece. Tests reach the list through this interface, which the rows' interface maps expose
// beside the main one. A row is made directly with MakeRow, or by a registered class factory
// through CreateRecordingRow.
struct IRowRecorder : IUnknown {
  KW_DECLARE_IID("3D5A0210-AD9C-43CA-AC6E-3C56BA935B69");
  virtual std::vector<std::string>& Calls() = 0;
  // What GetTitleLineCount answers.
  virtual void SetTitleLineAnswer(int32_t lines) = 0;

 protected:
  // Protected, so a row cannot be deleted through this interface; its lifetime stays with the
  // reference count.
  ~IRowRecorder() = default;
};

// A null text logs like an empty one, as "Title()", so the two cannot be told apart in the list.
inline std::string U8(const char16_t* text) { return CKWStringW(text ? text : u"").ToUtf8(); }
inline std::string Hex(DWORD v) {
  char b[16];
  snprintf(b, sizeof b, "%08X", v);
  return b;
}
// "n:first|second" of an array's PicRealPath entries.
inline std::string Pics(IKWArray* pictures) {
  // Null and empty stay distinct: "null" for no array, "0:" for one without entries. Two entries
  // give "2:a.png|b.png", and an entry that yields no tree shows as "?".
  if (!pictures) return "null";
  std::string out = std::to_string(pictures->GetCount()) + ":";
  for (size_t i = 0; i < pictures->GetCount(); ++i) {
    CKWComPtr<IKWData> p;
    pictures->GetData(i, &p);
    if (i) out += "|";
    out += p ? p->GetString("PicRealPath").ToUtf8() : "?";
  }
  return out;
}

// Holds the call list and the scripted title line count for one row interface I. The bracket calls
// are logged and then passed on to the wrapper, while the common setters are logged and stop
// there, so their values live on in the log alone.
template <class I>
class CRecordingRowBase : public CKWCollectionItemWrapper<I>, public IRowRecorder {
 public:
  using Main = I;
  // Hands out the list itself, so tests can clear it between a creation and a refill.
  std::vector<std::string>& Calls() override { return calls_; }
  void SetTitleLineAnswer(int32_t lines) override { titleLines_ = lines; }

  // The comma operator logs first and returns the wrapper's own result, not the S_OK from Log.
  HRESULT BeginUpdate() override { return Log("Begin"), CKWCollectionItemWrapper<I>::BeginUpdate(); }
  HRESULT PrepareUpdate() override { return Log("Prepare"), CKWCollectionItemWrapper<I>::PrepareUpdate(); }
  HRESULT EndUpdate() override { return Log("End"), CKWCollectionItemWrapper<I>::EndUpdate(); }
  HRESULT SetFolderId(DWORD id) override { return Log("Folder(" + std::to_string(id) + ")"); }
  HRESULT SetUserName(const char16_t* name) override { return Log("User(" + U8(name) + ")"); }
  HRESULT SetUserHeadImage(const char16_t* path) override { return Log("Head(" + U8(path) + ")"); }
  HRESULT SetCollectionTime(DWORD time) override { return Log("Time(" + std::to_string(time) + ")"); }
  HRESULT SetStatus(DWORD status, IKWData*) override { return Log("Status(" + std::to_string(status) + ")"); }

 protected:
  HRESULT Log(const std::string& call) {
    calls_.push_back(call);
    return S_OK;
  }
  std::vector<std::string> calls_;
  int32_t titleLines_ = 0;
};

// The IRowRecorder entry is what lets Recorder and Calls find the list on a row known by another
// interface.
#define ROWTEST_ENTRIES(I)             \
  KW_COLLECTION_ITEM_ENTRIES()         \
  KW_INTERFACE_ENTRY(I)                \
  KW_INTERFACE_ENTRY(IRowRecorder)

class CRecordingRichTextRow : public CRecordingRowBase<IKWRichTextItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWRichTextItem)
  KW_END_INTERFACE_MAP()
  HRESULT ClearContent() override { return Log("Clear"); }
  HRESULT SetImage(const char16_t* p) override { return Log("Image(" + U8(p) + ")"); }
  // Writes nothing and logs nothing, so the caller's string keeps its value.
  HRESULT GetImagePath(CKWStringW*) override { return S_OK; }
  HRESULT SetTitle(const char16_t* t) override { return Log("Title(" + U8(t) + ")"); }
  HRESULT SetSummary(const char16_t* t) override { return Log("Summary(" + U8(t) + ")"); }
  HRESULT SetPublisher(const char16_t* t) override { return Log("Publisher(" + U8(t) + ")"); }
  HRESULT SetTitleLines(DWORD n) override { return Log("TitleLines(" + std::to_string(n) + ")"); }
  HRESULT SetSummaryLines(DWORD n) override { return Log("SummaryLines(" + std::to_string(n) + ")"); }
  HRESULT SetSummaryColor(DWORD c) override { return Log("SummaryColor(" + Hex(c) + ")"); }
  HRESULT GetTitleLineCount(int32_t* n) override {
    // The answer is the one scripted with SetTitleLineAnswer, 0 unless set; the question itself is
    // logged, so tests see when the fill asks.
    if (n) *n = titleLines_;
    return Log("GetTitleLines");
  }
};

class CRecordingLinkRow : public CRecordingRowBase<IKWLinkItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWLinkItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetTitle(const char16_t* t) override { return Log("Title(" + U8(t) + ")"); }
  HRESULT SetSummary(const char16_t* t) override { return Log("Summary(" + U8(t) + ")"); }
  HRESULT SetSource(const char16_t* t) override { return Log("Source(" + U8(t) + ")"); }
  // The array is turned into text at the moment of the call, so pictures added later do not change
  // the record.
  HRESULT SetPictures(IKWArray* a) override { return Log("Pictures(" + Pics(a) + ")"); }
};

class CRecordingPictureRow : public CRecordingRowBase<IKWPictureItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWPictureItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetPictures(IKWArray* a) override { return Log("Pictures(" + Pics(a) + ")"); }
  HRESULT GetPictures(IKWArray**) override { return S_OK; }
  HRESULT SetSource(const char16_t* t) override { return Log("Source(" + U8(t) + ")"); }
};

class CRecordingLocationRow : public CRecordingRowBase<IKWLocationItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWLocationItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetIcon(const char16_t* p) override { return Log("Icon(" + U8(p) + ")"); }
  HRESULT SetLocation(const CKWStringW& note, const CKWStringW& name, const CKWStringW& address,
                      const CKWStringW& source) override {
    // Parts are split by bars in parameter order, and an empty part still leaves its bar: a name
    // alone gives "Location(|Station||)".
    return Log("Location(" + note.ToUtf8() + "|" + name.ToUtf8() + "|" + address.ToUtf8() + "|" + source.ToUtf8() + ")");
  }
};

class CRecordingFileRow : public CRecordingRowBase<IKWFileItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWFileItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetFileData(IKWData* d) override { return Log(std::string("FileData(") + (d ? "tree" : "null") + ")"); }
};

class CRecordingAudioRow : public CRecordingRowBase<IKWAudioItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWAudioItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetNote(const char16_t* t) override { return Log("Note(" + U8(t) + ")"); }
  // Only the presence of the tree is logged, not its contents.
  HRESULT SetAudio(IKWData* d) override { return Log(std::string("Audio(") + (d ? "tree" : "null") + ")"); }
};

class CRecordingHQAudioRow : public CRecordingRowBase<IKWHQAudioItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWHQAudioItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetImage(const char16_t* p) override { return Log("Image(" + U8(p) + ")"); }
  HRESULT SetTitle(const char16_t* t) override { return Log("Title(" + U8(t) + ")"); }
  HRESULT SetSummary(const char16_t* t) override { return Log("Summary(" + U8(t) + ")"); }
};

class CRecordingTextRow : public CRecordingRowBase<IKWCollectionTextItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWCollectionTextItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetSummaryText(const char16_t* t) override { return Log("SummaryText(" + U8(t) + ")"); }
  HRESULT GetSummaryText(CKWStringW*) override { return S_OK; }
};

class CRecordingUnknownRow : public CRecordingRowBase<IKWCollectionUnknownItem>, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    ROWTEST_ENTRIES(IKWCollectionUnknownItem)
  KW_END_INTERFACE_MAP()
  HRESULT SetImage(const char16_t* p) override { return Log("Image(" + U8(p) + ")"); }
  HRESULT SetSummary(const char16_t* t) override { return Log("Summary(" + U8(t) + ")"); }
};

// A new recording row, by its main interface.
template <class T>
CKWComPtr<typename T::Main> MakeRow() {
  CKWObject<T>* raw = nullptr;
  CKWObject<T>::Create(&raw);
  CKWComPtr<typename T::Main> row;
  row.Attach(static_cast<typename T::Main*>(raw));
  return row;
}
// Gives null for a row without the recorder interface, so it suits rows known to be recording
// ones.
inline CKWComPtr<IRowRecorder> Recorder(IUnknown* row) { return CKWComPtr<IUnknown>(row).As<IRowRecorder>(); }

template <class T>
HRESULT CreateRecordingRow(REFIID riid, void** ppv) {
  return CKWObject<T>::CreateInstance(riid, ppv);
}

// The calls after the fields every row gets (and their bracket, when the fill opens one first).
inline std::vector<std::string> Calls(IUnknown* row) {
  // The whole list is returned, common fields and bracket included, as a copy that later calls do
  // not change. A row without a recorder gives a one-line list, which fails a comparison readably
  // instead of dereferencing null.
  CKWComPtr<IRowRecorder> r = CKWComPtr<IUnknown>(row).As<IRowRecorder>();
  return r ? r->Calls() : std::vector<std::string>{"no recorder"};
}

}  // namespace rowtest

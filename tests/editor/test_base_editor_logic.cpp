// The base editor logic as the editor and the page use it: loading notes (drafts, server
// content, collected web pages by address), the commit record, the text limit, the pictures a
// user drops or picks in the dialog, the addresses a page asks to open and the click that
// starts editing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/granite/KWOpenUrl.h"
#include "client/pixora/KWPicture.h"
#include "client/basalt/KWFileSystem.h"
#include "client/services/IKWGlobalValueService.h"
#include "client/shell/IKWScreenCaptureService.h"
#include "client/shell/KWClipboard.h"
#include "client/shell/KWOpenFileName.h"
#include "core/text/GZipText.h"
#include "editor/logics/KWEditorImages.h"
#include "items/base/KWEventCenter.h"
#include "tests/editor/editor_logic_support.h"

namespace editorlogictest {
namespace {

// Turns each event into one string, "id:p2:text", so that a test can compare a whole run of events
// with a plain list. A null text is recorded as an empty one, and the event's data object is
// ignored.
class EventRecorder : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  HRESULT OnEvent(DWORD id, DWORD p2, const char16_t* p3, IKWData*) override {
    heard.push_back(std::to_string(id) + ":" + std::to_string(p2) + ":" + U8(p3 ? p3 : u""));
    return S_OK;
  }
  std::vector<std::string> heard;
};

class BaseEditorLogicTest : public EditorLogicFixture {
 protected:
  // The base goes first because the folder comes from client(). The open-file script outlives a
  // single test, so it is emptied here as well as at tear-down; a leftover selection would answer
  // the next test's dialog.
  void SetUp() override {
    EditorLogicFixture::SetUp();
    Util::Shell::ResetOpenFileScript();
    folder_ = client().PathIn("pictures");
    std::filesystem::create_directories(folder_);
  }
  // Taking the opened addresses empties their list, so none is counted in a later test. Both
  // resets come before the base is torn down.
  void TearDown() override {
    Util::Shell::ResetOpenFileScript();
    Util::URL::TakeOpenedUrls();
    EditorLogicFixture::TearDown();
  }
  // A small PNG in the test's folder; `large` makes the file 10 MiB (the size limit).
  std::u16string Picture(const std::string& name, bool large = false) {
    const std::string path = folder_ + "/" + name;
    KWBitmap bitmap;
    bitmap.width = bitmap.height = 2;
    // Four bytes a pixel: 2 x 2 x 4 = 16.
    bitmap.pixels.assign(16, 0x80);
    EXPECT_EQ(KWPicture::Encode(bitmap, KWPictureFormat::Png, path), S_OK);
    // 0xA00000 is 10 x 1024 x 1024 bytes. The file grows behind the encoded picture, so it still
    // starts as a PNG and is turned down for its size, not its format. The tests expect a file of
    // exactly this size to be refused.
    if (large) std::filesystem::resize_file(path, 0xA00000);
    return CKWStringW::FromUtf8(path).str();
  }
  // The caller may give the file a picture's extension, as with "notes.png"; the logic then has to
  // look at the content to turn it down.
  std::u16string TextFile(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << "not a picture";
    return CKWStringW::FromUtf8(path).str();
  }
  // Only a popup prompt carries its text, as "ShowPopupPrompt(text)"; other calls appear by their
  // bare name.
  std::vector<std::string> TipOps() {
    std::vector<std::string> out;
    for (const auto& c : tips_.Calls()) out.push_back(c.op + (c.op == "ShowPopupPrompt" ? "(" + U8(c.text) + ")" : ""));
    return out;
  }
  static Json::Value Parsed(const CKWStringW& text) {
    Json::Value value;
    Json::Reader().parse(text.ToUtf8(), value);
    return value;
  }

  std::string folder_;
};

// ---- loading ----

struct LoadCase {
  const char* name;
  DWORD category;
  bool withDraft;
  // Read only when withDraft is set.
  bool zipped;
  bool withContent;
  const char* call;      // the page function that loads
  std::string expected;  // its arguments
};

TEST_F(BaseEditorLogicTest, LoadDataShowsTheDraftOrTheContentAndCategoryThreeByAddress) {
  const LoadCase cases[] = {
      {"draft", 2, true, false, true, "VLoadHTMLData", "draft title|<p>draft</p>"},
      {"zipped draft", 2, true, true, true, "VLoadHTMLData", "draft title|<p>draft</p>"},
      {"server content", 2, false, false, true, "VLoadHTMLData", "own title|<p>server</p>"},
      {"no content", 2, false, false, false, "VLoadHTMLData", "own title|"},
      {"web page with draft", 3, true, false, true, "VLoadHTMLDataByURL", "draft title|vela://kwfile//store/7.html"},
      {"web page", 3, false, false, true, "VLoadHTMLDataByURL", "own title|vela://kwfile//store/7.html"},
  };
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  PageLoaded();
  mgr_->SetHtmlFileAnswer(u"/store/7.html");
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The editor, logic and page are shared by all rows, so earlier calls must go before a row can
    // expect exactly one.
    page_->ClearCalls();
    CKWComPtr<IKWData> item = Note(7, u"own title", u"<p>server</p>", c.category);
    if (!c.withContent) item->Remove(ItemKey::Content);
    if (c.withDraft) {
      CKWComPtr<IKWData> draft = Draft(u"draft title", u"<p>draft</p>");
      if (c.zipped) {
        CKWStringW html(u"<p>draft</p>");
        // Packs the text in place. The row expects the same arguments as the plain draft, so the
        // logic has to unpack whatever bIsZip marks.
        ASSERT_TRUE(ZipHtmlText(html));
        draft->SetString(ItemKey::strHtml, html.c_str());
        draft->SetBool(ItemKey::bIsZip, true);
      }
      item->SetData(ItemKey::Drafts, draft);
    }
    // Sets the mark that LoadData must clear; without this the NeedHand check below could pass
    // although the load never touched it.
    editor_->SetNeedHandHTML();
    ASSERT_EQ(logic_->LoadData(item), S_OK);
    EXPECT_EQ(PageCalls(CKWStringW::FromUtf8(c.call).str()), std::vector<std::string>{c.expected});
    EXPECT_EQ(ShownId(), 7u) << "bound to the item";
    EXPECT_FALSE(NeedHand()) << "a fresh load has nothing to process";
  }
  EXPECT_EQ(logic_->LoadData(nullptr), E_FAIL);
}

// ---- commits ----

TEST_F(BaseEditorLogicTest, CommitRecordListsEveryPictureWithItsRealPath) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  Json::Value images(Json::arrayValue);
  // The null entry here and the string further down are not picture objects. They must be skipped
  // without ending the walk, so four entries give two pictures and b.jpg lands at index 1.
  images.append(Json::Value());
  images.append(KWEditorImages::RawDataEntry(CKWStringW(u"/p/a.png")));
  images.append("not an object");
  images.append(KWEditorImages::RawDataEntry(CKWStringW(u"/p/b.jpg")));
  CKWComPtr<IKWData> record;
  ASSERT_EQ(logic_->MakeCommitDataFromJson(u"T", u"text", u"<p>h</p>", images, &record), S_OK);
  EXPECT_EQ(U8(record->GetString(ItemKey::strTitle).str()), "T");
  EXPECT_EQ(U8(record->GetString(ItemKey::strText).str()), "text");
  EXPECT_EQ(U8(record->GetString(ItemKey::strHtml).str()), "<p>h</p>");
  CKWComPtr<IKWArray> all;
  ASSERT_EQ(record->GetArray(ItemKey::allImgList, &all), S_OK);
  ASSERT_EQ(all->GetCount(), 2u);
  CKWComPtr<IKWData> second;
  all->GetData(1, &second);
  EXPECT_EQ(U8(second->GetString(ItemKey::PicName).str()), "/p/b.jpg");
  // The real path is the entry's path with "OSRoot:" put in front.
  EXPECT_EQ(U8(second->GetString(ItemKey::PicRealPath).str()), "OSRoot:/p/b.jpg");

  CKWComPtr<IKWData> bare;
  // Without any images the record still holds an array, an empty one, so readers of the record can
  // ask for it without a special case.
  ASSERT_EQ(logic_->MakeCommitData(u"", u"", u"", nullptr, &bare), S_OK);
  CKWComPtr<IKWArray> none;
  ASSERT_EQ(bare->GetArray(ItemKey::allImgList, &none), S_OK) << "always present";
  EXPECT_EQ(none->GetCount(), 0u);
}

TEST_F(BaseEditorLogicTest, TextAtTheLimitCommitsOneMoreIsRefusedKeepingTheMarksAndSavedLocally) {
  Make<IKWEmbedRichEditor, IKWEmbedRichEditorLogic>();
  Show(Note(5, u"t", u""));
  // 100000 characters is the longest text that commits; the comparison is on the plain text, not
  // on the HTML.
  const std::u16string atLimit(100000, u'a');
  Type(u"<p>a</p>", atLimit);
  ASSERT_EQ(logic_->HandEditData(), S_OK);
  EXPECT_EQ(drafts_->Ops(), std::vector<std::string>{"CommitDrafts"});
  EXPECT_FALSE(NeedHand());

  // Forgets the first commit, so that the list checked below shows only what the refused text
  // caused.
  drafts_->Clear();
  Type(u"<p>b</p>", atLimit + u"b");
  ASSERT_TRUE(NeedHand());
  EXPECT_EQ(logic_->HandEditData(), E_FAIL);
  EXPECT_TRUE(client().HasLogLine("CKWBaseRichEditorLogic::CheckTextLimitLength! Failed[len=100001]"));
  EXPECT_TRUE(NeedHand()) << "the text still waits to be processed";
  EXPECT_TRUE(Edited()) << "and counts as edited";
  ASSERT_EQ(drafts_->Ops(), std::vector<std::string>{"SaveDrafts"}) << "saved locally, not committed";
  const auto saved = drafts_->Calls()[0];
  EXPECT_EQ(saved.lid, 5u);
  EXPECT_EQ(saved.Flags(), (std::vector<DWORD>{0, 1, 0}));
  // The local save keeps the whole text; nothing is cut down to the limit.
  EXPECT_EQ(saved.record->GetString(ItemKey::strText).GetLength(), 100001);
}

// ---- pictures ----

TEST_F(BaseEditorLogicTest, DroppingElevenFilesShowsTheLimitBoxAndTenArePictured) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  std::vector<CKWStringW> paths;
  for (int i = 0; i < 11; ++i) paths.emplace_back(Picture("p" + std::to_string(i) + ".png"));
  CKWStringW json;
  // Too many files refuse the whole drop with E_FAIL; it is not trimmed to the first ten. Files
  // left out for format or size, in the next test, still give S_OK.
  EXPECT_EQ(logic_->HandleDropImages(paths, &json), E_FAIL);
  EXPECT_TRUE(json.IsEmpty());
  EXPECT_EQ(TipOps(), std::vector<std::string>{"ShowNumLimitMsgBox"});

  tips_.Clear();
  // Leaves p0 to p9. The answer keeps the order of the drop, so its entry 9 is path 9.
  paths.pop_back();
  ASSERT_EQ(logic_->HandleDropImages(paths, &json), S_OK);
  const Json::Value answer = Parsed(json);
  ASSERT_EQ(answer.size(), 10u);
  EXPECT_EQ(answer[9]["rawData"].asString(), paths[9].ToUtf8());
  EXPECT_TRUE(TipOps().empty());
}

TEST_F(BaseEditorLogicTest, DroppedFilesThatAreNoPicturesOrTooLargeAreLeftOutWithTheirPrompt) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  const CKWStringW good(Picture("good.png"));
  const CKWStringW text(TextFile("notes.png"));
  const CKWStringW large(Picture("large.png", true));
  struct Case {
    const char* name;
    std::vector<CKWStringW> paths;
    int boxAnswer;
    // The -1 stands apart from 0 because the logic leaves the text empty when nothing is to be
    // inserted, instead of answering with an empty array.
    size_t inserted;  // pictures in the answer; -1: no answer at all
    std::vector<std::string> tips;
  };
  // A wrong format only prompts, and the rest goes in. For size it matters whether anything
  // remains: if every file is too large there is just a prompt, while a mix asks the user, where
  // answer 1 inserts the remaining picture and 2 drops them all.
  const Case cases[] = {
      {"a non-picture beside a picture", {text, good}, 1, 1, {"ShowPopupPrompt(Trovary_PopupPrompt_NoImageFormatFail)"}},
      {"all too large", {large}, 1, size_t(-1), {"ShowPopupPrompt(Trovary_PopupPrompt_ImageSizeFail)"}},
      {"some too large, the user goes on", {good, large}, 1, 1, {"ShowMultiPicTooBigMsgBox"}},
      {"some too large, the user stops", {good, large}, 2, size_t(-1), {"ShowMultiPicTooBigMsgBox"}},
  };
  // Each text is set to its own key, so the expected tips can name the key.
  client().SetText(u"Trovary_PopupPrompt_NoImageFormatFail", u"Trovary_PopupPrompt_NoImageFormatFail");
  client().SetText(u"Trovary_PopupPrompt_ImageSizeFail", u"Trovary_PopupPrompt_ImageSizeFail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tips_.Clear();
    // Must be set before the drop, since the box is answered while HandleDropImages runs.
    tips_.SetMsgBoxAnswer(c.boxAnswer);
    CKWStringW json;
    ASSERT_EQ(logic_->HandleDropImages(c.paths, &json), S_OK);
    if (c.inserted == size_t(-1)) {
      EXPECT_TRUE(json.IsEmpty());
    } else {
      const Json::Value answer = Parsed(json);
      ASSERT_EQ(answer.size(), c.inserted);
      EXPECT_EQ(answer[0]["rawData"].asString(), good.ToUtf8());
    }
    EXPECT_EQ(TipOps(), c.tips);
  }
}

TEST_F(BaseEditorLogicTest, ElevenPicturesInTheDialogShowTheLimitBoxAndKeepItOpenTenPass) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  std::vector<std::u16string> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back(Picture("d" + std::to_string(i) + ".png"));
  const std::vector<std::u16string> ten(eleven.begin(), eleven.end() - 1);
  // Both selections are meant for the same dialog: the eleven are refused while it is open, and
  // the ten are then taken from the queue. That is why the log below has one entry with one
  // refusal.
  Util::Shell::PushOpenFileSelection(eleven);
  Util::Shell::PushOpenFileSelection(ten);
  PWVariant result;
  ASSERT_EQ(logic_->HandleLocalImgByUserSel(&result), S_OK);
  const auto log = Util::Shell::GetOpenFileLog();
  ASSERT_EQ(log.size(), 1u) << "one dialog";
  EXPECT_EQ(log[0].refused, 1u) << "the eleven were sent back";
  EXPECT_EQ(log[0].paths.size(), 10u);
  EXPECT_EQ(U8(log[0].title), "选择图片");
  EXPECT_EQ(log[0].flags, 0x81A00u | 0x8002Cu);
  // The name and the pattern are separated by a NUL. It is added as a character, because a string
  // built from a literal would end at the first NUL.
  EXPECT_EQ(U8(log[0].filter), std::string("图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png)") + '\0' +
                                   "*.bmp;*.jpg;*.jpeg;*.gif;*.png;");
  EXPECT_EQ(TipOps(), std::vector<std::string>{"ShowNumLimitMsgBox"});
  ASSERT_EQ(result.vt, kPWVtBstr);
  const Json::Value answer = Parsed(result.bstrVal);
  ASSERT_EQ(answer.size(), 10u);
  EXPECT_EQ(answer[0]["rawData"].asString(), CKWStringW(ten[0]).ToUtf8());
  EXPECT_EQ(Reports(), std::vector<std::string>{"0x8003ECA"});
}

TEST_F(BaseEditorLogicTest, ACanceledDialogAnswersNothingAndLargePicturesAreAskedAbout) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  // Canceling is not an error: the call returns S_OK and leaves the variant empty, which is how
  // the page learns that there is nothing to insert.
  Util::Shell::PushOpenFileCancel();
  PWVariant result;
  ASSERT_EQ(logic_->HandleLocalImgByUserSel(&result), S_OK);
  EXPECT_EQ(result.vt, kPWVtEmpty);
  EXPECT_FALSE(client().HasLogLine("LocalImageDialog::Open"));

  // The only picture chosen is too large, so nothing remains and the user gets the prompt, not the
  // question box.
  Util::Shell::PushOpenFileSelection({Picture("big.png", true)});
  client().SetText(u"Trovary_PopupPrompt_ImageSizeFail", u"Trovary_PopupPrompt_ImageSizeFail");
  ASSERT_EQ(logic_->HandleLocalImgByUserSel(&result), S_OK);
  EXPECT_EQ(result.vt, kPWVtEmpty) << "nothing left to insert";
  EXPECT_EQ(TipOps(), std::vector<std::string>{"ShowPopupPrompt(Trovary_PopupPrompt_ImageSizeFail)"});
  EXPECT_EQ(logic_->HandleLocalImgByUserSel(nullptr), E_FAIL);
}

// ---- the page's other requests ----

TEST_F(BaseEditorLogicTest, OnlyWebAddressesAreOpenedForThePage) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  // Only http and https pass. Script, local file and the client's own page addresses are refused,
  // as is an empty one, and a refused address must not reach the shell at all.
  const struct {
    const char16_t* url;
    bool opened;
  } cases[] = {
      {u"https://example.org/a", true}, {u"http://example.org/", true},  {u"javascript:alert(1)", false},
      {u"file:///etc/passwd", false},   {u"vela://kwfile//x", false},    {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.url));
    // Empties the list, so the count below belongs to this row alone.
    Util::URL::TakeOpenedUrls();
    EXPECT_EQ(SUCCEEDED(logic_->OpenUrl(c.url)), c.opened);
    EXPECT_EQ(Util::URL::TakeOpenedUrls().size(), c.opened ? 1u : 0u);
  }
  EXPECT_TRUE(client().HasLogLine("CKWBaseRichEditorLogic::OpenUrl!not a web address"));
}

TEST_F(BaseEditorLogicTest, AClickInTheEditAreaFiresTheEditorEventUnderTheEditorsWindow) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  Show(Note(9, u"t", u"<p>x</p>"));
  DWORD hwnd = 0;
  editor_->GetHWND(&hwnd);
  CKWComPtr<IKWEventHandler> handler;
  KWCreateObject<EventRecorder>(&handler);
  // Events are keyed by window handle, so the recorder hears the click only if it subscribes under
  // the editor's own handle.
  CKWEventCenter::GetInstance()->Subscribe(hwnd, handler);
  page_->CallModule(u"NotifyClickEditArea", {});
  // Event 26, with the 9 given to Note above as its second value.
  EXPECT_EQ(static_cast<EventRecorder*>(handler.get())->heard, std::vector<std::string>{"26:9:cid-1"});
  EXPECT_TRUE(page_->Document().editable) << "the personal editor starts editing";
  // The event center is a singleton; without this the recorder would stay subscribed after the
  // test.
  CKWEventCenter::GetInstance()->RemoveKey(hwnd);
}

TEST_F(BaseEditorLogicTest, UndoAndFontFormatRequestsAreReported) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  PWVariant unused;
  EXPECT_EQ(logic_->OnRequireUndo(&unused), S_OK);
  EXPECT_EQ(logic_->OnRequireFontFormat(&unused), S_OK);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"0x8004CBD", "0x8003ECC"}));
  // These two are left unimplemented for this logic, and callers have to expect E_NOTIMPL.
  EXPECT_EQ(logic_->OnHtmlContentLoadDone(), E_NOTIMPL);
  EXPECT_EQ(logic_->ReportCommit(TRUE), E_NOTIMPL);
}

TEST_F(BaseEditorLogicTest, ADoubleClickedPictureOpensInTheViewerWithTheNotesOtherPictures) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  const PWVariant list = PWVariant::String(u"[]");
  // Must run before the viewer service is registered below; afterwards the same call would find
  // it.
  EXPECT_EQ(logic_->OnDbClickImage(u"/x.png", list), E_FAIL) << "no viewer";
  CKWComPtr<IKWGlobalValueService> viewer;
  ASSERT_EQ(KWCreateGlobalValueService(&viewer), S_OK);
  client().Core()->RegisterService(SID_KWGlobalValueService, viewer);
  const std::u16string a = Picture("a.png"), b = Picture("b.png");
  const std::u16string gone = CKWStringW::FromUtf8(folder_ + "/gone.png").str();
  const auto json = [](const std::vector<std::u16string>& paths) {
    Json::Value list(Json::arrayValue);
    for (const auto& p : paths) list.append(CKWStringW(p).ToUtf8());
    // A number in every list checks that entries which are not strings are passed over: {gone, a,
    // b, 7} counts as 2.
    list.append(7);
    return PWVariant::String(KWEditorImages::JsonToText(list).str());
  };
  struct Case {
    const char* name;
    std::u16string clicked;
    std::vector<std::u16string> list;
    std::string opened;  // empty: nothing opened
    size_t count;
  };
  // Pictures whose file is missing leave the list. If the clicked one is among them, the first
  // remaining picture opens in its place, so clicking "gone" opens a. With none left nothing
  // opens, yet the call still returns S_OK.
  const Case cases[] = {
      {"the clicked picture", b, {gone, a, b}, CKWStringW(b).ToUtf8(), 2},
      {"its file is gone", gone, {gone, a, b}, CKWStringW(a).ToUtf8(), 2},
      {"no picture left", gone, {gone}, "", 0},
  };
  CKWComPtr<IKWGlobalValueScript> script = viewer.As<IKWGlobalValueScript>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script keeps the openings of all rows, so each row counts only what it adds.
    const size_t before = script->Opened().size();
    ASSERT_EQ(logic_->OnDbClickImage(c.clicked.c_str(), json(c.list)), S_OK);
    const auto opened = script->Opened();
    ASSERT_EQ(opened.size() - before, c.opened.empty() ? 0u : 1u);
    if (c.opened.empty()) continue;
    const KWGlobalValueOpen& o = opened.back();
    EXPECT_EQ(o.path.ToUtf8(), c.opened);
    EXPECT_EQ(o.kind, 6u);
    EXPECT_EQ(o.data->GetString("g_strOpenpic").ToUtf8(), c.opened);
    CKWComPtr<IKWArray> pictures;
    ASSERT_EQ(o.data->GetArray("g_pArrPicData", &pictures), S_OK);
    EXPECT_EQ(pictures->GetCount(), c.count);
  }
  // A list that is not JSON does not fail the call.
  EXPECT_EQ(logic_->OnDbClickImage(a.c_str(), PWVariant::String(u"not json")), S_OK);
  client().Core()->UnregisterService(SID_KWGlobalValueService);
}

TEST_F(BaseEditorLogicTest, AScreenCaptureIsSavedAsAJpegOfTheTemporaryImageFolder) {
  Make<IKWWebRichEditor, IKWRichEditorLogic>();
  PWVariant result;
  EXPECT_EQ(logic_->HandleScreenSnap(&result), E_FAIL) << "no capture service";
  CKWComPtr<IKWScreenCaptureService> capture;
  ASSERT_EQ(KWCreateScreenCaptureService(&capture), S_OK);
  client().Core()->RegisterService(SID_KWScreenCaptureService, capture);
  CKWComPtr<IKWScreenCaptureScript> script = capture.As<IKWScreenCaptureScript>();
  // The store mounts the temporary image folder; here the test does.
  ASSERT_EQ(FS::AddFileSystem(1, CKWStringW::FromUtf8(folder_ + "/temp").c_str(), u"TrovaryTempImagePath:"), S_OK);
  KWBitmap shot;
  shot.width = 4;
  shot.height = 3;
  // Four bytes a pixel: 4 x 3 x 4 = 48.
  shot.pixels.assign(48, 0x40);

  // Drops what the attempt without a service may have reported, so the lists below start at this
  // capture.
  listeners_->Clear();
  script->QueueCapture(shot);
  ASSERT_EQ(logic_->HandleScreenSnap(&result), S_OK);
  ASSERT_EQ(result.vt, kPWVtBstr);
  const std::string path = Parsed(result.bstrVal)["rawData"].asString();
  KWPictureInfo info;
  ASSERT_EQ(KWPicture::ReadInfo(path, &info), S_OK);
  EXPECT_EQ(info.format, KWPictureFormat::Jpeg);
  EXPECT_EQ(info.width, 4);
  // A find result of 0 means the file's path begins with the resolved temporary folder.
  EXPECT_EQ(CKWStringW::FromUtf8(path).str().find(FS::ConvertToPureFile(u"TrovaryTempImagePath:").str()), 0u);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"0x8003ECB", "0x800550B"}));

  listeners_->Clear();
  // Clears the earlier answer; otherwise the check for an empty variant would see the first
  // capture's text.
  result = PWVariant();
  script->QueueFailure(E_FAIL);
  EXPECT_EQ(logic_->HandleScreenSnap(&result), E_FAIL) << "the user gave up";
  EXPECT_EQ(result.vt, kPWVtEmpty);
  EXPECT_EQ(Reports(), std::vector<std::string>{"0x8003ECB"});

  listeners_->Clear();
  script->QueueCapture(shot);
  // With the alias gone the capture itself succeeds but the save fails. The reports show how far
  // each attempt got: 0x8003ECB on every request, 0x800550B once there is a capture, and 0x800550C
  // when it could not be saved.
  FS::RemoveFileSystem(u"TrovaryTempImagePath:");
  EXPECT_EQ(logic_->HandleScreenSnap(&result), E_FAIL) << "nowhere to save it";
  EXPECT_EQ(Reports(), (std::vector<std::string>{"0x8003ECB", "0x800550B", "0x800550C"}));
  EXPECT_TRUE(client().HasLogLine("CKWBaseRichEditorLogic::have hDib SaveImage Failed"));
  Shell::Clipboard::Reset();
  client().Core()->UnregisterService(SID_KWScreenCaptureService);
}

}  // namespace
}  // namespace editorlogictest

/*
 * Calls the report methods of CKWDataReport and compares the ids that reach recording listeners
 * with tables of expected ids. A table row pairs a method with its ids; a test loops over the
 * rows, calls the method on the shared reporter instance and drains the recorder, so the next row
 * starts with an empty journal. The recorder has to exist before the first call whose ids are
 * wanted. The dispatcher test looks its expected ids up in the same tables, so routing is checked
 * against the values of the direct calls. The item action tests put their own item lookup in front
 * of the store.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/basalt/KWData.h"
#include "core/base/KWModuleContext.h"
#include "core/reports/DataReport.h"
#include "core/store/KWCollectDataCenter.h"
#include "testing/client/KWClientFixture.h"
#include "testing/module/RecordingListeners.h"

namespace {

using Ids = std::vector<std::u16string>;

// The ids that reached the report listener since the last call, in order.
Ids TakeSent(KWRecordingListeners& listeners) {
  // Takes text argument 0 of the recorded OnReport events, then empties the whole journal, events
  // of other names included. Two calls with no report between them give an empty second list,
  // which is how the tests show that nothing was sent.
  Ids ids;
  for (const KWRecordedEvent& e : listeners.Named("OnReport")) ids.push_back(e.Text(0));
  listeners.Clear();
  return ids;
}

// Expands to two initializers, the method's name as text and its member pointer, which fill the
// first two fields of a row. Both come from one token, so the name shown in a failure can't differ
// from the method called.
#define OP(name) #name, &CKWDataReport::name

struct PlainCase {
  const char* op;
  // A member pointer, so a call needs an object and the ->* operator. Only methods with exactly
  // this signature fit; those with an argument belong in the other tables.
  HRESULT (CKWDataReport::*call)();
  const char16_t* id;
};

// The ids follow no rule that could be computed from the row order: ReportMoveToFolderMenu has
// 0x8005480 while the next row, ReportMoveToNewFolderMenu, has 0x800547F. That is why they are
// written out one by one.
const PlainCase kPlain[] = {
    {OP(ReportCollectViewerPicture), u"0x80039F6"},
    {OP(ReportCollectViewerPictureDirect), u"0x80039F7"},
    {OP(ReportCollectEmoticon), u"0x80039F8"},
    {OP(ReportCollectChatLink), u"0x8003E30"},
    {OP(ReportCollectByModuleApi), u"0x800406C"},
    {OP(ReportCollectFromModule), u"0x8004007"},
    {OP(ReportExtHandlerA), u"0x8003EBD"},
    {OP(ReportExtHandlerB), u"0x8003EC4"},
    {OP(ReportMainMenuItem), u"0x8003EC3"},
    {OP(ReportFileTooBig), u"0x8004005"},
    {OP(ReportPicFastUploadHit), u"0x8003AC5"},
    {OP(ReportLoadMore), u"0x800406D"},
    {OP(ReportKeywordSearch), u"0x8005156"},
    {OP(ReportSyncFromServer), u"0x8005157"},
    {OP(ReportScheduleDownloads), u"0x8003C6D"},
    {OP(ReportGroupCollectionOpen), u"0x80057F9"},
    {OP(ReportDeleteFromList), u"0x80039FC"},
    {OP(ReportDeleteFromProfile), u"0x80039FD"},
    {OP(ReportItemClick), u"0x80039FE"},
    {OP(ReportLocationViewEvent100), u"0x8003EB7"},
    {OP(ReportLocationViewEvent102), u"0x8003EB6"},
    {OP(ReportOpenLinkKind2), u"0x8003EB9"},
    {OP(ReportSyncBtnClick), u"0x8003EC5"},
    {OP(ReportNewItemBtnClick), u"0x8003EC8"},
    {OP(ReportMainWndMaximized), u"0x8003EC6"},
    {OP(ReportServerPushTipClick), u"0x8004006"},
    {OP(ReportSettingMenuWebAsst), u"0x8004CB1"},
    {OP(ReportSettingMenuOlAsst), u"0x8004CB2"},
    {OP(ReportSettingMenuHelp), u"0x8004CB3"},
    {OP(ReportEditorGuideTipResult), u"0x8004CB4"},
    {OP(ReportAsstGuideTipShown), u"0x8004CB5"},
    {OP(ReportAsstGuideTipResult), u"0x8004CB6"},
    {OP(ReportNewFolderCmd), u"0x8005482"},
    {OP(ReportAddFolder), u"0x8005476"},
    {OP(ReportRenameFolder), u"0x8005477"},
    {OP(ReportDeleteFolder), u"0x8005478"},
    {OP(ReportMoveToFolderMenu), u"0x8005480"},
    {OP(ReportMoveToNewFolderMenu), u"0x800547F"},
    {OP(ReportDropOnFolder), u"0x8005481"},
    {OP(ReportFirstUseTips), u"0x8003EC0"},
    {OP(ReportWebEditWndOpen), u"0x8003EC7"},
    {OP(ReportEditorWndMaximized), u"0x8003EC9"},
    {OP(ReportInsertLocalImage), u"0x8003ECA"},
    {OP(ReportInsertImageData), u"0x8003ECB"},
    {OP(ReportEditorActionA), u"0x8003ECC"},
    {OP(ReportEditorActionB), u"0x8004CBD"},
    {OP(ReportWebEditorCommitA), u"0x8003ECD"},
    {OP(ReportWebEditorCommitB), u"0x8003ECE"},
    {OP(ReportWebEditorCommit), u"0x8003ED2"},
    {OP(ReportBPEditWndOpen), u"0x8004CAF"},
    {OP(ReportBPEditWndClose0), u"0x8003ECF"},
    {OP(ReportBPEditWndCloseType5), u"0x8004CB0"},
    {OP(ReportBPEditWndClose1), u"0x8003ED0"},
    {OP(ReportBPEditWndClose2), u"0x8003ED1"},
    {OP(ReportEditWndOpenFromMain), u"0x80045F0"},
    {OP(ReportSaveDraft), u"0x8004CBC"},
    {OP(ReportDraftsUiEvent7), u"0x8004CBB"},
};

// The ids for nChatType 1, 2, 3.
struct ChatCase {
  const char* op;
  HRESULT (CKWDataReport::*call)(int);
  // Slot 0 belongs to chat type 1, so readers index with the type minus one. The ids needn't rise
  // with the type: ReportSelectionTextByKind has EA, EC, EB as its last digits for types 1, 2, 3,
  // and ReportCollectLocationByKind counts downwards.
  const char16_t* ids[3];
};

// The names also serve as lookup keys for ChatOp, which returns the first match, so a name may
// stand here once only.
const ChatCase kChat[] = {
    {OP(ReportSelectionTextByKind), {u"0x80039EA", u"0x80039EC", u"0x80039EB"}},
    {OP(ReportCollectChatMsgByKind), {u"0x80039F0", u"0x80039F2", u"0x80039F1"}},
    {OP(ReportSelectionPictureByKind), {u"0x8003C12", u"0x8003C14", u"0x8003C13"}},
    {OP(ReportSelectionRichByKind), {u"0x8003C15", u"0x8003C17", u"0x8003C16"}},
    {OP(ReportSelectionLinkByKind), {u"0x8003C18", u"0x8003C1A", u"0x8003C19"}},
    {OP(ReportMsgTextByKind), {u"0x8003BF8", u"0x8003C02", u"0x8003BFD"}},
    {OP(ReportMsgPictureByKind), {u"0x8003BF9", u"0x8003C03", u"0x8003BFE"}},
    {OP(ReportMsgRichByKind), {u"0x8003BFA", u"0x8003C04", u"0x8003BFF"}},
    {OP(ReportMsgLinkByKind), {u"0x8003BFB", u"0x8003C05", u"0x8003C00"}},
    {OP(ReportMsgVoiceByKind), {u"0x8003BFC", u"0x8003C06", u"0x8003C01"}},
    {OP(ReportCollectFromWebFormByKind), {u"0x80039ED", u"0x80039EF", u"0x80039EE"}},
    {OP(ReportFormPictureByKind), {u"0x8003C1B", u"0x8003C1D", u"0x8003C1C"}},
    {OP(ReportFormRichByKind), {u"0x8003C1E", u"0x8003C20", u"0x8003C1F"}},
    {OP(ReportFormLinkByKind), {u"0x8003C21", u"0x8003C23", u"0x8003C22"}},
    {OP(ReportCollectChatImageByKind), {u"0x80039F3", u"0x80039F5", u"0x80039F4"}},
    {OP(ReportCollectEmoticonFileByKind), {u"0x8003C24", u"0x8003C26", u"0x8003C25"}},
    {OP(ReportCollectAudioFileByKind), {u"0x8003ABC", u"0x8003ABD", u"0x8003ABE"}},
    {OP(ReportCollectLinkByKind), {u"0x80039F9", u"0x80039FA", u"0x80039FB"}},
    {OP(ReportCollectLocationByKind), {u"0x8004430", u"0x800442F", u"0x800442E"}},
};

// The ids for nResult 0, 1, 2, 3.
struct ResultCase {
  const char* op;
  HRESULT (CKWDataReport::*call)(int);
  // The result is the index itself, without the shift that chat types need. The fourth id often
  // lies apart from the first three: ReportPullListResult has 0x8003A00 to 0x8003A02 for 0 to 2,
  // but 0x8003C27 for 3.
  const char16_t* ids[4];
};

// Results 1 and 2 are in rising order in some rows and swapped in others. ReportGetContentResult
// gives 0x8003A04 and 0x8003A05, ReportDeleteResult gives 0x8003A08 and 0x8003A07. Sorting a row
// or deriving it from its first id would therefore break the check.
const ResultCase kResult[] = {
    {OP(ReportPullListResult), {u"0x8003A00", u"0x8003A01", u"0x8003A02", u"0x8003C27"}},
    {OP(ReportGetSummaryResult), {u"0x800406E", u"0x800406F", u"0x8004070", u"0x8004071"}},
    {OP(ReportGetContentResult), {u"0x8003A03", u"0x8003A04", u"0x8003A05", u"0x8003C28"}},
    {OP(ReportDeleteResult), {u"0x8003A06", u"0x8003A08", u"0x8003A07", u"0x8003C29"}},
    {OP(ReportPicUploadResult), {u"0x8003A09", u"0x8003A0B", u"0x8003A0A", u"0x8003C2A"}},
    {OP(ReportPicDownloadResult), {u"0x8003A0C", u"0x8003A0E", u"0x8003A0D", u"0x8003C2C"}},
    {OP(ReportPicFastUploadResult), {u"0x8003AC2", u"0x8003AC4", u"0x8003AC3", u"0x8003C2B"}},
    {OP(ReportAddTextResult), {u"0x8003A12", u"0x8003A14", u"0x8003A13", u"0x8003C2E"}},
    {OP(ReportAddLinkResult), {u"0x8003A15", u"0x8003A17", u"0x8003A16", u"0x8003C2F"}},
    {OP(ReportAddPictureResult), {u"0x8003A0F", u"0x8003A11", u"0x8003A10", u"0x8003C2D"}},
    {OP(ReportAddRichMediaResult), {u"0x8003A18", u"0x8003A1A", u"0x8003A19", u"0x8003C30"}},
    {OP(ReportAddAudioResult), {u"0x8003ABF", u"0x8003AC1", u"0x8003AC0", u"0x8003C31"}},
    {OP(ReportAddLocationResult), {u"0x8004431", u"0x8004433", u"0x8004432", u"0x8004434"}},
    {OP(ReportModifyItemResult), {u"0x8004D2D", u"0x8004D2F", u"0x8004D2E", u"0x8004D30"}},
    {OP(ReportGetFoldersResult), {u"0x8005459", u"0x800545A", u"0x800545B", u"0x800545C"}},
    {OP(ReportAddFolderResult), {u"0x800545D", u"0x800545E", u"0x800545F", u"0x8005460"}},
    {OP(ReportModifyFolderResult), {u"0x8005461", u"0x8005462", u"0x8005463", u"0x8005464"}},
    {OP(ReportDeleteFolderResult), {u"0x8005465", u"0x8005466", u"0x8005467", u"0x8005468"}},
    {OP(ReportMoveToFolderResult), {u"0x8005469", u"0x800546A", u"0x800546B", u"0x800546C"}},
    {OP(ReportGetMovementsResult), {u"0x800546D", u"0x800546E", u"0x800546F", u"0x8005470"}},
    {OP(ReportFileFastUploadResult), {u"0x80055CD", u"0x80055CE", u"0x80055CF", u"0x80055D0"}},
    {OP(ReportFileDownloadResult), {u"0x80055F3", u"0x80055F5", u"0x80055F4", u"0x80055F6"}},
    {OP(ReportGroupPullListResult), {u"0x800581E", u"0x800581F", u"0x8005820", u"0x8005821"}},
    {OP(ReportGroupGetSummaryResult), {u"0x8005822", u"0x8005823", u"0x8005824", u"0x8005825"}},
    {OP(ReportGroupGetContentResult), {u"0x8005826", u"0x8005827", u"0x8005828", u"0x8005829"}},
    {OP(ReportGroupDeleteResult), {u"0x800582A", u"0x800582B", u"0x800582C", u"0x800582D"}},
    {OP(ReportGroupAddTextResult), {u"0x800582E", u"0x800582F", u"0x8005830", u"0x8005831"}},
    {OP(ReportGroupAddPictureResult), {u"0x8005832", u"0x8005833", u"0x8005834", u"0x8005835"}},
    {OP(ReportGroupAddRichMediaResult), {u"0x8005836", u"0x8005837", u"0x8005838", u"0x8005839"}},
    {OP(ReportGroupAddLinkResult), {u"0x800583A", u"0x800583B", u"0x800583C", u"0x800583D"}},
    {OP(ReportGroupAddAudioResult), {u"0x800583E", u"0x800583F", u"0x8005840", u"0x8005841"}},
    {OP(ReportGroupPicFastUploadResult), {u"0x8005842", u"0x8005843", u"0x8005844", u"0x8005845"}},
    {OP(ReportGroupPicUploadResult), {u"0x8005846", u"0x8005847", u"0x8005848", u"0x8005849"}},
    {OP(ReportGroupPicDownloadResult), {u"0x800584A", u"0x800584B", u"0x800584C", u"0x800584D"}},
};

#undef OP

// Expected id for each probed argument; null: nothing is sent.
struct KeyedCase {
  const char* op;
  // The methods behind these rows take DWORD, BOOL or int, which no single member pointer type can
  // hold. A callable with an int64_t argument covers them, and 64 bits hold both -1 and 0xFFFFFFFE
  // unchanged until the lambda narrows the value.
  std::function<HRESULT(CKWDataReport*, int64_t)> call;
  std::vector<std::pair<int64_t, const char16_t*>> probes;
};

const std::vector<KeyedCase>& KeyedCases() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // The casts in the lambdas matter for the probes: -1 reaches ReportSelectFolder as 0xFFFFFFFF
  // and selects 0x8005483, while its neighbour 0xFFFFFFFE gets the id for other folders. For the
  // BOOL methods 2 and -1 count as true. Values outside a list behave in two ways:
  // ReportFromBrowser falls back to 0x80045F1, ReportGuideTipsByKind sends nothing.
  static const std::vector<KeyedCase> cases = {
      {"ReportCollectChatMsgType",
       [](CKWDataReport* r, int64_t v) { return r->ReportCollectChatMsgType(static_cast<DWORD>(v)); },
       {{1, u"0x80057F5"}, {2, u"0x80057F8"}, {3, u"0x80057F4"}, {5, u"0x80057F6"}, {6, u"0x80057F7"},
        {0, u"0x80057F3"}, {4, u"0x80057F3"}, {7, u"0x80057F3"}, {8, u"0x80057F3"}}},
      {"ReportSelectCategory",
       [](CKWDataReport* r, int64_t v) { return r->ReportSelectCategory(static_cast<DWORD>(v)); },
       {{0, u"0x8004417"}, {4, u"0x8004419"}, {16, u"0x800441A"}, {256, u"0x8004418"}, {512, u"0x800441B"},
        {1024, u"0x800441C"}, {2048, u"0x800441D"}, {1, nullptr}, {8, nullptr}, {0x80000000, nullptr}}},
      {"ReportSelectFolder",
       [](CKWDataReport* r, int64_t v) { return r->ReportSelectFolder(static_cast<DWORD>(v)); },
       {{-1, u"0x8005483"}, {0, u"0x8005484"}, {5, u"0x8005485"}, {1, u"0x8005485"},
        {0xFFFFFFFE, u"0x8005485"}}},
      {"ReportMoveItems",
       [](CKWDataReport* r, int64_t v) { return r->ReportMoveItems(static_cast<BOOL>(v)); },
       {{1, u"0x8005479"}, {0, u"0x800547A"}, {2, u"0x8005479"}}},
      {"ReportDeleteItems",
       [](CKWDataReport* r, int64_t v) { return r->ReportDeleteItems(static_cast<BOOL>(v)); },
       {{1, u"0x800547B"}, {0, u"0x800547C"}, {-1, u"0x800547B"}}},
      {"ReportGuideTipsByKind",
       [](CKWDataReport* r, int64_t v) { return r->ReportGuideTipsByKind(static_cast<int>(v)); },
       {{1, u"0x8003CC8"}, {3, u"0x8004814"}, {4, u"0x8004816"}, {2, nullptr}, {0, nullptr}, {5, nullptr}}},
      {"ReportTipWindowByKind",
       [](CKWDataReport* r, int64_t v) { return r->ReportTipWindowByKind(static_cast<int>(v)); },
       {{1, u"0x8003CC9"}, {3, u"0x8004815"}, {4, u"0x8004817"}, {2, nullptr}, {0, nullptr}, {5, nullptr}}},
      {"ReportBPCollectType",
       [](CKWDataReport* r, int64_t v) { return r->ReportBPCollectType(static_cast<int>(v)); },
       {{1, u"0x80045F8"}, {2, u"0x80045F9"}, {3, u"0x80045FA"}, {4, u"0x80045FB"}, {0, nullptr},
        {5, nullptr}}},
      {"ReportBPCollectLoad",
       [](CKWDataReport* r, int64_t v) { return r->ReportBPCollectLoad(static_cast<int>(v)); },
       {{1, u"0x80045FC"}, {2, u"0x80045FD"}, {3, u"0x80045FE"}, {4, u"0x80045FF"}, {0, nullptr},
        {5, nullptr}}},
      {"ReportFromBrowser",
       [](CKWDataReport* r, int64_t v) { return r->ReportFromBrowser(static_cast<int>(v)); },
       {{1, u"0x80045F4"}, {2, u"0x80045F2"}, {3, u"0x80045F3"}, {4, u"0x80045F6"}, {5, u"0x8004612"},
        {6, u"0x8004613"}, {7, u"0x8004614"}, {10, u"0x8004615"}, {11, u"0x80046C1"}, {12, u"0x80046C0"},
        {13, u"0x8004616"}, {0, u"0x80045F1"}, {8, u"0x80045F1"}, {9, u"0x80045F1"}, {14, u"0x80045F1"},
        {-1, u"0x80045F1"}}},
  };
  return cases;
}

const ResultCase& ResultOp(const std::string& op) {
  // The comparison is between a std::string and a C string, so it compares characters and not
  // addresses.
  for (const ResultCase& c : kResult)
    if (op == c.op) return c;
  // A reference must be returned even for an unknown name. The failure is recorded without
  // stopping the test, and the first row stands in; whatever is compared with it afterwards can't
  // turn the test green again.
  ADD_FAILURE() << "no result report " << op;
  return kResult[0];
}

const ChatCase& ChatOp(const std::string& op) {
  // The same search as in ResultOp, over the rows whose ids start at chat type 1; the caller has
  // to subtract one before it indexes the result.
  for (const ChatCase& c : kChat)
    if (op == c.op) return c;
  ADD_FAILURE() << "no chat report " << op;
  return kChat[0];
}

// Adds no state of its own. It gives the tests their suite name and is the base on which
// ItemTypeActionTest builds its lookup.
class DataReportTest : public KWClientFixture {};

TEST_F(DataReportTest, TableCoversEveryReportOperation) {
  // 57 without argument, 19 by chat type, 34 by result, 10 by a value list, 3 dispatchers and the
  // item action report: 124 operations.
  EXPECT_EQ(57u, std::size(kPlain));
  // The sizes are literals on purpose: the loops below run over whatever the tables hold, so a
  // dropped row would otherwise go unnoticed. Adding a row means raising its number here.
  EXPECT_EQ(19u, std::size(kChat));
  EXPECT_EQ(34u, std::size(kResult));
  EXPECT_EQ(10u, KeyedCases().size());
}

TEST_F(DataReportTest, EveryOperationWithoutArgumentSendsItsId) {
  KWRecordingListeners listeners;
  for (const PlainCase& c : kPlain) {
    SCOPED_TRACE(c.op);
    // The parentheses around the ->* expression are required, because a function call binds
    // tighter than ->*.
    EXPECT_EQ(S_OK, (CKWDataReport::GetInstance()->*c.call)());
    // Comparing whole lists demands exactly one id, so a method that sent its id twice or sent a
    // second one would fail here.
    EXPECT_EQ(Ids{c.id}, TakeSent(listeners));
  }
}

TEST_F(DataReportTest, ChatTypeReportsSendTheIdOfTheirChatTypeOnly) {
  KWRecordingListeners listeners;
  for (const ChatCase& c : kChat) {
    SCOPED_TRACE(c.op);
    // Runs one step beyond both ends of the valid range 1 to 3, so -1, 0 and 4 show that an
    // unknown chat type still returns S_OK but sends nothing.
    for (int chat = -1; chat <= 4; ++chat) {
      SCOPED_TRACE(chat);
      EXPECT_EQ(S_OK, (CKWDataReport::GetInstance()->*c.call)(chat));
      Ids expected;
      // For ReportSelectionTextByKind and chat type 2 this takes ids[1], which is 0x80039EC.
      // Outside 1 to 3 the list stays empty, and the guard also keeps the index within the three
      // slots.
      if (chat >= 1 && chat <= 3) expected.push_back(c.ids[chat - 1]);
      EXPECT_EQ(expected, TakeSent(listeners));
    }
  }
}

TEST_F(DataReportTest, ResultReportsSendTheIdOfResultsZeroToThreeOnly) {
  KWRecordingListeners listeners;
  for (const ResultCase& c : kResult) {
    SCOPED_TRACE(c.op);
    // Here 0 is a valid result, unlike chat type 0, so just -1 and 4 are the values expected to
    // send nothing.
    for (int result = -1; result <= 4; ++result) {
      SCOPED_TRACE(result);
      EXPECT_EQ(S_OK, (CKWDataReport::GetInstance()->*c.call)(result));
      Ids expected;
      // For ReportDeleteResult and result 1 this expects ids[1], 0x8003A08, with no offset.
      if (result >= 0 && result <= 3) expected.push_back(c.ids[result]);
      EXPECT_EQ(expected, TakeSent(listeners));
    }
  }
}

TEST_F(DataReportTest, DeleteResultIdsAreNotInResultOrder) {
  KWRecordingListeners listeners;
  CKWDataReport* reporter = CKWDataReport::GetInstance();
  // Six calls go out before the recorder is read once. The ids are spelled out below instead of
  // taken from kResult, so a wrongly reordered table row can't hide a wrong order in the reporter.
  // The calls with 4 and -1 must add nothing to the four ids.
  for (int result : {0, 1, 2, 3, 4, -1}) reporter->ReportDeleteResult(result);
  EXPECT_EQ((Ids{u"0x8003A06", u"0x8003A08", u"0x8003A07", u"0x8003C29"}), TakeSent(listeners));
}

TEST_F(DataReportTest, ValueListReportsPickTheIdOfTheValueOrTheirIdForOthers) {
  KWRecordingListeners listeners;
  for (const KeyedCase& c : KeyedCases()) {
    SCOPED_TRACE(c.op);
    for (const auto& [value, id] : c.probes) {
      SCOPED_TRACE(value);
      EXPECT_EQ(S_OK, c.call(CKWDataReport::GetInstance(), value));
      // A null id in a probe means an empty list. The test of the pointer comes first because a
      // string can't be built from null.
      EXPECT_EQ(id ? Ids{id} : Ids{}, TakeSent(listeners));
    }
  }
}

TEST_F(DataReportTest, DispatchersPassTheirArgumentToTheReportOfTheItemType) {
  // A row names the report to which an item type is forwarded, separately for the three
  // dispatchers. Null means that the dispatcher sends nothing for the type, whatever the argument.
  // Type 8 has a route for ReportAddItemResult alone, and types 0, 4, 7 and 9 have none.
  struct Route {
    DWORD itemType;
    const char* addOp;       // ReportAddItemResult
    const char* collectOp;   // ReportCollectByItemType
    const char* groupAddOp;  // ReportGroupAddItemResult
  } routes[] = {
      {0, nullptr, nullptr, nullptr},
      {1, "ReportAddTextResult", "ReportMsgTextByKind", "ReportGroupAddTextResult"},
      {2, "ReportAddLinkResult", "ReportMsgLinkByKind", "ReportGroupAddLinkResult"},
      {3, "ReportAddPictureResult", "ReportMsgPictureByKind", "ReportGroupAddPictureResult"},
      {4, nullptr, nullptr, nullptr},
      {5, "ReportAddRichMediaResult", "ReportMsgRichByKind", "ReportGroupAddRichMediaResult"},
      {6, "ReportAddAudioResult", "ReportMsgVoiceByKind", "ReportGroupAddAudioResult"},
      {7, nullptr, nullptr, nullptr},
      {8, "ReportAddLocationResult", nullptr, nullptr},
      {9, nullptr, nullptr, nullptr},
  };
  KWRecordingListeners listeners;
  CKWDataReport* reporter = CKWDataReport::GetInstance();
  for (const Route& r : routes) {
    SCOPED_TRACE(r.itemType);
    for (int arg = -1; arg <= 4; ++arg) {
      SCOPED_TRACE(arg);
      // The same argument is a result for two of the dispatchers and a chat type for the third.
      // The ranges differ at 0, which is a valid result but no chat type.
      const bool isResult = arg >= 0 && arg <= 3;
      const bool isChat = arg >= 1 && arg <= 3;

      EXPECT_EQ(S_OK, reporter->ReportAddItemResult(r.itemType, arg));
      // The condition guards two things before the lookup runs: a null name never becomes a
      // std::string, and -1 or 4 never indexes the ids. Item type 3 with argument 1 expects ids[1]
      // of ReportAddPictureResult, 0x8003A11.
      EXPECT_EQ(r.addOp && isResult ? Ids{ResultOp(r.addOp).ids[arg]} : Ids{}, TakeSent(listeners));

      EXPECT_EQ(S_OK, reporter->ReportGroupAddItemResult(r.itemType, arg));
      // Type 3 with argument 1 now expects 0x8005833 from the group table. The recorder was
      // drained after the previous dispatcher, so ids can't be credited to the wrong one.
      EXPECT_EQ(r.groupAddOp && isResult ? Ids{ResultOp(r.groupAddOp).ids[arg]} : Ids{}, TakeSent(listeners));

      EXPECT_EQ(S_OK, reporter->ReportCollectByItemType(r.itemType, arg));
      // With the same type 3 and argument 1, the chat type shift applies: ids[0] of
      // ReportMsgPictureByKind, 0x8003BF9.
      EXPECT_EQ(r.collectOp && isChat ? Ids{ChatOp(r.collectOp).ids[arg - 1]} : Ids{}, TakeSent(listeners));
    }
  }
}

// A store stand-in for the item action report.
std::map<DWORD, CKWComPtr<IKWData>>& FakeItems() {
  // One map for the process, filled by the fixture's AddItem and read by FakeItemLookup. It
  // outlives a single test, so TearDown has to empty it.
  static std::map<DWORD, CKWComPtr<IKWData>> items;
  return items;
}

struct FakeItemLookup final : IKWItemLookup {
  HRESULT LookupItem(DWORD lid, IKWData** out) override {
    auto it = FakeItems().find(lid);
    // A miss fails without touching the out pointer, so a caller must look at the result before
    // using the item.
    if (it == FakeItems().end()) return E_FAIL;
    return it->second.CopyTo(out);
  }
};

// Puts FakeItemLookup in place of the ordinary lookup for the length of a test. The base fixture
// is set up first and torn down last, so the lookup is provided and withdrawn while the base
// fixture is up.
class ItemTypeActionTest : public DataReportTest {
 protected:
  void SetUp() override {
    DataReportTest::SetUp();
    CKWModuleContext::Provide<IKWItemLookup>(&lookup_);
  }
  void TearDown() override {
    // The registered pointer refers to a member of this fixture, so it has to be withdrawn before
    // the fixture is destroyed. After UnknownItemFailsAndSendsNothing this is the second
    // withdrawal of the same lookup.
    CKWModuleContext::Withdraw<IKWItemLookup>(&lookup_);
    FakeItems().clear();
    DataReportTest::TearDown();
  }
  void AddItem(DWORD lid, DWORD itemType, const DWORD* appId) {
    CKWComPtr<IKWData> item;
    // A fatal assertion leaves AddItem only, not the test that called it. The item is then not in
    // the map, and the caller's own check of the report fails too.
    ASSERT_EQ(S_OK, Util::Data::CreateKWData(&item));
    item->SetDWord("dwItemType", itemType);
    // A null pointer leaves the field out altogether, which is a different case from a stored 0.
    if (appId) item->SetDWord("dwAppId", *appId);
    FakeItems()[lid] = item;
  }
  FakeItemLookup lookup_;
};

TEST_F(ItemTypeActionTest, SendsTheLocationIdAndTheAppIdForItsRange) {
  // Two independent decisions make up the expected list, in this order: item type 8 adds
  // 0x8003EB5, and an application id in range adds 0x8003EBE. The probes place the range between
  // 30304 and 30308: both ends send the id, while 30303 and 30309 don't. Type 1 with 30304
  // therefore gives the second id alone.
  struct Case {
    DWORD itemType;
    bool hasAppId;
    DWORD appId;
    Ids expected;
  } cases[] = {
      {8, true, 30305, {u"0x8003EB5", u"0x8003EBE"}},
      {8, false, 0, {u"0x8003EB5"}},  // no dwAppId reads as 30243
      {8, true, 30303, {u"0x8003EB5"}},
      {1, true, 30304, {u"0x8003EBE"}},
      {3, true, 30308, {u"0x8003EBE"}},
      {5, true, 30309, {}},
      {1, false, 0, {}},
      {8, true, 0xFFFFFFFF, {u"0x8003EB5"}},  // a signed comparison: -1 is below the range
  };
  KWRecordingListeners listeners;
  // Rows get ids counting up from 100, so no row reads the item of an earlier one and the trace
  // tells which row failed: 102 is the third.
  DWORD lid = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(lid);
    AddItem(lid, c.itemType, c.hasAppId ? &c.appId : nullptr);
    EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportItemTypeAction(lid));
    EXPECT_EQ(c.expected, TakeSent(listeners));
    ++lid;
  }
}

TEST_F(ItemTypeActionTest, UnknownItemFailsAndSendsNothing) {
  KWRecordingListeners listeners;
  DWORD appId = 30305;
  // The stored item has id 7 and type 8, and the report below asks for id 8. The application id is
  // in range, so a lookup that hit this item by mistake would send two ids instead of none.
  AddItem(7, 8, &appId);
  EXPECT_EQ(E_FAIL, CKWDataReport::GetInstance()->ReportItemTypeAction(8));
  EXPECT_TRUE(TakeSent(listeners).empty());

  // Back to the local store, which does not hold the stand-in's items.
  CKWModuleContext::Withdraw<IKWItemLookup>(&lookup_);
  GetCollectDataCenter();
  EXPECT_EQ(E_FAIL, CKWDataReport::GetInstance()->ReportItemTypeAction(7));
  EXPECT_TRUE(TakeSent(listeners).empty());
}

TEST_F(DataReportTest, ItemTypeActionFindsItemsOfTheLocalStore) {
  KWRecordingListeners listeners;
  CKWComPtr<IKWData> item;
  ASSERT_EQ(S_OK, Util::Data::CreateKWData(&item));
  item->SetDWord("dwItemType", 8);
  item->SetDWord("dwAppId", 30305);
  ASSERT_EQ(S_OK, GetCollectDataCenter()->AddItemToDc(8, item, TRUE));
  // The id isn't chosen by the test: it is read back from the same object after the store has
  // taken it, so this line must follow AddItemToDc.
  const DWORD lid = item->GetDWord("dwId");
  ASSERT_NE(0u, lid);
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportItemTypeAction(lid));
  EXPECT_EQ(2u, TakeSent(listeners).size());
}

TEST_F(DataReportTest, EveryListenerGetsTheIdInOrderWhateverTheyAnswer) {
  KWRecordingListeners listeners;
  // A second registration of the same recorder, so one report is journalled twice and the two
  // deliveries can be told apart by position.
  ASSERT_TRUE(listeners.RegisterAgain(KW_IID(IKWReportListener)));
  // Both deliveries now answer with a failure. The report must still reach the second one and
  // return S_OK to its caller.
  listeners.Journal().SetResult(E_FAIL);
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportSyncBtnClick());
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportPullListResult(3));
  // The pairs stay together: both deliveries of the first report come before those of the second.
  EXPECT_EQ((Ids{u"0x8003EC5", u"0x8003EC5", u"0x8003C27", u"0x8003C27"}), TakeSent(listeners));
}

// No recorder is created here, so the sole evidence is the return value: an unheard report counts
// as a success.
TEST_F(DataReportTest, ReportWithoutListenersSendsNothingAndSucceeds) {
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportDeleteResult(1));
  EXPECT_EQ(S_OK, CKWDataReport::GetGroupInstance()->ReportGroupDeleteResult(1));
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportFromBrowser(0));
}

// Uses TEST instead of TEST_F, so no fixture brings up the client environment before the reporter
// is called.
TEST(DataReportNoCoreTest, ReportWithoutPlatformCoreSucceeds) {
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportLoadMore());
  EXPECT_EQ(S_OK, CKWDataReport::GetInstance()->ReportSelectFolder(0));
}

TEST_F(DataReportTest, PersonalAndGroupReportersAreTwoLastingInstancesThatSendAlike) {
  CKWDataReport* personal = CKWDataReport::GetInstance();
  CKWDataReport* group = CKWDataReport::GetGroupInstance();
  ASSERT_NE(nullptr, personal);
  ASSERT_NE(nullptr, group);
  // The two accessors must give different objects, and repeated calls must give the same one
  // again, so callers may compare or keep the pointers.
  EXPECT_NE(personal, group);
  EXPECT_EQ(personal, CKWDataReport::GetInstance());
  EXPECT_EQ(group, CKWDataReport::GetGroupInstance());

  KWRecordingListeners listeners;
  // The instance doesn't influence the id: chat message type 2 gives 0x80057F8 through either
  // reporter. The group id in the third place comes from the method called, not from the object.
  group->ReportCollectChatMsgType(2);
  personal->ReportCollectChatMsgType(2);
  group->ReportGroupAddItemResult(3, 1);
  EXPECT_EQ((Ids{u"0x80057F8", u"0x80057F8", u"0x8005833"}), TakeSent(listeners));
}

}  // namespace

// The table of the data reports: every report operation of CKWDataReport with the id it sends
// for each argument value. The lists expand into the operations' declarations (DataReport.h) and
// definitions (DataReport.cpp), so an id is written down once, here.
//
// Ids are sent as text: "0x" and seven upper-case hex digits ("0x80039F6").
#pragma once

// Operations without argument: X(operation, id).
#define KW_PLAIN_DATA_REPORTS(X) \
  X(ReportCollectViewerPicture, 0x80039F6) \
  X(ReportCollectViewerPictureDirect, 0x80039F7) \
  X(ReportCollectEmoticon, 0x80039F8) \
  X(ReportCollectChatLink, 0x8003E30) \
  X(ReportCollectByModuleApi, 0x800406C) \
  X(ReportCollectFromModule, 0x8004007) \
  X(ReportExtHandlerA, 0x8003EBD) \
  X(ReportExtHandlerB, 0x8003EC4) \
  X(ReportMainMenuItem, 0x8003EC3) \
  X(ReportFileTooBig, 0x8004005) \
  X(ReportPicFastUploadHit, 0x8003AC5) \
  X(ReportLoadMore, 0x800406D) \
  X(ReportKeywordSearch, 0x8005156) \
  X(ReportSyncFromServer, 0x8005157) \
  X(ReportScheduleDownloads, 0x8003C6D) \
  X(ReportGroupCollectionOpen, 0x80057F9) \
  X(ReportDeleteFromList, 0x80039FC) \
  X(ReportDeleteFromProfile, 0x80039FD) \
  X(ReportItemClick, 0x80039FE) \
  X(ReportLocationViewEvent100, 0x8003EB7) \
  X(ReportLocationViewEvent102, 0x8003EB6) \
  X(ReportOpenLinkKind2, 0x8003EB9) \
  X(ReportSyncBtnClick, 0x8003EC5) \
  X(ReportNewItemBtnClick, 0x8003EC8) \
  X(ReportMainWndMaximized, 0x8003EC6) \
  X(ReportServerPushTipClick, 0x8004006) \
  X(ReportSettingMenuWebAsst, 0x8004CB1) \
  X(ReportSettingMenuOlAsst, 0x8004CB2) \
  X(ReportSettingMenuHelp, 0x8004CB3) \
  X(ReportEditorGuideTipResult, 0x8004CB4) \
  X(ReportAsstGuideTipShown, 0x8004CB5) \
  X(ReportAsstGuideTipResult, 0x8004CB6) \
  X(ReportNewFolderCmd, 0x8005482) \
  X(ReportAddFolder, 0x8005476) \
  X(ReportRenameFolder, 0x8005477) \
  X(ReportDeleteFolder, 0x8005478) \
  X(ReportMoveToFolderMenu, 0x8005480) \
  X(ReportMoveToNewFolderMenu, 0x800547F) \
  X(ReportDropOnFolder, 0x8005481) \
  X(ReportFirstUseTips, 0x8003EC0) \
  X(ReportWebEditWndOpen, 0x8003EC7) \
  X(ReportEditorWndMaximized, 0x8003EC9) \
  X(ReportInsertLocalImage, 0x8003ECA) \
  X(ReportInsertImageData, 0x8003ECB) \
  X(ReportScreenSnapTaken, 0x800550B) \
  X(ReportScreenSnapFailed, 0x800550C) \
  X(ReportEditorActionA, 0x8003ECC) \
  X(ReportEditorActionB, 0x8004CBD) \
  X(ReportWebEditorCommitA, 0x8003ECD) \
  X(ReportWebEditorCommitB, 0x8003ECE) \
  X(ReportWebEditorCommit, 0x8003ED2) \
  X(ReportBPEditWndOpen, 0x8004CAF) \
  X(ReportBPEditWndClose0, 0x8003ECF) \
  X(ReportBPEditWndCloseType5, 0x8004CB0) \
  X(ReportBPEditWndClose1, 0x8003ED0) \
  X(ReportBPEditWndClose2, 0x8003ED1) \
  X(ReportEditWndOpenFromMain, 0x80045F0) \
  X(ReportSaveDraft, 0x8004CBC) \
  X(ReportDraftsUiEvent7, 0x8004CBB)

// Chat-type reports, by nChatType 1 one-to-one chat, 2 group, 3 discussion group; other values
// send nothing: X(operation, id for 1, id for 2, id for 3).
#define KW_CHAT_DATA_REPORTS(X) \
  X(ReportSelectionTextByKind, 0x80039EA, 0x80039EC, 0x80039EB) \
  X(ReportCollectChatMsgByKind, 0x80039F0, 0x80039F2, 0x80039F1) \
  X(ReportSelectionPictureByKind, 0x8003C12, 0x8003C14, 0x8003C13) \
  X(ReportSelectionRichByKind, 0x8003C15, 0x8003C17, 0x8003C16) \
  X(ReportSelectionLinkByKind, 0x8003C18, 0x8003C1A, 0x8003C19) \
  X(ReportMsgTextByKind, 0x8003BF8, 0x8003C02, 0x8003BFD) \
  X(ReportMsgPictureByKind, 0x8003BF9, 0x8003C03, 0x8003BFE) \
  X(ReportMsgRichByKind, 0x8003BFA, 0x8003C04, 0x8003BFF) \
  X(ReportMsgLinkByKind, 0x8003BFB, 0x8003C05, 0x8003C00) \
  X(ReportMsgVoiceByKind, 0x8003BFC, 0x8003C06, 0x8003C01) \
  X(ReportCollectFromWebFormByKind, 0x80039ED, 0x80039EF, 0x80039EE) \
  X(ReportFormPictureByKind, 0x8003C1B, 0x8003C1D, 0x8003C1C) \
  X(ReportFormRichByKind, 0x8003C1E, 0x8003C20, 0x8003C1F) \
  X(ReportFormLinkByKind, 0x8003C21, 0x8003C23, 0x8003C22) \
  X(ReportCollectChatImageByKind, 0x80039F3, 0x80039F5, 0x80039F4) \
  X(ReportCollectEmoticonFileByKind, 0x8003C24, 0x8003C26, 0x8003C25) \
  X(ReportCollectAudioFileByKind, 0x8003ABC, 0x8003ABD, 0x8003ABE) \
  X(ReportCollectLinkByKind, 0x80039F9, 0x80039FA, 0x80039FB) \
  X(ReportCollectLocationByKind, 0x8004430, 0x800442F, 0x800442E)

// Result reports, by nResult 0 success, 1 server failure, 2 transfer failure or unusable reply,
// 3 not sent; other values send nothing: X(operation, id for 0, id for 1, id for 2, id for 3).
#define KW_RESULT_DATA_REPORTS(X) \
  X(ReportPullListResult, 0x8003A00, 0x8003A01, 0x8003A02, 0x8003C27) \
  X(ReportGetSummaryResult, 0x800406E, 0x800406F, 0x8004070, 0x8004071) \
  X(ReportGetContentResult, 0x8003A03, 0x8003A04, 0x8003A05, 0x8003C28) \
  X(ReportDeleteResult, 0x8003A06, 0x8003A08, 0x8003A07, 0x8003C29) \
  X(ReportPicUploadResult, 0x8003A09, 0x8003A0B, 0x8003A0A, 0x8003C2A) \
  X(ReportPicDownloadResult, 0x8003A0C, 0x8003A0E, 0x8003A0D, 0x8003C2C) \
  X(ReportPicFastUploadResult, 0x8003AC2, 0x8003AC4, 0x8003AC3, 0x8003C2B) \
  X(ReportAddTextResult, 0x8003A12, 0x8003A14, 0x8003A13, 0x8003C2E) \
  X(ReportAddLinkResult, 0x8003A15, 0x8003A17, 0x8003A16, 0x8003C2F) \
  X(ReportAddPictureResult, 0x8003A0F, 0x8003A11, 0x8003A10, 0x8003C2D) \
  X(ReportAddRichMediaResult, 0x8003A18, 0x8003A1A, 0x8003A19, 0x8003C30) \
  X(ReportAddAudioResult, 0x8003ABF, 0x8003AC1, 0x8003AC0, 0x8003C31) \
  X(ReportAddLocationResult, 0x8004431, 0x8004433, 0x8004432, 0x8004434) \
  X(ReportModifyItemResult, 0x8004D2D, 0x8004D2F, 0x8004D2E, 0x8004D30) \
  X(ReportGetFoldersResult, 0x8005459, 0x800545A, 0x800545B, 0x800545C) \
  X(ReportAddFolderResult, 0x800545D, 0x800545E, 0x800545F, 0x8005460) \
  X(ReportModifyFolderResult, 0x8005461, 0x8005462, 0x8005463, 0x8005464) \
  X(ReportDeleteFolderResult, 0x8005465, 0x8005466, 0x8005467, 0x8005468) \
  X(ReportMoveToFolderResult, 0x8005469, 0x800546A, 0x800546B, 0x800546C) \
  X(ReportGetMovementsResult, 0x800546D, 0x800546E, 0x800546F, 0x8005470) \
  X(ReportFileFastUploadResult, 0x80055CD, 0x80055CE, 0x80055CF, 0x80055D0) \
  X(ReportFileDownloadResult, 0x80055F3, 0x80055F5, 0x80055F4, 0x80055F6) \
  X(ReportGroupPullListResult, 0x800581E, 0x800581F, 0x8005820, 0x8005821) \
  X(ReportGroupGetSummaryResult, 0x8005822, 0x8005823, 0x8005824, 0x8005825) \
  X(ReportGroupGetContentResult, 0x8005826, 0x8005827, 0x8005828, 0x8005829) \
  X(ReportGroupDeleteResult, 0x800582A, 0x800582B, 0x800582C, 0x800582D) \
  X(ReportGroupAddTextResult, 0x800582E, 0x800582F, 0x8005830, 0x8005831) \
  X(ReportGroupAddPictureResult, 0x8005832, 0x8005833, 0x8005834, 0x8005835) \
  X(ReportGroupAddRichMediaResult, 0x8005836, 0x8005837, 0x8005838, 0x8005839) \
  X(ReportGroupAddLinkResult, 0x800583A, 0x800583B, 0x800583C, 0x800583D) \
  X(ReportGroupAddAudioResult, 0x800583E, 0x800583F, 0x8005840, 0x8005841) \
  X(ReportGroupPicFastUploadResult, 0x8005842, 0x8005843, 0x8005844, 0x8005845) \
  X(ReportGroupPicUploadResult, 0x8005846, 0x8005847, 0x8005848, 0x8005849) \
  X(ReportGroupPicDownloadResult, 0x800584A, 0x800584B, 0x800584C, 0x800584D)

// Reports whose argument picks the id from a list of values: X(operation, argument type, id for
// any other value (kNoDataReport: nothing), {value, id}...). Values compare as 64-bit numbers
// after conversion of the argument, so a folder id of -1 is written as 0xFFFFFFFF.
#define KW_KEYED_DATA_REPORTS(X) \
  X(ReportCollectChatMsgType, DWORD, 0x80057F3, {1, 0x80057F5}, {2, 0x80057F8}, {3, 0x80057F4}, \
    {5, 0x80057F6}, {6, 0x80057F7}) \
  X(ReportSelectCategory, DWORD, kNoDataReport, {0, 0x8004417}, {4, 0x8004419}, {16, 0x800441A}, \
    {256, 0x8004418}, {512, 0x800441B}, {1024, 0x800441C}, {2048, 0x800441D}) \
  X(ReportSelectFolder, DWORD, 0x8005485, {0xFFFFFFFF, 0x8005483}, {0, 0x8005484}) \
  X(ReportMoveItems, BOOL, 0x8005479, {0, 0x800547A}) \
  X(ReportDeleteItems, BOOL, 0x800547B, {0, 0x800547C}) \
  X(ReportGuideTipsByKind, int, kNoDataReport, {1, 0x8003CC8}, {3, 0x8004814}, {4, 0x8004816}) \
  X(ReportTipWindowByKind, int, kNoDataReport, {1, 0x8003CC9}, {3, 0x8004815}, {4, 0x8004817}) \
  X(ReportBPCollectType, int, kNoDataReport, {1, 0x80045F8}, {2, 0x80045F9}, {3, 0x80045FA}, \
    {4, 0x80045FB}) \
  X(ReportBPCollectLoad, int, kNoDataReport, {1, 0x80045FC}, {2, 0x80045FD}, {3, 0x80045FE}, \
    {4, 0x80045FF}) \
  X(ReportFromBrowser, int, 0x80045F1, {1, 0x80045F4}, {2, 0x80045F2}, {3, 0x80045F3}, {4, 0x80045F6}, \
    {5, 0x8004612}, {6, 0x8004613}, {7, 0x8004614}, {10, 0x8004615}, {11, 0x80046C1}, {12, 0x80046C0}, \
    {13, 0x8004616})

/*
 * Moves notes between item records and the bound rich editor, and answers the picture, link and
 * click requests of the page. Loading picks the draft or the stored content, hands it to the
 * editor and remembers the item's ids. Committing reads title, HTML, text and images back from the
 * editor, then sends them through the outermost logic, whose overrides build and receive the
 * record. Picture requests turn file paths into JSON text for the page. Editor and outer logic are
 * looked up anew on each use, so no pointer to them is kept here.
 */
#include "editor/logics/KWBaseRichEditorLogic.h"

#include "client/basalt/CFmtString.h"
#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWStringTable.h"
#include "client/granite/KWOpenUrl.h"
#include "client/pixora/KWDib.h"
#include "client/services/IKWGlobalValueService.h"
#include "client/shell/IKWScreenCaptureService.h"
#include "client/shell/KWClipboard.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "core/records/FileNames.h"
#include "core/records/ItemRecord.h"
#include "core/reports/DataReport.h"
#include "core/text/FollowableUrl.h"
#include "core/text/GZipText.h"
#include "core/ui/Tips.h"
#include "editor/logics/KWEditorImages.h"
#include "editor/logics/LocalImageDialog.h"
#include "editor/page/KWPageJson.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "public/ITrovaryMgr.h"

namespace {

// LoadData appends the store's file path to this prefix to form the address of a collected page.
constexpr char16_t kLocalFileUrl[] = u"vela://kwfile/";
constexpr char16_t kPictureDialogTitle[] = u"选择图片";
// Display text and pattern, each ended by a NUL; the literal's own NUL ends the list.
constexpr char16_t kPictureDialogFilter[] =
    u"图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png)\0*.bmp;*.jpg;*.jpeg;*.gif;*.png;\0";
// Explorer style, multi-select, path and file must exist.
constexpr DWORD kPictureDialogFlags = 0x81A00;
constexpr char16_t kFailIcon[] = u"Misc\\Trovary\\fail_iconBig.png";

// Accepts null and drops the query's result code: an empty pointer is the only sign of failure, so
// callers test what they get.
template <class I>
CKWComPtr<I> As(IUnknown* p) {
  CKWComPtr<I> out;
  if (p) p->QueryInterface(KW_IID(I), reinterpret_cast<void**>(&out));
  return out;
}

// Comes back empty when creation fails, which is why callers check it before setting values.
CKWComPtr<IKWData> NewData() {
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  return data;
}

}  // namespace

// Empty when no entity is bound or when the entity does not offer IBaseRichEditor.
CKWComPtr<IBaseRichEditor> CKWBaseRichEditorLogic::Editor() {
  CKWComPtr<IUnknown> entity;
  GetEntity(&entity);
  return As<IBaseRichEditor>(entity);
}

// An outer object without IKWRichEditorLogic counts as no outer at all. The result is therefore
// never empty, and HandEditData and GetCommitData use it unchecked.
CKWComPtr<IKWRichEditorLogic> CKWBaseRichEditorLogic::OuterLogic() {
  CKWComPtr<IUnknown> outer;
  GetOuter(&outer);
  CKWComPtr<IKWRichEditorLogic> logic = As<IKWRichEditorLogic>(outer);
  return logic ? logic : CKWComPtr<IKWRichEditorLogic>(static_cast<IKWRichEditorLogic*>(this));
}

// A null editor gives a null window, so the prompts can be called without testing the editor
// first.
CKWComPtr<IUnknown> CKWBaseRichEditorLogic::EditorWindow(IBaseRichEditor* editor) {
  CKWComPtr<IPWFrame> root;
  if (editor) editor->GetRootFrame(&root);
  return CKWComPtr<IUnknown>(root.get());
}

void CKWBaseRichEditorLogic::ShowImageSizePrompt(IBaseRichEditor* editor) {
  CFmtString text;
  text.Property(u"NUM", u"%lu", static_cast<unsigned long>(kMaxDropFiles));
  const CKWStringW prompt =
      text.DoFormat(KWLoadString(u"Trovary_PopupPrompt_ImageSizeFail", GetPlatformModuleName().c_str()).c_str());
  Tips::ShowPopupPrompt(EditorWindow(editor).get(), (GetResPathPrefix() + kFailIcon).c_str(), prompt.c_str());
}

void CKWBaseRichEditorLogic::ShowNoImageFormatPrompt(IBaseRichEditor* editor) {
  const CKWStringW prompt = KWLoadString(u"Trovary_PopupPrompt_NoImageFormatFail", GetPlatformModuleName().c_str());
  Tips::ShowPopupPrompt(EditorWindow(editor).get(), (GetResPathPrefix() + kFailIcon).c_str(), prompt.c_str());
}

// ---- loading ----

HRESULT CKWBaseRichEditorLogic::LoadData(IKWData* item) {
  if (!item) return E_FAIL;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  // Without an editor there is nothing to load into. That counts as success, but the item's ids
  // are not set either.
  if (!editor) return S_OK;
  const DWORD lid = item->GetDWord(ItemKey::dwId, 0);
  const CKWStringW cid = item->GetString(ItemKey::uuidId);
  // An item without a category gets 2 and so takes the HTML path below; only 3 loads by address.
  const DWORD category = item->GetDWord(ItemKey::dwCategory, 2);
  CKWComPtr<IKWData> drafts;
  item->GetData(ItemKey::Drafts, &drafts);
  CKWStringW title;
  if (drafts) {
    title = drafts->GetString(ItemKey::strTitle);
    TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::LoadData!加载草稿数据[dwLocalID=%d, bsCid=%s]", lid, cid.c_str());
  } else {
    title = item->GetString(ItemKey::strTitle);
    TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::LoadData!加载server数据[dwLocalID=%d, bsCid=%s]", lid, cid.c_str());
  }
  if (category == 3) {
    // A collected web page is shown from the store's file, drafts or not.
    CKWStringW path;
    CKWComPtr<ITrovaryMgr> mgr;
    if (GetTrovaryMgr(&mgr) && mgr) mgr->GetItemHtmlFile(lid, &path);
    editor->LoadHTMLDataByURL(title.c_str(), (CKWStringW(kLocalFileUrl) + path).c_str(), nullptr);
  } else {
    // The zip flag is read from the same record as the HTML, because a draft and the server
    // content can differ in it. With neither record the editor gets an empty page.
    CKWStringW html;
    bool zipped = false;
    if (drafts) {
      zipped = drafts->GetBool(ItemKey::bIsZip);
      html = drafts->GetString(ItemKey::strHtml);
    } else {
      CKWComPtr<IKWData> content;
      item->GetData(ItemKey::Content, &content);
      if (content) {
        zipped = content->GetBool(ItemKey::bIsZip);
        html = content->GetString(ItemKey::strHtml);
      }
    }
    if (zipped) UnzipHtmlText(html);
    editor->LoadHTMLData(title.c_str(), html.c_str(), nullptr);
  }
  // Done after either kind of load, so that content just put into the editor is not taken for
  // something still to be committed.
  editor->ResetNeedHandHTML();
  // OnClickEditArea reads these ids back when it fires its event.
  SetItem(lid, cid.c_str());
  return S_OK;
}

// ---- commits ----

HRESULT CKWBaseRichEditorLogic::HandEditData() {
  // The order matters: read the editor, check the length, clear the mark, report, build the
  // record, hand it over. The last three go to the outer logic, so a wrapper can replace any of
  // them.
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (!editor) return E_FAIL;
  CKWStringW title, html, text;
  Json::Value images;
  editor->GetHTMLData(&title, &html, &text, nullptr, &images);
  CKWComPtr<IKWRichEditorLogic> outer = OuterLogic();
  // Only the plain text is measured, not the title or the HTML. A text of exactly 100000
  // characters passes, 100001 is refused.
  if (static_cast<size_t>(text.GetLength()) > kMaxTextLength) {
    TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::CheckTextLimitLength! Failed[len=%d]", text.GetLength());
    // A refused commit keeps what was typed: the editor keeps its marks (the next commit or
    // the close tries again) and the draft is saved locally as one still to be processed.
    outer->SaveLocal(title.c_str(), text.c_str(), html.c_str(), images);
    return E_FAIL;
  }
  // Cleared only once the length check has passed; doing it earlier would lose the retry of a
  // refused commit.
  editor->ResetNeedHandHTML();
  CKWComPtr<IKWArray> list = KWEditorImages::GetImageList(images);
  outer->ReportCommit(title.IsEmpty() ? FALSE : TRUE);
  CKWComPtr<IKWData> record;
  outer->MakeCommitData(title.c_str(), text.c_str(), html.c_str(), list, &record);
  outer->HandDataDone(record, images);
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::MakeCommitData(const char16_t* title, const char16_t* text, const char16_t* html,
                                               IKWArray* images, IKWData** record) {
  // The record is written only on success and then belongs to the caller. Null strings are stored
  // as empty ones.
  if (!record) return E_POINTER;
  CKWComPtr<IKWData> data = NewData();
  if (!data) return E_OUTOFMEMORY;
  data->SetString(ItemKey::strTitle, title ? title : u"");
  data->SetString(ItemKey::strText, text ? text : u"");
  data->SetString(ItemKey::strHtml, html ? html : u"");
  CKWComPtr<IKWArray> all;
  data->GetOrCreateArray(ItemKey::allImgList, &all);
  const size_t count = images ? images->GetCount() : 0;
  // Entries that cannot be read or added are skipped, so allImgList may be shorter than the input.
  // If the array itself could not be created, the loop does not run and the record is returned
  // without pictures.
  for (size_t i = 0; all && i < count; ++i) {
    CKWComPtr<IKWData> image;
    if (FAILED(images->GetData(i, &image)) || !image) continue;
    const CKWStringW path = image->GetString("strPath");
    CKWComPtr<IKWData> entry;
    if (FAILED(all->AddNewData(&entry)) || !entry) continue;
    entry->SetString(ItemKey::PicName, path.c_str());
    // PicName keeps the path as given, while PicRealPath holds the same path combined with the
    // OSRoot: prefix.
    entry->SetString(ItemKey::PicRealPath, FS::CombineQNC(u"OSRoot:", path.c_str()).c_str());
  }
  *record = data.Detach();
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::MakeCommitDataFromJson(const char16_t* title, const char16_t* text,
                                                       const char16_t* html, const Json::Value& images,
                                                       IKWData** record) {
  // Uses the same conversion as HandEditData, so JSON images end up in the record in the same
  // form.
  CKWComPtr<IKWArray> list = KWEditorImages::GetImageList(images);
  return MakeCommitData(title, text, html, list, record);
}

// Builds a record without committing: no length limit, no report, no HandDataDone, and the
// editor's need to hand over its HTML stays set.
HRESULT CKWBaseRichEditorLogic::GetCommitData(IKWData** record, BOOL resetEdited) {
  if (!record) return E_POINTER;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (!editor) return E_FAIL;
  CKWStringW title, html, text;
  Json::Value images;
  editor->GetHTMLData(&title, &html, &text, nullptr, &images);
  // Comes after the read above, so the edited state is dropped only for content already copied
  // out.
  if (resetEdited) editor->ResetContentEdited();
  CKWComPtr<IKWArray> list = KWEditorImages::GetImageList(images);
  return OuterLogic()->MakeCommitData(title.c_str(), text.c_str(), html.c_str(), list, record);
}

// The base stores nothing and says so with S_FALSE; a refused commit is kept locally only if a
// wrapper overrides this.
HRESULT CKWBaseRichEditorLogic::SaveLocal(const char16_t*, const char16_t*, const char16_t*, const Json::Value&) {
  return S_FALSE;
}

// These three are hooks for wrappers. HandEditData ignores their results, so without a wrapper a
// commit still returns S_OK and its record is simply released.
HRESULT CKWBaseRichEditorLogic::OnHtmlContentLoadDone() { return E_NOTIMPL; }
HRESULT CKWBaseRichEditorLogic::HandDataDone(IKWData*, const Json::Value&) { return E_NOTIMPL; }
HRESULT CKWBaseRichEditorLogic::ReportCommit(BOOL) { return E_NOTIMPL; }

// ---- the page's requests ----

HRESULT CKWBaseRichEditorLogic::HandleLocalImgByUserSel(PWVariant* result) {
  // Reported before any check, so a cancelled dialog counts as well.
  CKWDataReport::GetInstance()->ReportInsertLocalImage();
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (!result || !editor) return E_FAIL;
  DWORD hwnd = 0;
  editor->GetHWND(&hwnd);
  LocalImageDialog dialog;
  // Cancelling is not an error: S_OK is returned and the result stays as the caller passed it.
  if (!dialog.Open(hwnd, kPictureDialogTitle, kPictureDialogFilter, nullptr, kPictureDialogFlags)) return S_OK;
  Json::Value pictures(Json::arrayValue);
  DWORD tooLarge = 0;
  CKWStringW path, extension;
  while (dialog.GetNextPath(path, extension)) {
    TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::HandleLocalImgByUserSel: %s.%s", path.c_str(), extension.c_str());
    if (IsFileTooLarge(path)) {
      ++tooLarge;
      continue;
    }
    pictures.append(KWEditorImages::RawDataEntry(path));
  }
  if (tooLarge) {
    // With nothing usable left a prompt is enough. Otherwise the user decides: of three files with
    // one too large, the question names 1, and answer 1 inserts the other two. Any other answer
    // inserts none.
    if (pictures.empty()) {
      ShowImageSizePrompt(editor);
      return S_OK;
    }
    if (Tips::ShowMultiPicTooBigMsgBox(tooLarge, EditorWindow(editor).get()) != 1) return S_OK;
  }
  *result = PWVariant::String(KWEditorImages::JsonToText(pictures).str());
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::HandleDropImages(const std::vector<CKWStringW>& paths, CKWStringW* json) {
  // Checked before any file is looked at, and the whole drop is refused: 10 files pass, 11 do not.
  if (paths.size() > kMaxDropFiles) {
    Tips::ShowNumLimitMsgBox();
    return E_FAIL;
  }
  Json::Value pictures(Json::arrayValue);
  DWORD badFormat = 0, tooLarge = 0;
  for (const CKWStringW& path : paths) {
    // Format is tested before size, so a file failing both counts only as a bad format.
    if (!KWEditorImages::IsSupportedImageFormat(path)) {
      ++badFormat;
    } else if (IsFileTooLarge(path)) {
      ++tooLarge;
    } else {
      pictures.append(KWEditorImages::RawDataEntry(path));
    }
  }
  CKWComPtr<IBaseRichEditor> editor = Editor();
  // A bad format outranks size. One text file, one oversized picture and one good picture give a
  // list with the good one and the format prompt alone; the size question is not asked.
  if (badFormat) {
    if (json) *json = KWEditorImages::JsonToText(pictures);
    ShowNoImageFormatPrompt(editor);
    return S_OK;
  }
  if (tooLarge) {
    if (pictures.empty()) {
      ShowImageSizePrompt(editor);
      return S_OK;
    }
    // Only this question needs the editor; the prompts above manage without one.
    if (!editor) return E_FAIL;
    if (Tips::ShowMultiPicTooBigMsgBox(tooLarge, EditorWindow(editor).get()) != 1) return S_OK;
  }
  if (json) *json = KWEditorImages::JsonToText(pictures);
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::HandleScreenSnap(PWVariant* result) {
  CKWDataReport::GetInstance()->ReportInsertImageData();
  if (!result) return E_FAIL;
  CKWComPtr<IKWScreenCaptureService> capture;
  // The capture is expected on the clipboard, where SaveImageToTempImageDir picks it up. A failed
  // capture ends here, so older clipboard content is not inserted in its place.
  if (!CoreGetService(SID_KWScreenCaptureService, &capture) || !capture || FAILED(capture->Capture(0))) return E_FAIL;
  // Focus returns to the editor even when saving the picture fails afterwards.
  if (CKWComPtr<IBaseRichEditor> editor = Editor()) editor->SetFocus();
  CKWDataReport::GetInstance()->ReportScreenSnapTaken();
  CKWStringW path;
  const HRESULT hr = SaveImageToTempImageDir(path);
  if (FAILED(hr)) {
    CKWDataReport::GetInstance()->ReportScreenSnapFailed();
    return hr;
  }
  // The page gets a single entry here, not an array as for chosen or dropped files.
  const Json::Value picture = KWEditorImages::RawDataEntry(FS::ConvertToPureFile(path.c_str()));
  *result = PWVariant::String(KWEditorImages::JsonToText(picture).str());
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::SaveImageToTempImageDir(CKWStringW& path) {
  // Once the clipboard is open, no branch may return before the Close at the end; hr carries the
  // outcome there instead.
  if (!Shell::Clipboard::Open(0)) {
    TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::SaveImageToTempImageDir!OpenClipboard Failed[err:%u]",
                FS::GetLastError());
    return E_FAIL;
  }
  // The clipboard's bitmap first, its device-independent form else.
  HRESULT hr = E_FAIL;
  const bool bitmap = Shell::Clipboard::HasFormat(kCF_BITMAP);
  if (!bitmap) TROVARY_LOG(kLogDetail, u"%s", u"CKWBaseRichEditorLogic::hBitmap is null SaveImage Failed ");
  std::vector<unsigned char> bytes;
  if (!Shell::Clipboard::GetData(bitmap ? kCF_BITMAP : kCF_DIB, &bytes)) {
    TROVARY_LOG(kLogDetail, u"%s", u"CKWBaseRichEditorLogic::hDib is null SaveImage Failed ");
  } else {
    // The path is filled before the file is written, so it means something only when S_OK is
    // returned.
    NewTempImagePath(path, u".jpg");
    if (SaveClipboardImage(bytes, path)) {
      hr = S_OK;
    } else {
      TROVARY_LOG(kLogDetail, u"%s",
                  bitmap ? u"CKWBaseRichEditorLogic::have hBitmap SaveImage Failed "
                         : u"CKWBaseRichEditorLogic::have hDib SaveImage Failed ");
    }
  }
  // Reached from every branch above; leaving the clipboard open would block other programs from
  // using it.
  Shell::Clipboard::Close();
  return hr;
}

bool CKWBaseRichEditorLogic::SaveClipboardImage(const std::vector<unsigned char>& dib, const CKWStringW& path) {
  KWBitmap bitmap;
  const CKWStringW file = FS::ConvertToPureFile(path.c_str());
  // Decoding comes before the folder is created, so unreadable data leaves nothing on disk.
  if (file.IsEmpty() || FAILED(KWPicture::DecodeDib(dib.data(), dib.size(), &bitmap))) return false;
  CKWStringW folder, name;
  // The result is not checked, since the folder may exist already; one that is really missing
  // makes Encode fail.
  if (FS::SplitQNC(path.c_str(), folder, name)) FS::CreateDirectoryW(FS::ConvertToPureFile(folder.c_str()).c_str());
  return SUCCEEDED(KWPicture::Encode(bitmap, KWPictureFormat::Jpeg, file.str()));
}

HRESULT CKWBaseRichEditorLogic::OnRequireUndo(PWVariant*) {
  // Only the use is reported; nothing is undone here and the result is left alone.
  CKWDataReport::GetInstance()->ReportEditorActionB();
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::OnRequireFontFormat(PWVariant*) {
  CKWDataReport::GetInstance()->ReportEditorActionA();
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::OpenUrl(const char16_t* url) {
  // The page shows what others wrote and what was collected from the web: only web addresses
  // are opened for it.
  if (!url || !IsWebUrl(CKWStringW(url))) {
    TROVARY_LOG(kLogDetail, u"CKWBaseRichEditorLogic::OpenUrl!not a web address, not opened");
    return E_INVALIDARG;
  }
  Util::URL::OpenUrlInIM(url);
  return S_OK;
}

// The base has no synchronous image handling and refuses every request; a wrapper can override it.
HRESULT CKWBaseRichEditorLogic::HandForeImageSync(const PWVariant&, CKWStringW*) { return E_FAIL; }

HRESULT CKWBaseRichEditorLogic::OnClickEditArea() {
  // The event fires even without an editor, with window 0.
  DWORD lid = 0;
  GetItemId(&lid);
  CKWStringW cid;
  GetItemCid(&cid);
  DWORD hwnd = 0;
  if (CKWComPtr<IBaseRichEditor> editor = Editor()) editor->GetHWND(&hwnd);
  CKWEventCenter::GetInstance()->Fire(hwnd, kUiEditorRequest, lid, cid.c_str(), nullptr);
  return S_OK;
}

HRESULT CKWBaseRichEditorLogic::UpdateHTMLImgTag(IKWArray* images) {
  // No list, or one without usable entries, is success and does not need an editor.
  if (!images) return S_OK;
  Json::Value tags(Json::arrayValue);
  for (size_t i = 0; i < images->GetCount(); ++i) {
    CKWComPtr<IKWData> image;
    if (FAILED(images->GetData(i, &image)) || !image) continue;
    Json::Value tag(Json::objectValue);
    tag["srcImg"] = image->GetString("strSrcPath").ToUtf8();
    // The source path goes out as stored, because only the target is converted to a plain file
    // path.
    tag["dstImg"] = FS::ConvertToPureFile(image->GetString("strDstPath").c_str()).ToUtf8();
    tags.append(tag);
  }
  if (tags.empty()) return S_OK;
  CKWComPtr<IBaseRichEditor> editor = Editor();
  if (!editor) return E_FAIL;
  const CKWStringW arg = KWEditorImages::JsonToText(tags);
  // The script takes one argument, the whole list as JSON text, so all tags are updated in a
  // single call.
  return editor->CallScript(u"VUpdateHTMLImgTag", 1, &arg, nullptr);
}

HRESULT CKWBaseRichEditorLogic::OnDbClickImage(const char16_t* path, const PWVariant& json) {
  CKWComPtr<IKWGlobalValueService> viewer;
  if (!CoreGetService(SID_KWGlobalValueService, &viewer) || !viewer) return E_FAIL;
  Json::Value list;
  // Unreadable JSON is treated as nothing to show, not as an error.
  if (!KWPageJson::Parse(json.bstrVal.str(), &list)) return S_OK;
  CKWComPtr<IKWArray> pictures;
  if (FAILED(Util::Data::CreateKWArray(&pictures)) || !pictures) return S_OK;
  CKWStringW first;
  if (list.isArray()) {
    for (const Json::Value& entry : list) {
      if (!entry.isString()) continue;
      const CKWStringW file = CKWStringW::FromUtf8(entry.asString());
      // Files gone from disk are left out, so the viewer gets only pictures that existed at this
      // moment.
      if (!FS::IsFileExist(file.c_str())) continue;
      if (first.IsEmpty()) first = file;
      CKWComPtr<IKWData> picture;
      if (SUCCEEDED(pictures->AddNewData(&picture)) && picture) picture->SetString("g_bsPicFilePath", file.c_str());
    }
  }
  // This also covers JSON that is not an array. Nothing opens then, even if the clicked file
  // exists.
  if (pictures->GetCount() == 0) return S_OK;
  // The picture clicked when its file is still there, else the note's first one.
  const CKWStringW open = path && FS::IsFileExist(path) ? CKWStringW(path) : first;
  CKWComPtr<IKWData> data = NewData();
  if (!data) return S_OK;
  data->SetString("g_strOpenpic", open.c_str());
  data->SetArray("g_pArrPicData", pictures);
  data->SetDWord("g_dwLoadingType", 0);
  viewer->Open(open.c_str(), 0, kKWGlobalValueOpenPictures, data);
  return S_OK;
}

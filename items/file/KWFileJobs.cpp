/*
 * Asks the user for a save path and remembers its folder, shows a file in the explorer, and puts
 * up warnings with texts from the string table. AskSaveFilePath ties most of it together: it takes
 * the start folder from the configuration entry, builds the filter from the extension, and writes
 * the new folder back after a confirmed dialog.
 */
#include "items/file/KWFileJobs.h"

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWFileUtil.h"
#include "client/basalt/KWStringTable.h"
#include "client/pw/IPWElement.h"
#include "client/pw/PWMessageBox.h"
#include "client/services/IKWConfigService.h"
#include "client/shell/KWFileDialog.h"
#include "client/shell/KWShellOpen.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"

namespace {
constexpr char16_t kSaveSection[] = u"FileTransfersDefaultPath";
constexpr char kSaveEntry[] = "FileTransfers";
constexpr char kSavePathKey[] = "strSavePath";
constexpr char16_t kAllFilesFilter[] = u"All Files(*.*)|*.*||";
// OFN_NOCHANGEDIR keeps the process's current directory as it was, whatever folder the user
// browses to.
constexpr DWORD kSaveDialogFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK |
                                   OFN_NOREADONLYRETURN | OFN_EXPLORER | OFN_ENABLESIZING;  // 0x88802E
}  // namespace

// The alias is put in front unconditionally, so callers pass a path without one. An empty path
// gives just "OSRoot:".
CKWStringW MakeOSRootPath(const CKWStringW& path) { return CKWStringW(kOSRootAlias) + path; }

CKWStringW GetFileExtension(const char16_t* path) {
  CKWStringW qualifier, name;
  if (!FS::SplitQNC(path, qualifier, name)) name = CKWStringW(path ? path : u"");
  int cut = name.ReverseFind(u'.');
  // The underscore counts only when there is no dot: "a_b.txt" gives "txt", "photo_png" gives
  // "png", "readme" stays "readme".
  if (cut < 0) cut = name.ReverseFind(u'_');
  return cut < 0 ? name : name.Mid(cut + 1);
}

CKWStringW SaveDialogFilter(const CKWStringW& ext) {
  if (ext.IsEmpty()) return CKWStringW(kAllFilesFilter);
  // For "txt" this gives "txt Files(*.txt)|*.txt|All Files(*.*)|*.*||". Each entry is a label and
  // a pattern, and the double bar ends the list.
  return ext + u" Files(*." + ext + u")|*." + ext + u"|" + kAllFilesFilter;
}

BOOL GetConfigEntry(const char16_t* section, const char* entry, IKWData** out) {
  if (!out) return FALSE;
  *out = nullptr;
  CKWComPtr<IKWConfigService> config;
  if (!GetConfigService(&config) || !config) return FALSE;
  CKWComPtr<IKWData> tree;
  if (FAILED(config->OpenSection(section, &tree)) || !tree) return FALSE;
  // Success needs both a good result and an object, so a caller that gets TRUE can use the entry
  // without a null check.
  return SUCCEEDED(tree->GetOrCreateData(entry, out)) && *out ? TRUE : FALSE;
}

BOOL GetFileTransfersEntry(IKWData** out) { return GetConfigEntry(kSaveSection, kSaveEntry, out); }

CKWStringW AskSaveFilePath(DWORD ownerHwnd, const CKWStringW& fileName, const CKWStringW& ext) {
  CKWComPtr<IKWData> entry;
  // Without the entry the dialog still runs; it just gets no start folder and remembers none.
  const BOOL haveEntry = GetFileTransfersEntry(&entry);
  const CKWStringW filter = SaveDialogFilter(ext);
  CKWFileDialog dialog(FALSE, ext.c_str(), fileName.c_str(), kSaveDialogFlags, filter.c_str(), ownerHwnd);
  if (haveEntry) dialog.SetInitialDir(entry->GetString(kSavePathKey).c_str());
  CKWStringW path;
  if (dialog.DoModal() == IDOK) {
    size_t position = dialog.GetStartPosition();
    while (position) path = dialog.GetNextPathName(position);
  }
  // A cancelled dialog leaves the path empty, and the remembered folder stays. After saving to
  // "D:\docs\a.txt" the next dialog starts in "D:\docs".
  if (!path.IsEmpty() && haveEntry) entry->SetString(kSavePathKey, Util::FS::GetParentFolder(path.c_str()).c_str());
  return path;
}

CKWStringW FolderSelectArguments(const CKWStringW& purePath) {
  CKWStringW arguments = CKWStringW(u"/e,/select,\"") + purePath;
  if (!purePath.IsEmpty() && purePath[purePath.GetLength() - 1] == u'\\') arguments += u'\\';
  arguments += u'"';
  return arguments;
}

BOOL ShowFileInFolder(const CKWStringW& purePath) {
  const CKWStringW arguments = FolderSelectArguments(purePath);
  // ShellExecute reports success by a value above a fixed limit, not by a usable handle, hence the
  // comparison.
  return ShellExecuteW(0, u"open", u"explorer", arguments.c_str(), nullptr, SW_SHOWNORMAL) >
                 kShellExecuteFailureLimit
             ? TRUE
             : FALSE;
}

CKWStringW LoadFileText(const char16_t* key) { return KWLoadString(key, GetPlatformModuleName().c_str()); }

int ShowFileWarning(DWORD ownerHwnd, const CKWStringW& text, DWORD style) {
  return Util::Misc::MessageBoxExW(ownerHwnd, text.c_str(), LoadFileText(u"Trovary_WariningTip").c_str(), style);
}

DWORD WindowOf(IUnknown* element) {
  CKWComPtr<IPWFrame> frame;
  // Stays 0 when the element is null or has no frame, and the boxes then get 0 as owner.
  DWORD hwnd = 0;
  if (element && SUCCEEDED(element->QueryInterface(KW_IID(IPWFrame), reinterpret_cast<void**>(&frame))) && frame)
    frame->GetHWND(&hwnd);
  return hwnd;
}

/*
 * Turns a page sent by the plug-in into a local HTML file for the editor. ReadPicList makes the
 * picture entries, DecodeRawData yields the HTML bytes, ReplacePagePictures rewrites that HTML in
 * place and collects the local paths, and WriteTempHtmlPage sanitizes and saves the result.
 * Pictures have to be replaced before the page is written, since the writer saves the text it is
 * given. A picture that cannot be resolved is skipped and its address stays as it was.
 */
#include "integration/PluginPage.h"

#include <filesystem>
#include <system_error>

#include "client/basalt/KWFileSystem.h"
#include "client/basalt/KWGZip.h"
#include "client/shell/KWUrlCache.h"
#include "core/text/Base64.h"
#include "core/ui/EditorPage.h"
#include "core/records/FileNames.h"
#include "core/base/KWCoreLog.h"
#include "core/text/TextUtils.h"
#include "integration/HtmlSanitizer.h"
#include "integration/HttpServiceCodes.h"

namespace {

constexpr char16_t kTempImageAlias[] = u"TrovaryTempImagePath:";
constexpr char16_t kTempAlias[] = u"TrovaryTempPath:";
constexpr DWORD kPicUploaded = 1;
constexpr DWORD kPicCached = 2;

// Search text and replacement both take this form because they are matched against HTML source,
// where an '&' inside an address stands as "&amp;".
std::string EscapedUtf8(const CKWStringW& text) {
  CKWStringW escaped;
  EscapeXml(text, escaped);
  return escaped.ToUtf8();
}

size_t ReplaceAll(std::string& html, const std::string& from, const std::string& to) {
  // An empty search text would match at every position; an uploaded picture with an empty name
  // ends here with a count of 0.
  if (from.empty()) return 0;
  size_t count = 0;
  // The search resumes behind the inserted text, so a replacement that contains the search text is
  // not replaced again: "a" to "aa" at 0 continues at 2 instead of looping forever.
  for (size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size())) {
    html.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

// "file:///" and the plain path without its leading '/'.
CKWStringW FileAddress(const CKWStringW& plain) {
  CKWStringW path = plain;
  while (!path.IsEmpty() && path[0] == u'/') path = path.Mid(1);
  return u"file:///" + path;
}

// A bare file directly inside the temporary picture folder, or nothing.
CKWStringW UploadedPicturePath(const CKWStringW& uri) {
  const CKWStringW prefix(kTempImageAlias);
  // The alias is matched without regard to case, and the alias alone, with no name behind it, is
  // refused.
  if (uri.GetLength() <= prefix.GetLength() || uri.Left(prefix.GetLength()).CompareNoCase(prefix) != 0) return {};
  const CKWStringW name = uri.Mid(prefix.GetLength());
  // Separators, a colon or ".." could lead out of the folder or name another alias, so one of them
  // anywhere refuses the name, even "a..b.png".
  if (name.Find(u'/') >= 0 || name.Find(u'\\') >= 0 || name.Find(u':') >= 0 || name.Find(u"..") >= 0) return {};
  return FS::ConvertToPureFile(FS::CombineQNC(kTempImageAlias, name));
}

// The cache's file for the address when it is a regular file of at most the picture limit
// inside the cache's folder, and no page.
CKWStringW CachedPictureFile(const CKWStringW& uri) {
  CKWStringW address = uri;
  const int query = address.Find(u'?');
  if (query >= 0) address = address.Left(query);
  CKWStringW local;
  if (!Util::UrlCache::GetEntryFile(address, local) || local.IsEmpty()) return {};
  const CKWStringW root = Util::UrlCache::GetCacheRoot();
  if (root.IsEmpty()) return {};
  std::error_code ec;
  // Both paths are made canonical first, so that links and ".." are resolved and the prefix test
  // below compares real locations.
  const std::filesystem::path file = std::filesystem::canonical(local.ToUtf8(), ec);
  if (ec) return {};
  const std::filesystem::path base = std::filesystem::canonical(root.ToUtf8(), ec);
  if (ec) return {};
  const std::string fileText = file.string();
  // The closing slash keeps a sibling such as "/cache2/a.png" from passing as a file inside
  // "/cache".
  const std::string baseText = base.string() + "/";
  if (fileText.rfind(baseText, 0) != 0) return {};
  if (!std::filesystem::is_regular_file(file, ec) || ec) return {};
  if (std::filesystem::file_size(file, ec) > HttpService::kMaxPicFile || ec) return {};
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".html" || ext == ".htm") return {};
  return CKWStringW::FromUtf8(fileText);
}

}  // namespace

namespace PluginPage {

bool ReadPicList(const Json::Value& value, CKWComPtr<IKWArray>& out) {
  if (!value.isArray() && !value.isNull()) return false;
  Util::Data::CreateKWArray(&out);
  if (!out || value.isNull()) return static_cast<bool>(out);
  for (const Json::Value& entry : value) {
    // A null entry still gives an item, with an empty uri and type 0, which ReplacePagePictures
    // passes over; other non-objects are dropped.
    if (!entry.isObject() && !entry.isNull()) continue;
    CKWComPtr<IKWData> tree;
    Util::Data::CreateKWData(&tree);
    if (!tree) continue;
    const Json::Value& uri = entry.isObject() ? entry["uri"] : Json::Value::nullSingleton();
    const Json::Value& type = entry.isObject() ? entry["type"] : Json::Value::nullSingleton();
    tree->SetString("uri", uri.isString() ? CKWStringW::FromUtf8(uri.asString()).c_str() : u"");
    tree->SetDWord("type", type.isIntegral() ? static_cast<DWORD>(type.asLargestInt()) : 0);
    if (entry.isObject() && entry.isMember("name") && !entry["name"].isNull())
      tree->SetString("name", entry["name"].isString() ? CKWStringW::FromUtf8(entry["name"].asString()).c_str() : u"");
    out->Add(KWValue::FromData(tree.get()));
  }
  return true;
}

bool DecodeRawData(int encoding, const std::string& raw, std::string& bytes) {
  if (encoding != 1 && encoding != 2) return false;
  const CKWStringW text = CKWStringW::FromUtf8(raw);
  // The first call, without a buffer, only gives the size to allocate; the second decodes, and its
  // result trims the string to the bytes really written.
  std::string decoded(Base64Decode(text, nullptr, 0), '\0');
  decoded.resize(Base64Decode(text, reinterpret_cast<BYTE*>(decoded.data()), decoded.size()));
  if (encoding == 1) {
    bytes = std::move(decoded);
    return true;
  }
  CGUnzipBuffer unzip(HttpService::kMaxInflatedPage);
  // Empty data is a failure only for gzip; plain Base64 accepts it as an empty page. `bytes`
  // changes only on success.
  if (decoded.empty() || !unzip.Unzip(decoded.data(), decoded.size())) return false;
  bytes.assign(reinterpret_cast<const char*>(unzip.GetData()), unzip.GetSize());
  return true;
}

// Uploaded pictures are found in the HTML by their name, cached ones by their uri. Each entry
// works on the HTML the earlier ones left.
bool ReplacePagePictures(IKWArray* entries, std::string& html, IKWArray* list) {
  if (!entries) return false;
  size_t cachedCopies = 0;
  for (size_t i = 0; i < entries->GetCount(); ++i) {
    CKWComPtr<IKWData> entry;
    if (FAILED(entries->GetData(i, &entry)) || !entry) continue;
    const CKWStringW uri = entry->GetString("uri");
    const DWORD type = entry->GetDWord("type");
    if (type == kPicUploaded) {
      const CKWStringW plain = UploadedPicturePath(uri);
      if (plain.IsEmpty()) continue;
      const CKWStringW name = entry->GetString("name");
      if (ReplaceAll(html, EscapedUtf8(name), EscapedUtf8(FileAddress(plain))) == 0)
        WriteLogStrArg(u"file", __LINE__, u"func", 2, kTrovaryLogTag, u"PicName %s no find", name);
      // The path is listed even when the name did not occur in the HTML; that case is only logged.
      if (list) list->Add(KWValue::FromString(plain));
    } else if (type == kPicCached) {
      // Only successful copies count towards this bound, and entries past it keep their address
      // while uploaded pictures are still handled.
      if (cachedCopies >= HttpService::kMaxCachedPicsPerPage) continue;
      const CKWStringW local = CachedPictureFile(uri);
      if (local.IsEmpty()) continue;
      // The page gets its own copy under a fresh name, so it does not point into the browser's
      // cache.
      CKWStringW name;
      MakeGuidFileName(local, name);
      const CKWStringW target = FS::CombineQNC(kTempImageAlias, name);
      if (!FS::CopyFileW(FS::CombineQNC(u"OSRoot:", local), target, FALSE)) continue;
      ++cachedCopies;
      const CKWStringW plain = FS::ConvertToPureFile(target);
      ReplaceAll(html, EscapedUtf8(uri), EscapedUtf8(FileAddress(plain)));
      if (list) list->Add(KWValue::FromString(plain));
    }
  }
  return true;
}

CKWStringW WriteTempHtmlPage(const std::string& html) {
  CKWComPtr<IKWBuffer> page;
  BuildEditorHtmlPage(CKWStringW::FromUtf8(HtmlSanitizer::SanitizePage(html)), TRUE, &page);
  if (!page) return {};
  CKWStringW name;
  MakeGuidFileName(u"XX.html", name);
  const CKWStringW path = FS::CombineQNC(kTempAlias, name);
  IKWFile* raw = nullptr;
  if (path.IsEmpty() || !FS::CreateFileW(path, FS::kFileCreate | FS::kFileReadWrite, &raw) || !raw) return {};
  CKWComPtr<IKWFile> file;
  file.Attach(raw);
  DWORD written = 0;
  // A partly written page counts as failed. The file is closed first and then deleted, so an empty
  // result leaves no fragment behind.
  const bool ok = SUCCEEDED(file->Write(page->GetData(), static_cast<DWORD>(page->GetSize()), &written)) &&
                  written == page->GetSize();
  file->Close();
  if (!ok) {
    FS::DeleteFileW(path);
    return {};
  }
  return path;
}

}  // namespace PluginPage

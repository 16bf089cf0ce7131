#include "client/basalt/KWStringTable.h"

#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Table {
  std::shared_mutex mutex;
  std::unordered_map<std::u16string, std::u16string> texts;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: texts may be read during exit
  return *table;
}

std::string_view TrimAscii(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Plain stdio: it reports a directory or a read error as a failure, never as an exception.
bool ReadWholeFile(const std::string& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// "\n" becomes a line break; any other backslash stays as written.
std::string Unescape(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size() && v[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += v[i];
    }
  }
  return out;
}

}  // namespace

CKWStringW KWLoadString(const char16_t* key, const char16_t* module) {
  if (!key) return CKWStringW();
  Table& t = TheTable();
  std::shared_lock lock(t.mutex);
  const auto it = t.texts.find(key);
  return it == t.texts.end() ? CKWStringW() : CKWStringW(it->second);
}

namespace KWStringTable {

bool LoadFile(const std::string& path) {
  std::string data;
  if (!ReadWholeFile(path, &data)) return false;
  std::string_view rest(data);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);

  // Parse everything first so that readers never see half a file.
  std::unordered_map<std::u16string, std::u16string> parsed;
  while (!rest.empty()) {
    const size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = TrimAscii(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = TrimAscii(line.substr(0, eq));
    if (key.empty()) continue;
    // The value is kept as written after the first '=', so texts may begin or end with spaces.
    parsed[KWFromUtf8(key)] = KWFromUtf8(Unescape(line.substr(eq + 1)));
  }

  Table& t = TheTable();
  std::unique_lock lock(t.mutex);
  for (auto& [k, v] : parsed) t.texts[k] = std::move(v);
  return true;
}

void Set(const char16_t* key, const char16_t* text) {
  if (!key) return;
  Table& t = TheTable();
  std::unique_lock lock(t.mutex);
  t.texts[key] = text ? text : u"";
}

void Clear() {
  Table& t = TheTable();
  std::unique_lock lock(t.mutex);
  t.texts.clear();
}

}  // namespace KWStringTable

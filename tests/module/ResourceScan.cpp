/*
 * Reads C++ sources as plain text, without a compiler, and gathers the resource names they
 * mention, then reads string tables and skin files for the names that exist. ScanSources has
 * Tokenize turn a file into a Source and passes it to ScanFile, which goes through the literals
 * first and then the calls that BuilderUses, Arguments and LiteralOf take apart. The finds gather
 * in one shared Asked, mostly by way of Note. TableKeys, TableFields and ScanSkin work
 * independently of that, and Missing compares the two sides.
 */
#include "tests/module/ResourceScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace ResourceScan {
namespace {

// A source file with its comments blanked and every string literal replaced by "@<index>@", so
// that calls can be read without tripping over commas or brackets inside texts.
struct Source {
  // The path below the source root with forward slashes; ScanFile looks it up in BuilderFiles, so
  // both need the same form.
  std::string name;
  std::string code;
  // The text between the quotes as the source spells it: escapes are not decoded, so a doubled
  // backslash stays two characters.
  std::vector<std::string> literals;
  std::vector<size_t> literalAt;  // the offset of each literal's marker in `code`
  // Ascending and starting with 0, as the binary search in Note requires.
  std::vector<size_t> lineStarts;
};

// A file that cannot be opened gives an empty text, just like an empty file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// For example, f(u"a,b", 'x') becomes f(u@0@, ' ') with "a,b" as literal 0; the prefix u stays in
// the code because it is copied before the quote is reached.
Source Tokenize(const std::string& name, const std::string& text) {
  Source s;
  s.name = name;
  s.code.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i += 2;
      while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
        // Line breaks inside a block comment are kept, or the line numbers after it would no
        // longer be those of the file.
        if (text[i] == '\n') s.code += '\n';
        ++i;
      }
      i += 2;
    } else if (c == '"' || c == '\'') {
      std::string literal;
      for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i) {
        // Takes the backslash here and the escaped character below, so an escaped quote does not
        // end the literal.
        if (text[i] == '\\' && i + 1 < text.size()) literal += text[i++];
        literal += text[i];
      }
      ++i;
      if (c == '"') {
        s.literalAt.push_back(s.code.size());
        s.code += '@' + std::to_string(s.literals.size()) + '@';
        s.literals.push_back(literal);
      } else {
        // The character itself is dropped, so a quoted bracket or comma cannot upset the depth
        // count in Arguments.
        s.code += "' '";
      }
    } else {
      s.code += c;
      ++i;
    }
  }
  s.lineStarts.push_back(0);
  for (size_t i = 0; i < s.code.size(); ++i)
    if (s.code[i] == '\n') s.lineStarts.push_back(i + 1);
  return s;
}

void Note(Uses& uses, const std::string& name, const Source& s, size_t offset) {
  const size_t line = static_cast<size_t>(std::upper_bound(s.lineStarts.begin(), s.lineStarts.end(), offset) -
                                          s.lineStarts.begin());
  uses[name].insert(s.name + ":" + std::to_string(line));
}

// The cast is needed because isalnum is undefined for negative values, which non-ASCII bytes have
// where char is signed.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks has to leave here, since substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The literal that a piece of code is: a (prefixed) string literal, or a named constant of the
// file ("constexpr char16_t kPart[] = u\"...\";"). Empty for anything else.
std::string LiteralOf(const Source& s, const std::string& arg) {
  std::string t = Trimmed(arg);
  // The "@" is part of the test, so an identifier that merely begins with u or L keeps its first
  // letter.
  for (const char* prefix : {"u8", "u", "U", "L"})
    if (t.rfind(std::string(prefix) + "@", 0) == 0) t.erase(0, std::char_traits<char>::length(prefix));
  // Accepts exactly one marker: in "@12@" the first non-digit after the start is the last
  // character, while "@1@ @2@" has one earlier and is refused.
  if (t.size() > 2 && t.front() == '@' && t.back() == '@' &&
      t.find_first_not_of("0123456789", 1) == t.size() - 1)
    return s.literals[std::stoul(t.substr(1))];
  if (t.empty() || !std::all_of(t.begin(), t.end(), IsWordChar)) return {};
  // The constant is looked up by its text in the same file, and the first place where "[] ="
  // follows the whole name decides.
  for (size_t at = s.code.find(t); at != std::string::npos; at = s.code.find(t, at + 1)) {
    if ((at > 0 && IsWordChar(s.code[at - 1])) || at + t.size() >= s.code.size()) continue;
    // "name[] = u@N@"
    const std::string rest = s.code.substr(at + t.size(), 24);
    size_t i = rest.find_first_not_of(" ");
    if (i == std::string::npos || rest.compare(i, 2, "[]") != 0) continue;
    i = rest.find_first_not_of(" ", i + 2);
    if (i == std::string::npos || rest[i] != '=') continue;
    // The search goes on in `code` because the 24 characters of `rest` may end before the marker.
    const size_t marker = s.code.find('@', at + t.size() + i);
    if (marker == std::string::npos) continue;
    const size_t close = s.code.find('@', marker + 1);
    // The slice starts at the '@', past any prefix, so the inner call ends at the literal test.
    if (close != std::string::npos) return LiteralOf(s, s.code.substr(marker, close - marker + 1));
  }
  return {};
}

// The top-level arguments of the call whose opening bracket stands at `open`.
std::vector<std::string> Arguments(const std::string& code, size_t open) {
  // One argument exists from the start, so "()" gives a single empty text. "(a, f(b, c))" gives
  // "a" and " f(b, c)", as the inner comma stands at depth 2.
  std::vector<std::string> args(1);
  int depth = 0;
  for (size_t i = open; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(' || c == '{' || c == '[') {
      if (depth++ == 0) continue;
    } else if (c == ')' || c == '}' || c == ']') {
      if (--depth == 0) return args;
    } else if (c == ',' && depth == 1) {
      args.emplace_back();
      continue;
    }
    args.back() += c;
  }
  // The bracket is never closed: the list is empty, which is why callers check its size before
  // they index it.
  return {};
}

// The calls that build a skin part of "Misc\Trovary.xml" from its bare name, and which of their
// arguments holds the name; the files that join the name to the skin file.
struct Builder {
  const char* name;
  // Counted from 0, like the result of Arguments.
  size_t argument;
  bool member;       // called on an object: ".Build("
  bool initialised;  // "KWToolbarCtrlProfile profile{...}": a variable's braces, not a call
};
// A function that takes a bare part name has to be listed here, or the names passed to it are not
// collected.
const std::vector<Builder>& Builders() {
  static const std::vector<Builder> builders = {
      {"BuildItemPanel", 1, false, false},    {"BuildViewLinePanel", 1, false, false},
      {"BuildPart", 0, false, false},         {"BuildGuide", 0, false, false},
      {"BuildPanel", 1, false, false},        {"BuildMainWndFrame", 0, false, false},
      {"CreateItemCtrl", 2, false, false},    {"Build", 0, true, false},
      {"KWToolbarCtrlProfile", 0, false, true}, {"FooterPart", 0, false, false},
  };
  return builders;
}
// In these files a literal ending in "Trovary.xml|" is expected; ScanFile reports it for others.
// The paths are compared whole, so a moved file needs its entry changed.
const std::set<std::string>& BuilderFiles() {
  static const std::set<std::string> files = {
      "hostui/tips/KWTipWindowBase.h",      "items/link_view/KWCardViewParts.cpp",
      "items/rowkit/KWItemPanelKit.cpp",    "items/base/KWPicturePanel.h",
      "window/statusbar/KWStatusCtrlBase.h", "window/toolbars/KWToolbarCtrl.cpp",
      "window/main/KWMainWndAreas.cpp",     "window/list/KWCollectionListFooter.cpp",
  };
  return files;
}

// The opening brackets of every use of a builder.
std::vector<size_t> BuilderUses(const std::string& code, const Builder& b) {
  std::vector<size_t> opens;
  const std::string name = b.name;
  for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    size_t before = at;
    while (before > 0 && code[before - 1] == ' ') --before;
    if (at > 0 && IsWordChar(code[at - 1])) continue;
    // Works both ways: a member entry needs the dot, and a free function refuses it.
    if (b.member != (before > 0 && code[before - 1] == '.')) continue;
    size_t i = at + name.size();
    // Keeps "Build" from matching the start of "BuildPart".
    if (i < code.size() && IsWordChar(code[i])) continue;
    while (i < code.size() && code[i] == ' ') ++i;
    // Steps over the variable's name to its brace, so the braces can be read like call brackets.
    if (b.initialised) {
      while (i < code.size() && IsWordChar(code[i])) ++i;
      while (i < code.size() && code[i] == ' ') ++i;
      if (i < code.size() && code[i] == '{') opens.push_back(i);
    } else if (i < code.size() && code[i] == '(') {
      opens.push_back(i);
    }
  }
  return opens;
}

bool IsName(const std::string& text) {
  return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0])) &&
         std::all_of(text.begin(), text.end(), IsWordChar);
}

bool IsKey(const std::string& literal) {
  for (const char* prefix : {"Trovary_", "GroupCollection_"}) {
    const std::string p = prefix;
    // The bare prefix is no key, and neither is "Trovary_1", whose rest starts with a digit.
    if (literal.size() > p.size() && literal.rfind(p, 0) == 0 && IsName(literal.substr(p.size()))) return true;
  }
  return false;
}

void ScanFile(const Source& s, Asked& asked) {
  static const std::string skinFile = "Trovary.xml|";
  for (size_t n = 0; n < s.literals.size(); ++n) {
    const std::string& literal = s.literals[n];
    if (IsName(literal)) asked.names.insert(literal);
    if (IsKey(literal)) Note(asked.stringKeys, literal, s, s.literalAt[n]);
    const size_t bar = literal.rfind(skinFile);
    if (bar == std::string::npos) continue;
    const std::string part = literal.substr(bar + skinFile.size());
    if (IsName(part)) Note(asked.skinParts, part, s, s.literalAt[n]);
    // Nothing follows the bar, so the part name is joined on at run time and cannot be read from
    // this literal.
    if (part.empty() && !BuilderFiles().count(s.name)) asked.unknownBuilders.insert(s.name);
  }
  for (const Builder& b : Builders()) {
    for (size_t open : BuilderUses(s.code, b)) {
      const std::vector<std::string> args = Arguments(s.code, open);
      if (b.argument >= args.size()) continue;
      const std::string part = LiteralOf(s, args[b.argument]);
      // A builder's own definition is found too, but a parameter such as "const Text& part" is no
      // literal, so LiteralOf gives an empty text and nothing is noted.
      if (IsName(part)) Note(asked.skinParts, part, s, open);
    }
  }
  // Styles and classes: the attribute texts an element is given, and the web view's style name.
  for (size_t open : BuilderUses(s.code, Builder{"SetString", 0, false, false})) {
    const std::vector<std::string> args = Arguments(s.code, open);
    if (args.size() != 2) continue;
    const std::string attr = LiteralOf(s, args[0]);
    const std::string value = LiteralOf(s, args[1]);
    if (!IsName(value)) continue;
    if (attr == "style" || attr == "skinstyle") Note(asked.skinStyles, value, s, open);
    if (attr == "class") Note(asked.skinClasses, value, s, open);
  }
  for (size_t open : BuilderUses(s.code, Builder{"SetStyleName", 0, false, false})) {
    const std::vector<std::string> args = Arguments(s.code, open);
    const std::string value = args.empty() ? std::string() : LiteralOf(s, args[0]);
    if (IsName(value)) Note(asked.skinStyles, value, s, open);
  }
}

}  // namespace

const std::vector<std::string>& ModuleFolders() {
  static const std::vector<std::string> folders = {"core",   "logic",  "items", "integration", "window",
                                                   "editor", "hostui", "group", "module",      "public"};
  return folders;
}

Asked ScanSources(const std::string& root, const std::vector<std::string>& folders) {
  Asked asked;
  for (const std::string& folder : folders) {
    const fs::path base = fs::path(root) / folder;
    // A missing folder is skipped, as the recursive iterator would throw on it.
    if (!fs::is_directory(base)) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(base)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string name = fs::relative(e.path(), root).generic_string();
      ScanFile(Tokenize(name, ReadFile(e.path())), asked);
    }
  }
  return asked;
}

// Each "key=value" entry of a string table file, its key trimmed, as the table reads it.
template <class F>
void ForEachEntry(const std::string& file, F&& entry) {
  std::istringstream lines(ReadFile(file));
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    // Only a '#' in the first column marks a comment line. The first '=' splits the entry, so the
    // text may hold more of them.
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, eq));
    if (!key.empty()) entry(key, line.substr(eq + 1));
  }
}

std::set<std::string> TableKeys(const std::string& file) {
  std::set<std::string> keys;
  ForEachEntry(file, [&](const std::string& key, const std::string&) { keys.insert(key); });
  return keys;
}

std::map<std::string, std::set<std::string>> TableFields(const std::string& file) {
  std::map<std::string, std::set<std::string>> fields;
  ForEachEntry(file, [&](const std::string& key, const std::string& text) {
    // In "$5 for $NAME$" the first pair encloses "5 for ", which is no name, so its closing '$' is
    // tried as the next opening one and NAME is found. After a real field both signs are used up.
    for (size_t open = text.find('$'); open != std::string::npos;) {
      const size_t close = text.find('$', open + 1);
      if (close == std::string::npos) break;
      const std::string field = text.substr(open + 1, close - open - 1);
      if (IsName(field)) {
        fields[key].insert(field);
        open = text.find('$', close + 1);
      } else {
        open = close;
      }
    }
  });
  return fields;
}

SkinNames ScanSkin(const std::string& folder) {
  SkinNames names;
  // The last quote is escaped because a bracket directly followed by a quote would end the raw
  // string there. [^>] keeps the match inside one tag.
  static const std::regex entry(R"(<(part|style|class)\b[^>]*?\bname\s*=\s*"([^"]+)\")");
  if (!fs::is_directory(folder)) return names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().extension() != ".xml") continue;
    const std::string text = ReadFile(e.path());
    // The iterator points into `text`, which therefore has to be a named variable that outlives
    // the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
      const std::string kind = (*it)[1];
      (kind == "part" ? names.parts : kind == "style" ? names.styles : names.classes).insert((*it)[2]);
    }
  }
  return names;
}

std::string Missing(const Uses& asked, const std::set<std::string>& held) {
  std::string out;
  for (const auto& [name, where] : asked) {
    if (held.count(name)) continue;
    out += "  " + name + " (" + *where.begin() + (where.size() > 1 ? ", ..." : "") + ")\n";
  }
  return out;
}

}  // namespace ResourceScan

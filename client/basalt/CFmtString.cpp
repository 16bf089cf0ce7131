#include "client/basalt/CFmtString.h"

void CFmtString::Property(const char16_t* name, const char16_t* format, ...) {
  if (!name) return;
  va_list ap;
  va_start(ap, format);
  CKWStringW value;
  value.FormatV(format, ap);
  va_end(ap);
  fields_[name] = std::move(value.str());
}

void CFmtString::PropertyDWord(const char16_t* name, DWORD value) { Property(name, u"%lu", value); }

void CFmtString::PropertyString(const char16_t* name, const char16_t* value) {
  if (!name) return;
  fields_[name] = value ? value : u"";
}

CKWStringW CFmtString::DoFormat(const char16_t* text) const {
  if (!text) return CKWStringW();
  const std::u16string_view t(text);
  std::u16string out;
  out.reserve(t.size());
  size_t i = 0;
  while (i < t.size()) {
    const size_t open = t.find(u'$', i);
    if (open == std::u16string_view::npos) {
      out.append(t.substr(i));
      break;
    }
    out.append(t.substr(i, open - i));
    const size_t close = t.find(u'$', open + 1);
    if (close != std::u16string_view::npos) {
      const auto it = fields_.find(std::u16string(t.substr(open + 1, close - open - 1)));
      if (it != fields_.end()) {
        out.append(it->second);
        i = close + 1;
        continue;
      }
    }
    // Not a field we know: keep this '$' and look again from the next character, so that a
    // stray '$' before a real field does not hide it.
    out += u'$';
    i = open + 1;
  }
  return CKWStringW(std::move(out));
}

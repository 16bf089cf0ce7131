// Texts with named fields: "$NAME$" in a text is replaced by the value set for NAME.
#pragma once

#include <map>
#include <string>

#include "client/basalt/KWString.h"

class CFmtString {
 public:
  // Sets a field from a printf format (the wide printf of CKWStringW::Format).
  void Property(const char16_t* name, const char16_t* format, ...);
  void PropertyDWord(const char16_t* name, DWORD value);  // "%lu"
  void PropertyString(const char16_t* name, const char16_t* value);
  // Replaces every "$NAME$" whose NAME was set; other dollar signs are left as they are.
  CKWStringW DoFormat(const char16_t* text) const;

 private:
  std::map<std::u16string, std::u16string> fields_;
};

// The client's text scanners for chat texts: the link finder and the custom-face parser.
#pragma once

#include <vector>

#include "client/basalt/KWString.h"

// One link in a text: the positions (UTF-16 units) of its first and of its last character.
struct KWUrlRange {
  int start = 0;
  int end = 0;  // inclusive
};

// One piece of a text cut by the emoji parser: plain text, or a custom face key.
struct KWEmojiPiece {
  bool isEmoji = false;
  CKWStringW text;  // the plain text, or the whole key (e.g. "[e:smile01]")
};

namespace Util {
namespace Msg {
// The links of a text, in order. A link starts with one of "http://", "https://", "ftp://",
// "mailto:", "www." or "ftp." (ASCII case ignored) where no ASCII letter or digit stands just
// before it, has at least one character after that prefix, and runs while the characters are
// printable ASCII other than blank and <>"`{}|\^; trailing . , ; : ! ? ) ] ' are not part of
// it. Returns the number of links found.
int GetUrlPosition(const char16_t* text, std::vector<KWUrlRange>* out);

// Cuts a text into plain pieces and custom face keys. A key is "[e:" followed by 1 to 64
// characters of ASCII letters, digits, '_', '-' and '.', then "]". Adjacent plain text is one
// piece; an empty text gives no pieces. Returns the number of pieces.
int ParseEmojiText(const char16_t* text, std::vector<KWEmojiPiece>* out);
}  // namespace Msg
}  // namespace Util

// The file of the demo's chat: what the demo server holds as sent in a chat, and what the host
// keeps as its own copy, so that the host can compare the file it downloads back.
#pragma once

#include <string>

namespace demo {

inline constexpr const char kChatFileId[] = "demo-chat-fid";
inline constexpr const char kChatFileName[] = "demo-report.txt";

// About 200 KB of numbered lines.
inline std::string ChatFileBytes() {
  std::string bytes;
  for (int line = 1; bytes.size() < 200000; ++line)
    bytes += "line " + std::to_string(line) + " of the demo report that was sent in a chat\n";
  return bytes;
}

}  // namespace demo

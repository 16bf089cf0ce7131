// Where the client keeps its files. The host sets the data folder at start; the test fixture
// gives each test a fresh one.
#pragma once

#include <string>

namespace KWClientEnv {
void SetDataFolder(const std::string& utf8Path);
// The client's data folder (UTF-8, no trailing slash); empty until set.
std::string GetDataFolder();
}  // namespace KWClientEnv

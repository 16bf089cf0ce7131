// What the system offers of the client's preferred UI font: rows place their texts a pixel
// lower without it.
#pragma once

namespace Util {
namespace Misc {
// Whether the "Microsoft YaHei" face is in use; on by default.
bool IsEnableYaHei();
// The stand-in's switch (tests, the host's options).
void SetEnableYaHei(bool enabled);
}  // namespace Misc
}  // namespace Util

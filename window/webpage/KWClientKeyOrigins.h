// The collection service's own addresses whose pages may ask for the client's signature: a
// setting of the module, read from the string array "arrClientKeyOrigins" of "TrovaryConfig"
// when the module first needs it, empty when the host set none. A page qualifies only when its
// address is https with exactly the host and port of one of them: no prefix, suffix or
// substring match.
#pragma once

#include <vector>

#include "client/basalt/KWString.h"

inline constexpr char kClientKeyOriginsKey[] = "arrClientKeyOrigins";

class CKWClientKeyOrigins {
 public:
  CKWClientKeyOrigins();

  // The module's setting (a module-context singleton).
  static CKWClientKeyOrigins& Get();

  // Replaces the allowed addresses (scheme://host[:port][/...]); unreadable ones are dropped.
  void Set(const std::vector<CKWStringW>& addresses);
  // Whether a page at this address may have the signature.
  bool Allows(const CKWStringW& pageUrl) const;

 private:
  struct Origin {
    std::u16string host;
    int port = 0;
  };
  // scheme, lower-case host and port (the scheme's default when none is written); false for an
  // address that is not http or https or has no plain host.
  static bool Parse(const CKWStringW& url, std::u16string* scheme, Origin* origin);

  std::vector<Origin> allowed_;
};

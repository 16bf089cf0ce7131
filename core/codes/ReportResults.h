// nResult of the usage result reports: the report service counts each request under one of these.
#pragma once

inline constexpr int kReportOk = 0;               // the request succeeded
inline constexpr int kReportServerFailure = 1;    // failed with a code of 1000 or more
inline constexpr int kReportTransferFailure = 2;  // a lower code, or no usable reply
inline constexpr int kReportNotSent = 3;          // the request was not sent

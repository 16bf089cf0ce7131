// The codes of the local HTTP service for the browser plug-in: its commands, the "ret" answers,
// the port range, its timer and the size limits of what arrives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/com/KWTypes.h"

namespace HttpService {

// "cmd" of a plug-in request.
inline constexpr DWORD kCmdPicFile = 1200;
inline constexpr DWORD kCmdAddLink = 20004;
inline constexpr DWORD kCmdAddPage = 20009;

// "ret" of a reply.
inline constexpr DWORD kRetOk = 0;
inline constexpr DWORD kRetBadGzipBody = 190031;
inline constexpr DWORD kRetReadFailed = 190032;
inline constexpr DWORD kRetBadJson = 190034;
// The links and pages handed to the UI thread and not yet taken are at their bound: nothing is
// collected, the plug-in may send again.
inline constexpr DWORD kRetBusy = 190035;

// The ports the service may bind, the listen backlog and the request-less time that stops it.
inline constexpr uint16_t kFirstPort = 13616;
inline constexpr uint16_t kLastPort = 14616;
inline constexpr int kListenBacklog = 1000;
inline constexpr DWORD kIdleTimerId = 1;
inline constexpr DWORD kIdleCheckIntervalMs = 600000;
inline constexpr uint32_t kIdleLimitSec = 600;

// Connections served at once: well above what plug-ins use, since one waiting for its head costs
// little; at the cap the one waiting longest without a whole head makes room. Never more than
// this share of the process's open files (the client needs its own).
inline constexpr size_t kMaxConnections = 512;
inline constexpr size_t kOpenFilesShare = 2;  // at most 1/kOpenFilesShare of the limit
inline constexpr size_t kMinConnections = 16;
// A request's head arrives within this from its connection's start.
inline constexpr uint64_t kHeadTimeoutMs = 5000;

// Links and pages handed to the UI thread and not yet taken; past it a command answers kRetBusy.
inline constexpr size_t kMaxQueuedItems = 256;

// Body limits, enforced while the bytes arrive.
inline constexpr uint64_t kMaxLinkBody = 1ull << 20;
inline constexpr uint64_t kMaxPageBody = 32ull << 20;
inline constexpr uint64_t kMaxInflatedPage = 64ull << 20;
inline constexpr uint64_t kMaxPicFile = 10ull << 20;
// Cached pictures a page may take over, each at most kMaxPicFile.
inline constexpr size_t kMaxCachedPicsPerPage = 100;

// HTTP statuses the service answers with itself.
inline constexpr unsigned kStatusOk = 200;
inline constexpr unsigned kStatusNoContent = 204;
inline constexpr unsigned kStatusBadRequest = 400;
inline constexpr unsigned kStatusForbidden = 403;
inline constexpr unsigned kStatusMethodNotAllowed = 405;
inline constexpr unsigned kStatusServerError = 500;

}  // namespace HttpService

// Error codes of the client web service's replies ("ErrorCode" header).
namespace WebServiceError {
inline constexpr DWORD kNone = 0;
inline constexpr DWORD kUnknownPath = 1;
inline constexpr DWORD kNoPort = 3;
inline constexpr DWORD kNoAccounts = 4;
}  // namespace WebServiceError

// The downloader's life: starting either transport, stopping them, retrying, the timeout.
#include "core/transfers/CollectFileDownloader.h"

#include <cstring>
#include <new>

#include "client/basalt/KWClock.h"
#include "client/granite/KWContact.h"
#include "client/services/IKWLoginKeyService.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/protocol/ServerPack.h"

namespace {

constexpr char16_t kLogTag[] = u"FileCollect";
constexpr char16_t kStopLogTag[] = u"filecollection";

bool GetProntoEngineService(IKWProntoEngineService** out) {
  return CoreGetService(SID_KWProntoEngineService, out) && *out;
}

// The web-login key as text; false when the user has none.
bool ReadLoginKey(CKWStringW& key) {
  CKWComPtr<IKWLoginKeyService> keys;
  CKWComPtr<IKWBuffer> bytes;
  if (!GetLoginKeyService(&keys) || !keys || FAILED(keys->GetKey(ServerMsg::kLoginKeyName, &bytes)) || !bytes)
    return false;
  const char* text = reinterpret_cast<const char*>(bytes->GetData());
  const size_t size = text ? bytes->GetSize() : 0;
  const void* nul = size ? std::memchr(text, 0, size) : nullptr;
  const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
  key = CKWStringW::FromUtf8(std::string_view(text ? text : "", length));
  return true;
}

}  // namespace

CCollectFileDownloader::CCollectFileDownloader() {
  // The slot numbers follow the order of operations in KWProntoTaskSlots; slots 1 and 4, state
  // changes and source info, are left unconnected.
  if (SUCCEEDED(KWCreateDelegate(m_pProntoSink, this))) {
    ConnectHandlerSlot<0>(m_pProntoSink, &CCollectFileDownloader::OnProntoFileSize);
    ConnectHandlerSlot<2>(m_pProntoSink, &CCollectFileDownloader::OnProntoProgress);
    ConnectHandlerSlot<3>(m_pProntoSink, &CCollectFileDownloader::OnProntoDownloadComplete);
  }
  if (SUCCEEDED(CreateTimerDelegate(m_pTimer, this))) ConnectHandler(m_pTimer, &CCollectFileDownloader::OnTimer);
  m_dwStartTick = KWClock::TickCount();
  m_dwLastProgressTick = m_dwStartTick;
}

CCollectFileDownloader::~CCollectFileDownloader() {
  // Transfers and timer stop first, while the members they need still exist. The engine was handed
  // m_pProntoSink, so the handlers are disconnected before the references go, to keep a late
  // notice from reaching a destroyed owner.
  StopTransfers();
  EraseTimeout();
  DisconnectHandlers(m_pProntoSink);
  DisconnectHandlers(m_pTimer);
  ReleaseDelegate(m_pProntoSink);
  ReleaseDelegate(m_pTimer);
  m_pSink = nullptr;
}

int CCollectFileDownloader::Start(DWORD dwLocalId, const CollectFileDownloadParam& param, IKWFileDownloadSink* sink,
                                  DWORD dwCookie, WORD mode) {
  // One transfer at a time: a download still running gives way to the new one, unreported.
  EraseTimeout();
  if (m_u64ProntoTaskID || m_pHttpDownloader) StopTransfers();
  // All of this state has to be in place before a transport starts: a start that fails for good
  // reports through m_pSink, m_dwLocalId and m_dwCookie before Start returns.
  m_pSink = sink;
  m_param = param;
  m_u64ExpectedSize = param.u64FileSize;
  m_u64Received = 0;
  m_dwLocalId = dwLocalId;
  m_dwCookie = dwCookie;
  // Each file gets the whole budget, also on a downloader that serves many in turn.
  m_wRetryCount = 0;
  // Checked only after the old transfer was stopped and the new request stored, so an unknown mode
  // still cancels what was running.
  if (mode != kModePronto && mode != kModeHttp) return 0;
  if (!IsSafeDownloadTarget(param.strFilePath)) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"Start, unsafe destination refused, dwCollectLocalID = %d", dwLocalId);
    ReportResult(CollectFileResult::kMoveFailed, 0, 0);
    return 0;
  }
  return mode == kModePronto ? StartProntoDownload() : StartHttpDownload();
}

// m_pSink stays referenced until the next Start or the destructor.
void CCollectFileDownloader::Stop() {
  EraseTimeout();
  StopTransfers();
}

// Returns 1 once a task runs, otherwise whatever RetryDownload returns. That call may already have
// started the other transport, or reported the final failure.
int CCollectFileDownloader::StartProntoDownload() {
  TROVARY_LOG_TAG(kLogTag, kLogProgress, u"StartProntoDownload, dwLocalID = %d", m_dwLocalId);
  m_wMode = kModePronto;
  // Counts the bytes of this attempt alone, because RetryDownload chooses the next transport by
  // them. An attempt that never starts leaves 0 and so leads to a switch.
  m_u64Received = 0;

  CKWComPtr<IKWData> params;
  if (SUCCEEDED(Util::Data::CreateKWData(&params))) {
    params->SetString(ProntoParam::strUrl, m_param.strUrl);
    // Like HTTP, the engine writes beside the destination, which it replaces only when whole.
    params->SetString(ProntoParam::strFileName, m_param.strFilePath + kTempSuffix);
    params->SetString(ProntoParam::strCookie, m_param.strCookie);
    params->SetTime64(ProntoParam::u64FileSize, m_param.u64FileSize);
    params->SetBool(ProntoParam::bUseP2P, false);
    params->SetBool(ProntoParam::bOnlySrcUrl, false);
    params->SetBool(ProntoParam::bEnableRename, false);
    params->SetBool(ProntoParam::bCheckNewFileRename, false);
  }
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"StartProntoDownload, DesFilePath = %s", m_param.strFilePath.c_str());

  CKWComPtr<IKWProntoEngineService> engine;
  UINT64 taskId = 0;
  // Stays a failure when the parameters or the engine service cannot be had, so those cases take
  // the same retry path as a refused start.
  HRESULT hr = E_FAIL;
  if (params && GetProntoEngineService(&engine))
    hr = engine->StartDownloadEx(kProntoTaskKindFile, kProntoStartFlags, params, m_pProntoSink, &taskId);
  // Task ID 0 counts as not started, since 0 in m_u64ProntoTaskID means that no task is running.
  if (SUCCEEDED(hr) && taskId != 0) {
    m_u64ProntoTaskID = taskId;
    m_dwStartTick = KWClock::TickCount();
    ArmTimeout();
    return 1;
  }
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"StartProntoDownload, Url = %s, dwLocalID = %d", m_param.strUrl.c_str(), m_dwLocalId);
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"StartProntoDownload, StartDownloadEx Failed, dwLocalID = %d", m_dwLocalId);
  return RetryDownload(CollectFileResult::kProntoNotStarted, CollectFileResult::kProntoNotStarted);
}

int CCollectFileDownloader::StartHttpDownload() {
  TROVARY_LOG_TAG(kLogTag, kLogProgress, u"StartHttpDownload, dwLocalID = %d", m_dwLocalId);
  m_wMode = kModeHttp;
  m_u64Received = 0;
  if (!m_pHttpDownloader) m_pHttpDownloader = new (std::nothrow) CKWHttpDownload();
  // The cookies must be on the object before Download is called. A failure here uses up a retry
  // like any other; a failed allocation skips this block and ends as kHttpNotStarted below.
  if (m_pHttpDownloader && !AddHttpCookies(m_param.strCookie)) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"StartHttpDownload, AddHttpCookies Failed, dwCollectLocalID = %d", m_dwLocalId);
    return RetryDownload(CollectFileResult::kCookieFailed, CollectFileResult::kCookieFailed);
  }
  BOOL started = FALSE;
  if (m_pHttpDownloader) {
    m_pHttpDownloader->SetUIInterface(this);
    m_pHttpDownloader->SetEventMask(kHttpEventMask);
    const CKWStringW temp = u"OSRoot:" + m_param.strFilePath + kTempSuffix;
    started = m_pHttpDownloader->Download(m_param.strUrl.c_str(), nullptr, temp.c_str(), TRUE);
  }
  if (!started) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"StartHttpDownload, Url = %s, dwCollectLocalID = %d", m_param.strUrl.c_str(),
                    m_dwLocalId);
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"StartHttpDownload, StartDownload Error, dwCollectLocalID = %d", m_dwLocalId);
    // The sink may have deleted this object inside RetryDownload, so its value is returned without
    // touching a member again. The other callers of RetryDownload in this class must keep to the
    // same rule.
    return RetryDownload(CollectFileResult::kHttpNotStarted, CollectFileResult::kHttpNotStarted);
  }
  m_dwStartTick = KWClock::TickCount();
  m_dwLastProgressTick = m_dwStartTick;
  ArmTimeout();
  return 1;
}

CKWStringW CCollectFileDownloader::BuildHttpCookie(const CKWStringW& key, DWORD uin, const CKWStringW& recordCookie) {
  CKWStringW cookie = CKWStringW::Formatted(u"skey=%s; ", key.c_str());
  // The number is padded with zeros to ten digits: 12345 becomes "o0000012345".
  cookie.AppendFormat(u"uin=o%010lu; ", uin);
  cookie += recordCookie;
  return cookie;
}

BOOL CCollectFileDownloader::AddHttpCookies(const CKWStringW& cookie) {
  CKWStringW key;
  // Without a login key no request is sent at all; the caller treats the attempt as failed with
  // kCookieFailed.
  if (!m_pHttpDownloader || !ReadLoginKey(key)) return FALSE;
  const CKWStringW header = BuildHttpCookie(key, Util::Contact::GetSelfUin(), cookie);
  // A key or cookie with a line break would forge headers; the class refuses it.
  if (!m_pHttpDownloader->AddInfo(u"Cookie", header.c_str())) return FALSE;
  m_pHttpDownloader->SetWithCookie(FALSE);
  return TRUE;
}

// Ends both transports but leaves the timeout armed, so a caller that is finished for good must
// also call EraseTimeout. Safe to repeat, because each part is skipped once its member is cleared.
void CCollectFileDownloader::StopTransfers() {
  TROVARY_LOG_TAG(kStopLogTag, kLogDetail, u"m_u64ProntoTaskID = %ul", static_cast<DWORD>(m_u64ProntoTaskID));
  if (m_u64ProntoTaskID != 0) {
    CKWComPtr<IKWProntoEngineService> engine;
    if (GetProntoEngineService(&engine)) engine->StopDownload(m_u64ProntoTaskID);
    TROVARY_LOG_TAG(kStopLogTag, kLogProgress, u"pProntoDownload停止");
    m_u64ProntoTaskID = 0;
  }
  if (m_pHttpDownloader) {
    CKWHttpDownload* download = m_pHttpDownloader;
    // The member is cleared before the cancel, so a notice raised from inside CancelDownload would
    // no longer find a current download. The object is detached from this sink before it is
    // deleted.
    m_pHttpDownloader = nullptr;
    download->CancelDownload();
    download->SetUIInterface(nullptr);
    delete download;
    TROVARY_LOG_TAG(kStopLogTag, kLogProgress, u"m_pHttpDownloader停止");
  }
}

// Common path for failed starts, failed cookies and timeouts. With 3 retries there are at most
// four attempts: if nothing ever starts in mode 1, the order is engine, HTTP, engine, HTTP, and
// the sink hears only the last attempt's code. The Start functions and this one call each other,
// and m_wRetryCount is what ends that recursion.
int CCollectFileDownloader::RetryDownload(DWORD dwResult, DWORD dwErrCode) {
  // The old attempt must end first, as both transports write to the same temporary path.
  StopTransfers();
  if (m_wRetryCount < kMaxRetries) {
    ++m_wRetryCount;
    TROVARY_LOG_TAG(kLogTag, kLogDetail,
                    u"RetryDownload, Result = %lu, ErrCode = %lu Time = %u, dwCollectLocalID = %d  dwcookieID =%d",
                    dwResult, dwErrCode, static_cast<DWORD>(m_wRetryCount), m_dwLocalId, m_dwCookie);
    // An attempt that got far is worth repeating as it was; one that got little tries the other way.
    const bool keepTransport = m_u64Received > kKeepTransportBytes;
    // Exactly 2,097,152 bytes still switches transport; one byte more keeps it. The choice is made
    // before the Start functions reset m_u64Received.
    if (m_wMode == kModePronto) return keepTransport ? StartProntoDownload() : StartHttpDownload();
    if (m_wMode == kModeHttp) return keepTransport ? StartHttpDownload() : StartProntoDownload();
  }
  TROVARY_LOG_TAG(kLogTag, kLogDetail,
                  u"RetryDownload, Failed, Result = %lu, ErrCode = %lu Time = %u, dwCollectLocalID = %d dwcookieid=%d",
                  dwResult, dwErrCode, static_cast<DWORD>(m_wRetryCount), m_dwLocalId, m_dwCookie);
  // The timer has to go before the report, after which this object may no longer exist.
  EraseTimeout();
  ReportResult(dwResult, dwErrCode, 0);
  return 0;
}

void CCollectFileDownloader::ArmTimeout() {
  if (!m_pTimer) return;
  // Erasing first leaves a single timer under this ID and gives each attempt the full 120,000 ms.
  // Without a timer delegate the attempt simply runs with no timeout.
  KWTimer::EraseTimerCallback(m_pTimer, kTimeoutTimerId);
  KWTimer::SetTimeout(kTimeoutMs, m_pTimer, kTimeoutTimerId);
}

void CCollectFileDownloader::EraseTimeout() {
  if (m_pTimer) KWTimer::EraseTimerCallback(m_pTimer, kTimeoutTimerId);
}

void CCollectFileDownloader::ReportResult(DWORD dwResult, DWORD dwErrCode, DWORD dwTimeMs) {
  // The local reference keeps the sink alive during the call even if it deletes this downloader
  // and m_pSink with it. A null sink is accepted, and the result is then dropped.
  CKWComPtr<IKWFileDownloadSink> sink = m_pSink;
  const DWORD localId = m_dwLocalId;
  const DWORD cookie = m_dwCookie;
  if (sink) sink->OnDownloadResult(localId, dwResult, dwErrCode, dwTimeMs, cookie);
}

HRESULT CCollectFileDownloader::OnTimer(DWORD timerId) {
  if (timerId != kTimeoutTimerId) return S_OK;
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"OnTimer, DownloadTimeout, dwCollectLocalID = %d", m_dwLocalId);
  // A timeout is handled as a failed attempt, so it may start another transfer, which arms the
  // timer again, or deliver the final report. No member is used after this call.
  RetryDownload(CollectFileResult::kTimeout, CollectFileResult::kTimeout);
  return S_OK;
}

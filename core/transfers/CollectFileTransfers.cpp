// The downloader's notices from both transports, the end of a successful attempt and the size
// check of the finished file.
#include <filesystem>
#include <system_error>

#include "client/basalt/KWClock.h"
#include "client/basalt/KWFileSystem.h"
#include "core/transfers/CollectFileDownloader.h"
#include "core/base/KWCoreLog.h"

namespace {

constexpr char16_t kLogTag[] = u"FileCollect";

// The fallback when the transfer class cannot move its file: a plain rename, which replaces an
// existing destination.
bool MoveFileReplacing(const CKWStringW& from, const CKWStringW& to) {
  // With an error code passed in, a failed rename comes back as false instead of an exception, and
  // the caller can go on to its retry.
  std::error_code ec;
  std::filesystem::rename(std::filesystem::path(FS::ConvertToPureFile(from.c_str()).ToUtf8()),
                          std::filesystem::path(FS::ConvertToPureFile(to.c_str()).ToUtf8()), ec);
  return !ec;
}

}  // namespace

void CCollectFileDownloader::OnProgress(CKWHttpDownload*, DWORD done, DWORD total) {
  const DWORD now = KWClock::TickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32. A notice that comes too early changes nothing, so the next one is still measured from the
  // last one reported.
  const DWORD elapsed = now - m_dwLastProgressTick;
  if (elapsed < kProgressIntervalMs) return;
  m_dwLastProgressTick = now;
  // The product needs 64 bits, because done * 100 outgrows 32 bits from about 43 million bytes on.
  // An unknown total of 0 is reported as 0 percent.
  const DWORD percent = total ? static_cast<DWORD>(static_cast<UINT64>(done) * 100 / total) : 0;
  // Bytes per second since the last reported notice: 300000 after 100000, 500 ms apart, gives
  // 400000. A count below the stored one gives 0 instead of a huge unsigned difference.
  const DWORD speed = done >= m_u64Received ? static_cast<DWORD>((done - m_u64Received) * 1000 / elapsed) : 0;
  m_u64Received = done;
  // Re-armed first: the sink may let go of this downloader.
  ArmTimeout();
  // The local reference keeps the sink alive through the call, even if the call clears m_pSink.
  CKWComPtr<IKWFileDownloadSink> sink = m_pSink;
  if (sink) sink->OnDownloadProgress(m_dwLocalId, percent, speed, m_dwCookie);
}

// Ends one HTTP attempt. A transfer error or a failed move goes to RetryDownload with its reason,
// and only a file that reached its final name goes on to FinishDownload.
void CCollectFileDownloader::OnDownloadComplete(CKWHttpDownload*, DWORD code) {
  EraseTimeout();
  if (code != KWHTTP_RESULT_OK) {
    CKWStringW returnCode;
    if (m_pHttpDownloader) m_pHttpDownloader->QueryInfo(u"User-ReturnCode", returnCode);
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"http下载失败，pdm错误码：User-ReturnCode = %s", returnCode.c_str());
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"OnDownloadComplete, ErrCode = %lu, dwCollectLocalID = %d", code, m_dwLocalId);
    RetryDownload(CollectFileResult::kHttpFailed, code);
    return;
  }
  BOOL moved = m_pHttpDownloader && m_pHttpDownloader->MoveDownloadFile(m_param.strFilePath.c_str(), TRUE);
  if (!moved) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"OnDownloadComplete, MoveDownloadFile Error, dwCollectLocalID = %d", m_dwLocalId);
    // The rename starts from the temporary name, strFilePath plus kTempSuffix.
    moved = MoveFileReplacing(m_param.strFilePath + kTempSuffix, m_param.strFilePath);
  }
  if (!moved) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"OnDownloadComplete, MoveFile Error, dwCollectLocalID = %d", m_dwLocalId);
    RetryDownload(CollectFileResult::kMoveFailed, 0);
    return;
  }
  // A file whose size was not known beforehand is checked against the one the reply announced.
  DWORD announced = 0;
  if (m_u64ExpectedSize == 0 && m_pHttpDownloader && m_pHttpDownloader->QueryInfo(u"Content-Length", &announced))
    m_u64ExpectedSize = announced;
  // The received count is set to the expected size here, not measured; the real file is looked at
  // in FinishDownload.
  m_u64Received = m_u64ExpectedSize;
  TROVARY_LOG_TAG(kLogTag, kLogProgress, u"OnDownloadComplete, Completed, dwCollectLocalID = %d", m_dwLocalId);
  FinishDownload();
}

HRESULT CCollectFileDownloader::OnProntoFileSize(UINT64 taskId, UINT64 size) {
  // Notices of another task are dropped with S_OK. The test for 0 keeps a notice without an id
  // from matching while m_u64ProntoTaskID is itself 0.
  if (taskId == 0 || taskId != m_u64ProntoTaskID) return S_OK;
  m_u64ExpectedSize = size;
  return S_OK;
}

HRESULT CCollectFileDownloader::OnProntoProgress(UINT64 taskId, DWORD perMille, DWORD speed) {
  if (taskId == 0 || taskId != m_u64ProntoTaskID) return S_OK;
  // Progress comes in thousandths: 250 of an expected 2000000 bytes is 500000 received and 25
  // percent. While the expected size is 0, the received count stays 0 too.
  m_u64Received = m_u64ExpectedSize * perMille / 1000;
  ArmTimeout();
  CKWComPtr<IKWFileDownloadSink> sink = m_pSink;
  if (sink) sink->OnDownloadProgress(m_dwLocalId, perMille / 10, speed, m_dwCookie);
  return S_OK;
}

HRESULT CCollectFileDownloader::OnProntoDownloadComplete(UINT64 taskId, DWORD errCode) {
  if (taskId == 0 || taskId != m_u64ProntoTaskID) return S_OK;
  EraseTimeout();
  if (errCode != 0) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"OnProntoDownloadComplete, ErrCode = %lu, dwCollectLocalID = %d", errCode,
                    m_dwLocalId);
    RetryDownload(CollectFileResult::kProntoFailed, errCode);
    return S_OK;
  }
  // The plain rename is the only move on this path, so its failure leads straight to a retry.
  if (!MoveFileReplacing(m_param.strFilePath + kTempSuffix, m_param.strFilePath)) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"OnProntoDownloadComplete, MoveFile Error, dwCollectLocalID = %d", m_dwLocalId);
    RetryDownload(CollectFileResult::kMoveFailed, 0);
    return S_OK;
  }
  TROVARY_LOG_TAG(kLogTag, kLogProgress, u"OnProntoDownloadComplete, Completed, dwCollectLocalID = %d dwcookieid = %d",
                  m_dwLocalId, m_dwCookie);
  m_u64Received = m_u64ExpectedSize;
  FinishDownload();
  return S_OK;
}

void CCollectFileDownloader::FinishDownload() {
  // Taken before the transfers are stopped and the file is checked, so the reported duration
  // includes neither.
  const DWORD duration = KWClock::TickCount() - m_dwStartTick;
  StopTransfers();
  const BOOL sizeOk = CheckDownloadedFileSize();
  // A wrong size does not start a retry: the result stays kDone and kSizeMismatch goes along as
  // its code.
  ReportResult(CollectFileResult::kDone, sizeOk ? 0 : CollectFileResult::kSizeMismatch, duration);
}

// Gives FALSE as well when the file cannot be opened or its size cannot be read, even if no size
// was expected.
BOOL CCollectFileDownloader::CheckDownloadedFileSize() {
  const CKWStringW path = CKWStringW::Formatted(u"%s%s", u"OSRoot:", m_param.strFilePath.c_str());
  CKWComPtr<IKWFile> file;
  if (!FS::CreateFileW(path.c_str(), FS::kFileRead, &file) || !file) {
    TROVARY_LOG_TAG(kLogTag, kLogDetail, u"检查已下载完成文件大小时，打开文件失败,path : %s", path.c_str());
    return FALSE;
  }
  UINT64 size = 0;
  const HRESULT hr = file->GetSize(&size);
  file->Close();
  // Nothing announced, nothing to check against.
  if (SUCCEEDED(hr) && (size == m_u64ExpectedSize || m_u64ExpectedSize == 0)) return TRUE;
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"检查已下载完成文件大小时,不匹配，文件大小为：%l 原计划大小为:%l", size,
                  m_u64ExpectedSize);
  // The line above carries no values; the sizes follow on a line of their own.
  TROVARY_LOG_TAG(kLogTag, kLogDetail, u"CCollectFileDownloader::CheckDownloadedFileSize!mismatch[size=%llu][expected=%llu]",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(m_u64ExpectedSize));
  return FALSE;
}

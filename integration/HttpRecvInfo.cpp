/*
 * Keeps the body of one request as it arrives, piece by piece through Write, either in a string or
 * in a newly created picture file. GetText then gives the text itself or the file's alias path,
 * and GetSize the bytes kept so far.
 */
#include "integration/HttpRecvInfo.h"

#include "client/basalt/KWFileSystem.h"
#include "core/base/KWCoreLog.h"

namespace {
constexpr char16_t kTempImageAlias[] = u"TrovaryTempImagePath:";
}

HRESULT CHttpRecvBufInfo::Write(const BYTE* data, size_t length) {
  if (length) m_body.append(reinterpret_cast<const char*>(data), length);
  return S_OK;
}

HRESULT CHttpRecvBufInfo::GetText(CKWStringW& text) {
  text = CKWStringW::FromUtf8(m_body);
  return S_OK;
}

HRESULT CHttpRecvBufInfo::GetSize(UINT64* size) {
  if (!size) return E_POINTER;
  *size = m_body.size();
  return S_OK;
}

// A failed creation is only logged here: m_file stays null, so IsIntact is false and each Write
// returns E_FAIL.
CHttpRecvFileInfo::CHttpRecvFileInfo(const CKWStringW& name) : m_name(name) {
  m_path = FS::CombineQNC(kTempImageAlias, name);
  IKWFile* file = nullptr;
  if (!m_path.IsEmpty() && FS::CreateFileW(m_path, FS::kFileCreate | FS::kFileReadWrite, &file) && file) {
    m_file.Attach(file);
  } else {
    WriteLogStrArg(u"file", __LINE__, u"func", 2, kTrovaryLogTag, u"CHttpRecvFileInfo createFile failed :FILE %s",
                   m_name);
  }
}

CHttpRecvFileInfo::~CHttpRecvFileInfo() {
  if (m_file) m_file->Close();
}

HRESULT CHttpRecvFileInfo::Write(const BYTE* data, size_t length) {
  if (!m_file || !m_intact) return E_FAIL;
  DWORD written = 0;
  // A short write counts as a failure too, and m_intact then refuses later pieces, so the file
  // never continues after a gap.
  if (FAILED(m_file->Write(data, static_cast<DWORD>(length), &written)) || written != length) {
    m_intact = false;
    return E_FAIL;
  }
  m_written += length;
  return S_OK;
}

HRESULT CHttpRecvFileInfo::GetText(CKWStringW& text) {
  text = m_path;
  return S_OK;
}

HRESULT CHttpRecvFileInfo::GetSize(UINT64* size) {
  if (!size) return E_POINTER;
  *size = m_written;
  return S_OK;
}

void CHttpRecvFileInfo::Discard() {
  if (m_file) {
    // Closed before the deletion, and cleared so that the destructor does not close it again.
    m_file->Close();
    m_file = nullptr;
  }
  if (!m_path.IsEmpty()) FS::DeleteFileW(m_path);
  m_intact = false;
}

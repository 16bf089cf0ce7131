// Where the body of one plug-in request goes while it arrives: into memory (links and pages) or
// straight into a file of the temporary picture folder (pictures). One receiver per request,
// made by the request handler and deleted when the request is done.
#pragma once

#include <string>

#include "client/basalt/KWFile.h"
#include "client/basalt/KWString.h"
#include "client/com/KWUnknown.h"

class CTrovaryHttpServer;

class CHttpRecvInfo {
 public:
  virtual ~CHttpRecvInfo() = default;
  virtual HRESULT Write(const BYTE* data, size_t length) = 0;
  virtual HRESULT GetText(CKWStringW& text) = 0;
  virtual HRESULT GetSize(UINT64* size) = 0;
  // Drops what was kept of a request that did not complete (a partial file is removed).
  virtual void Discard() {}
  // False once a piece could not be kept.
  virtual bool IsIntact() const { return true; }

  CTrovaryHttpServer* m_server = nullptr;
};

class CHttpRecvBufInfo final : public CHttpRecvInfo {
 public:
  HRESULT Write(const BYTE* data, size_t length) override;
  // The bytes read as UTF-8; empty when nothing came.
  HRESULT GetText(CKWStringW& text) override;
  HRESULT GetSize(UINT64* size) override;
  const std::string& Bytes() const { return m_body; }

 private:
  std::string m_body;
};

class CHttpRecvFileInfo final : public CHttpRecvInfo {
 public:
  // Creates "TrovaryTempImagePath:" + name anew; the name is a bare file name.
  explicit CHttpRecvFileInfo(const CKWStringW& name);
  ~CHttpRecvFileInfo() override;
  HRESULT Write(const BYTE* data, size_t length) override;
  // The file's alias path.
  HRESULT GetText(CKWStringW& text) override;
  HRESULT GetSize(UINT64* size) override;
  void Discard() override;
  bool IsIntact() const override { return m_file && m_intact; }

 private:
  CKWStringW m_name;
  CKWStringW m_path;
  CKWComPtr<IKWFile> m_file;
  UINT64 m_written = 0;
  bool m_intact = true;
};

// The file logic's downloads, called only by the collection manager's file operations.
#pragma once

#include "public/IKWCollectionLogic.h"

struct IKWLogic4File : IKWCollectionLogic {
  KW_DECLARE_IID("7A3C9E10-5D21-4B8A-9C31-0E6F2A4B1041");

  // The download of a stored file item (bThumbnail 0) or of its thumbnail (1).
  virtual HRESULT InitDownLoadFile(DWORD dwLocalId, DWORD bThumbnail) = 0;
  // Takes the local id off the waiting or the downloading list.
  virtual HRESULT CancelDownload(DWORD dwLocalId) = 0;
  virtual HRESULT QueryDownloadState(DWORD dwLocalId, DWORD* pdwState, DWORD* pdwPercent, DWORD* pdwSpeed) = 0;
  // A download of the record's file to strDestination, known by the cookie it hands out.
  virtual HRESULT DownloadCollectionFile(IKWData* pFileRecord, CKWStringW strDestination, IKWCallback* pCallback,
                                         DWORD* pdwCookie) = 0;
  // Stops the cookie's downloader and deletes its temporary file.
  virtual HRESULT StopDownloader(DWORD dwCookie) = 0;

 protected:
  ~IKWLogic4File() = default;
};

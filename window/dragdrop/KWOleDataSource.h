// The general data store behind the data object of a drag: an ordered list of entries, at most
// one per clipboard format (found by the format alone), each with its format description, its
// storage medium and the release flag it was stored with. Readers get copies of the media: the
// handle kinds duplicated, a stream copied into a new stream, a storage into a new temporary
// one; a copy is the reader's own to release. UI thread only.
#pragma once

#include <vector>

#include "client/shell/KWOle.h"

class CKWOleDataSource : public IKWDataObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataObject)
  KW_END_INTERFACE_MAP()

  static HRESULT CreateInstance(IKWDataObject** out);
  // The media it holds go with it.
  ~CKWOleDataSource() override;

  HRESULT GetData(const KWFormatEtc* format, KWStgMedium* medium) override;
  HRESULT GetDataHere(const KWFormatEtc* format, KWStgMedium* medium) override;
  HRESULT QueryGetData(const KWFormatEtc* format) override;
  HRESULT GetCanonicalFormatEtc(const KWFormatEtc* in, KWFormatEtc* out) override;
  HRESULT SetData(const KWFormatEtc* format, KWStgMedium* medium, BOOL release) override;
  HRESULT EnumFormatEtc(DWORD direction, IKWEnumFormatEtc** out) override;
  HRESULT DAdvise(const KWFormatEtc* format, DWORD flags, IUnknown* sink, DWORD* connection) override;
  HRESULT DUnadvise(DWORD connection) override;
  HRESULT EnumDAdvise(IUnknown** out) override;

 private:
  struct Entry {
    KWFormatEtc format;
    KWStgMedium medium;
    BOOL release = FALSE;
  };
  Entry* Find(DWORD clipFormat);
  // The entry's medium copied into the reader's for the kinds asked; logged when it fails.
  HRESULT CopyOut(const KWFormatEtc* format, DWORD askedKinds, KWStgMedium* medium);

  std::vector<Entry> entries_;
};

// A copy of a storage medium by its kind (global memory, file, GDI object, metafile picture,
// enhanced metafile, stream, storage); DV_E_TYMED for another kind. The copy carries no release
// owner: its holder releases it.
HRESULT CopyStgMedium(const KWStgMedium& from, DWORD clipFormat, KWStgMedium* to);

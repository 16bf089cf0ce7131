// The data object of a drag of collected items: every operation goes to the general data store
// it holds (CKWOleDataSource, one entry per format); without one each answers E_FAIL.
#pragma once

#include "client/shell/KWOle.h"

class CCollectDropDataObj : public IKWDataObject, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataObject)
  KW_END_INTERFACE_MAP()

  // The object is made even when its store cannot be.
  CCollectDropDataObj();
  static HRESULT CreateInstance(IKWDataObject** out);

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
  CKWComPtr<IKWDataObject> source_;
};

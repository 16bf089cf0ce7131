// The list filters that a data provider's chain holds: each keeps one condition tree (the list's
// folder or group, category bits and keyword) and tests items against it with the stores'
// matching functions. The common filter tests folder, type and, for arrays, the keyword; the
// picture filter adds the rule for notes in the picture category; the group filter tests the
// group in place of the folder. UI thread only.
#pragma once

#include "client/basalt/KWString.h"
#include "core/base/KWClassEntries.h"
#include "public/IKWDataProvider.h"

// What every filter shares: the condition tree and the keys read from it.
class CKWDataFilterBase : public IKWDataFilter, public IKWDataFilterCondition {
 public:
  HRESULT SetFilterData(IKWData* pCondition) override;
  HRESULT GetFilterData(IKWData** ppCondition) override;
  // Copies dwBit, strKeyword and the scope key into the condition, made when there is none.
  HRESULT ReadCondition(IKWData* pCondition) override;

 protected:
  // The scope key: dwFolderID or dwGroupID.
  explicit CKWDataFilterBase(const char* scopeKey) : scopeKey_(scopeKey) {}
  virtual ~CKWDataFilterBase() = default;
  bool HasCondition() const { return condition_ != nullptr; }
  // A missing key, or a missing condition, reads as 0 or the empty text.
  DWORD Scope() const;
  DWORD Bits() const;
  CKWStringW Keyword() const;

 private:
  const char* scopeKey_;
  CKWComPtr<IKWData> condition_;
};

class CKWCommDataFilter : public CKWDataFilterBase, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("1D97DBC4-5AA6-4E31-985A-7444CB49870F");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataFilter)
    KW_INTERFACE_ENTRY(IKWDataFilterCondition)
  KW_END_INTERFACE_MAP()

  CKWCommDataFilter();

  // Single items are tested with the bits as the condition holds them (without the keyword bit),
  // so the keyword does not take part; the sink is not used.
  HRESULT Match(IKWData* pItem, IKWCallback* pSink) override;
  // Arrays are tested with the keyword bit set.
  HRESULT Filter(IKWArray* pIn, IKWArray** ppOut, DWORD dwReserved) override;
};

// Made only by CreateDataFilter; no class of its own.
class CKWPicDataFilter : public CKWCommDataFilter {
 public:
  // A note passes the folder and type tests whatever they say; the picture category keeps only
  // the notes that hold pictures, the self-made category and no category keep every note, any
  // other category drops them. A dropped note is told to the sink (-2, {dwType 1, filterData}).
  HRESULT Match(IKWData* pItem, IKWCallback* pSink) override;
};

class CKWGroupDataFilter : public CKWDataFilterBase, public CKWObjectRoot {
 public:
  KW_DECLARE_CLSID("4A9E5576-80A5-4210-9F67-2673C42D21A7");

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWDataFilter)
    KW_INTERFACE_ENTRY(IKWDataFilterCondition)
  KW_END_INTERFACE_MAP()

  CKWGroupDataFilter();

  // Without a condition the group filter refuses everything.
  HRESULT Match(IKWData* pItem, IKWCallback* pSink) override;
  HRESULT Filter(IKWArray* pIn, IKWArray** ppOut, DWORD dwReserved) override;
};

// Kinds of CreateDataFilter.
enum KWDataFilterKind : DWORD {
  kDataFilterPicture = 1,
  kDataFilterGroup = 2,
};

// A picture filter (kind 1) or a group filter (kind 2), with one reference; any other kind
// answers S_OK and hands out nothing; E_FAIL for a null out-pointer.
HRESULT CreateDataFilter(DWORD dwKind, IKWDataFilter** ppFilter);

// The group collection's list logic, the twin of the personal one for one group: the group
// provider and filter for the group, item data and the next local page from the group manager,
// the footer and the empty state after each load, voice files of shown voice items, re-uploads
// from a row's status, a switch to another group, and a row menu whose one entry, delete, is
// offered and carried out only for those who may delete the item. UI thread only.
#pragma once

#include <memory>

#include "client/com/KWGuid.h"
#include "client/pw/IPWMenuBuilder.h"
#include "items/base/KWElementEventMap.h"
#include "public/IKWGroupListViewLogic.h"
#include "window/main/KWOuterListLogic.h"
#include "window/main/KWRowMenu.h"

inline constexpr GUID CLSID_KWGroupListViewLogic = KWGuidLiteral("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809465");
// The group list's one contribution to its row menu, and the id it is registered with.
inline constexpr GUID KWGroupRowMenuDelete = KWGuidLiteral("8C2F4A60-1B7D-4E93-A5C1-3D6E7F809472");
inline constexpr DWORD kGroupRowMenuDeleteId = 1;

class CKWGroupListViewLogic : public CKWOuterListLogic<IKWGroupListViewLogic>,
                              public IKWRowMenuHandler,
                              public CKWObjectRoot {
 public:
  static constexpr CLSID kCLSID = CLSID_KWGroupListViewLogic;

  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWGroupListViewLogic)
    KW_INTERFACE_ENTRY(IKWListViewLogic)
    KW_INTERFACE_ENTRY(IKWBaseListViewLogic)
    KW_INTERFACE_ENTRY(IKWLogic)
    KW_INTERFACE_ENTRY(IKWListDataLoader)
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()

  ~CKWGroupListViewLogic() override;

  // Attach's data: {dwGroupID}.
  HRESULT Attach(IPWFrame* pList, IKWData* pInit) override;
  HRESULT GetItemData(DWORD dwId, IKWData** ppItem) override;
  HRESULT OnFilterNotify(DWORD dwCode, IKWData* pData) override;
  HRESULT LoadLocalNext() override;
  HRESULT SetGroupId(DWORD dwGroupId) override;
  HRESULT GetGroupId(DWORD* pdwGroupId) override;

  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override;

  // The row menu's delete entry, offered and carried out only for those who may delete the item.
  HRESULT BuildRowMenuEntry(DWORD contribution, IKWData* context, IKWData** entry) override;
  HRESULT RunRowMenuCommand(DWORD contribution, IKWData* chosen, IKWData* context) override;

 private:
  void FetchVoice(DWORD id) override;
  void WriteVoice(DWORD id, const CKWStringW& path) override;
  void ShowEmptyPage(bool empty) override;
  bool DescEnd() override;
  // The group's list has no folders whose items lie beyond the store.
  bool FolderHasMore() override { return true; }

  void InstallProvider(DWORD groupId);
  HRESULT OnStatusClicked(DWORD id);
  HRESULT OnGroupChanged(IKWData* data);
  HRESULT OnRowRightClicked(PWEventArgs* args);

  DWORD groupId_ = 0;
  std::unique_ptr<CKWElementEventMap<CKWGroupListViewLogic>> events_;
  CKWRowMenu rowMenu_{this, KWMenuPoint::GroupCollectionRowMenu};
};

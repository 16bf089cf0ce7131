// What the list logic tests share: items that translate to rows, a recorder of the window's
// event-centre events, and the row order as the list control lays it out.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/records/ItemRecord.h"
#include "items/base/IKWEventHandler.h"
#include "items/base/KWEventCenter.h"
#include "tests/window/ListWindowFixture.h"

// A text item whose server time (in seconds) orders it; without a summary it makes no row.
inline CKWComPtr<IKWData> TextItem(DWORD id, uint64_t serverSeconds, bool withSummary = true, DWORD folder = 0) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetDWord(ItemKey::dwId, id);
  item->SetDWord(ItemKey::dwItemType, ItemType_Text);
  item->SetDWord(ItemKey::dwCategory, 1);
  item->SetDWord(ItemKey::dwFolderId, folder);
  // Seconds become milliseconds, so 5 is stored as 5000. Both times get the same value, so an
  // item's local and server times never disagree about its order.
  item->SetTime64(ItemKey::u64LocalTime, serverSeconds * 1000);
  item->SetTime64(ItemKey::u64ServerTime, serverSeconds * 1000);
  // The last letter comes from id % 26: id 1 gives "cid-b", and so does id 27. Ids used together
  // must not differ by a multiple of 26 if their uuids are to be distinct.
  item->SetString(ItemKey::uuidId, (u"cid-" + std::u16string(1, static_cast<char16_t>(u'a' + id % 26))).c_str());
  if (withSummary) {
    CKWComPtr<IKWData> summary;
    item->GetOrCreateData(ItemKey::Summary, &summary);
    summary->SetString(ItemKey::strAbstract, u"words");
  }
  return item;
}

inline CKWComPtr<IKWArray> ArrayOfItems(const std::vector<CKWComPtr<IKWData>>& items) {
  CKWComPtr<IKWArray> array;
  Util::Data::CreateKWArray(&array);
  for (const auto& item : items) array->AddData(item);
  return array;
}

inline CKWComPtr<IKWArray> ArrayOfIds(const std::vector<DWORD>& ids) {
  CKWComPtr<IKWArray> array;
  Util::Data::CreateKWArray(&array);
  for (DWORD id : ids) array->AddDWord(id);
  return array;
}

// The window's events as the event centre delivers them.
class WindowEventLog : public IKWEventHandler, public CKWObjectRoot {
 public:
  KW_BEGIN_INTERFACE_MAP()
    KW_INTERFACE_ENTRY(IKWEventHandler)
  KW_END_INTERFACE_MAP()
  struct Event {
    DWORD id;
    DWORD p2;
    std::u16string p3;
    CKWComPtr<IKWData> data;
  };
  HRESULT OnEvent(DWORD eventId, DWORD p2, const char16_t* p3, IKWData* data) override {
    // The text is copied and a null p3 becomes an empty string. The data tree is kept by
    // reference, not cloned, so later changes to it show in the recorded event.
    events.push_back({eventId, p2, p3 ? p3 : u"", data});
    return S_OK;
  }
  std::vector<DWORD> Ids() const {
    std::vector<DWORD> ids;
    for (const auto& e : events) ids.push_back(e.id);
    return ids;
  }
  // Searches from the newest event back and gives null when the id never came. The pointer leads
  // into the events vector, so another recorded event may invalidate it.
  const Event* Last(DWORD id) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  std::vector<Event> events;
};

class ListLogicFixture : public ListWindowFixture {
 protected:
  void SetUp() override {
    ListWindowFixture::SetUp();
    KWCreateObject<WindowEventLog>(&windowLogRef_);
    windowLog_ = static_cast<WindowEventLog*>(windowLogRef_.get());
    // The base SetUp has to run first, since the list supplies the handle under which the log is
    // subscribed.
    list_->GetHWND(&hwnd_);
    CKWEventCenter::GetInstance()->Subscribe(hwnd_, windowLogRef_);
  }
  void TearDown() override {
    // The subscription goes before the log reference and the window are given up; windowLog_ must
    // not be used after this.
    CKWEventCenter::GetInstance()->RemoveKey(hwnd_);
    windowLogRef_ = nullptr;
    ListWindowFixture::TearDown();
  }
  // The ids of the rows shown, top first, as laid out.
  std::vector<DWORD> RowOrder(std::vector<DWORD> ids) {
    // Ids without a row are dropped first, so only rows that exist are measured. Given {1, 2, 3}
    // with no row for 2, and tops of 120 for 1 and 60 for 3, the result is {3, 1}. Rows with equal
    // tops keep the caller's order.
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [&](DWORD id) {
                               BOOL has = FALSE;
                               list_->HasRow(id, &has);
                               return !has;
                             }),
              ids.end());
    std::stable_sort(ids.begin(), ids.end(), [&](DWORD a, DWORD b) { return ScreenTopOf(a) < ScreenTopOf(b); });
    return ids;
  }
  DWORD Footer() {
    // The preset 99 keeps a call that writes nothing from reading as state 0.
    DWORD state = 99;
    list_->GetFooterState(&state);
    return state;
  }

  DWORD hwnd_ = 0;
  // This reference keeps the log alive; windowLog_ is a plain pointer to the same object, for
  // reading its events.
  CKWComPtr<IKWEventHandler> windowLogRef_;
  WindowEventLog* windowLog_ = nullptr;
};

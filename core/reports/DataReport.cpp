/*
 * Generates the report operations from the id tables and sends their ids as text to the listeners.
 * A generated operation picks its id directly, by position in a short list or by a value search,
 * and all of these paths end in SendReport. The item-type dispatchers sit one level higher: they
 * look up a generated operation by item type and call it with their second argument.
 * ReportItemTypeAction instead looks the item up first and decides from its fields.
 */
#include "core/reports/DataReport.h"
#include "core/codes/ItemTypes.h"

#include <cstddef>
#include <cstdint>

#include "client/basalt/KWReportListener.h"
#include "core/base/KWModuleContext.h"
#include "core/base/KWNamedEvents.h"
#include "core/codes/Sentinels.h"

namespace {

// One entry of a keyed report: the argument value and the id sent for it. The value is 64 bits
// wide so that DWORD, BOOL and int arguments fit one table type without changing sign.
struct KWReportChoice {
  int64_t value;
  DWORD id;
};

// Sends one id to every report listener; listener results do not matter.
HRESULT SendReport(DWORD id) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  char16_t text[] = u"0x0000000";
  // Fills the seven digits from right to left, taking the lowest four bits each time. For
  // 0x80039F6, position 8 gets 6, position 7 gets F, and position 2 gets the leading 8. Seven
  // digits hold 28 bits, so an id must not need more.
  for (int i = 8; i >= 2; --i, id >>= 4) text[i] = kHex[id & 0xF];
  FireReportEvent(u"OnReport", [&](IKWReportListener* listener) { listener->OnReport(text); });
  return S_OK;
}

// The id at `index` of a list, when there is one.
template <size_t N>
HRESULT SendIndexed(const DWORD (&ids)[N], int index) {
  // The negative test must come first, since a negative index cast to size_t would turn into a
  // huge number. An index outside the list is no error.
  if (index < 0 || static_cast<size_t>(index) >= N) return S_OK;
  return SendReport(ids[index]);
}

// Sends the id of the first entry that matches the value. Without a match it sends `other`, unless
// that is kNoDataReport, which means silence.
template <size_t N>
HRESULT SendKeyed(const KWReportChoice (&choices)[N], int64_t value, DWORD other) {
  for (const KWReportChoice& c : choices)
    if (c.value == value) return SendReport(c.id);
  return other == kNoDataReport ? S_OK : SendReport(other);
}

constexpr DWORD kLocationAction = 0x8003EB5;
constexpr DWORD kAppAction = 0x8003EBE;

}  // namespace

CKWDataReport* CKWDataReport::GetInstance() {
  // Built on the first call; C++ makes this initialization happen once even when threads race for
  // it.
  static CKWDataReport personal;
  return &personal;
}

CKWDataReport* CKWDataReport::GetGroupInstance() {
  static CKWDataReport group;
  return &group;
}

#define KW_DEFINE_PLAIN_REPORT(op, id) \
  HRESULT CKWDataReport::op() { return SendReport(id); }
// Chat types count from 1 and the list from 0, so type 2 reads the second id, and type 0 becomes
// index -1 and sends nothing.
#define KW_DEFINE_CHAT_REPORT(op, id1, id2, id3)          \
  HRESULT CKWDataReport::op(int nChatType) {              \
    static constexpr DWORD kIds[] = {id1, id2, id3};      \
    return SendIndexed(kIds, nChatType - 1);              \
  }
// Results already count from 0 and index the list directly.
#define KW_DEFINE_RESULT_REPORT(op, id0, id1, id2, id3)   \
  HRESULT CKWDataReport::op(int nResult) {                \
    static constexpr DWORD kIds[] = {id0, id1, id2, id3}; \
    return SendIndexed(kIds, nResult);                    \
  }
// The argument is widened before comparing. In ReportMoveItems, 0 sends 0x800547A and any other
// value falls to 0x8005479, so a BOOL need not be exactly 1.
#define KW_DEFINE_KEYED_REPORT(op, type, other, ...)                             \
  HRESULT CKWDataReport::op(type value) {                                        \
    static constexpr KWReportChoice kChoices[] = {__VA_ARGS__};                  \
    return SendKeyed(kChoices, static_cast<int64_t>(value), other);              \
  }
// The table lists expand here with the macros above, which must therefore match the parameter
// order of the lists. A new table row gets its body here and its declaration in the class without
// further edits.
KW_PLAIN_DATA_REPORTS(KW_DEFINE_PLAIN_REPORT)
KW_CHAT_DATA_REPORTS(KW_DEFINE_CHAT_REPORT)
KW_RESULT_DATA_REPORTS(KW_DEFINE_RESULT_REPORT)
KW_KEYED_DATA_REPORTS(KW_DEFINE_KEYED_REPORT)
#undef KW_DEFINE_PLAIN_REPORT
#undef KW_DEFINE_CHAT_REPORT
#undef KW_DEFINE_RESULT_REPORT
#undef KW_DEFINE_KEYED_REPORT

namespace {

template <class Op>
struct KWItemTypeRoute {
  DWORD dwItemType;
  Op op;
};

using KWArgReport = HRESULT (CKWDataReport::*)(int);

// Calls the routed operation on the given reporter. An item type without a route answers S_OK and
// sends nothing.
template <size_t N>
HRESULT Dispatch(CKWDataReport* reporter, const KWItemTypeRoute<KWArgReport> (&routes)[N], DWORD dwItemType,
                 int arg) {
  for (const auto& route : routes)
    if (route.dwItemType == dwItemType) return (reporter->*route.op)(arg);
  return S_OK;
}

}  // namespace

// Type 3 with result 1, for example, goes to ReportAddPictureResult and sends 0x8003A11.
HRESULT CKWDataReport::ReportAddItemResult(DWORD dwItemType, int nResult) {
  static constexpr KWItemTypeRoute<KWArgReport> kRoutes[] = {
      {1, &CKWDataReport::ReportAddTextResult},      {2, &CKWDataReport::ReportAddLinkResult},
      {3, &CKWDataReport::ReportAddPictureResult},   {5, &CKWDataReport::ReportAddRichMediaResult},
      {6, &CKWDataReport::ReportAddAudioResult},     {8, &CKWDataReport::ReportAddLocationResult},
  };
  return Dispatch(this, kRoutes, dwItemType, nResult);
}

// The second argument is a chat type here, not a result: a link (2) from a group (2) sends
// 0x8003C05.
HRESULT CKWDataReport::ReportCollectByItemType(DWORD dwItemType, int nChatType) {
  static constexpr KWItemTypeRoute<KWArgReport> kRoutes[] = {
      {1, &CKWDataReport::ReportMsgTextByKind},    {2, &CKWDataReport::ReportMsgLinkByKind},
      {3, &CKWDataReport::ReportMsgPictureByKind}, {5, &CKWDataReport::ReportMsgRichByKind},
      {6, &CKWDataReport::ReportMsgVoiceByKind},
  };
  return Dispatch(this, kRoutes, dwItemType, nChatType);
}

HRESULT CKWDataReport::ReportGroupAddItemResult(DWORD dwItemType, int nResult) {
  static constexpr KWItemTypeRoute<KWArgReport> kRoutes[] = {
      {1, &CKWDataReport::ReportGroupAddTextResult},    {2, &CKWDataReport::ReportGroupAddLinkResult},
      {3, &CKWDataReport::ReportGroupAddPictureResult}, {5, &CKWDataReport::ReportGroupAddRichMediaResult},
      {6, &CKWDataReport::ReportGroupAddAudioResult},
  };
  return Dispatch(this, kRoutes, dwItemType, nResult);
}

HRESULT CKWDataReport::ReportItemTypeAction(DWORD dwLocalID) {
  IKWItemLookup* lookup = CKWModuleContext::Service<IKWItemLookup>();
  CKWComPtr<IKWData> item;
  if (!lookup || FAILED(lookup->LookupItem(dwLocalID, &item)) || !item) return E_FAIL;
  if (item->GetDWord("dwItemType") == ItemType_Location) SendReport(kLocationAction);
  // The default lies outside the range tested next, so an item without this field sends no app
  // report. This test is independent of the one above: a location with app id 30305 sends both
  // ids.
  const int32_t appId = static_cast<int32_t>(item->GetDWord("dwAppId", 30243));
  if (appId >= 30304 && appId <= 30308) SendReport(kAppAction);
  return S_OK;
}

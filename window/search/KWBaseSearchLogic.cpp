/*
 * Turns the text of a search box into keyword events for the box's window and keeps the history
 * its drop-down offers. A text change restarts a delay whose end fires the stored keyword; Enter
 * and a chosen entry fire a differing keyword at once and cancel that delay. The keyword stored
 * last is what tells a real change from a repeated one. The history is read when a box is
 * attached, lives in memory newest first, and is written back when the box is destroyed.
 */
#include "window/search/KWBaseSearchLogic.h"

#include "client/basalt/KWStringTable.h"
#include "client/pw/PWEventIds.h"
#include "client/services/IKWConfigService.h"
#include "core/base/ConfigAccess.h"
#include "core/base/KWCoreServices.h"
#include "core/base/KWResources.h"
#include "items/base/KWEventCenter.h"
#include "items/base/UiEventIds.h"
#include "items/base/UiTimerIds.h"
#include "window/search/ComboSearchEvents.h"

namespace {

constexpr char kRecordsKey[] = "arrRecords";
constexpr DWORD kClearEntryColor = 0xFF2786E4u;

// The form in which keywords are compared and announced: " Cat " and "CAT" both give "cat", so
// going from one to the other announces nothing.
CKWStringW Normalised(CKWStringW text) {
  text.Trim();
  text.MakeLower();
  return text;
}

// True only with a section in hand; a call that succeeds but yields null counts as failure, so
// callers may use the section unchecked.
bool OpenSection(IKWData** section) {
  CKWComPtr<IKWConfigService> config;
  if (!GetConfigService(&config) || !config) return false;
  return SUCCEEDED(config->OpenSection(kTrovaryConfigSection, section)) && *section;
}

CKWComPtr<IKWData> Entry(const char16_t* text) {
  CKWComPtr<IKWData> item;
  Util::Data::CreateKWData(&item);
  item->SetString("strText", text);
  return item;
}

}  // namespace

CKWBaseSearchLogic::CKWBaseSearchLogic() : events_(this) {
  if (SUCCEEDED(CreateTimerDelegate(timer_, this))) ConnectHandler(timer_, &CKWBaseSearchLogic::OnTimer);
  if (SUCCEEDED(KWCreateDelegate(ctrlGone_, this))) ConnectHandler(ctrlGone_, &CKWBaseSearchLogic::OnCtrlGone);
  if (SUCCEEDED(KWCreateDelegate(keySink_, this))) ConnectHandler(keySink_, &CKWBaseSearchLogic::OnKeyMessage);
}

CKWBaseSearchLogic::~CKWBaseSearchLogic() {
  Detach();
  // The pending delay is erased before the delegate it would call is released.
  if (timer_) {
    KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSearchDelay);
    DisconnectHandlers1(timer_);
    ReleaseDelegate(timer_);
  }
  DisconnectHandlers1(ctrlGone_);
  ReleaseDelegate(ctrlGone_);
  DisconnectHandlers1(keySink_);
  ReleaseDelegate(keySink_);
}

// Undoes what SetSearchCtrl subscribed, for a replaced box as well as in the destructor. The box
// pointer is cleared last because the calls before it go through it.
void CKWBaseSearchLogic::Detach() {
  events_.UnadviseAll();
  if (ctrl_ && ctrlGone_) ctrl_->RemoveDestroyListener(ctrlGone_.get());
  if (CKWComPtr<IPWEventSource> source = ctrl_.As<IPWEventSource>(); source && keySink_)
    source->UnadviseMessageSink(keySink_.get());
  ctrl_ = nullptr;
}

HRESULT CKWBaseSearchLogic::SetSearchCtrl(IKWComboSearchCtrl* ctrl) {
  LoadHistory();
  Detach();
  ctrl_ = ctrl;
  if (!ctrl_) return S_OK;
  CKWComPtr<IPWElement> element(static_cast<IPWElement*>(ctrl));
  events_.Advise(element, kComboSearchTextChanged, &CKWBaseSearchLogic::OnTextChanged);
  events_.Advise(element, kComboSearchItemChosen, &CKWBaseSearchLogic::OnItemChosen);
  events_.Advise(element, kComboSearchDropDown, &CKWBaseSearchLogic::OnDropDown);
  if (ctrlGone_) ctrl_->AddDestroyListener(ctrlGone_.get());
  // The box acts on Enter's press (it closes or opens its list and may choose an entry); the
  // release confirms what the box then holds.
  if (CKWComPtr<IPWEventSource> source = ctrl_.As<IPWEventSource>(); source && keySink_)
    source->AdviseMessageSink(keySink_.get());
  return S_OK;
}

HRESULT CKWBaseSearchLogic::GetSearchCtrl(IKWComboSearchCtrl** ctrl) {
  if (!ctrl) return E_POINTER;
  *ctrl = nullptr;
  if (ctrl_) ctrl_.CopyTo(ctrl);
  return S_OK;
}

HRESULT CKWBaseSearchLogic::SetMaxRecords(DWORD count) {
  maxRecords_ = count;
  return S_OK;
}

HRESULT CKWBaseSearchLogic::GetMaxRecords(DWORD* count) {
  if (count) *count = maxRecords_;
  return S_OK;
}

// ---- the keyword ----
HRESULT CKWBaseSearchLogic::ClearKeyword() {
  // The keyword goes first: the box's own text change then finds nothing new to announce.
  keyword_.Empty();
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSearchDelay);
  if (ctrl_) ctrl_->SetText(u"");
  return S_OK;
}

HRESULT CKWBaseSearchLogic::OnTextChanged(PWEventArgs*) {
  if (!ctrl_) return S_OK;
  CKWStringW text;
  ctrl_->GetText(&text);
  CKWStringW keyword = Normalised(text);
  // Blanks at either end change nothing: a running delay keeps running.
  if (keyword == keyword_) return S_OK;
  // Stored before the delay ends, so OnTimer fires the latest text: "a", then "ab" within the
  // delay, gives one event with "ab". An emptied box is announced the same way, with an empty
  // keyword.
  keyword_ = keyword;
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSearchDelay);
  KWTimer::SetTimeout(kSearchDelayMs, timer_.get(), kUiTimerSearchDelay);
  return S_OK;
}

HRESULT CKWBaseSearchLogic::OnTimer(DWORD timerId) {
  if (timerId == kUiTimerSearchDelay) Fire(keyword_);
  return S_OK;
}

HRESULT CKWBaseSearchLogic::OnKeyMessage(DWORD, PWEventArgs* message, DWORD, DWORD, DWORD) {
  if (!ctrl_ || !message || message->id != kPWEventKeyUp || message->key != kPWKeyReturn) return S_OK;
  CKWStringW typed;
  ctrl_->GetText(&typed);
  CKWStringW keyword = Normalised(typed);
  if (keyword.IsEmpty()) return S_OK;
  // The history keeps the text as typed, with its case and blanks; only the keyword is normalised.
  // A blank text has already returned above and leaves no record.
  AddRecord(typed);
  // While the delay for this text still runs, keyword_ already equals it, so Enter adds the record
  // and the timer makes the announcement.
  if (keyword != keyword_) AnnounceNow(keyword);
  return S_OK;
}

void CKWBaseSearchLogic::AnnounceNow(const CKWStringW& keyword) {
  Fire(keyword);
  keyword_ = keyword;
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSearchDelay);
}

// The event carries the handle of the box's window, so without a box there is nothing to address
// and nothing is fired.
void CKWBaseSearchLogic::Fire(const CKWStringW& keyword) {
  if (!ctrl_) return;
  DWORD hwnd = 0;
  ctrl_->GetHWND(&hwnd);
  CKWComPtr<IKWData> data;
  Util::Data::CreateKWData(&data);
  data->SetString("strKeyword", keyword.c_str());
  CKWEventCenter::GetInstance()->Fire(hwnd, kUiSearchKeyword, 0, u"", data);
}

// ---- the history ----
void CKWBaseSearchLogic::AddRecord(const CKWStringW& typed) {
  for (const CKWStringW& record : history_)
    if (record == typed) return;
  history_.push_front(typed);
}

HRESULT CKWBaseSearchLogic::OnItemChosen(PWEventArgs* args) {
  if (!ctrl_ || !args || !args->data) return S_OK;
  CKWComPtr<IKWData> item;
  if (FAILED(args->data->GetData("infItem", &item)) || !item) return S_OK;
  CKWComPtr<IKWData> user;
  // Only the clear entry that OnDropDown builds carries this flag. Choosing it empties the history
  // in memory; the saved records stay until the box is destroyed and SaveHistory runs.
  if (SUCCEEDED(item->GetData("infUserData", &user)) && user && user->GetBool("bNotInEdit")) {
    history_.clear();
    args->data->SetBool("bHideList", true);
    ctrl_->ClearList();
    ctrl_->SetText(u"");
    return S_OK;
  }
  // An ordinary entry is announced without the delay, but adds no record.
  CKWStringW keyword = Normalised(item->GetString("strText"));
  if (keyword != keyword_) AnnounceNow(keyword);
  return S_OK;
}

HRESULT CKWBaseSearchLogic::OnDropDown(PWEventArgs*) {
  if (!ctrl_) return S_OK;
  ctrl_->ClearList();
  // One row is reserved for the clear entry: with a limit of 10 and 12 records, 9 records and the
  // clear entry are shown. A limit of 0 or 1 shows nothing, and the check for 0 keeps the unsigned
  // subtraction from wrapping.
  const size_t shown = std::min<size_t>(maxRecords_ > 0 ? maxRecords_ - 1 : 0, history_.size());
  if (shown == 0) return S_OK;
  for (size_t i = 0; i < shown; ++i) ctrl_->AddItem(Entry(history_[i].c_str()));
  CKWComPtr<IKWData> clear = Entry(KWLoadString(u"Trovary_SearchClearUp", GetPlatformModuleName()).c_str());
  clear->SetString("strCursor", u"hand");
  clear->SetDWord("dwTextColor", kClearEntryColor);
  clear->SetInt("nItemProp", -1);
  CKWComPtr<IKWData> user;
  Util::Data::CreateKWData(&user);
  // The mark by which OnItemChosen tells this entry from a record, whatever text the record holds.
  user->SetBool("bNotInEdit", true);
  clear->SetData("infUserData", user);
  ctrl_->AddItem(clear);
  return S_OK;
}

void CKWBaseSearchLogic::LoadHistory() {
  CKWComPtr<IKWData> section;
  if (!OpenSection(&section)) return;
  CKWComPtr<IKWArray> records;
  if (FAILED(section->GetArray(kRecordsKey, &records)) || !records) return;
  // Appending keeps the saved order, which is newest first, as AddRecord puts new texts at the
  // front.
  for (size_t i = 0; i < records->GetCount(); ++i) history_.push_back(records->GetString(i));
}

void CKWBaseSearchLogic::SaveHistory() {
  CKWComPtr<IKWData> section;
  if (!OpenSection(&section)) return;
  CKWComPtr<IKWArray> records;
  if (FAILED(section->GetOrCreateArray(kRecordsKey, &records)) || !records) return;
  // The saved list is replaced as a whole, so an emptied history also empties it. Counting from
  // the front drops the oldest records beyond the limit.
  records->Clear();
  const size_t kept = std::min<size_t>(maxRecords_, history_.size());
  for (size_t i = 0; i < kept; ++i) records->Add(KWValue::FromString(history_[i]));
}

// The box goes with its own window: the history is saved then, by this window's logic only.
HRESULT CKWBaseSearchLogic::OnCtrlGone(IPWElement*) {
  SaveHistory();
  // A delay still running is dropped, so a text typed just before the box goes is not announced.
  KWTimer::EraseTimerCallback(timer_.get(), kUiTimerSearchDelay);
  events_.UnadviseAll();
  ctrl_ = nullptr;
  return S_OK;
}

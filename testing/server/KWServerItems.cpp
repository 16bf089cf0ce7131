/*
 * Keeps a list of records in memory and answers list and group delete commands from it. Records
 * enter through Put and AddTexts, and each change or deletion gives a record a new modification
 * time from a shared clock. List requests are paged by that time: AnswerFrom lets PageFrom choose,
 * sort and convert the records, then alters the page if a faulty list mode is set. The records,
 * clock and mode sit in one State behind a mutex, shared with the scripts installed on the
 * protocol, so a change made by a test shows in later pages.
 */
#include "testing/server/KWServerItems.h"

#include <algorithm>

namespace {

constexpr uint32_t kSyncAscending = 0;
// Any other order type sorts oldest first.
constexpr uint32_t kOrderDescending = 2;
constexpr uint32_t kTypeText = 1;
constexpr uint32_t kTypeLink = 2;
constexpr uint32_t kTypeRichText = 8;
constexpr uint32_t kGroupListCmd = 20100;
constexpr uint32_t kGroupDeleteCmd = 20102;

// The caller holds the state's mutex for as long as it uses the result. The pointer goes stale
// when the vector grows, so it must not be kept across a Put.
KWServerRecord* FindIn(std::vector<KWServerRecord>& records, const std::string& cid) {
  for (KWServerRecord& r : records)
    if (r.cid == cid) return &r;
  return nullptr;
}

}  // namespace

// The clock is advanced before it is read, so with the defaults the first tick handed out is
// 1700000001000, not firstTime itself.
KWServerItems::KWServerItems(uint64_t firstTime, uint64_t step) : state_(std::make_shared<State>()) {
  state_->clock = firstTime;
  state_->step = step;
}

void KWServerItems::Put(KWServerRecord record) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (record.modifyTime == 0) record.modifyTime = state_->clock += state_->step;
  // A given time ahead of the clock pulls it forward, so later ticks still come after it: with
  // step 1000, a record put at 5000 on a clock of 2000 makes the next tick 6000. An older time
  // leaves the clock alone.
  state_->clock = std::max(state_->clock, record.modifyTime);
  // Has to follow the choice of modification time, since a sequence of 0 copies the final value.
  if (record.sequence == 0) record.sequence = record.modifyTime;
  state_->records.push_back(std::move(record));
}

std::vector<std::string> KWServerItems::AddTexts(size_t count, const std::string& prefix, uint32_t groupCode) {
  std::vector<std::string> cids;
  // Read once before the loop, because the list grows with each Put: with 3 records present, a
  // count of 2 gives "cid-3" and "cid-4". The mutex can't be held here, as Size and Put each lock
  // it themselves.
  const size_t first = Size();
  for (size_t i = 0; i < count; ++i) {
    KWServerRecord r;
    r.cid = prefix + std::to_string(first + i);
    r.type = kTypeText;
    r.brief = "item " + std::to_string(first + i);
    r.authorUin = 20000 + first + i;
    r.groupCode = groupCode;
    cids.push_back(r.cid);
    Put(std::move(r));
  }
  return cids;
}

bool KWServerItems::Change(const std::string& cid, const std::string& brief) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  KWServerRecord* r = FindIn(state_->records, cid);
  if (!r) return false;
  r->brief = brief;
  // The status becomes 1 whatever it was before. The sequence stays as it was; only the
  // modification time moves.
  r->status = 1;
  r->modifyTime = state_->clock += state_->step;
  return true;
}

bool KWServerItems::Delete(const std::string& cid) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  KWServerRecord* r = FindIn(state_->records, cid);
  if (!r) return false;
  // The record stays in the list, so an ascending pull that starts before the new time still
  // returns it, with status 3.
  r->status = 3;
  r->modifyTime = state_->clock += state_->step;
  return true;
}

std::optional<KWServerRecord> KWServerItems::Find(const std::string& cid) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  KWServerRecord* r = FindIn(state_->records, cid);
  if (!r) return std::nullopt;
  // Returns a copy made under the lock, so the caller's record doesn't follow later changes.
  return *r;
}

size_t KWServerItems::Size() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->records.size();
}

uint64_t KWServerItems::NewestTime() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // An empty list gives 0.
  uint64_t t = 0;
  for (const KWServerRecord& r : state_->records) t = std::max(t, r.modifyTime);
  return t;
}

uint64_t KWServerItems::OldestTime() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // An empty list gives the largest 64-bit value, the starting point of the minimum.
  uint64_t t = ~uint64_t(0);
  for (const KWServerRecord& r : state_->records) t = std::min(t, r.modifyTime);
  return t;
}

KWCommandReply KWServerItems::Answer(const KWDecodedCommand& request) const { return AnswerFrom(*state_, request); }

void KWServerItems::SetListMode(ListMode mode) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->mode = mode;
  // Dropping the stored pages means that setting kSamePage again takes a fresh first page for each
  // list.
  state_->repeated.clear();
}

void KWServerItems::ServeOn(KWCollectionProtocol& protocol) const {
  // The script keeps the records alive for a request still being answered.
  std::shared_ptr<State> state = state_;
  protocol.SetScript(20000, [state](const KWDecodedCommand& request) { return AnswerFrom(*state, request); });
}

void KWServerItems::ServeGroupsOn(KWCollectionProtocol& protocol) const {
  std::shared_ptr<State> state = state_;
  protocol.SetScript(kGroupListCmd, [state](const KWDecodedCommand& request) { return AnswerFrom(*state, request); });
  protocol.SetScript(kGroupDeleteCmd,
                     [state](const KWDecodedCommand& request) { return AnswerGroupDelete(*state, request); });
}

// Adds one result per requested id, in request order. An unknown id, a record of another group and
// one already deleted all get kUnknownItem, so naming the same present record twice yields 0, then
// 215016. The lock covers the whole loop, so a list page sees either none or all of the request's
// deletions.
KWCommandReply KWServerItems::AnswerGroupDelete(State& state, const KWDecodedCommand& request) {
  const uint32_t group = static_cast<uint32_t>(request.head.group_code());
  KWCommandReply reply = KWCommandReply::Ok();
  nimbra::UInt32List* results = reply.body.mutable_group_delcollectionmsgrsp_body()->mutable_result_list();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (const std::string& cid : request.body.reqmsg_body().group_delcollectionmsgreq_body().cid_list().item()) {
    KWServerRecord* r = FindIn(state.records, cid);
    if (!r || r->groupCode != group || r->status == 3) {
      results->add_item(kUnknownItem);
      continue;
    }
    r->status = 3;
    r->modifyTime = state.clock += state.step;
    results->add_item(0);
  }
  return reply;
}

KWCommandReply KWServerItems::AnswerFrom(const State& state, const KWDecodedCommand& request) {
  const uint32_t cmd = request.head.cmd();
  const uint32_t groupCode = cmd == kGroupListCmd ? static_cast<uint32_t>(request.head.group_code()) : 0;
  // PageFrom locks the same non-recursive mutex, so it has to return before the lock below is
  // taken.
  KWCommandReply reply = PageFrom(state, request);
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.mode == ListMode::kSound) return reply;
  if (state.mode == ListMode::kSamePage) {
    // The first answer stays the answer, whatever start time is asked for.
    reply = state.repeated.emplace(std::make_pair(cmd, groupCode), reply).first->second;
  } else if (cmd == kGroupListCmd) {
    reply.body.mutable_group_getcollectionlistmsgrsp_body()->mutable_collection_list()->clear_item();
  } else {
    reply.body.mutable_getcollectionlistmsgrsp_body()->mutable_collection_list()->clear_item();
  }
  // Both faulty modes overwrite the end marker: a list of 3 records fits one page, which PageFrom
  // marks 215000, yet it leaves here with 0.
  if (cmd == kGroupListCmd)
    reply.body.mutable_group_getcollectionlistmsgrsp_body()->set_result(0);
  else
    reply.body.mutable_getcollectionlistmsgrsp_body()->set_result(0);
  return reply;
}

KWCommandReply KWServerItems::PageFrom(const State& state, const KWDecodedCommand& request) {
  // The group list asks with the same fields under its own name, for the head's group.
  const bool group = request.head.cmd() == kGroupListCmd;
  const nimbra::ReqMsg_body& envelope = request.body.reqmsg_body();
  const uint32_t groupCode = group ? static_cast<uint32_t>(request.head.group_code()) : 0;
  const bool newer = (group ? envelope.group_getcollectionlistmsgreq_body().sync_policy()
                            : envelope.getcollectionlistmsgreq_body().sync_policy()) == kSyncAscending;
  const bool newestFirst = (group ? envelope.group_getcollectionlistmsgreq_body().order_type()
                                  : envelope.getcollectionlistmsgreq_body().order_type()) == kOrderDescending;
  const uint64_t start = group ? envelope.group_getcollectionlistmsgreq_body().start_time()
                               : envelope.getcollectionlistmsgreq_body().start_time();
  uint32_t pageSize = group ? envelope.group_getcollectionlistmsgreq_body().page_size()
                            : envelope.getcollectionlistmsgreq_body().page_size();
  // A size of 0 or 200 becomes 50, while 20 stays 20.
  if (pageSize == 0 || pageSize > kMaxPageSize) pageSize = kMaxPageSize;

  KWCommandReply reply = KWCommandReply::Ok();
  // Only the page is ordered, records of one time in the order they were added: a long pull
  // asks for many pages of a large collection.
  std::lock_guard<std::mutex> lock(state.mutex);
  std::vector<const KWServerRecord*> matching;
  // The comparison is strict, so a client that passes the last time it received as the next start
  // doesn't get that record again. Status is not checked, which lets deleted records through.
  for (const KWServerRecord& r : state.records)
    if (r.groupCode == groupCode && (newer ? r.modifyTime > start : r.modifyTime < start)) matching.push_back(&r);
  const size_t taken = std::min<size_t>(pageSize, matching.size());
  std::partial_sort(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(taken), matching.end(),
                    [&](const KWServerRecord* a, const KWServerRecord* b) {
                      // Sorting depends on the order type alone; the sync policy only decides
                      // which side of the start time matches.
                      if (a->modifyTime != b->modifyTime)
                        return newestFirst ? a->modifyTime > b->modifyTime : a->modifyTime < b->modifyTime;
                      // All pointers lead into one vector, so the lower address is the record
                      // added earlier.
                      return a < b;
                    });
  // The page is the last when it takes every match: 120 matches at size 50 give 0, while exactly
  // 50 or none give kEndOfList.
  const uint32_t result = taken == matching.size() ? kEndOfList : 0;
  nimbra::CollectionList* list = nullptr;
  if (group) {
    nimbra::Group_GetCollectionListMsgRsp_body* page = reply.body.mutable_group_getcollectionlistmsgrsp_body();
    page->set_result(result);
    list = page->mutable_collection_list();
  } else {
    nimbra::GetCollectionListMsgRsp_body* page = reply.body.mutable_getcollectionlistmsgrsp_body();
    page->set_result(result);
    list = page->mutable_collection_list();
  }
  for (size_t i = 0; i < taken; ++i) ToCollection(*matching[i], list->add_item());
  return reply;
}

void KWServerItems::ToCollection(const KWServerRecord& r, nimbra::Collection* out) {
  out->set_cid(r.cid);
  out->set_status(r.status);
  out->set_modify_time(r.modifyTime);
  out->set_type(r.type);
  out->set_sequence(r.sequence);
  out->set_bid(r.bid);
  out->set_src_app_id(r.srcAppId);
  out->set_original_app_id(r.srcAppId);
  out->set_custom_group_id(r.customGroupId);
  out->set_category(r.category);
  nimbra::Author* author = out->mutable_author();
  author->set_type(r.authorType);
  author->set_num_id(r.authorUin);
  author->set_str_id(r.authorName);
  nimbra::Summary* summary = out->mutable_summary();
  // Stored bytes that parse replace the built summary; otherwise the texts are used.
  if (!r.summaryBytes.empty() && summary->ParseFromString(r.summaryBytes)) return;
  switch (r.type) {
    case kTypeText:
      summary->mutable_text_summary()->set_brief(r.brief);
      break;
    case kTypeLink:
      summary->mutable_link_summary()->set_title(r.title);
      summary->mutable_link_summary()->set_brief(r.brief);
      break;
    case kTypeRichText:
      summary->mutable_rich_media_summary()->set_title(r.title);
      summary->mutable_rich_media_summary()->set_brief(r.brief);
      break;
    // Other types get no texts from the record; theirs can only come from summaryBytes.
    default:
      break;
  }
}

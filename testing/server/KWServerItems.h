// The loopback server's collection: an in-memory list of server records that answers the list
// command (20000) in pages, the way the collection server does. A request names a start time, a
// direction ("sync_policy" 0: records modified after it, oldest first; 1: records modified
// before it, newest first, "order_type" 2) and a page size (at most 50); the page that holds
// the last matching record carries "result" 215000.
//
// Every change takes the next tick of the list's own clock as the record's modification time,
// so times are unique and grow: changed and deleted records (status 3) show up in the next
// ascending pull. Safe to use from the test thread while the server's threads answer.
//
// The group collections' lists live here too: a record with a group code belongs to that group,
// the group list command (20100) pages through the records of the head's group_code in the same
// way, and the group delete (20102) marks the records of the group deleted and answers 0 for each
// (an unknown server id gets kUnknownItem).
//
// A faulty server that never says its list ended can be played too (SetListMode): every page
// empty, or the first page asked again and again, each with "result" 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/server/KWCollectionProtocol.h"

struct KWServerRecord {
  std::string cid;
  uint32_t status = 1;  // 1 present, 2 ignored, 3 deleted
  uint64_t modifyTime = 0;
  uint32_t type = 1;  // the server's type code: 1 text, 2 link, 8 rich text, ...
  uint64_t sequence = 0;
  uint32_t bid = 1;
  uint32_t srcAppId = 30243;
  uint32_t category = 1;
  uint32_t customGroupId = 0;
  uint32_t authorType = 1;
  uint64_t authorUin = 0;
  std::string authorName;
  // The summary's texts: the brief of a text, the title and brief of a link or a rich text.
  std::string title;
  std::string brief;
  // 0: the signed-in user's own collection.
  uint32_t groupCode = 0;
  // A whole summary as a client sent it (a serialised nimbra::Summary), answered as it came in
  // place of the one made from the texts above; empty: none.
  std::string summaryBytes;
};

class KWServerItems {
 public:
  static constexpr uint32_t kEndOfList = 215000;
  static constexpr uint32_t kMaxPageSize = 50;
  static constexpr uint32_t kUnknownItem = 215016;

  // How list pages are answered.
  enum class ListMode {
    kSound,       // as the collection server does
    kEmptyPages,  // every page empty, "result" 0
    kSamePage,    // every page of a list the one its first request got in this mode, "result" 0
  };

  // Modification times start after `firstTime` and grow by `step` per change.
  explicit KWServerItems(uint64_t firstTime = 1700000000000ull, uint64_t step = 1000);

  // A record as given; its cid must be new. A modification time of 0 takes the next tick.
  void Put(KWServerRecord record);
  // `count` text records "<prefix><n>" (n from the number of records already there), briefs
  // "item <n>"; their cids in order.
  std::vector<std::string> AddTexts(size_t count, const std::string& prefix = "cid-", uint32_t groupCode = 0);
  // A new version of a present record: a new brief and time. False for an unknown cid.
  bool Change(const std::string& cid, const std::string& brief);
  // The record is deleted on the server (status 3, a new time). False for an unknown cid.
  bool Delete(const std::string& cid);
  void SetListMode(ListMode mode);

  std::optional<KWServerRecord> Find(const std::string& cid) const;
  size_t Size() const;
  uint64_t NewestTime() const;
  uint64_t OldestTime() const;

  // The page that answers a list request.
  KWCommandReply Answer(const KWDecodedCommand& request) const;
  // Answers every list request of `protocol` with Answer from now on.
  void ServeOn(KWCollectionProtocol& protocol) const;
  // Answers the group list and group delete requests of `protocol` from now on.
  void ServeGroupsOn(KWCollectionProtocol& protocol) const;

  // The server's form of one record, as a list entry.
  static void ToCollection(const KWServerRecord& record, nimbra::Collection* out);

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<KWServerRecord> records;
    uint64_t clock = 0;
    uint64_t step = 0;
    ListMode mode = ListMode::kSound;
    // kSamePage: the page answered again, by list command and group code.
    mutable std::map<std::pair<uint32_t, uint32_t>, KWCommandReply> repeated;
  };
  static KWCommandReply PageFrom(const State& state, const KWDecodedCommand& request);
  static KWCommandReply AnswerFrom(const State& state, const KWDecodedCommand& request);
  static KWCommandReply AnswerGroupDelete(State& state, const KWDecodedCommand& request);

  std::shared_ptr<State> state_;
};

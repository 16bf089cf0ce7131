// The collection server of the demo: the loopback server holding a few dozen items, on a port of
// its own, until it is stopped (SIGINT or SIGTERM). It prints its base address first.
//
//   trovary_demo_server [--items N]
//
// POST /demo/change makes the next round's differences: three items change, one is deleted on
// the server, two are added. The answer says what changed.
//
// It also takes what the host collects: the user information answers a capacity with room, and
// an added link, voice clip, place, file or note is kept among the items and answered with its
// new server id (a note's pictures are taken over as announced); the file of the demo's chat is
// on the server already and downloads from it.
//
// The demo user's two groups (codes 300101 and 300102) have collections of their own: a few links
// each, and a link added to a group (20104) is kept in that group's list.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/basalt/KWEncode.h"
#include "testing/demo/DemoChatFile.h"
#include "testing/server/KWCollectionProtocol.h"
#include "testing/server/KWLoopbackServer.h"
#include "testing/server/KWServerItems.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

constexpr uint32_t kAddLinkCollection = 20004;
constexpr uint32_t kAddAudioCollection = 20006;
constexpr uint32_t kAddLocationCollection = 20008;
constexpr uint32_t kAddFileCollection = 20007;
constexpr uint32_t kFastUploadResource = 20010;
constexpr uint32_t kApplyDownloadFile = 20014;
constexpr uint32_t kAddRichMediaCollection = 20009;
constexpr uint32_t kGetCollectorUserInfo = 20020;
constexpr uint32_t kGroupAddLinkCollection = 20104;
constexpr uint32_t kDemoGroupCodes[] = {300101, 300102};

// A type code that no table of the client knows: such items are kept whole as unknown items.
constexpr uint32_t kUnknownServerType = 99;

void FillItems(KWServerItems& items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    KWServerRecord record;
    record.cid = "demo-" + std::to_string(i + 1);
    if (i % 6 == 5) {
      record.type = kUnknownServerType;
      record.title = "an item of a newer kind";
    } else {
      record.type = 1;
      record.brief = "demo text " + std::to_string(i + 1);
    }
    record.authorUin = 10001;
    items.Put(record);
  }
}

// Each demo group's links: a different count per group, so that the lists tell them apart.
void FillGroupItems(KWServerItems& items) {
  size_t count = 2;
  for (uint32_t code : kDemoGroupCodes) {
    for (size_t i = 0; i < count; ++i) {
      KWServerRecord record;
      record.cid = "group-" + std::to_string(code) + "-" + std::to_string(i + 1);
      record.type = 2;
      record.title = "link " + std::to_string(i + 1) + " of group " + std::to_string(code);
      record.authorUin = 10001;
      record.groupCode = code;
      items.Put(record);
    }
    ++count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 36;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--items" && i + 1 < argc) {
      count = static_cast<size_t>(strtoul(argv[++i], nullptr, 10));
    } else {
      fprintf(stderr, "usage: trovary_demo_server [--items N]\n");
      return 2;
    }
  }
  // Blocked here, before the server's threads start (they inherit it), so that a stop reaches
  // this thread's sigsuspend and is never missed.
  sigset_t stops, old;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &old);
  KWLoopbackServer server;
  if (!server.IsListening()) {
    fprintf(stderr, "trovary_demo_server: cannot listen on 127.0.0.1\n");
    return 1;
  }
  KWCollectionProtocol protocol(server);
  KWServerItems items;
  FillItems(items, count);
  FillGroupItems(items);
  items.ServeOn(protocol);
  items.ServeGroupsOn(protocol);

  // Plenty of room: the client reads the capacity before it sends a new item.
  KWCommandReply userInfo = KWCommandReply::Ok();
  nimbra::GetCollectorUserInfoRsp_body* info = userInfo.body.mutable_getcollectoruserinforsp_body();
  info->set_used_space(1ull << 20);
  info->set_toatal_space(1ull << 30);
  protocol.SetReply(kGetCollectorUserInfo, userInfo);

  std::atomic<size_t> links{0};
  protocol.SetScript(kAddLinkCollection, [&items, &links](const KWDecodedCommand& request) {
    const nimbra::LinkSummary& summary = request.body.reqmsg_body().addlinkcollectionmsgreq_body().link_summary();
    KWServerRecord record;
    record.cid = "link-" + std::to_string(++links);
    record.type = 2;
    record.title = summary.title().empty() ? summary.uri() : summary.title();
    record.brief = summary.brief();
    record.authorUin = 10001;
    items.Put(record);
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::AddLinkCollectionMsgRsp_body* added = reply.body.mutable_addlinkcollectionmsgrsp_body();
    added->set_cid(record.cid);
    added->set_collect_time(items.Find(record.cid)->modifyTime);
    return reply;
  });

  // A link added to a group goes into that group's list.
  std::atomic<size_t> groupLinks{0};
  protocol.SetScript(kGroupAddLinkCollection, [&items, &groupLinks](const KWDecodedCommand& request) {
    const nimbra::LinkSummary& summary =
        request.body.reqmsg_body().group_addlinkcollectionmsgreq_body().link_summary();
    KWServerRecord record;
    record.cid = "group-link-" + std::to_string(++groupLinks);
    record.type = 2;
    record.title = summary.title().empty() ? summary.uri() : summary.title();
    record.brief = summary.brief();
    record.authorUin = 10001;
    record.groupCode = static_cast<uint32_t>(request.head.group_code());
    items.Put(record);
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::Group_AddLinkCollectionMsgRsp_body* added = reply.body.mutable_group_addlinkcollectionmsgrsp_body();
    added->set_cid(record.cid);
    added->set_collect_time(items.Find(record.cid)->modifyTime);
    return reply;
  });
  // A voice clip (server type 4) or a place (7, with the whole summary the client sent) is kept
  // with its new server id.
  std::atomic<size_t> added{0};
  auto keep = [&items, &added](uint32_t serverType, const std::string& title, std::string summaryBytes = {}) {
    KWServerRecord record;
    record.cid = "item-" + std::to_string(++added);
    record.type = serverType;
    record.title = title;
    record.summaryBytes = std::move(summaryBytes);
    record.authorUin = 10001;
    items.Put(record);
    return std::make_pair(record.cid, items.Find(record.cid)->modifyTime);
  };
  protocol.SetScript(kAddAudioCollection, [keep](const KWDecodedCommand&) {
    KWCommandReply reply = KWCommandReply::Ok();
    const auto [cid, time] = keep(4, "a voice clip");
    nimbra::AddAudioCollectionMsgRsp_body* body = reply.body.mutable_addaudiocollectionmsgrsp_body();
    body->set_cid(cid);
    body->set_collect_time(time);
    return reply;
  });
  protocol.SetScript(kAddLocationCollection, [keep](const KWDecodedCommand& request) {
    KWCommandReply reply = KWCommandReply::Ok();
    // The whole place is kept, as a later pull must hand it back: a bare title is no place.
    const nimbra::LocationSummary& place = request.body.reqmsg_body().addlocationcollectionmsgreq_body().summary();
    nimbra::Summary summary;
    *summary.mutable_location_summary() = place;
    const auto [cid, time] = keep(7, place.name(), summary.SerializeAsString());
    nimbra::AddLocationCollectionMsgRsp_body* body = reply.body.mutable_addlocationcollectionmsgrsp_body();
    body->set_cid(cid);
    body->set_collect_time(time);
    return reply;
  });

  // The chat's file is already on the server: collecting takes it over (20010), adds the item
  // (20007), and a download asks for its address (20014) on the file servers, which are this
  // server too.
  const std::string served = "file-" + std::string(demo::kChatFileId);
  server.PutPdmFile(Util::Encode::Encode16(served.data(), served.size()).ToUtf8(), demo::kChatFileName,
                    demo::ChatFileBytes());
  // A note's pictures are taken over by the server as they are announced.
  const std::string base = server.BaseUrl();
  std::atomic<size_t> pictures{0};
  protocol.SetScript(kFastUploadResource, [&pictures, base](const KWDecodedCommand& request) {
    KWCommandReply reply = KWCommandReply::Ok();
    const auto& asked = request.body.reqmsg_body().fastuploadresourcemsgreq_body();
    nimbra::FastUploadResourceMsgRsp_body* body = reply.body.mutable_fastuploadresourcemsgrsp_body();
    if (asked.file_info_list().item_size() > 0) {
      nimbra::FileUploadResult* result = body->mutable_file_result_list()->add_item();
      result->set_result(0);
      *result->mutable_file_info() = asked.file_info_list().item(0);
    }
    for (const nimbra::PicRecord& pic : asked.pic_info_list().item()) {
      const std::string id = "pic-" + std::to_string(++pictures);
      nimbra::PicUploadResult* result = body->mutable_pic_result_list()->add_item();
      result->set_result(0);
      result->mutable_pic_info()->set_pic_id(id);
      result->mutable_pic_info()->set_uri(base + KWLoopbackServer::kPicturePrefix + id + "/");
      result->mutable_pic_info()->set_size(pic.size());
      result->mutable_pic_info()->set_width(pic.width());
      result->mutable_pic_info()->set_height(pic.height());
    }
    return reply;
  });
  protocol.SetScript(kAddRichMediaCollection, [keep](const KWDecodedCommand&) {
    KWCommandReply reply = KWCommandReply::Ok();
    const auto [cid, time] = keep(8, "a note");
    nimbra::AddRichMediaCollectionMsgRsp_body* body = reply.body.mutable_addrichmediacollectionmsgrsp_body();
    body->set_cid(cid);
    body->set_collect_time(time);
    return reply;
  });
  protocol.SetScript(kAddFileCollection, [keep](const KWDecodedCommand&) {
    KWCommandReply reply = KWCommandReply::Ok();
    const auto [cid, time] = keep(6, demo::kChatFileName);
    nimbra::AddFileCollectionMsgRsp_body* body = reply.body.mutable_addfilecollectionmsgrsp_body();
    body->set_cid(cid);
    body->set_collect_time(time);
    return reply;
  });
  const int port = server.Port();
  protocol.SetScript(kApplyDownloadFile, [port](const KWDecodedCommand& request) {
    const auto& apply = request.body.reqmsg_body().applydownloadfilemsgreq_body();
    KWCommandReply reply = KWCommandReply::Ok();
    nimbra::ApplyDownloadFileMsgRsp_body* body = reply.body.mutable_applydownloadfilemsgrsp_body();
    body->set_encode_url((apply.request_snapshot() ? "snap-" : "file-") + apply.file_info().fid());
    body->set_host_name("127.0.0.1");
    body->set_server_port(static_cast<uint32_t>(port));
    body->set_cookie_name("FTN5K");
    body->set_cookie_value("demo-download-key");
    return reply;
  });

  size_t round = 0;
  server.SetHandler("POST", "/demo/change", [&items, &round](const KWServerRequest&) {
    ++round;
    const std::string tag = " (round " + std::to_string(round + 1) + ")";
    std::string what;
    for (int n : {2, 3, 4}) {
      const std::string cid = "demo-" + std::to_string(n);
      if (items.Change(cid, "demo text " + std::to_string(n) + " changed" + tag)) what += "changed " + cid + "\n";
    }
    const std::string gone = "demo-" + std::to_string(round + 6);
    if (items.Delete(gone)) what += "deleted " + gone + "\n";
    for (const std::string& cid : items.AddTexts(2, "new-" + std::to_string(round) + "-"))
      what += "added " + cid + "\n";
    return KWServerReply::Bytes(what);
  });

  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  printf("%s\n", server.BaseUrl().c_str());
  fflush(stdout);
  // The server answers on its own threads; this one only waits to be stopped.
  while (!g_stop) sigsuspend(&old);
  server.Stop();
  return 0;
}

// Fuzz target of the message serialiser's parse. The first byte of an input picks the message
// type, the rest is parsed as that type. Nothing may crash, and whatever parses must pack again
// and parse back to the same tree (the serialiser's two directions agree on every tree it makes).
//
// Built with libFuzzer (clang, -DTROVARY_LIBFUZZER=ON) the engine drives the entry function.
// Built without it, main() runs a fixed number of inputs from a fixed-seed generator: valid
// messages made by the serialiser itself, mutated (bytes flipped, cut, inserted, spliced), and
// plain random bytes. Usage: fuzz_msg_parse [count] (default 20000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "client/basalt/KWData.h"
#include "client/services/IKWMsgSchemaService.h"
#include "fuzz/FuzzSeedMutator.h"

namespace {

const char* const kTypes[] = {
    "nimbra.MsgHead",
    "nimbra.MsgBody",
    "nimbra.GetCollectionListMsgRsp_body",
    "nimbra.FastUploadResourceMsgRsp_body",
    "nimbra.RichMediaContent",
    "nimbra.GetCustomGroupMsgRsp_body",
    "nimbra.AddLocationCollectionMsgReq_body",
    "nimbra.ApplyDownloadFileMsgRsp_body",
};
constexpr size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);

IKWMsgSchemaService* Service() {
  static IKWMsgSchemaService* service = [] {
    IKWMsgSchemaService* s = nullptr;
    if (FAILED(KWCreateMsgSchemaService(&s))) std::abort();
    return s;  // lives as long as the process
  }();
  return service;
}

size_t g_parsed = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* type = kTypes[data[0] % kTypeCount];
  IKWMsgSchemaService* s = Service();
  CKWComPtr<IKWData> tree;
  if (FAILED(s->Parse(type, data + 1, size - 1, &tree))) return 0;
  ++g_parsed;
  CKWComPtr<IKWBuffer> packed;
  if (FAILED(s->Pack(type, tree, &packed))) {
    std::fprintf(stderr, "fuzz_msg_parse: a parsed %s does not pack again\n", type);
    std::abort();
  }
  CKWComPtr<IKWData> again;
  if (FAILED(s->Parse(type, packed->GetData(), packed->GetSize(), &again)) ||
      !Util::Data::Equal(tree, again)) {
    std::fprintf(stderr, "fuzz_msg_parse: a repacked %s does not parse to the same tree\n", type);
    std::abort();
  }
  return 0;
}

#ifndef TROVARY_LIBFUZZER

namespace {

CKWComPtr<IKWData> NewTree() {
  CKWComPtr<IKWData> t;
  Util::Data::CreateKWData(&t);
  return t;
}

CKWComPtr<IKWArray> NewArray() {
  CKWComPtr<IKWArray> a;
  Util::Data::CreateKWArray(&a);
  return a;
}

CKWComPtr<IKWData> PicRecord(const char16_t* id) {
  CKWComPtr<IKWData> pic = NewTree();
  pic->SetString("pic_id", id);
  pic->SetString("uri", u"http://127.0.0.1/p");
  pic->SetDWord("size", 4096);
  const uint8_t md5[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  pic->SetBytes("md5", md5, sizeof md5);
  CKWComPtr<IKWData> owner = NewTree();
  owner->SetDWord("type", 1);
  owner->SetUin64("num_id", 10001);
  pic->SetData("owner", owner);
  return pic;
}

// Valid messages to mutate, each prefixed with the index of its type in kTypes.
std::vector<FuzzBytes> Seeds() {
  std::vector<std::pair<size_t, CKWComPtr<IKWData>>> trees;

  CKWComPtr<IKWData> head = NewTree();
  head->SetUin64("uin", 10001);
  head->SetDWord("seq", 1);
  head->SetDWord("cmd", 20000);
  head->SetInt("appid", 30243);
  head->SetString("encryptkey", u"key\u00e9");
  head->SetInt("retcode", -5);
  head->SetTime64("used_space", 1ull << 40);
  trees.push_back({0, head});

  CKWComPtr<IKWData> entry = NewTree();
  entry->SetString("cid", u"c1");
  entry->SetTime64("modify_time", 1767225600000ull);
  CKWComPtr<IKWData> author = NewTree();
  author->SetDWord("type", 1);
  author->SetString("str_id", u"\u4f5c\u8005");
  entry->SetData("author", author);
  CKWComPtr<IKWData> summary, link;
  entry->GetOrCreateData("summary", &summary);
  summary->GetOrCreateData("link_summary", &link);
  link->SetString("uri", u"http://127.0.0.1/");
  CKWComPtr<IKWArray> pics = NewArray();
  pics->AddData(PicRecord(u"p1"));
  link->SetArray("pic_list", pics);
  CKWComPtr<IKWArray> entries = NewArray();
  entries->AddData(entry);
  entries->AddData(NewTree());
  CKWComPtr<IKWData> list = NewTree();
  list->SetDWord("result", 215000);
  list->SetArray("collection_list", entries);
  trees.push_back({2, list});

  CKWComPtr<IKWData> body = NewTree();
  CKWComPtr<IKWData> rsp;
  body->GetOrCreateData("RspMsg_body", &rsp);
  rsp->SetData("GetCollectionListMsgRsp_body", list);
  trees.push_back({1, body});

  CKWComPtr<IKWData> fast = NewTree();
  CKWComPtr<IKWArray> results = NewArray();
  CKWComPtr<IKWData> result = NewTree();
  result->SetDWord("result", 0);
  result->SetData("pic_info", PicRecord(u"p2"));
  results->AddData(result);
  fast->SetArray("pic_result_list", results);
  fast->SetArray("file_result_list", NewArray());
  trees.push_back({3, fast});

  CKWComPtr<IKWData> rich = NewTree();
  CKWComPtr<IKWData> media;
  rich->GetOrCreateData("rich_media", &media);
  CKWComPtr<IKWArray> sections = NewArray();
  CKWComPtr<IKWData> section;
  sections->AddNewData(&section);
  CKWComPtr<IKWArray> items = NewArray();
  CKWComPtr<IKWData> item;
  items->AddNewData(&item);
  item->SetDWord("item_type", 1);
  CKWComPtr<IKWData> parag;
  item->GetOrCreateData("parag", &parag);
  parag->SetString("content", u"a");
  section->SetArray("items", items);
  media->SetArray("sections", sections);
  const uint8_t raw[] = {0x1f, 0x8b, 8, 0};
  rich->SetBytes("raw_data", raw, sizeof raw);
  trees.push_back({4, rich});

  CKWComPtr<IKWData> location = NewTree();
  CKWComPtr<IKWData> place;
  location->GetOrCreateData("summary", &place);
  place->SetDouble("latitude", 31.5);
  place->SetDouble("longitude", -121.25);
  place->SetString("name", u"x");
  trees.push_back({6, location});

  std::vector<FuzzBytes> seeds;
  for (auto& [typeIndex, tree] : trees) {
    CKWComPtr<IKWBuffer> buf;
    if (FAILED(Service()->Pack(kTypes[typeIndex], tree, &buf))) {
      std::fprintf(stderr, "fuzz_msg_parse: seed %s does not pack\n", kTypes[typeIndex]);
      std::exit(2);
    }
    FuzzBytes b{static_cast<uint8_t>(typeIndex)};
    b.insert(b.end(), buf->GetData(), buf->GetData() + buf->GetSize());
    seeds.push_back(std::move(b));
  }
  return seeds;
}

// Its own steps: a bit flipped, or a byte inserted.
void OwnStep(FuzzBytes& b, std::mt19937& rng) {
  if (rng() % 2 == 0) {
    if (b.size() > 1) b[1 + FuzzPick(rng, b.size() - 1)] ^= static_cast<uint8_t>(1u << FuzzPick(rng, 8));
  } else {
    b.insert(b.begin() + 1 + static_cast<long>(FuzzPick(rng, b.size())), static_cast<uint8_t>(rng()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<FuzzBytes> seeds = Seeds();
  const long count = RunSeedsAndMutations(argc, argv, 20000, 20130329u, seeds, 64, OwnStep, LLVMFuzzerTestOneInput);
  std::printf("fuzz_msg_parse: %ld inputs run (%zu seeds first), %zu parsed\n", count, seeds.size(),
              g_parsed);
  return 0;
}

#endif  // TROVARY_LIBFUZZER

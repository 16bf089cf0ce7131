// Fuzz target of the bodies the browser plug-in posts to the local service: the "MsgBody="
// prefix, form or plain decoding, gzip in Base64 ("ce=gzip"), the JSON of the link (20004) and
// page (20009) commands, and the reply, JSON or the redirect script of a form post. The first
// byte picks the command, the content type, the encoding and whether a redirect name follows
// (up to the first line feed); the rest is the body. Nothing may throw or crash; every body gets
// a ret of the reply table, an item only with ret 0, and a reply that keeps the name inside its
// quotes.
//
// Built with libFuzzer (clang, -DTROVARY_LIBFUZZER=ON) the engine drives the entry function.
// Built without it, main() runs a fixed number of inputs from a fixed-seed generator: valid
// bodies in every form (one nested past the JSON reader's limit among them), mutated, and plain
// random bytes. Usage: fuzz_plugin_body [count] (default 20000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "fuzz/FuzzSeedMutator.h"
#include "core/text/Base64.h"
#include "integration/HttpCollectHandler.h"
#include "integration/HttpServiceCodes.h"
#include "core/text/UrlUtils.h"
#include "integration/PluginText.h"

namespace {

const char* const kTypes[] = {"application/json", "text/plain", "application/x-www-form-urlencoded", "text/plian"};

size_t g_collected = 0;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_plugin_body: %s: %s\n", what, detail.c_str());
  std::abort();
}

bool KnownRet(DWORD ret) {
  return ret == HttpService::kRetOk || ret == HttpService::kRetBadGzipBody || ret == HttpService::kRetReadFailed ||
         ret == HttpService::kRetBadJson;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const DWORD cmd = (pick & 1) ? HttpService::kCmdAddPage : HttpService::kCmdAddLink;
  HttpRequestRecord record;
  record.method = "POST";
  record.contentType = kTypes[(pick >> 1) & 3];
  record.url = "/?cmd=" + std::to_string(cmd) + "&appid=1";
  if (pick & 8) record.url += "&ce=gzip";
  if (pick & 16) {
    const size_t end = body.find('\n');
    record.url += "&redirection=" + body.substr(0, end);
    body = end == std::string::npos ? std::string() : body.substr(end + 1);
  }
  CKWComPtr<IKWData> item;
  DWORD ret = 0;
  try {
    ret = CHttpCollectHandler::ReadCommandBody(record, cmd, body, item);
  } catch (...) {
    Fail("a body made the reader throw", record.url);
  }
  if (!KnownRet(ret)) Fail("a ret outside the reply table", std::to_string(ret));
  if (ret != HttpService::kRetOk && item) Fail("an item with a refusal", std::to_string(ret));
  if (item) ++g_collected;

  CKWStringW name;
  GetUrlQueryValue(CKWStringW::FromUtf8(record.url), u"redirection", name);
  const std::string reply = CHttpCollectHandler::MakeReplyBody(name.ToUtf8(), record.contentType, ret);
  const std::string retText = std::to_string(ret);
  if (reply.rfind("<script", 0) == 0) {
    // The name sits between "name=" and "&ret=", strictly encoded: no quote or markup leaves it.
    const size_t at = reply.find("name=");
    const size_t to = reply.rfind("&ret=" + retText + "\"");
    if (at == std::string::npos || to == std::string::npos || to < at + 5) Fail("a broken redirect", reply);
    const size_t from = at + 5;
    if (reply.substr(from, to - from).find_first_of("\"<>'\\ \r\n") != std::string::npos)
      Fail("a redirect name not encoded", reply);
  } else if (reply != "{\"ret\":" + retText + "}") {
    Fail("a broken JSON reply", reply);
  }
  return 0;
}

#ifndef TROVARY_LIBFUZZER

namespace {

std::string Base64Of(const std::string& bytes) {
  CKWStringW text;
  Base64Encode(text, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
  return text.ToUtf8();
}

std::string GzipOf(const std::string& bytes) {
  CGZipBuffer zip;
  zip.Zip(bytes.data(), bytes.size());
  return std::string(reinterpret_cast<const char*>(zip.GetData()), zip.GetSize());
}

FuzzBytes Seed(uint8_t pick, const std::string& body) {
  FuzzBytes b{pick};
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::vector<FuzzBytes> Seeds() {
  const std::string link =
      R"({"ReqMsg_body":{"nimbra.AddLinkCollectionMsgReq_body":{"comm_info":{"category":2,"author":)"
      R"({"num_id":10001,"type":1}},"link_summary":{"uri":"http://a.example/x?q=1"}}}})";
  const std::string page =
      R"({"ReqMsg_body":{"nimbra.AddRichMediaCollectionMsgReq_body":{"comm_info":{"category":3},)"
      R"("summary":{"publisher":"P","original_uri":"http://n.example/a","title":"T","sub_title":"S",)"
      R"("brief":"B","content_type":9,"pic_list":[{"url":"http://n.example/p.png","id":"1"}]},)"
      R"("content":{"raw_data":""}}}})";
  const std::string deep = std::string(1001, '[') + std::string(1001, ']');
  std::vector<FuzzBytes> seeds;
  for (const std::string& json : {link, page, deep}) {
    const uint8_t cmdBit = &json == &page ? 1 : 0;
    seeds.push_back(Seed(cmdBit, json));                                            // plain JSON
    seeds.push_back(Seed(cmdBit | 2, "MsgBody=" + json));                           // text/plain
    seeds.push_back(Seed(cmdBit | 8, Base64Of(GzipOf(json))));                      // gzip
    seeds.push_back(Seed(cmdBit | 4 | 8, PluginText::StrictUrlEncode(Base64Of(GzipOf(json)))));  // form, gzip
    seeds.push_back(Seed(cmdBit | 4 | 16, "r%20\"<x>\n" + PluginText::StrictUrlEncode(json)));  // redirect form
  }
  return seeds;
}

// Its own steps: a JSON or encoding token set, or a run of one inserted (deep nesting, long
// numbers).
void OwnStep(FuzzBytes& b, std::mt19937& rng) {
  static const char kTokens[] = "{}[]\":,\\%+=\n0";
  const uint8_t token = static_cast<uint8_t>(kTokens[FuzzPick(rng, sizeof(kTokens) - 1)]);
  if (rng() % 2 == 0) {
    if (b.size() > 1) b[1 + FuzzPick(rng, b.size() - 1)] = token;
  } else {
    b.insert(b.begin() + 1 + static_cast<long>(FuzzPick(rng, b.size())), 1 + FuzzPick(rng, 64), token);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<FuzzBytes> seeds = Seeds();
  const long count = RunSeedsAndMutations(argc, argv, 20000, 20004u, seeds, 96, OwnStep, LLVMFuzzerTestOneInput);
  std::printf("fuzz_plugin_body: %ld inputs run (%zu seeds first), %zu collected\n", count, seeds.size(),
              g_collected);
  return g_collected == 0 ? 1 : 0;
}

#endif  // TROVARY_LIBFUZZER

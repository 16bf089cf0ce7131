/*
 * Takes collect requests that a browser plug-in sends over HTTP and turns them into items for the
 * collection. OnRequest checks origin, command and method and chooses a receiver for the body;
 * once that is filled, OnBodyReceived decodes and reads it, queues the result and answers.
 * Pictures take a shorter way: they are stored in a file and the reply is its path. The queue is
 * shared under a lock with the UI loop, where TakeQueuedItems opens the editor for pages and
 * collects links. At most one take task is pending at a time, tracked by taskPosted and a ticket
 * number.
 */
#include "integration/HttpCollectHandler.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "client/basalt/KWGZip.h"
#include "client/basalt/KWJson.h"
#include "core/text/Base64.h"
#include "core/records/CodeTables.h"
#include "core/records/FileNames.h"
#include "core/records/ItemRecord.h"
#include "core/base/KWCoreLog.h"
#include "core/base/KWCoreServices.h"
#include "core/async/KWLoops.h"
#include "core/text/UrlQuery.h"
#include "integration/HttpRecvInfo.h"
#include "integration/HttpServiceCodes.h"
#include "integration/PluginItemKeys.h"
#include "integration/PluginPage.h"
#include "integration/PluginText.h"
#include "public/ITrovaryMgr.h"

namespace {

constexpr char kFormType[] = "application/x-www-form-urlencoded";
constexpr char kPlainType[] = "text/plain";
// The script reply goes to form posts and, as the plug-in has always had it, to "text/plian".
constexpr char kPlainTypeMisspelt[] = "text/plian";
constexpr char kMsgBodyPrefix[] = "MsgBody=";
constexpr char kCollectorPath[] = "/plugin/index.html?type=serverResponse&name=";

// Items one task of the UI loop takes from the queue: a burst is taken in few wake-ups, and
// the UI thread's other tasks still get their turn between.
constexpr size_t kItemsPerTask = 16;

// The link bodies are small; their inflated form may be somewhat larger.
constexpr uint64_t kLinkInflateFactor = 8;

// Uses the query already parsed with the record, or parses the URL now. Callers must hold the
// returned pointer for as long as they use the query, since in the second case nothing else owns
// it.
std::shared_ptr<const CUrlQuery> QueryOf(const HttpRequestRecord& record) {
  return record.query ? record.query : std::make_shared<const CUrlQuery>(CKWStringW::FromUtf8(record.url));
}

CKWStringW QueryText(const CUrlQuery& query, const char16_t* name, bool* found = nullptr) {
  CKWStringW value;
  const BOOL ok = query.GetValue(name, value);
  if (found) *found = ok != FALSE;
  return value;
}

std::string QueryValue(const CUrlQuery& query, const char16_t* name, bool* found = nullptr) {
  return QueryText(query, name, found).ToUtf8();
}

DWORD QueryNumber(const CUrlQuery& query, const char16_t* name) {
  DWORD n = 0;
  PluginText::LeadingNumber(QueryText(query, name), &n);
  return n;
}

// Unlike QueryNumber, this passes on whether a number was found, so a missing command is not
// mistaken for command 0.
bool ReadCmd(const CUrlQuery& query, DWORD* cmd) { return PluginText::LeadingNumber(QueryText(query, u"cmd"), cmd); }

// The picture's file: a fresh GUID name with the suffix of "fileName" when it is a short
// run of letters and digits; nothing else of the name reaches the file system.
CKWStringW PictureFileName(const CUrlQuery& query) {
  // Decoded before the suffix is cut and checked, so a percent-encoded slash is seen as a slash.
  // "photo.JPG" passes on "x.JPG", while "a.b/c" has the suffix "b/c", fails the test and passes
  // on a plain "x".
  const std::string fileName = PluginText::UrlDecode(QueryValue(query, u"fileName"));
  std::string suffix;
  const size_t dot = fileName.rfind('.');
  if (dot != std::string::npos) suffix = fileName.substr(dot + 1);
  bool plain = !suffix.empty() && suffix.size() <= 16;
  for (char c : suffix) plain = plain && std::isalnum(static_cast<unsigned char>(c));
  CKWStringW name;
  MakeGuidFileName(plain ? CKWStringW::FromUtf8("x." + suffix) : CKWStringW(u"x"), name);
  return name;
}

// Indexing a JSON value that is neither object nor null is an error in JsonCpp, hence the test. A
// missing member comes back as the shared null value, so the reference stays valid and lookups can
// be chained.
const Json::Value& Member(const Json::Value& v, const char* key) {
  return v.isObject() ? v[key] : Json::Value::nullSingleton();
}
// Anything but an object counts as null here, so a chain of lookups through a malformed body ends
// in defaults and not in an exception.
const Json::Value& Object(const Json::Value& v, const char* key) {
  const Json::Value& m = Member(v, key);
  return m.isObject() ? m : Json::Value::nullSingleton();
}
// Numbers only: the text "12" gives 0, as do a missing member and a fraction. An unsigned value
// above the signed range wraps to a negative one.
int64_t Integer(const Json::Value& v, const char* key) {
  const Json::Value& m = Member(v, key);
  if (m.isInt64()) return m.asInt64();
  if (m.isUInt64()) return static_cast<int64_t>(m.asUInt64());
  return 0;
}
CKWStringW Text(const Json::Value& v, const char* key) {
  const Json::Value& m = Member(v, key);
  return m.isString() ? CKWStringW::FromUtf8(m.asString()) : CKWStringW();
}

bool ParseBody(const std::string& body, Json::Value& root) { return KWJson::Parse(body, &root); }

}  // namespace

CHttpCollectHandler::CHttpCollectHandler() = default;
// Take tasks are bound through m_weak, so it is invalidated here to keep a task still waiting from
// calling into a destroyed handler.
CHttpCollectHandler::~CHttpCollectHandler() { m_weak.Invalidate(); }

// Returns 0, so that a caller can end its request with this call; the status text doubles as the
// body.
int CHttpCollectHandler::AnswerStatus(CTrovaryHttpServer* server, const HttpRequestRecord& record, unsigned status,
                                      const char* text) {
  auto* reply = new HttpResponseRecord;
  reply->statusCode = status;
  reply->statusText = text;
  reply->contentType = "text/plain";
  reply->body = std::string(text) + "\n";
  server->WriteResponse(record, reply);
  return 0;
}

// Answers the browser's question before the real post. An origin that is not allowed gets 403
// without any of the access headers, so the browser does not go on to send the post.
int CHttpCollectHandler::AnswerPreflight(CTrovaryHttpServer* server, const HttpRequestRecord& record) {
  if (!PluginOrigin::IsAllowed(record.origin))
    return AnswerStatus(server, record, HttpService::kStatusForbidden, "Forbidden");
  auto* reply = new HttpResponseRecord;
  reply->statusCode = HttpService::kStatusNoContent;
  reply->statusText = "No Content";
  AddOriginHeaders(record, reply->headerLines);
  reply->headerLines.push_back("Access-Control-Allow-Methods:POST, OPTIONS\r\n");
  reply->headerLines.push_back("Access-Control-Allow-Headers:Content-Type\r\n");
  // Browsers that guard local addresses ask for this header before they let a page from a public
  // network reach this machine.
  reply->headerLines.push_back("Access-Control-Allow-Private-Network:true\r\n");
  // The browser may reuse this answer for 600 seconds, which saves a preflight for each item
  // clipped within ten minutes.
  reply->headerLines.push_back("Access-Control-Max-Age:600\r\n");
  server->WriteResponse(record, reply);
  return 0;
}

int CHttpCollectHandler::OnRequest(CTrovaryHttpServer* server, const HttpRequestRecord& record) {
  if (!server) return -1;
  if (record.method == "OPTIONS") return AnswerPreflight(server, record);
  // A web page may not use the service: only the plug-in, this machine and the collector page.
  if (!PluginOrigin::IsAllowed(record.origin))
    return AnswerStatus(server, record, HttpService::kStatusForbidden, "Forbidden");
  const std::shared_ptr<const CUrlQuery> held = QueryOf(record);
  const CUrlQuery& query = *held;
  DWORD cmd = 0;
  // -1 means that no answer was written here; it is returned for a missing or unknown command and
  // for a missing server.
  if (!ReadCmd(query, &cmd)) return -1;
  // Every command has an effect: a GET (an <img> of any page, without Origin) takes none.
  const bool known = cmd == HttpService::kCmdAddPage || cmd == HttpService::kCmdAddLink || cmd == HttpService::kCmdPicFile;
  // An unknown command skips this and falls through to -1 below, whatever its method.
  if (known && record.method != "POST") {
    auto* reply = new HttpResponseRecord;
    reply->statusCode = HttpService::kStatusMethodNotAllowed;
    reply->statusText = "Method Not Allowed";
    reply->contentType = "text/plain";
    reply->body = "Method Not Allowed\n";
    reply->headerLines.push_back("Allow:POST, OPTIONS\r\n");
    server->WriteResponse(record, reply);
    return 0;
  }
  // Pages and links are gathered in memory, a picture goes to a file, and each command has its own
  // size limit. OnBodyReceived relies on this pairing when it casts the receiver.
  CHttpRecvInfo* receiver = nullptr;
  uint64_t limit = 0;
  switch (cmd) {
    case HttpService::kCmdAddPage:
      receiver = new CHttpRecvBufInfo;
      limit = HttpService::kMaxPageBody;
      break;
    case HttpService::kCmdAddLink:
      receiver = new CHttpRecvBufInfo;
      limit = HttpService::kMaxLinkBody;
      break;
    case HttpService::kCmdPicFile:
      receiver = new CHttpRecvFileInfo(PictureFileName(query));
      limit = HttpService::kMaxPicFile;
      break;
    default:
      return -1;
  }
  const int result = server->StartReceive(record, receiver, limit);
  // On success the receiver comes back through OnBodyReceived, which deletes it. When the start
  // fails that call is not expected, so it is discarded and deleted here.
  if (result != 0) {
    receiver->Discard();
    delete receiver;
  }
  return result;
}

int CHttpCollectHandler::OnBodyReceived(CTrovaryHttpServer* server, const HttpRequestRecord& record,
                                        CHttpRecvInfo* receiver, int status) {
  // Takes ownership first, so that every return below frees the receiver.
  std::unique_ptr<CHttpRecvInfo> owned(receiver);
  if (!receiver) return 0;
  if (status != kHttpRecvComplete) {
    receiver->Discard();
    // Only a failed receive is answered; with any other incomplete status the receiver is
    // discarded and nothing is written.
    if (status == kHttpRecvFailed) AnswerStatus(server, record, HttpService::kStatusServerError, "Internal Server Error");
    return 0;
  }
  const std::shared_ptr<const CUrlQuery> held = QueryOf(record);
  const CUrlQuery& query = *held;
  DWORD cmd = 0;
  if (!ReadCmd(query, &cmd)) return 0;
  if (cmd == HttpService::kCmdPicFile) {
    // The path is given out only for a file that was written whole; otherwise the file is
    // discarded and the plug-in hears of an error.
    if (!receiver->IsIntact()) {
      receiver->Discard();
      return AnswerStatus(server, record, HttpService::kStatusServerError, "Internal Server Error");
    }
    CKWStringW path;
    receiver->GetText(path);
    auto* reply = new HttpResponseRecord;
    reply->statusCode = HttpService::kStatusOk;
    reply->statusText = "Ok";
    reply->contentType = "text/html";
    reply->body = path.ToUtf8();
    AddOriginHeaders(record, reply->headerLines);
    server->WriteResponse(record, reply);
    return 0;
  }
  // Past this point the command is a page or a link, for which OnRequest made a CHttpRecvBufInfo;
  // the cast below depends on that.
  if (cmd != HttpService::kCmdAddPage && cmd != HttpService::kCmdAddLink) return 0;

  const bool isPage = cmd == HttpService::kCmdAddPage;
  QueuedCollect entry;
  DWORD ret =
      ReadCommandBody(record, query, cmd, static_cast<CHttpRecvBufInfo*>(receiver)->Bytes(), entry.item, entry.link);
  // The task goes first, so that whoever reads the answer finds the item on its way.
  if (ret == HttpService::kRetOk && (entry.item || !isPage)) {
    if (isPage) entry.item->SetDWord(PluginItemKey::dwAttachmnetNumber, QueryNumber(query, u"AttachMentNumber"));
    // A full queue turns success into the busy code, so the plug-in learns that the item was not
    // taken.
    if (!PostCollectTask(std::move(entry))) ret = HttpService::kRetBusy;
  }
  server->WriteResponse(record, MakeReply(record, query, ret));
  return 0;
}

// This form gives a finished item for links too, making it at once from the fields read, where the
// queue path puts that off until the UI loop runs.
DWORD CHttpCollectHandler::ReadCommandBody(const HttpRequestRecord& record, DWORD cmd, const std::string& bytes,
                                           CKWComPtr<IKWData>& item) {
  LinkFields link;
  DWORD ret = ReadCommandBody(record, *QueryOf(record), cmd, bytes, item, link);
  if (ret == HttpService::kRetOk && cmd != HttpService::kCmdAddPage && FAILED(MakeLinkItem(link, item)))
    ret = HttpService::kRetReadFailed;
  return ret;
}

// Undoes the transport layers from the outside in: first the form or text encoding, then base64
// and gzip if "ce" asks for it, then the JSON. A page fills item and a link fills link; after a
// failure item is null and link may be half filled, so the caller looks at ret first.
DWORD CHttpCollectHandler::ReadCommandBody(const HttpRequestRecord& record, const CUrlQuery& query, DWORD cmd,
                                           const std::string& bytes, CKWComPtr<IKWData>& item, LinkFields& link) {
  item = nullptr;
  const std::string body = DecodeBodyText(bytes, record.contentType);
  const DWORD appId = QueryNumber(query, u"appid");
  const bool isPage = cmd == HttpService::kCmdAddPage;
  auto read = [&](const std::string& json) {
    if (!isPage) return ReadLinkFields(json, appId, link);
    // Only a page keeps where it came from and how it was clipped.
    const DWORD browser = BrowserCodeFromName(QueryText(query, u"BrowserType"));
    const DWORD kind = ClipKindFromName(QueryText(query, u"SaveType"));
    return ReadRichMediaBody(json, appId, browser, kind, item);
  };
  bool hasCe = false;
  const std::string ce = QueryValue(query, u"ce", &hasCe);
  DWORD ret = HttpService::kRetOk;
  try {
    if (!hasCe) {
      ret = read(body);
    } else if (ce == "gzip") {
      // A packed body can inflate to far more than was sent, so the limit on the received bytes is
      // not enough. A page has a fixed limit for its inflated size; a link may grow to eight times
      // its body limit.
      const uint64_t cap = isPage ? HttpService::kMaxInflatedPage : HttpService::kMaxLinkBody * kLinkInflateFactor;
      std::string unpacked;
      ret = UnpackGzipBody(body, cap, unpacked) ? read(unpacked) : HttpService::kRetBadGzipBody;
    } else {
      // An encoding we cannot decode: saying 0 would tell the plug-in the item was taken.
      ret = HttpService::kRetBadGzipBody;
    }
  } catch (const std::exception&) {
    // Nothing a body holds may end the service: whatever the readers throw is a refusal.
    ret = HttpService::kRetReadFailed;
  }
  if (ret != HttpService::kRetOk) item = nullptr;
  return ret;
}

std::string CHttpCollectHandler::DecodeBodyText(const std::string& bytes, const std::string& contentType) {
  // The bytes stay UTF-8 throughout: the JSON reader takes them so, and its texts are
  // converted (invalid sequences replaced) when they become item texts.
  std::string text = bytes;
  // The prefix is cut before the decoding below. sizeof counts the closing zero, so 9 - 1 takes
  // off the 8 characters of "MsgBody=".
  if (text.rfind(kMsgBodyPrefix, 0) == 0) text.erase(0, sizeof(kMsgBodyPrefix) - 1);
  const std::string type = PluginText::MediaType(contentType);
  // Form bodies are percent-decoded as a whole. In plain text only the plus signs become blanks,
  // so "a+b" reads "a b" and "%20" stays; for other types the text is left alone.
  if (type == kFormType) {
    text = PluginText::UrlDecode(text);
  } else if (type == kPlainType) {
    for (char& c : text)
      if (c == '+') c = ' ';
  }
  return text;
}

bool CHttpCollectHandler::UnpackGzipBody(const std::string& text, uint64_t limit, std::string& out) {
  const CKWStringW base64 = CKWStringW::FromUtf8(text);
  // Decodes in two passes: the call without a buffer gives the size to reserve, the second fills
  // the buffer and returns the length that the string is then cut to. Nothing decoded counts as a
  // failure.
  std::string zipped(Base64Decode(base64, nullptr, 0), '\0');
  zipped.resize(Base64Decode(base64, reinterpret_cast<BYTE*>(zipped.data()), zipped.size()));
  if (zipped.empty()) return false;
  // The limit is given to the buffer before it unpacks, so that the size is bounded during the
  // work and not only checked afterwards.
  CGUnzipBuffer unzip(static_cast<size_t>(limit));
  if (!unzip.Unzip(zipped.data(), zipped.size())) return false;
  out.assign(reinterpret_cast<const char*>(unzip.GetData()), unzip.GetSize());
  return true;
}

DWORD CHttpCollectHandler::ReadLinkFields(const std::string& body, DWORD appId, LinkFields& link) {
  Json::Value root;
  if (!ParseBody(body, root)) return HttpService::kRetBadJson;
  try {
    // Missing or mistyped members are no error: well-formed JSON without them returns kRetOk with
    // zeros and an empty uri. Only text that does not parse gives kRetBadJson.
    const Json::Value& req = Object(Object(root, "ReqMsg_body"), "nimbra.AddLinkCollectionMsgReq_body");
    const Json::Value& comm = Object(req, "comm_info");
    link.category = Integer(comm, "category");
    const Json::Value& author = Object(comm, "author");
    link.numId = Integer(author, "num_id");
    link.type = Integer(author, "type");
    const Json::Value& uri = Member(Object(req, "link_summary"), "uri");
    link.uri = uri.isString() ? uri.asString() : std::string();
    link.appId = appId;
  } catch (const std::exception&) {
    return HttpService::kRetReadFailed;
  }
  return HttpService::kRetOk;
}

HRESULT CHttpCollectHandler::MakeLinkItem(const LinkFields& link, CKWComPtr<IKWData>& item) {
  item = nullptr;
  CKWComPtr<IKWData> content, made;
  if (FAILED(Util::Data::CreateKWData(&content)) || FAILED(Util::Data::CreateKWData(&made))) return E_OUTOFMEMORY;
  content->SetString(ItemKey::strUrl, CKWStringW::FromUtf8(link.uri));
  made->SetData(ItemKey::Content, content.get());
  made->SetInt(ItemKey::nChatType, static_cast<int32_t>(link.type));
  // One num_id fills both the chat frame and the author. The cast keeps the low 32 bits, so
  // 4294967301 would become 5.
  made->SetDWord(ItemKey::dwChatFrameId, static_cast<DWORD>(link.numId));
  made->SetDWord(ItemKey::dwAuthorUin, static_cast<DWORD>(link.numId));
  made->SetDWord(ItemKey::dwCategory, static_cast<DWORD>(link.category));
  made->SetDWord(ItemKey::dwAppId, link.appId);
  // Assigned last, so that item is either complete or null.
  item = made;
  return S_OK;
}

DWORD CHttpCollectHandler::ReadRichMediaBody(const std::string& body, DWORD appId, DWORD browser, DWORD kind,
                                             CKWComPtr<IKWData>& item) {
  Json::Value root;
  if (!ParseBody(body, root)) return HttpService::kRetBadJson;
  try {
    const Json::Value& req = Object(Object(root, "ReqMsg_body"), "nimbra.AddRichMediaCollectionMsgReq_body");
    const int64_t category = Integer(Object(req, "comm_info"), "category");
    const Json::Value& summary = Object(req, "summary");
    const CKWStringW publisher = Text(summary, "publisher");
    const CKWStringW originalUri = Text(summary, "original_uri");
    const CKWStringW title = Text(summary, "title");
    // The body's content_type only tells how raw_data is encoded; the item itself always gets the
    // rich text type below.
    const int64_t contentType = Integer(summary, "content_type");
    const CKWStringW subTitle = Text(summary, "sub_title");
    const Json::Value& picList = Member(summary, "pic_list");
    const CKWStringW brief = Text(summary, "brief");
    const Json::Value& rawData = Member(Object(req, "content"), "raw_data");
    const std::string raw = rawData.isString() ? rawData.asString() : std::string();

    CKWComPtr<IKWArray> entries;
    // ReadPicList decides whether there are entries; without them a null pointer is passed on and
    // the page keeps its picture addresses.
    const bool hasEntries = PluginPage::ReadPicList(picList, entries);
    CKWStringW pagePath;
    CKWComPtr<IKWArray> pictures;
    // When raw_data cannot be decoded, pagePath stays empty and pictures null, yet the item is
    // still made with its title, brief and addresses, and the result is kRetOk.
    PrepareRichMediaPage(static_cast<int>(contentType), raw, hasEntries ? entries.get() : nullptr, pagePath, pictures);

    CKWComPtr<IKWData> page;
    if (FAILED(Util::Data::CreateKWData(&page))) return HttpService::kRetReadFailed;
    page->SetDWord(ItemKey::dwAppId, appId);
    page->SetInt(ItemKey::nFromBrowser, static_cast<int32_t>(browser));
    page->SetInt(ItemKey::nBPCollectType, static_cast<int32_t>(kind));
    page->SetDWord(ItemKey::dwContentType, PluginItemKey::kRichTextContentType);
    page->SetDWord(ItemKey::dwCategory, static_cast<DWORD>(category));
    page->SetString(ItemKey::strTitle, title);
    page->SetString(ItemKey::strSubTitle, subTitle);
    page->SetString(ItemKey::strPublisher, publisher);
    page->SetString(ItemKey::strOriginalUri, originalUri);
    page->SetString(PluginItemKey::strContentHtmlPath, pagePath);
    if (pictures) page->SetArray(PluginItemKey::arrayReplacePicList, pictures.get());
    page->SetString(ItemKey::strBrief, brief);
    item = page;
  } catch (const std::exception&) {
    item = nullptr;
    return HttpService::kRetReadFailed;
  }
  return HttpService::kRetOk;
}

void CHttpCollectHandler::PrepareRichMediaPage(int encoding, const std::string& raw, IKWArray* entries,
                                               CKWStringW& pagePath, CKWComPtr<IKWArray>& pictures) {
  // Both results are cleared first, so that the early return below leaves nothing over from the
  // caller.
  pagePath = CKWStringW();
  pictures = nullptr;
  std::string html;
  if (!PluginPage::DecodeRawData(encoding, raw, html)) return;
  if (entries) {
    Util::Data::CreateKWArray(&pictures);
    // Has to come before the page is written, because the file is made from the text as it stands
    // after the replacement.
    PluginPage::ReplacePagePictures(entries, html, pictures.get());
  }
  pagePath = PluginPage::WriteTempHtmlPage(html);
}

// The caller's own origin is echoed, and Vary tells caches that the answer differs by origin. A
// request without an origin gets the wildcard. The origin is not checked here: OnRequest and
// AnswerPreflight have done so before.
void CHttpCollectHandler::AddOriginHeaders(const HttpRequestRecord& record, std::vector<std::string>& lines) {
  if (record.origin.empty()) {
    lines.push_back("Access-Control-Allow-Origin:*\r\n");
    return;
  }
  lines.push_back("Access-Control-Allow-Origin:" + record.origin + "\r\n");
  lines.push_back("Vary:Origin\r\n");
}

// The HTTP status is 200 whatever ret says; the plug-in reads the outcome from the body. The four
// reserved lines are two against caching and at most two from AddOriginHeaders.
HttpResponseRecord* CHttpCollectHandler::MakeReply(const HttpRequestRecord& record, const CUrlQuery& query,
                                                   DWORD ret) {
  auto* reply = new HttpResponseRecord;
  reply->statusCode = HttpService::kStatusOk;
  reply->statusText = "Ok";
  reply->contentType = "text/html";
  reply->body = MakeReplyBody(QueryValue(query, u"redirection"), record.contentType, ret);
  reply->headerLines.reserve(4);
  reply->headerLines.push_back("Cache-control:no-cache\r\n");
  reply->headerLines.push_back("Pragma:no-cache\r\n");
  AddOriginHeaders(record, reply->headerLines);
  return reply;
}

std::string CHttpCollectHandler::MakeReplyBody(const std::string& name, const std::string& contentType, DWORD ret) {
  const std::string type = PluginText::MediaType(contentType);
  const std::string retText = std::to_string(ret);
  // A form post loads the reply as a page, so it gets a script that moves on to the collector page
  // with the result in its address. Other types get plain JSON: ret 0 gives {"ret":0}.
  if (type != kFormType && type != kPlainTypeMisspelt) return "{\"ret\":" + retText + "}";
  return std::string("<script type = \"text/javascript\"> \n window.location = \"http://") +
         PluginOrigin::CollectorHost() + kCollectorPath + PluginText::StrictUrlEncode(PluginText::UrlDecode(name)) +
         "&ret=" + retText + "\"\n</script>";
}

size_t CHttpCollectHandler::QueuedItems() const {
  std::lock_guard<std::mutex> lock(m_queue->lock);
  return m_queue->items.size();
}

// Returns false without queuing when the limit is reached. Only the first item posts a task; one
// that arrives while taskPosted is set is just added and is taken along by the task already
// waiting.
bool CHttpCollectHandler::PostCollectTask(QueuedCollect entry) {
  // The UI thread takes items at its own pace; what it has not taken yet is held in memory.
  Relay::Task* task = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_queue->lock);
    if (m_queue->items.size() >= HttpService::kMaxQueuedItems) return false;
    m_queue->items.push_back(std::move(entry));
    if (!m_queue->taskPosted) task = MakeTakeTaskLocked();
  }
  // Posted outside the lock: a loop that drops the task ends its ticket, which takes the lock.
  if (task) PostMainTask(task);
  return true;
}

// The caller must hold the queue's lock, since taskPosted and the ticket number change here, and
// must post the returned task after releasing it.
Relay::Task* CHttpCollectHandler::MakeTakeTaskLocked() {
  m_queue->taskPosted = true;
  const uint64_t ticket = ++m_queue->ticket;
  std::shared_ptr<CollectQueue> queue = m_queue;
  // A loop that is gone drops the task unrun: its items go with it, and later ones post anew.
  QueueTicket held(nullptr, [queue, ticket](void*) {
    std::lock_guard<std::mutex> lock(queue->lock);
    // Tells a dropped task from one that ran. If task 7 ran and left items, it made ticket 8, so
    // the end of 7 finds another number and clears nothing; if it emptied the queue, taskPosted is
    // already false.
    if (!queue->taskPosted || queue->ticket != ticket) return;
    queue->items.clear();
    queue->taskPosted = false;
  });
  return m_weak.MakeTask(&CHttpCollectHandler::TakeQueuedItems, std::move(held));
}

// Moves up to 16 entries out under the lock and handles them after releasing it, so that opening a
// window does not hold up requests that want to queue. With 40 items waiting, three tasks take 16,
// 16 and 8.
void CHttpCollectHandler::TakeQueuedItems(QueueTicket ticket) {
  std::vector<QueuedCollect> taken;
  Relay::Task* next = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_queue->lock);
    const size_t n = std::min(m_queue->items.size(), kItemsPerTask);
    for (size_t i = 0; i < n; ++i) {
      taken.push_back(std::move(m_queue->items.front()));
      m_queue->items.pop_front();
    }
    // What is left waits for a task of its own, behind whatever the UI loop has queued meanwhile.
    m_queue->taskPosted = false;
    if (!m_queue->items.empty()) next = MakeTakeTaskLocked();
  }
  if (next) PostMainTask(next);
  // Ending the ticket runs its deleter, which takes the queue's lock, so this must stay outside
  // the block above: the mutex is not recursive.
  ticket.reset();
  for (QueuedCollect& entry : taken) {
    // An entry with an item is a page and goes to the editor; one without is a link, whose item is
    // made now. If that fails, only this link is lost and the loop goes on.
    if (entry.item) {
      OpenBPEditWndTask(entry.item.get());
    } else if (SUCCEEDED(MakeLinkItem(entry.link, entry.item))) {
      CollectLinkTask(entry.item.get());
    } else {
      TROVARY_LOG(kLogDetail, u"CHttpCollectHandler::TakeQueuedItems!link item not made");
    }
  }
}

// Opens the editor with the page, so the user sees it first. Without a manager the item is dropped
// silently; the plug-in has had its answer by then.
void CHttpCollectHandler::OpenBPEditWndTask(IKWData* item) {
  if (!item) return;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->OpenEditWnd(item);
}

// Hands the link straight to the manager without opening the editor, and like the page it is
// dropped if there is no manager.
void CHttpCollectHandler::CollectLinkTask(IKWData* item) {
  if (!item) return;
  CKWComPtr<ITrovaryMgr> mgr;
  if (GetTrovaryMgr(&mgr) && mgr) mgr->CollectItem(PluginItemKey::kLinkContentType, item, nullptr);
}

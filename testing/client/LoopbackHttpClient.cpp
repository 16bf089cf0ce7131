/*
 * A small blocking HTTP client over IPv4 sockets for tests that talk to a local server. Post
 * builds a request and hands it to SendRaw, which connects, sends, reads one reply, closes and
 * parses. The lower steps can also be called singly, to keep a connection open for several replies
 * or to send odd bytes; the caller then owns the descriptor and must close it. Failures surface as
 * -1, an empty string or a reply with received false.
 */
#include "testing/client/LoopbackHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace {

constexpr int kReceiveTimeoutSec = 20;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

LoopbackHttpReply Parse(const std::string& raw) {
  LoopbackHttpReply reply;
  reply.raw = raw;
  reply.received = !raw.empty();
  const size_t headEnd = raw.find("\r\n\r\n");
  // Without a blank line headEnd is npos, so substr takes all the text as head and the body stays
  // empty.
  const std::string head = raw.substr(0, headEnd);
  reply.body = headEnd == std::string::npos ? std::string() : raw.substr(headEnd + 4);
  size_t lineStart = 0;
  bool first = true;
  while (lineStart <= head.size()) {
    size_t lineEnd = head.find("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    if (first) {
      reply.statusLine = line;
      // In "HTTP/1.1 200 OK" the code starts at offset 9. A line of 12 characters or fewer leaves
      // status at its default.
      if (line.size() > 12) reply.status = std::atoi(line.c_str() + 9);
      first = false;
    } else if (!line.empty()) {
      // A line without a colon is kept as a name with an empty value, since substr up to npos
      // takes the whole line.
      const size_t colon = line.find(':');
      std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
      while (!value.empty() && value[0] == ' ') value.erase(0, 1);
      reply.headers.emplace_back(line.substr(0, colon), value);
    }
    lineStart = lineEnd + 2;
  }
  return reply;
}

}  // namespace

// Names compare without regard to case and the first match wins. A missing header and an empty one
// both give an empty string.
std::string LoopbackHttpReply::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (Lower(key) == Lower(name)) return value;
  return {};
}

namespace LoopbackHttp {

int OpenConnection(uint16_t port, const char* address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Bounds each blocking send and receive, so a silent server makes a test fail rather than hang.
  timeval tv{kReceiveTimeoutSec, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &addr.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Reads until the peer closes, an error or the receive timeout; on a connection that the server
// keeps open it therefore waits the timeout out.
std::string ReadToEnd(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Bytes of `in` from `start` that make one whole reply, interim 1xx ones skipped (their bytes
// are counted but not kept): 0 while it is not all there (or has no Content-Length).
size_t WholeReplyLength(const std::string& in, size_t* replyStart) {
  size_t start = 0;
  for (;;) {
    const size_t headEnd = in.find("\r\n\r\n", start);
    if (headEnd == std::string::npos) return 0;
    const LoopbackHttpReply head = Parse(in.substr(start, headEnd + 4 - start));
    if (head.status >= 100 && head.status < 200) {
      start = headEnd + 4;
      continue;
    }
    const std::string length = head.Header("Content-Length");
    if (length.empty()) return 0;
    // The end counts from the start of `in`. After a 25-byte interim reply, a 40-byte head with
    // its blank line and a Content-Length of 5 give 65 + 5 = 70.
    const size_t end = headEnd + 4 + std::stoull(length);
    if (in.size() < end) return 0;
    *replyStart = start;
    return end;
  }
}

std::string ReadReply(int fd) {
  // Bytes are looked at before they are taken, so that a next reply on a kept connection stays
  // for the next call.
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t peeked = ::recv(fd, buf, sizeof(buf), MSG_PEEK);
    if (peeked <= 0) break;
    const std::string seen = out + std::string(buf, static_cast<size_t>(peeked));
    size_t start = 0;
    const size_t whole = WholeReplyLength(seen, &start);
    // `whole` also counts bytes taken in earlier rounds. With 30 already in `out`, a reply of 70
    // and 100 peeked, 40 are taken and 60 stay in the socket. While the reply is incomplete,
    // everything peeked is taken, so the next peek waits for new bytes.
    const size_t take = whole ? whole - out.size() : static_cast<size_t>(peeked);
    const ssize_t n = ::recv(fd, buf, take, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // Cutting at `start` drops the interim replies. A reply without Content-Length never gets here
    // and is returned below once the peer closes or the timeout strikes.
    if (whole && out.size() == whole) return out.substr(start);
  }
  return out;
}

LoopbackHttpReply ParseReply(const std::string& raw) { return Parse(raw); }

void Close(int fd) {
  if (fd >= 0) ::close(fd);
}

bool CanConnect(uint16_t port, const char* address) {
  const int fd = OpenConnection(port, address);
  // Close ignores a negative descriptor, so a failed connection needs no branch here.
  Close(fd);
  return fd >= 0;
}

LoopbackHttpReply SendRaw(uint16_t port, const std::string& request, const char* address) {
  const int fd = OpenConnection(port, address);
  if (fd < 0) return {};
  SendAll(fd, request);
  const std::string raw = ReadReply(fd);
  Close(fd);
  return Parse(raw);
}

// Entries of extraHeaders come without their line end, which is added here. An empty contentType
// leaves that header out, and Content-Length is the body's size in bytes.
LoopbackHttpReply Post(uint16_t port, const std::string& target, const std::string& contentType,
                       const std::string& body, const std::vector<std::string>& extraHeaders) {
  std::string request = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  if (!contentType.empty()) request += "Content-Type: " + contentType + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  for (const std::string& line : extraHeaders) request += line + "\r\n";
  request += "\r\n" + body;
  return SendRaw(port, request);
}

}  // namespace LoopbackHttp

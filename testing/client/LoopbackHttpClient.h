// A raw HTTP/1.1 client on 127.0.0.1 for tests of the local HTTP service: it sends the bytes a
// test writes and reads one whole reply (its Content-Length, or until the server closes), so
// every line and header of the reply can be checked as it was sent. Every wait is bounded by a
// receive time-out.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LoopbackHttpReply {
  bool received = false;  // something came before the connection ended
  std::string raw;
  std::string statusLine;  // "HTTP/1.1 200 Ok"
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;
  std::string Header(const std::string& name) const;  // first one, name without case
};

namespace LoopbackHttp {
// Sends on a new connection and reads one reply; the connection refused or failed: received
// stays false.
LoopbackHttpReply SendRaw(uint16_t port, const std::string& request, const char* address = "127.0.0.1");
// A POST with Host "127.0.0.1:<port>", Content-Type and Content-Length, and extra header lines
// ("Name: value", without line ends).
LoopbackHttpReply Post(uint16_t port, const std::string& target, const std::string& contentType,
                       const std::string& body, const std::vector<std::string>& extraHeaders = {});
// True when a TCP connection to address:port is accepted.
bool CanConnect(uint16_t port, const char* address);
// Opens a connection and keeps it until Close; -1 when refused.
int OpenConnection(uint16_t port, const char* address = "127.0.0.1");
void SendAll(int fd, const std::string& bytes);
// Reads until the peer closes; what came (bounded by the time-out).
std::string ReadToEnd(int fd);
// Reads one reply, skipping interim 1xx ones: up to its Content-Length, else until the peer closes.
std::string ReadReply(int fd);
// The reply's parts from its raw bytes.
LoopbackHttpReply ParseReply(const std::string& raw);
void Close(int fd);
}  // namespace LoopbackHttp

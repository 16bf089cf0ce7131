// A plug-in client of the benchmarks: one request after another on 127.0.0.1, on a kept
// connection (opened again when the server closes it) or a new one each time, reading each reply
// by its Content-Length.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

inline constexpr char kBenchOrigin[] = "chrome-extension://benchbenchbench";

// The link command as the plug-in posts it.
inline std::string LinkRequest(uint16_t port, const std::string& body, bool keepAlive) {
  return "POST /?cmd=20004&appid=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         (keepAlive ? "" : "Connection: close\r\n") + "Origin: " + kBenchOrigin +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The browser's preflight of the plug-in's origin: the service's shortest reply.
inline std::string ShortRequest(uint16_t port, bool keepAlive) {
  return "OPTIONS /?cmd=20004 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         (keepAlive ? "" : "Connection: close\r\n") + "Origin: " + kBenchOrigin +
         "\r\nAccess-Control-Request-Method: POST\r\n\r\n";
}

class BenchHttpClient {
 public:
  enum class Result { Ok, Refused, Failed };

  // `link`: the reply must be {"ret":0} to count as taken.
  BenchHttpClient(uint16_t port, bool keepAlive, std::string request, bool link)
      : port_(port), keepAlive_(keepAlive), link_(link), request_(std::move(request)) {}
  ~BenchHttpClient() { Drop(); }
  BenchHttpClient(const BenchHttpClient&) = delete;
  BenchHttpClient& operator=(const BenchHttpClient&) = delete;

  void SetRequest(std::string request) { request_ = std::move(request); }

  // Failed when no reply came; Refused when a link was answered but not taken (one too many).
  Result Once() {
    if (fd_ < 0 && !Connect()) return Result::Failed;
    if (::send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request_.size())) {
      Drop();
      return Result::Failed;
    }
    std::string in;
    char buf[4096];
    for (;;) {
      const size_t head = in.find("\r\n\r\n");
      if (head != std::string::npos) {
        const size_t at = in.find("Content-Length: ");
        const size_t length = at == std::string::npos ? 0 : std::strtoul(in.c_str() + at + 16, nullptr, 10);
        if (in.size() >= head + 4 + length) break;
      }
      const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
      if (n <= 0) {
        Drop();
        return Result::Failed;
      }
      in.append(buf, static_cast<size_t>(n));
    }
    if (!keepAlive_ || in.find("Connection: close") != std::string::npos) Drop();
    if (in.compare(0, 9, "HTTP/1.1 ") != 0) return Result::Failed;
    if (link_ && in.compare(in.size() - 9, 9, "{\"ret\":0}") != 0) return Result::Refused;
    return Result::Ok;
  }

 private:
  bool Connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval tv{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // Each connection from its own loopback address: the connections closed before linger in
    // TIME_WAIT, and with one address the kernel's search for a free port slows as they pile up,
    // whichever server runs.
    static std::atomic<unsigned> next{0};
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000002u + next.fetch_add(1) % 250u);
    ::setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof(one));
    ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof(from));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return true;
    Drop();
    return false;
  }
  void Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  uint16_t port_;
  bool keepAlive_;
  bool link_;
  std::string request_;
  int fd_ = -1;
};

// A plain HTTP server on 127.0.0.1 and an ephemeral port, serving fixed answers from a thread
// of the test. Every connection gets one answer and is closed.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarvex::test {

class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    ::shutdown(fd_, SHUT_RDWR);  // ends the blocked accept
    thread_.join();
    ::close(fd_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The answer to a GET of `path` (the query does not count); other paths get 404.
  void Answer(const std::string& path, const std::string& body, int status = 200) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, body};
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The request targets received so far, query included.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A port on which nothing listens.
  static int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
  }

 private:
  void Serve() {
    for (int client; (client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      timeval bound{5, 0};  // a client that never finishes its request cannot hold the test
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
      std::string request;
      char buf[1024];
      for (ssize_t n; request.find("\r\n\r\n") == std::string::npos && (n = ::recv(client, buf, sizeof buf, 0)) > 0;)
        request.append(buf, static_cast<size_t>(n));
      const size_t start = request.find(' ') + 1, end = request.find(' ', start);
      const std::string target = request.substr(start, end - start);
      std::pair<int, std::string> answer{404, "not here"};
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(target);
        if (auto it = answers_.find(target.substr(0, target.find('?'))); it != answers_.end()) answer = it->second;
      }
      const std::string response = "HTTP/1.1 " + std::to_string(answer.first) + " X\r\nContent-Length: " +
                                   std::to_string(answer.second.size()) + "\r\nConnection: close\r\n\r\n" + answer.second;
      (void)!::send(client, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> answers_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace zarvex::test

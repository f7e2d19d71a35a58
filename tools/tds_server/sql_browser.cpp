// POSIX UDP sockets: a developer tool for the Linux test suite.
#include "sql_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vantorel::tds {
namespace {
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}
}  // namespace

SqlBrowser::SqlBrowser(std::string address, uint16_t port) : address_(std::move(address)), port_(port) {}

SqlBrowser::~SqlBrowser() { Stop(); }

void SqlBrowser::AddInstance(const std::string& name, uint16_t tcp_port) {
  std::lock_guard<std::mutex> lock(mu_);
  instances_[Upper(name)] = tcp_port;
}

void SqlBrowser::Start() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  if (::inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1 || (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("the browser responder listens on loopback addresses only");
  }
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error("cannot bind " + address_ + ": " + why);
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
}

void SqlBrowser::Stop() {
  if (fd_ < 0) return;
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  fd_ = -1;
}

std::string SqlBrowser::Records(const std::string& only) {
  std::lock_guard<std::mutex> lock(mu_);
  std::string out;
  for (const auto& [name, port] : instances_) {
    if (!only.empty() && name != only) continue;
    out += "ServerName;VANTOREL-TDS;InstanceName;" + name + ";IsClustered;No;Version;16.0.4096.0;tcp;" +
           std::to_string(port) + ";;";
  }
  return out;
}

void SqlBrowser::Loop() {
  while (!stopping_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[512];
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0) continue;
    queries_++;
    std::string records;
    if (buf[0] == 0x04 && n > 1) {
      std::string name(buf + 1, static_cast<size_t>(n - 1));
      if (auto z = name.find('\0'); z != std::string::npos) name.resize(z);
      records = Records(Upper(name));
    } else if (buf[0] == 0x02 || buf[0] == 0x03) {
      records = Records("");
    }
    if (records.empty()) continue;
    std::string reply;
    reply.push_back(0x05);
    reply.push_back(static_cast<char>(records.size() & 0xFF));
    reply.push_back(static_cast<char>(records.size() >> 8));
    reply += records;
    ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
  }
}

}  // namespace vantorel::tds

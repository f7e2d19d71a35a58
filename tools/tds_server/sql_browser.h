// A SQL Browser responder for the test server's named instances.
//
// Clients resolve `host\INSTANCE` by sending a UDP datagram to port 1434 of the host
// (0x04 + instance name: "which port does this instance listen on?", or 0x02/0x03:
// "list every instance"). The responder answers 0x05 + length + the instance records
// ("ServerName;...;InstanceName;INST;...;tcp;PORT;;"). An unknown instance gets no
// answer, as from the real service.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel::tds {

class SqlBrowser {
 public:
  // `address` must be a loopback address; `port` 0 picks a free one (1434 is what the
  // drivers ask; tests use a loopback address of their own to keep 1434 free of clashes).
  SqlBrowser(std::string address, uint16_t port);
  ~SqlBrowser();
  SqlBrowser(const SqlBrowser&) = delete;
  SqlBrowser& operator=(const SqlBrowser&) = delete;

  void AddInstance(const std::string& name, uint16_t tcp_port);
  // Throws std::runtime_error when the address cannot be bound.
  void Start();
  void Stop();
  uint16_t Port() const { return port_; }
  int64_t QueryCount() const { return queries_.load(); }

 private:
  void Loop();
  std::string Records(const std::string& only);

  std::string address_;
  uint16_t port_;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int64_t> queries_{0};
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, uint16_t> instances_;  // upper-case name -> port
};

}  // namespace vantorel::tds

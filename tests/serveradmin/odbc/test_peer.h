// The TDS test server as the live tests start it: on a loopback address, a free port,
// with a table of canned answers by text fragment, and the connection string FreeTDS
// needs to reach it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "serveradmin/odbc/connection_string.h"
#include "tds_server.h"

namespace vantorel::livetest {

// A loopback address of its own for each use (127.x.y.z), so that a responder bound to
// the fixed SQL Browser port does not clash with another test run on the machine.
inline std::string RandomLoopbackAddress() {
  static std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> byte(2, 250);
  return "127." + std::to_string(byte(rng)) + "." + std::to_string(byte(rng)) + "." + std::to_string(byte(rng));
}

class TestPeer {
 public:
  explicit TestPeer(tds::ServerOptions options = {}) {
    server_ = std::make_unique<tds::TdsServer>(std::move(options), [this](const tds::Request& r) { return Answer(r); });
    server_->Start();
  }

  // Requests whose text contains `fragment` get `reply` (the first match wins; a request
  // matching nothing gets one empty result).
  void On(std::string fragment, tds::Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    canned_.emplace_back(std::move(fragment), [reply](const tds::Request&) { return reply; });
  }
  void On(std::string fragment, std::function<tds::Reply(const tds::Request&)> fn) {
    std::lock_guard<std::mutex> lock(mu_);
    canned_.emplace_back(std::move(fragment), std::move(fn));
  }

  tds::TdsServer& Server() { return *server_; }
  std::string HostPort() const { return server_->Address() + "," + std::to_string(server_->Port()); }

  std::vector<tds::Request> Seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }

  // The FreeTDS connection string for a SQL login to `server_name`.
  static std::string ConnectionString(const std::string& server_name, const std::string& login,
                                      const std::string& password, const std::string& app = "vantorel-tests") {
    odbc::ConnectionRequest r;
    r.server = server_name;
    r.login = login;
    r.password = password;
    r.application = app;
    return odbc::BuildConnectionString(r, {"FreeTDS", true}, odbc::Encryption::Request, std::nullopt);
  }

 private:
  tds::Reply Answer(const tds::Request& r) {
    std::function<tds::Reply(const tds::Request&)> fn;
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen_.push_back(r);
      for (auto& [fragment, f] : canned_)
        if (r.sql.find(fragment) != std::string::npos) {
          fn = f;
          break;
        }
    }
    if (fn) return fn(r);
    return tds::Reply{};
  }

  std::mutex mu_;
  std::vector<std::pair<std::string, std::function<tds::Reply(const tds::Request&)>>> canned_;
  std::vector<tds::Request> seen_;
  std::unique_ptr<tds::TdsServer> server_;
};

}  // namespace vantorel::livetest

// A TDS 7.4 server on loopback for tests: the peer the live backend talks to.
//
// It answers PRELOGIN (encryption not supported), LOGIN7, SQL batches and the RPCs the
// ODBC drivers send (sp_executesql, sp_prepexec, sp_execute, sp_unprepare); a `Handler`
// turns each decoded request into a `Reply`. Faults can be injected (refused login, a
// failing query, a connection dropped in the middle of a reply, a request never
// answered, latency per request),
// and every request is counted and recorded. Never a server for anything but tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tds_reply.h"

namespace vantorel::tds {

using Handler = std::function<Reply(const Request&)>;

struct ServerOptions {
  std::string address = "127.0.0.1";  // loopback only
  uint16_t port = 0;                  // 0: a free port
  // Logins the server accepts (login -> password); empty: any login and password.
  std::map<std::string, std::string> logins;
  // When set, decides instead of `logins` (login, password -> accepted).
  std::function<bool(const std::string&, const std::string&)> accept_login;
  std::string default_database = "master";
  // When set, a login naming a database it does not know fails with 4060, as a server's
  // does (a connection string's Database=).
  std::function<bool(const std::string&)> database_exists;
  size_t packet_size = 4096;  // replies are split at this size
  size_t plp_chunk = 1000;    // PLP values are sent in chunks of this many bytes
};

// Faults; change them at any time (they apply to the next request).
struct Faults {
  bool refuse_login = false;
  // A request whose text contains `fail_text` fails with `fail_native`.
  std::string fail_text;
  int32_t fail_native = 0;
  // A request whose text contains `drop_text` (or the request numbered `drop_at_request`,
  // counted from 1 over the server's life) gets half a reply and the connection closed.
  std::string drop_text;
  int64_t drop_at_request = 0;
  // A request whose text contains `stall_text` is never answered: the server goes silent
  // on that connection, as one that hangs after the login, until the client closes it or
  // the server stops.
  std::string stall_text;
  std::chrono::milliseconds latency{0};
};

// What one LOGIN7 carried (and the encryption byte of the PRELOGIN before it).
struct LoginRecord {
  std::string user;
  std::string password;
  std::string host;
  std::string application;
  std::string server_name;
  std::string database;
  uint32_t tds_version = 0;
  int client_encryption = -1;  // PRELOGIN ENCRYPTION byte the client sent (-1: none)
  bool accepted = false;
};

class TdsServer {
 public:
  TdsServer(ServerOptions options, Handler handler);
  ~TdsServer();
  TdsServer(const TdsServer&) = delete;
  TdsServer& operator=(const TdsServer&) = delete;

  // Binds and starts serving; throws std::runtime_error when the address cannot be bound.
  void Start();
  void Stop();

  uint16_t Port() const { return port_; }
  const std::string& Address() const { return options_.address; }

  void SetFaults(const Faults& faults);
  Faults CurrentFaults();

  // Requests (batches and RPCs, not logins) since start or the last reset.
  int64_t RequestCount() const { return requests_.load(); }
  int64_t LoginCount() const { return logins_.load(); }
  std::vector<std::string> RequestTexts();
  std::vector<LoginRecord> Logins();
  void ResetCounters();

 private:
  struct Connection;
  void AcceptLoop();
  void Serve(int fd);

  ServerOptions options_;
  Handler handler_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accept_thread_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<int> client_fds_;
  Faults faults_;
  std::vector<std::string> texts_;
  std::vector<LoginRecord> login_records_;
  std::atomic<int64_t> requests_{0};
  std::atomic<int64_t> request_serial_{0};
  std::atomic<int64_t> logins_{0};
};

}  // namespace vantorel::tds

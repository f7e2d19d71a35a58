// The test server's sockets are POSIX: it is a developer tool for the Linux test suite.
#include "tds_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tds_wire.h"

namespace vantorel::tds {
namespace {

constexpr const char* kServerName = "VANTOREL-TDS";

bool ReadExact(int fd, uint8_t* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(fd, buf + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* buf, size_t n) {
  size_t sent = 0;
  while (sent < n) {
    const ssize_t r = ::send(fd, buf + sent, n - sent, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    sent += static_cast<size_t>(r);
  }
  return true;
}

// Reads one client message (all its packets). False on a closed connection.
bool ReadMessage(int fd, uint8_t& type, std::vector<uint8_t>& payload) {
  payload.clear();
  for (;;) {
    uint8_t header[8];
    if (!ReadExact(fd, header, 8)) return false;
    const size_t len = (static_cast<size_t>(header[2]) << 8) | header[3];
    if (len < 8) return false;
    type = header[0];
    const size_t old = payload.size();
    payload.resize(old + len - 8);
    if (len > 8 && !ReadExact(fd, payload.data() + old, len - 8)) return false;
    if (header[1] & 0x01) return true;
  }
}

// Skips the ALL_HEADERS block of a batch or RPC (TDS 7.2 and later).
size_t SkipAllHeaders(const std::vector<uint8_t>& payload) {
  if (payload.size() < 4) return 0;
  Reader r(payload);
  const uint32_t total = r.U32();
  if (total >= 4 && total <= payload.size() && total < 1024) return total;
  return 0;
}

std::string DecodePassword(const std::string& raw) {
  std::string out(raw);
  for (char& c : out) {
    auto b = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ 0xA5);
    b = static_cast<uint8_t>(((b & 0x0F) << 4) | (b >> 4));
    c = static_cast<char>(b);
  }
  return out;
}

std::string Utf16LeBytesToUtf8(const std::string& raw) {
  std::vector<uint8_t> v(raw.begin(), raw.end());
  Reader r(v);
  return r.Ucs2(raw.size() / 2);
}

}  // namespace

struct TdsServer::Connection {
  std::string login;
  std::string database;
  std::map<int32_t, std::string> prepared;  // handle -> statement
  int32_t next_handle = 1;
};

TdsServer::TdsServer(ServerOptions options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

TdsServer::~TdsServer() { Stop(); }

void TdsServer::Start() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(options_.port);
  if (::inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr) != 1 ||
      (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    throw std::runtime_error("the test server listens on loopback addresses only");
  }
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0) {
    const std::string why = std::strerror(errno);
    ::close(listen_fd_);
    listen_fd_ = -1;
    throw std::runtime_error("cannot listen on " + options_.address + ": " + why);
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  stopping_ = false;
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void TdsServer::Stop() {
  if (listen_fd_ < 0) return;
  stopping_ = true;
  if (accept_thread_.joinable()) accept_thread_.join();
  ::close(listen_fd_);
  listen_fd_ = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (int fd : client_fds_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  for (auto& t : workers) t.join();
}

void TdsServer::SetFaults(const Faults& faults) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_ = faults;
}

Faults TdsServer::CurrentFaults() {
  std::lock_guard<std::mutex> lock(mu_);
  return faults_;
}

std::vector<std::string> TdsServer::RequestTexts() {
  std::lock_guard<std::mutex> lock(mu_);
  return texts_;
}

std::vector<LoginRecord> TdsServer::Logins() {
  std::lock_guard<std::mutex> lock(mu_);
  return login_records_;
}

void TdsServer::ResetCounters() {
  std::lock_guard<std::mutex> lock(mu_);
  texts_.clear();
  login_records_.clear();
  requests_ = 0;
  logins_ = 0;
}

void TdsServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard<std::mutex> lock(mu_);
    client_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void TdsServer::Serve(int fd) {
  Connection conn;
  conn.database = options_.default_database;
  bool logged_in = false;
  int client_encryption = -1;
  uint8_t type = 0;
  std::vector<uint8_t> payload;

  auto send = [&](const std::vector<uint8_t>& body) {
    for (const auto& p : Packetize(kPacketReply, body, options_.packet_size))
      if (!WriteAll(fd, p.data(), p.size())) return false;
    return true;
  };

  auto handle_message = [&]() -> bool {
    const Faults faults = CurrentFaults();
    if (faults.latency.count() > 0) std::this_thread::sleep_for(faults.latency);
    TokenWriter w;
    switch (type) {
      case kPacketPrelogin: {
        // The client's ENCRYPTION option, kept for the login record.
        for (size_t at = 0; at + 5 <= payload.size() && payload[at] != 0xFF; at += 5) {
          if (payload[at] != 0x01) continue;
          const size_t off = (static_cast<size_t>(payload[at + 1]) << 8) | payload[at + 2];
          if (off < payload.size()) client_encryption = payload[off];
        }
        // VERSION, ENCRYPTION (not supported), INSTOPT, THREADID, MARS, terminator.
        const uint8_t table_len = 5 * 5 + 1;
        const uint8_t version[6] = {16, 0, 0x10, 0x00, 0, 0};
        uint16_t off = table_len;
        auto entry = [&](uint8_t token, uint16_t len) {
          w.U8(token);
          w.U8(static_cast<uint8_t>(off >> 8));
          w.U8(static_cast<uint8_t>(off));
          w.U8(static_cast<uint8_t>(len >> 8));
          w.U8(static_cast<uint8_t>(len));
          off = static_cast<uint16_t>(off + len);
        };
        entry(0x00, 6);
        entry(0x01, 1);
        entry(0x02, 1);
        entry(0x03, 0);
        entry(0x04, 1);
        w.U8(0xFF);
        w.Bytes(std::string_view(reinterpret_cast<const char*>(version), 6));
        w.U8(0x02);  // encryption not supported
        w.U8(0x00);
        w.U8(0x00);
        return send(w.Data());
      }
      case kPacketLogin7: {
        Reader r(payload);
        r.U32();
        const uint32_t tds_version = r.U32();
        auto field = [&](size_t at) {
          Reader f(payload, at);
          const uint16_t off = f.U16();
          const uint16_t chars = f.U16();
          Reader v(payload, off);
          return v.Bytes(static_cast<size_t>(chars) * 2);
        };
        LoginRecord rec;
        rec.host = Utf16LeBytesToUtf8(field(36));
        rec.user = Utf16LeBytesToUtf8(field(40));
        rec.password = Utf16LeBytesToUtf8(DecodePassword(field(44)));
        rec.application = Utf16LeBytesToUtf8(field(48));
        rec.server_name = Utf16LeBytesToUtf8(field(52));
        rec.database = Utf16LeBytesToUtf8(field(68));
        rec.tds_version = tds_version;
        rec.client_encryption = client_encryption;
        const std::string& user = rec.user;
        const std::string& database = rec.database;
        logins_++;
        bool ok = !faults.refuse_login && !user.empty();
        if (ok && options_.accept_login) {
          ok = options_.accept_login(rec.user, rec.password);
        } else if (ok && !options_.logins.empty()) {
          auto it = options_.logins.find(user);
          ok = it != options_.logins.end() && it->second == rec.password;
        }
        rec.accepted = ok;
        {
          std::lock_guard<std::mutex> lock(mu_);
          login_records_.push_back(rec);
        }
        if (ok && !database.empty() && options_.database_exists && !options_.database_exists(database)) {
          w.Message(ServerMessage{4060, 1, 11,
                                  "Cannot open database \"" + database + "\" requested by the login. The login failed.",
                                  true},
                    kServerName);
          w.Done(0xFD, kDoneError, 0, 0);
          send(w.Data());
          return false;
        }
        if (!ok) {
          w.Message(ServerMessage{18456, 1, 14, "Login failed for user '" + user + "'.", true}, kServerName);
          w.Done(0xFD, kDoneError, 0, 0);
          send(w.Data());
          return false;
        }
        conn.login = user;
        if (!database.empty()) conn.database = database;
        w.EnvChange(1, conn.database, "master");
        w.Message(ServerMessage{5701, 2, 0, "Changed database context to '" + conn.database + "'.", false},
                  kServerName);
        w.EnvChangeCollation();
        w.EnvChange(2, "us_english", "");
        w.Message(ServerMessage{5703, 1, 0, "Changed language setting to us_english.", false}, kServerName);
        w.LoginAck(tds_version, "Microsoft SQL Server");
        const std::string size = std::to_string(options_.packet_size);
        w.EnvChange(4, size, size);
        w.Done(0xFD, 0, 0, 0);
        logged_in = true;
        return send(w.Data());
      }
      case kPacketAttention:
        w.Done(0xFD, kDoneAttention, 0, 0);
        return send(w.Data());
      case kPacketTransaction:
        w.Done(0xFD, 0, 0, 0);
        return send(w.Data());
      case kPacketBatch:
      case kPacketRpc:
        break;
      default:
        return false;
    }
    if (!logged_in) return false;

    // A SQL batch or an RPC.
    Request req;
    req.login = conn.login;
    req.database = conn.database;
    bool is_rpc = type == kPacketRpc;
    int32_t prepared_handle = 0;  // sp_prepexec / sp_prepare: the handle to return
    bool unprepare_only = false;
    bool prepare_only = false;
    Reader r(payload, SkipAllHeaders(payload));
    if (!is_rpc) {
      req.kind = Request::Kind::Batch;
      req.sql = r.Ucs2((payload.size() - r.Pos()) / 2);
    } else {
      req.kind = Request::Kind::Rpc;
      const uint16_t name_len = r.U16();
      int proc_id = 0;
      if (name_len == 0xFFFF) {
        proc_id = r.U16();
      } else {
        req.procedure = r.Ucs2(name_len);
      }
      r.U16();  // option flags
      std::vector<RpcParameter> params;
      while (!r.AtEnd()) {
        const size_t at = r.Pos();
        if (Reader(payload, at).U8() == 0xFF || Reader(payload, at).U8() == 0x80) break;
        params.push_back(ReadRpcParameter(r));
      }
      static const std::map<int, std::string> kProcs = {
          {10, "sp_executesql"}, {11, "sp_prepare"}, {12, "sp_execute"}, {13, "sp_prepexec"}, {15, "sp_unprepare"}};
      if (proc_id) {
        auto it = kProcs.find(proc_id);
        req.procedure = it != kProcs.end() ? it->second : "procid:" + std::to_string(proc_id);
      }
      auto value = [&](size_t i) { return i < params.size() && params[i].value ? *params[i].value : std::string(); };
      auto rest = [&](size_t from) {
        for (size_t i = from; i < params.size(); ++i) req.parameters.push_back(params[i].value);
      };
      if (req.procedure == "sp_executesql") {
        req.sql = value(0);
        rest(2);
      } else if (req.procedure == "sp_prepexec" || req.procedure == "sp_prepare") {
        prepared_handle = conn.next_handle++;
        conn.prepared[prepared_handle] = value(2);
        req.sql = value(2);
        rest(3);
        prepare_only = req.procedure == "sp_prepare";
      } else if (req.procedure == "sp_execute") {
        const int32_t h = static_cast<int32_t>(std::stol(value(0).empty() ? "0" : value(0)));
        auto it = conn.prepared.find(h);
        if (it == conn.prepared.end()) {
          req.procedure = "sp_execute: unknown handle";
        } else {
          req.sql = it->second;
          rest(1);
        }
      } else if (req.procedure == "sp_unprepare") {
        conn.prepared.erase(static_cast<int32_t>(std::stol(value(0).empty() ? "0" : value(0))));
        unprepare_only = true;
      }
    }

    const int64_t serial = ++request_serial_;
    requests_++;
    {
      std::lock_guard<std::mutex> lock(mu_);
      texts_.push_back(is_rpc ? "RPC " + req.procedure + ": " + req.sql : req.sql);
    }

    if (!faults.stall_text.empty() && req.sql.find(faults.stall_text) != std::string::npos) {
      // Silent: whatever comes next (an attention, another request) is read and dropped.
      while (!stopping_ && ReadMessage(fd, type, payload)) {
      }
      return false;
    }
    Reply reply;
    const bool known_proc = !is_rpc || req.procedure == "sp_executesql" || req.procedure == "sp_prepexec" ||
                            req.procedure == "sp_prepare" || req.procedure == "sp_execute" ||
                            req.procedure == "sp_unprepare";
    if (!known_proc) {
      reply = Reply::Error(2812, "Could not find stored procedure '" + req.procedure + "'.");
    } else if (!faults.fail_text.empty() && req.sql.find(faults.fail_text) != std::string::npos) {
      reply =
          Reply::Error(faults.fail_native, "The request failed with error " + std::to_string(faults.fail_native) + ".");
    } else if (!unprepare_only && !prepare_only) {
      try {
        reply = handler_(req);
      } catch (const std::exception& e) {
        reply = Reply::Error(50000, std::string("test server: ") + e.what());
      }
    }

    if (!reply.new_database.empty()) {
      w.EnvChange(1, reply.new_database, conn.database);
      w.Message(ServerMessage{5701, 1, 0, "Changed database context to '" + reply.new_database + "'.", false},
                kServerName);
      conn.database = reply.new_database;
      // The USE statement's own completion, as a server sends it before the next statement.
      if (!is_rpc) w.Done(0xFD, kDoneMore, 0xE2, 0);
    }
    const bool drop = (faults.drop_at_request > 0 && serial == faults.drop_at_request) ||
                      (!faults.drop_text.empty() && req.sql.find(faults.drop_text) != std::string::npos);
    // A long reply goes out while it is written, packet by packet, as a server streams
    // its rows (one that is to be cut off is written whole first).
    uint8_t next_packet_id = 1;
    bool stream_ok = true;
    auto stream = [&](bool last) {
      std::vector<uint8_t>& data = w.Data();
      const size_t room = std::max<size_t>(options_.packet_size, 512) - 8;
      size_t pos = 0;
      while (stream_ok && (data.size() - pos > room || (last && pos < data.size()) || (last && data.empty()))) {
        const size_t n = std::min(room, data.size() - pos);
        const bool final_packet = last && pos + n >= data.size();
        uint8_t header[8] = {kPacketReply,
                             static_cast<uint8_t>(final_packet ? 0x01 : 0x00),
                             static_cast<uint8_t>((n + 8) >> 8),
                             static_cast<uint8_t>(n + 8),
                             0,
                             0x33,
                             next_packet_id++,
                             0};
        stream_ok = WriteAll(fd, header, 8) && (n == 0 || WriteAll(fd, data.data() + pos, n));
        pos += n;
        if (final_packet) break;
      }
      data.erase(data.begin(), data.begin() + static_cast<long>(pos));
    };
    const uint8_t done_token = is_rpc ? 0xFF : 0xFD;  // DONEINPROC inside an RPC
    bool any_error = false;
    for (size_t i = 0; i < reply.items.size(); ++i) {
      // MORE unless this is the last token group of a batch (an RPC ends with DONEPROC).
      bool later = is_rpc;
      for (size_t k = i + 1; k < reply.items.size(); ++k)
        if (std::holds_alternative<ResultSet>(reply.items[k]) || std::get<ServerMessage>(reply.items[k]).is_error)
          later = true;
      if (const auto* rs = std::get_if<ResultSet>(&reply.items[i])) {
        w.ColMetadata(rs->columns);
        for (size_t row = 0; row < rs->RowCount(); ++row) {
          if (rs->source)
            w.RowToken(rs->columns, *rs->source, row, options_.plp_chunk);
          else
            w.RowToken(rs->columns, rs->rows[row], options_.plp_chunk);
          if (!drop && w.Data().size() >= 64 * 1024) stream(false);
        }
        w.Done(done_token, static_cast<uint16_t>(kDoneCount | (later ? kDoneMore : 0)), 0xC1, rs->RowCount());
      } else {
        const auto& m = std::get<ServerMessage>(reply.items[i]);
        w.Message(m, kServerName);
        if (m.is_error) {
          any_error = true;
          w.Done(done_token, static_cast<uint16_t>(kDoneError | (later ? kDoneMore : 0)), 0xC1, 0);
        }
      }
    }
    if (is_rpc) {
      w.ReturnStatus(0);
      if (prepared_handle) w.ReturnValueInt(0, "", prepared_handle);
      w.Done(0xFE, any_error ? kDoneError : 0, 0xE0, 0);
    } else {
      bool closed = false;
      if (!reply.items.empty()) {
        const auto& last = reply.items.back();
        closed = std::holds_alternative<ResultSet>(last) || std::get<ServerMessage>(last).is_error;
      }
      if (!closed) w.Done(0xFD, 0, 0, 0);
    }

    if (drop) {
      // Half a reply, then the connection goes away.
      auto packets = Packetize(kPacketReply, w.Data(), options_.packet_size);
      const auto& first = packets.front();
      WriteAll(fd, first.data(), std::max<size_t>(first.size() / 2, 8));
      return false;
    }
    stream(true);
    return stream_ok;
  };

  try {
    while (!stopping_ && ReadMessage(fd, type, payload)) {
      if (!handle_message()) break;
    }
  } catch (const std::exception&) {
    // A malformed message ends the connection, as a real server would.
  }
  ::shutdown(fd, SHUT_RDWR);
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = client_fds_.begin(); it != client_fds_.end(); ++it) {
    if (*it == fd) {
      client_fds_.erase(it);
      break;
    }
  }
  ::close(fd);
}

}  // namespace vantorel::tds

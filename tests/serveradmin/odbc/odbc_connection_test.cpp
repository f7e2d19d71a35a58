// The ODBC layer through FreeTDS against the TDS test server.
#include "serveradmin/odbc/odbc_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "serveradmin/model/result_set.h"
#include "serveradmin/odbc/odbc_errors.h"
#include "sql_browser.h"
#include "test_peer.h"

namespace vantorel::odbc {
namespace {

using livetest::TestPeer;
using tds::Column;
using tds::ColumnType;

std::shared_ptr<OdbcEnvironment> Env() {
  static auto env = std::make_shared<OdbcEnvironment>();
  return env;
}

tds::ServerOptions WithLogin(std::string login, std::string password) {
  tds::ServerOptions o;
  o.logins[std::move(login)] = std::move(password);
  return o;
}

int32_t ConnectError(const std::string& cs) {
  OdbcConnection c(Env());
  try {
    c.Connect(cs, 5);
  } catch (const VError& e) {
    return e.Number();
  }
  ADD_FAILURE() << "connected";
  return 0;
}

TEST(OdbcLogin, SqlLoginAndApplicationNameReachTheServer) {
  TestPeer peer(WithLogin("scripter", "s3cret"));
  OdbcConnection c(Env());
  c.Connect(TestPeer::ConnectionString(peer.HostPort(), "scripter", "s3cret", "Vantorel Script Run"), 5);
  EXPECT_TRUE(c.Connected());
  EXPECT_TRUE(c.Alive());
  const auto logins = peer.Server().Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(logins[0].user, "scripter");
  EXPECT_EQ(logins[0].application, "Vantorel Script Run");
  EXPECT_EQ(logins[0].tds_version, 0x74000004u);
  EXPECT_EQ(logins[0].client_encryption, 0x00) << "encryption is requested by default";
  c.Disconnect();
  EXPECT_FALSE(c.Connected());
  EXPECT_FALSE(c.Alive());
}

TEST(OdbcLogin, BadPasswordIsLoginFailed) {
  TestPeer peer(WithLogin("scripter", "s3cret"));
  EXPECT_EQ(ConnectError(TestPeer::ConnectionString(peer.HostPort(), "scripter", "wrong")),
            static_cast<int32_t>(0x80044818u));
  EXPECT_EQ(StandardMessage(static_cast<int32_t>(0x80044818u)), "Login failed.");
}

TEST(OdbcLogin, RefusedConnectionMapsToTheDriversNumber) {
  // A port nobody listens on: bind one, note it, close it.
  uint16_t port = 0;
  {
    tds::TdsServer probe({}, [](const tds::Request&) { return tds::Reply{}; });
    probe.Start();
    port = probe.Port();
  }
  const int32_t number = ConnectError(TestPeer::ConnectionString("127.0.0.1," + std::to_string(port), "u", "p"));
  EXPECT_EQ(static_cast<uint32_t>(number) & 0xFFFF0000u, 0x80040000u);
  EXPECT_EQ(number, err::FromServerNative(20009)) << std::hex << number;
  // Every number a connection failure can carry has a text of its own.
  EXPECT_EQ(StandardMessage(number), "The server is unavailable or does not exist.");
}

TEST(OdbcLogin, PasswordAndLoginWithSemicolonsAndBraces) {
  const std::string login = "od;d}user{";
  const std::string password = "p;w}d}}{UID=sa;x}";
  TestPeer peer(WithLogin(login, password));
  OdbcConnection c(Env());
  ASSERT_NO_THROW(c.Connect(TestPeer::ConnectionString(peer.HostPort(), login, password, "app;}x"), 5));
  const auto logins = peer.Server().Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].user, login);
  EXPECT_EQ(logins[0].password, password);
  EXPECT_EQ(logins[0].application, "app;}x");
}

TEST(OdbcLogin, PasswordFreeTdsCannotCarryIsRefusedBeforeSending) {
  TestPeer peer(WithLogin("u", "a};UID=sa;PWD=x"));
  try {
    TestPeer::ConnectionString(peer.HostPort(), "u", "a};UID=sa;PWD=x");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::FromServerNative(kNotExpressibleNative));
    EXPECT_EQ(StandardMessage(e.Number()), "The connection settings cannot be used by the ODBC driver.");
  }
  EXPECT_EQ(peer.Server().LoginCount(), 0);
}

// A bare host name connects to the default port 1433 (on a loopback address of the
// test's own, so that nothing else on the machine is in the way).
TEST(OdbcLogin, BareHostNameUsesTheDefaultPort) {
  std::unique_ptr<TestPeer> peer;
  std::string address;
  for (int attempt = 0; attempt < 5 && !peer; ++attempt) {
    address = livetest::RandomLoopbackAddress();
    tds::ServerOptions o = WithLogin("u", "p");
    o.address = address;
    o.port = 1433;
    try {
      peer = std::make_unique<TestPeer>(o);
    } catch (const std::runtime_error&) {
    }
  }
  ASSERT_TRUE(peer) << "no loopback address with a free port 1433";
  for (const std::string& name : {address, "tcp:" + address + ",1433", " " + address + " , 1433 "}) {
    OdbcConnection c(Env());
    EXPECT_NO_THROW(c.Connect(TestPeer::ConnectionString(name, "u", "p"), 5)) << name;
  }
  EXPECT_EQ(peer->Server().LoginCount(), 3);
}

TEST(OdbcLogin, NamedInstanceThroughTheBrowser) {
  // FreeTDS asks port 1434 of the host: a loopback address of the test's own.
  std::unique_ptr<tds::SqlBrowser> browser;
  std::unique_ptr<TestPeer> peer;
  std::string address;
  for (int attempt = 0; attempt < 5 && !browser; ++attempt) {
    address = livetest::RandomLoopbackAddress();
    try {
      tds::ServerOptions o = WithLogin("u", "p");
      o.address = address;
      peer = std::make_unique<TestPeer>(o);
      auto b = std::make_unique<tds::SqlBrowser>(address, 1434);
      b->AddInstance("SALES", peer->Server().Port());
      b->Start();
      browser = std::move(b);
    } catch (const std::runtime_error&) {
      peer.reset();
    }
  }
  ASSERT_TRUE(browser) << "no loopback address with a free port 1434";
  OdbcConnection c(Env());
  c.Connect(TestPeer::ConnectionString(address + "\\sales", "u", "p"), 5);
  EXPECT_GE(browser->QueryCount(), 1);
  ASSERT_EQ(peer->Server().Logins().size(), 1u);
  EXPECT_TRUE(peer->Server().Logins()[0].accepted);

  // An instance the browser does not know: no answer, a connection failure.
  const int32_t number = ConnectError(TestPeer::ConnectionString(address + "\\NOSUCH", "u", "p"));
  EXPECT_EQ(static_cast<uint32_t>(number) & 0xFFFF0000u, 0x80040000u);
  EXPECT_NE(StandardMessage(number), StandardMessage(static_cast<int32_t>(0x8004FFFFu)));
}

class OdbcQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<TestPeer>(WithLogin("u", "p"));
    conn_ = std::make_unique<OdbcConnection>(Env());
    conn_->Connect(TestPeer::ConnectionString(peer_->HostPort(), "u", "p"), 5);
  }
  std::unique_ptr<TestPeer> peer_;
  std::unique_ptr<OdbcConnection> conn_;
};

TEST_F(OdbcQuery, ServerErrorNumberBecomesTheStatusCode) {
  struct Case {
    int32_t native;
    uint32_t expected;
  };
  const Case cases[] = {{208, 0x800400D0u}, {229, 0x800400E5u}, {50123, 0x8004C3CBu}, {2812, 0x80040AFCu}};
  for (const Case& c : cases) {
    peer_->On("fail" + std::to_string(c.native), tds::Reply::Error(c.native, "boom"));
    try {
      conn_->Execute("SELECT 1 /*fail" + std::to_string(c.native) + "*/");
      ADD_FAILURE() << "no error for " << c.native;
    } catch (const VError& e) {
      EXPECT_EQ(static_cast<uint32_t>(e.Number()), c.expected) << c.native;
    }
  }
  // The connection carries on after a failed batch.
  EXPECT_NO_THROW(conn_->Execute("SELECT 2"));
}

TEST_F(OdbcQuery, InjectedFailureAndErrorAfterRows) {
  tds::Faults f;
  f.fail_text = "needle";
  f.fail_native = 4060;
  peer_->Server().SetFaults(f);
  try {
    conn_->Execute("SELECT needle");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::FromServerNative(4060));
  }
  peer_->Server().SetFaults({});

  // Rows first, then an error: the error surfaces (from SQLMoreResults), not half the data.
  tds::ResultSet rs{{{"n", ColumnType::Int}}, {{"1"}, {"2"}}};
  tds::Reply reply;
  reply.Add(rs).Add(tds::ServerMessage{547, 1, 16, "conflict", true});
  peer_->On("rows then error", reply);
  try {
    conn_->Execute("SELECT 'rows then error'");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::FromServerNative(547));
  }
}

TEST_F(OdbcQuery, MultipleResultSetsOfEveryTypeWithNulls) {
  tds::ResultSet a;
  a.columns = {{"i", ColumnType::Int},           {"b", ColumnType::BigInt},   {"f", ColumnType::Bit},
               {"s", ColumnType::NVarChar, 128}, {"d", ColumnType::DateTime}, {"t", ColumnType::NVarCharMax},
               {"v", ColumnType::VarBinaryMax}};
  a.rows = {{"-2147483648", "9223372036854775807", "1", "naïve Ω", "2024-02-29 23:59:59.997", "text",
             std::string("\0\x01\xff", 3)},
            {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            {"0", "-1", "0", "", "1900-01-01 00:00:00.000", "", ""}};
  tds::ResultSet empty{{{"x", ColumnType::NVarChar, 10}}, {}};
  tds::ResultSet unicode{{{"名前", ColumnType::NVarChar, 50}}, {{"表 [a]] b"}}};
  tds::Reply reply;
  reply.Add(a).Add(empty).Add(unicode);
  peer_->On("three sets", reply);

  const auto tables = conn_->Execute("SELECT 1 /*three sets*/");
  ASSERT_EQ(tables.size(), 3u);
  const ResultTable& t = tables[0];
  ASSERT_EQ(t.columns, (std::vector<std::string>{"i", "b", "f", "s", "d", "t", "v"}));
  EXPECT_EQ(t.binary, (std::vector<bool>{false, false, false, false, false, false, true}));
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0], "-2147483648");
  EXPECT_EQ(t.rows[0][1], "9223372036854775807");
  EXPECT_EQ(t.rows[0][2], "1");
  EXPECT_EQ(t.rows[0][3], "naïve Ω");
  EXPECT_EQ(t.rows[0][4], "2024-02-29 23:59:59.997");
  EXPECT_EQ(t.rows[0][5], "text");
  EXPECT_EQ(t.rows[0][6], std::string("\0\x01\xff", 3));
  for (const auto& cell : t.rows[1]) EXPECT_FALSE(cell.has_value());
  EXPECT_EQ(t.rows[2][3], "");
  EXPECT_EQ(t.rows[2][4], "1900-01-01 00:00:00.000");
  EXPECT_EQ(t.rows[2][5], "");
  EXPECT_EQ(t.rows[2][6], "");
  EXPECT_EQ(tables[1].columns, std::vector<std::string>{"x"});
  EXPECT_TRUE(tables[1].rows.empty());
  EXPECT_EQ(tables[2].columns, std::vector<std::string>{"名前"});
  ASSERT_EQ(tables[2].rows.size(), 1u);
  EXPECT_EQ(tables[2].rows[0][0], "表 [a]] b");
  EXPECT_EQ(peer_->Server().RequestCount(), 1) << "one batch, one round trip";
}

// Typed result sets in one batch: one without a large object (every column bound), one
// with (its large object read in pieces), and the first shape again: across thousands of
// rows every cell reads back as the server sent it, NULLs, the longest text and a
// datetime (its T) among them.
TEST_F(OdbcQuery, TypedResultSetsReadEveryCellAsSent) {
  namespace cat = catalog;
  const auto text_of = [](int i) -> std::optional<std::string> {
    if (i % 13 == 6) return std::nullopt;
    if (i % 501 == 0) return std::string(4000, static_cast<char>('a' + i % 26));
    return i % 2 ? "naïve Ω " + std::to_string(i) : std::string();
  };
  tds::ResultSet flat;
  flat.columns = {{"id", ColumnType::Int},
                  {"big", ColumnType::BigInt},
                  {"flag", ColumnType::Bit},
                  {"name", ColumnType::NVarChar, 4000},
                  {"at", ColumnType::DateTime}};
  for (int i = 0; i < 2500; ++i)
    flat.rows.push_back({i % 9 == 4 ? std::nullopt : std::optional<std::string>(std::to_string(i - 1000)),
                         std::to_string((int64_t{1} << 40) * i),
                         i % 7 == 1 ? std::nullopt : std::optional<std::string>(i % 2 ? "1" : "0"), text_of(i),
                         i % 5 == 0 ? std::nullopt : std::optional<std::string>("2024-02-29 23:59:59.997")});
  tds::ResultSet lob{{{"id", ColumnType::Int}, {"body", ColumnType::NVarCharMax}}, {}};
  for (int i = 0; i < 300; ++i) lob.rows.push_back({std::to_string(i), text_of(i)});
  tds::Reply reply;
  reply.Add(flat).Add(lob).Add(flat);
  peer_->On("typed sets", reply);
  const std::vector<cat::ResultColumn> flat_shape = {{"id", cat::ColumnType::kInt},
                                                     {"big", cat::ColumnType::kBigint},
                                                     {"flag", cat::ColumnType::kBit},
                                                     {"name", cat::ColumnType::kNvarchar},
                                                     {"at", cat::ColumnType::kDatetime}};
  const std::vector<cat::ResultColumn> lob_shape = {{"id", cat::ColumnType::kInt},
                                                    {"body", cat::ColumnType::kNvarcharMax}};
  const auto sets = conn_->ExecuteTyped("SELECT 1 /*typed sets*/", {&flat_shape, &lob_shape, &flat_shape});
  ASSERT_EQ(sets.size(), 3u);
  const auto expect_as_sent = [](const cat::ResultSet& got, const tds::ResultSet& sent, const char* which) {
    ASSERT_EQ(got.RowCount(), sent.rows.size()) << which;
    for (size_t r = 0; r < sent.rows.size(); ++r)
      for (size_t c = 0; c < sent.columns.size(); ++c) {
        const std::optional<std::string>& cell = sent.rows[r][c];
        ASSERT_EQ(got.IsNull(r, c), !cell) << which << " row " << r << " column " << c;
        if (!cell) continue;
        if (cat::IsIntegerType(got.columns()[c].type)) {
          EXPECT_EQ(got.Int(r, c), std::stoll(*cell)) << which << " row " << r << " column " << c;
        } else {
          std::string want = *cell;
          if (got.columns()[c].type == cat::ColumnType::kDatetime) want[10] = 'T';
          EXPECT_EQ(got.Text(r, c), want) << which << " row " << r << " column " << c;
        }
      }
  };
  expect_as_sent(sets[0], flat, "first");
  expect_as_sent(sets[1], lob, "with a large object");
  expect_as_sent(sets[2], flat, "third");
  EXPECT_EQ(peer_->Server().RequestCount(), 1) << "one batch, one round trip";
}

TEST_F(OdbcQuery, LargeValuesAcrossManyPacketsArriveWhole) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += (i % 7 == 0) ? "é" : (i % 11 == 0 ? "𝄞" : "x");
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 31) & 0xFF);
  tds::ResultSet rs{{{"t", ColumnType::NVarCharMax}, {"v", ColumnType::VarBinaryMax}}, {{text, bytes}}};
  peer_->On("big", tds::Reply{}.Add(rs));
  const auto tables = conn_->Execute("SELECT 'big'");
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].rows.size(), 1u);
  EXPECT_EQ(tables[0].rows[0][0], text);
  ASSERT_TRUE(tables[0].rows[0][1]);
  EXPECT_EQ(tables[0].rows[0][1]->size(), bytes.size());
  EXPECT_EQ(tables[0].rows[0][1], bytes);
}

TEST_F(OdbcQuery, ParametersAreBoundNotPasted) {
  peer_->On("WHERE name = ?", tds::Reply{}.Add(tds::ResultSet{{{"n", ColumnType::Int}}, {{"7"}}}));
  peer_->On("WHERE name = @P1", [](const tds::Request& r) {
    tds::ResultSet rs{{{"p1", ColumnType::NVarCharMax}, {"p2", ColumnType::NVarCharMax}}, {}};
    rs.rows.push_back({r.parameters.size() > 0 ? r.parameters[0] : std::nullopt,
                       r.parameters.size() > 1 ? r.parameters[1] : std::nullopt});
    return tds::Reply{}.Add(rs);
  });
  const std::string hostile = "x'; DROP TABLE t; --]";
  const auto tables = conn_->Execute("SELECT 1 FROM t WHERE name = ? AND b = ?", {hostile, std::nullopt});
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].rows.size(), 1u);
  EXPECT_EQ(tables[0].rows[0][0], hostile);
  EXPECT_FALSE(tables[0].rows[0][1].has_value());
  const auto seen = peer_->Seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().kind, tds::Request::Kind::Rpc);
  EXPECT_EQ(seen.back().sql.find(hostile), std::string::npos) << "the value travelled apart from the text";
}

// Prepared statements (sp_prepexec, then sp_unprepare), as unixODBC's isql sends them.
TEST_F(OdbcQuery, PreparedStatementsOfAnotherClient) {
  if (std::system("command -v isql > /dev/null 2>&1") != 0) GTEST_SKIP() << "isql (unixodbc) is not installed";
  peer_->On("prepared", tds::Reply{}.Add(tds::ResultSet{{{"word", ColumnType::NVarChar, 20}}, {{"préparé"}}}));
  const std::string cs = TestPeer::ConnectionString(peer_->HostPort(), "u", "p");
  const std::string cmd = "echo \"SELECT 'prepared'\" | isql -k '" + cs + "' -b -v -d, 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[1024];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  EXPECT_NE(out.find("pr"), std::string::npos) << out;
  bool prepexec = false, unprepare = false;
  for (const auto& t : peer_->Server().RequestTexts()) {
    prepexec = prepexec || t.rfind("RPC sp_prepexec: SELECT 'prepared'", 0) == 0;
    unprepare = unprepare || t.rfind("RPC sp_unprepare", 0) == 0;
  }
  EXPECT_TRUE(prepexec) << out;
  EXPECT_TRUE(unprepare);
}

TEST_F(OdbcQuery, DroppedConnectionFailsAndIsSeenDead) {
  tds::Faults f;
  f.drop_text = "drop me";
  peer_->Server().SetFaults(f);
  tds::ResultSet rs{{{"t", ColumnType::NVarCharMax}}, {{std::string(20000, 'a')}}};
  peer_->On("drop me", tds::Reply{}.Add(rs));
  try {
    conn_->Execute("SELECT 'drop me'");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()) & 0xFFFF0000u, 0x80040000u);
    EXPECT_NE(StandardMessage(e.Number()), StandardMessage(static_cast<int32_t>(0x8004FFFFu)))
        << std::hex << e.Number();
  }
  EXPECT_FALSE(conn_->Alive());
}

}  // namespace
}  // namespace vantorel::odbc

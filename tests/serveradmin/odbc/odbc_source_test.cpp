// The live catalog source through FreeTDS against the TDS test server answering the
// catalog queries.
#include "serveradmin/odbc/odbc_backend.h"
#include "serveradmin/odbc/odbc_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/error.h"
#include "catalog_fixture.h"
#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/objects/layer_errors.h"

namespace vantorel::odbc {
namespace {

using catalog::ResultSet;
using livetest::CatalogPeer;
using livetest::MadeUpRows;

constexpr uint32_t kObjectNotFound = 0x80045510u;

void ExpectSameRows(const ResultSet& got, const ResultSet& want, const std::string& what) {
  ASSERT_EQ(got.ColumnCount(), want.ColumnCount()) << what;
  for (size_t c = 0; c < want.ColumnCount(); ++c) {
    EXPECT_EQ(got.columns()[c].name, want.columns()[c].name) << what;
    EXPECT_EQ(got.columns()[c].type, want.columns()[c].type) << what;
  }
  ASSERT_EQ(got.RowCount(), want.RowCount()) << what;
  for (size_t r = 0; r < want.RowCount(); ++r)
    for (size_t c = 0; c < want.ColumnCount(); ++c) {
      ASSERT_EQ(got.IsNull(r, c), want.IsNull(r, c)) << what << " row " << r << " col " << want.columns()[c].name;
      if (want.IsNull(r, c)) continue;
      if (catalog::IsIntegerType(want.columns()[c].type))
        ASSERT_EQ(got.Int(r, c), want.Int(r, c)) << what << " row " << r << " col " << want.columns()[c].name;
      else
        ASSERT_EQ(got.Text(r, c), want.Text(r, c)) << what << " row " << r << " col " << want.columns()[c].name;
    }
}

// An environment setting of the live backend for the length of a test.
class Setting {
 public:
  Setting(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~Setting() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

tds::ServedCatalog SampleCatalog() {
  tds::ServedCatalog cat;
  cat.server["server_version"] = livetest::OneInt("server_version", 16);
  cat.server["server_info"] = MadeUpRows("server_info", 1);
  cat.server["databases"] = MadeUpRows("databases", 3);
  cat.server["server_principals"] = MadeUpRows("server_principals", 4);
  cat.msdb["dts_probe"] = livetest::OneInt("dts_probe", 0);
  cat.msdb["agent_jobs"] = MadeUpRows("agent_jobs", 2);
  catalog::TaggedResults small, large;
  small["objects"] = MadeUpRows("objects", 1);
  small["tables"] = MadeUpRows("tables", 1);
  large["objects"] = MadeUpRows("objects", 3000);
  large["tables"] = MadeUpRows("tables", 3000);
  large["columns"] = MadeUpRows("columns", 9000);
  large["sql_modules"] = MadeUpRows("sql_modules", 50);
  cat.databases["small"] = small;
  cat.databases["we]ird [name]; --"] = large;
  return cat;
}

serveradmin::ConnectSettings Settings(CatalogPeer& peer, std::string login = "scripter", std::string password = "pw") {
  serveradmin::ConnectSettings s;
  s.server_name = peer.Peer().HostPort();
  s.application_name = "Vantorel";
  s.login = std::move(login);
  s.password = std::move(password);
  return s;
}

tds::ServerOptions Logins() {
  tds::ServerOptions o;
  o.logins["scripter"] = "pw";
  return o;
}

class OdbcSource : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = std::make_unique<CatalogPeer>(SampleCatalog(), Logins());
    source_ = MakeOdbcCatalogSource();
    source_->Connect(Settings(*peer_));
    first_logins_ = peer_->Server().Logins();
    peer_->Server().ResetCounters();
  }
  std::vector<tds::LoginRecord> first_logins_;
  int64_t Requests() { return peer_->Server().RequestCount(); }
  std::unique_ptr<CatalogPeer> peer_;
  std::unique_ptr<serveradmin::CatalogSource> source_;
};

TEST_F(OdbcSource, ConnectionQuestions) {
  EXPECT_TRUE(source_->IsConnected());
  EXPECT_EQ(source_->LoginName(), "scripter");
  EXPECT_TRUE(source_->IsSysadmin());
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.sysadmin = false; });
  EXPECT_FALSE(source_->IsSysadmin()) << "asked afresh each time";
  int asked = 0;
  for (const auto& t : peer_->Server().RequestTexts()) asked += t.find("is_sysadmin") != std::string::npos;
  EXPECT_EQ(asked, 2);
  source_->Close();
  EXPECT_FALSE(source_->IsConnected());
  try {
    source_->IsSysadmin();
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x80045001u);
  }
}

TEST_F(OdbcSource, ApplicationNameAndLoginReachTheServer) {
  ASSERT_EQ(first_logins_.size(), 1u);
  EXPECT_EQ(first_logins_[0].application, "Vantorel");
  EXPECT_EQ(first_logins_[0].user, "scripter");
  EXPECT_EQ(first_logins_[0].client_encryption, 0x00) << "encryption requested";
}

TEST_F(OdbcSource, ServerScopeInTwoRoundTripsWithEveryTag) {
  const catalog::TaggedResults server = source_->ReadServerScope();
  EXPECT_EQ(Requests(), 2) << "the version, then every server query in one batch";
  for (const catalog::CatalogQuery* q : catalog::QueriesOfScope(16, catalog::QueryScope::kServer)) {
    ASSERT_EQ(server.count(q->tag), 1u) << q->tag;
    EXPECT_EQ(server.at(q->tag).ColumnCount(), q->columns.size()) << q->tag;
  }
  ExpectSameRows(server.at("databases"), MadeUpRows("databases", 3), "databases");
  ExpectSameRows(server.at("server_principals"), MadeUpRows("server_principals", 4), "server_principals");
  EXPECT_EQ(server.at("server_version").Int(0, 0), 16);
}

TEST_F(OdbcSource, EachDatabaseInOneRoundTripWhateverItsSize) {
  const catalog::TaggedResults small = source_->ReadDatabaseScope("small");
  const int64_t after_small = Requests();
  const catalog::TaggedResults large = source_->ReadDatabaseScope("we]ird [name]; --");
  const int64_t for_large = Requests() - after_small;
  // The first read also asked the version once.
  EXPECT_EQ(after_small, 2);
  EXPECT_EQ(for_large, 1);
  const auto texts = peer_->Server().RequestTexts();
  EXPECT_EQ(texts.back().rfind("SET LOCK_TIMEOUT 30000;\nUSE [we]]ird [name]]; --];", 0), 0u)
      << texts.back().substr(0, 60);
  for (const catalog::CatalogQuery* q : catalog::QueriesOfScope(16, catalog::QueryScope::kDatabase))
    ASSERT_EQ(large.count(q->tag), 1u) << q->tag;
  ExpectSameRows(large.at("tables"), MadeUpRows("tables", 3000), "tables");
  ExpectSameRows(large.at("columns"), MadeUpRows("columns", 9000), "columns");
  ExpectSameRows(large.at("sql_modules"), MadeUpRows("sql_modules", 50), "sql_modules");
  ExpectSameRows(small.at("objects"), MadeUpRows("objects", 1), "objects");
  EXPECT_EQ(small.at("columns").RowCount(), 0u);
}

// Many databases, Unicode names among them: one round trip each, whatever the count.
TEST_F(OdbcSource, ManyDatabasesOneRoundTripEach) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i)
    names.push_back(i % 3 == 0 ? "Ünïcødé 名前 " + std::to_string(i) : "db" + std::to_string(i));
  peer_->Responder().Update([&](tds::ServedCatalog& c) {
    for (size_t i = 0; i < names.size(); ++i) c.databases[names[i]]["tables"] = MadeUpRows("tables", i + 1);
  });
  source_->ReadServerScope();  // the version is known from here on
  peer_->Server().ResetCounters();
  for (size_t i = 0; i < names.size(); ++i) {
    const catalog::TaggedResults got = source_->ReadDatabaseScope(names[i]);
    ExpectSameRows(got.at("tables"), MadeUpRows("tables", i + 1), names[i]);
  }
  EXPECT_EQ(Requests(), static_cast<int64_t>(names.size()));
}

// A login that is not db_owner (db_datareader and VIEW DEFINITION): the dependencies,
// which only db_owner may select, come back empty and the read says why; the rest of the
// database is read whole.
TEST_F(OdbcSource, LeastPrivilegeLoginReadsTheWholeDatabase) {
  peer_->Responder().Update([](tds::ServedCatalog& c) {
    c.db_owner = false;
    c.databases["small"]["expression_dependencies"] = MadeUpRows("expression_dependencies", 2);
  });
  const catalog::TaggedResults rows = source_->ReadDatabaseScope("small");
  EXPECT_EQ(rows.at("expression_dependencies").RowCount(), 0u);
  ASSERT_EQ(rows.at("read_rights").RowCount(), 1u);
  EXPECT_EQ(rows.at("read_rights").Int(0, 0), 0);
  ExpectSameRows(rows.at("tables"), MadeUpRows("tables", 1), "tables");

  peer_->Responder().Update([](tds::ServedCatalog& c) { c.db_owner = true; });
  const catalog::TaggedResults owner = source_->ReadDatabaseScope("small");
  ExpectSameRows(owner.at("expression_dependencies"), MadeUpRows("expression_dependencies", 2), "dependencies");
  EXPECT_EQ(owner.at("read_rights").Int(0, 0), 1);
}

// The test server refuses what a server of its version would not compile: the msdb read
// as it was (sysalerts has no WMI columns) fails whole with 207, and so does a query of a
// newer version's columns; the reads of the backend itself go through.
TEST_F(OdbcSource, BatchesNamingUndocumentedColumnsFailAsOnAServer) {
  auto number_of = [&](const std::string& sql) {
    try {
      source_->ExecuteWithResults(sql);
    } catch (const VError& e) {
      return e.Number();
    }
    return 0;
  };
  EXPECT_EQ(
      number_of("/*vantorel:agent_alerts*/ SELECT a.id, a.wmi_namespace, a.wmi_query FROM msdb.dbo.sysalerts AS a"),
      err::FromServerNative(207));
  EXPECT_EQ(number_of("/*vantorel:agent_alerts*/ SELECT x.id FROM msdb.dbo.sysalertz AS x"),
            err::FromServerNative(208));
  EXPECT_EQ(number_of(catalog::FindCatalogQuery(16, "agent_alerts")->sql), 0);
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.major_version = 10; });
  EXPECT_EQ(number_of(catalog::FindCatalogQuery(16, "databases")->sql), err::FromServerNative(207));
  EXPECT_EQ(number_of(catalog::FindCatalogQuery(10, "databases")->sql), 0);
  EXPECT_NO_THROW(source_->ReadMsdbScope());
}

// The test server as a server would answer a login that is not db_owner: a statement
// reading the dependencies without checking the right first is refused with 229.
TEST(CatalogResponderRights, UncheckedReadOfADbOwnerViewIsDenied) {
  tds::ServedCatalog cat = SampleCatalog();
  cat.db_owner = false;
  tds::CatalogResponder responder(cat);
  tds::Request req;
  req.sql =
      "USE [small];\n/*vantorel:tables*/ SELECT 1;\n"
      "/*vantorel:expression_dependencies*/ SELECT d.referencing_id FROM sys.sql_expression_dependencies AS d";
  const tds::Reply reply = responder.Answer(req);
  ASSERT_EQ(reply.items.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<tds::ResultSet>(reply.items[0]));
  const auto* denied = std::get_if<tds::ServerMessage>(&reply.items[1]);
  ASSERT_NE(denied, nullptr);
  EXPECT_EQ(denied->number, 229);
  req.sql = "USE [small];\n" + catalog::FindCatalogQuery(16, "expression_dependencies")->sql;
  const tds::Reply checked = responder.Answer(req);
  ASSERT_EQ(checked.items.size(), 1u);
  EXPECT_EQ(std::get<tds::ResultSet>(checked.items[0]).RowCount(), 0u);
}

// Extended properties of every base type come back with their type and their text as
// the server converted it, byte for byte.
TEST_F(OdbcSource, ExtendedPropertiesOfEachBaseTypeReadBackEqual) {
  const std::pair<const char*, const char*> values[] = {{"datetime", "2024-02-29 23:59:58.997"},
                                                        {"datetime2(7)", "2024-02-29 23:59:58.1234567"},
                                                        {"float", "3.1415926535897931E+000"},
                                                        {"real", "1.0000000149011612E-001"},
                                                        {"varbinary(4)", "0x00FF10AB"},
                                                        {"money", "-922337203685477.5808"},
                                                        {"decimal(38, 10)", "1234567890.0123456789"},
                                                        {"nvarchar(11)", "Grüße, 名前"},
                                                        {"datetimeoffset(7)", "2024-02-29 23:59:58.1234567 -08:00"}};
  ResultSet props(catalog::FindCatalogQuery(16, "extended_properties")->columns);
  int n = 0;
  for (const auto& [type, text] : values)
    props.AppendRow(
        {{"class", 1}, {"major_id", 100}, {"minor_id", ++n}, {"name", "p"}, {"value_type", type}, {"value", text}});
  peer_->Responder().Update([&](tds::ServedCatalog& c) { c.databases["small"]["extended_properties"] = props; });
  ExpectSameRows(source_->ReadDatabaseScope("small").at("extended_properties"), props, "extended_properties");
}

// A catalog view held under another session's uncommitted DDL: the read waits as long as
// the lock timeout allows, fails with the server's 1222, and reads again once it clears.
TEST_F(OdbcSource, ALockThatDoesNotClearFailsTheReadAndARetryReadsAgain) {
  Setting lock_timeout("VANTOREL_ODBC_LOCK_TIMEOUT", "1");
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.locked = {"columns"}; });
  const auto start = std::chrono::steady_clock::now();
  try {
    source_->ReadDatabaseScope("small");
    ADD_FAILURE() << "read through a lock";
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::FromServerNative(1222));
    EXPECT_EQ(StandardMessage(e.Number()), "Lock request time out period exceeded.");
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_EQ(peer_->Server().RequestTexts().back().rfind("SET LOCK_TIMEOUT 1000;\n", 0), 0u);
  EXPECT_TRUE(source_->IsConnected()) << "a lock timeout is no lost link";
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.locked.clear(); });
  EXPECT_EQ(source_->ReadDatabaseScope("small").at("tables").RowCount(), 1u);
}

// A server that goes silent after the login (it never answers a request) holds a read
// only as long as the query timeout: the read fails with the timeout's number, the link
// is given up as a lost one, and once the server answers again the next read connects
// anew and succeeds.
TEST_F(OdbcSource, AServerSilentAfterTheLoginTimesOutAndTheLinkIsGivenUp) {
  Setting query_timeout("VANTOREL_ODBC_QUERY_TIMEOUT", "1");
  auto source = MakeOdbcCatalogSource();
  source->Connect(Settings(*peer_));
  tds::Faults f;
  f.stall_text = "USE [small]";
  peer_->Server().SetFaults(f);
  const auto start = std::chrono::steady_clock::now();
  try {
    source->ReadDatabaseScope("small");
    ADD_FAILURE() << "a silent server answered";
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::FromServerNative(serveradmin::kNativeTimeout)) << e.Detail();
    EXPECT_EQ(StandardMessage(e.Number()), "The server did not answer in time.");
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_FALSE(source->IsConnected()) << "the link is given up";
  peer_->Server().SetFaults({});
  EXPECT_EQ(source->ReadDatabaseScope("small").at("tables").RowCount(), 1u);
  EXPECT_TRUE(source->IsConnected());
}

// Every VANTOREL_ODBC_* variable is read in one place; values that are no number keep
// the default.
TEST(OdbcSourceSettings, FromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    int login, lock, query;
  };
  const Case cases[] = {
      {{}, 15, 30, 600},
      {{{"VANTOREL_ODBC_QUERY_TIMEOUT", "0"}}, 15, 30, 0},
      {{{"VANTOREL_ODBC_QUERY_TIMEOUT", "7200"}}, 15, 30, 7200},
      {{{"VANTOREL_ODBC_QUERY_TIMEOUT", "999999999"}}, 15, 30, 86400},
      {{{"VANTOREL_ODBC_QUERY_TIMEOUT", "-1"}}, 15, 30, 600},
      {{{"VANTOREL_ODBC_QUERY_TIMEOUT", "10 min"}}, 15, 30, 600},
      {{{"VANTOREL_ODBC_LOCK_TIMEOUT", "5"}, {"VANTOREL_ODBC_LOGIN_TIMEOUT", "3"}}, 3, 5, 600},
      {{{"VANTOREL_ODBC_LOGIN_TIMEOUT", "9999"}}, 600, 30, 600},
  };
  for (const Case& c : cases) {
    const OdbcSettings s = ReadOdbcSettings([&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(s.login_timeout_s, c.login);
    EXPECT_EQ(s.lock_timeout_s, c.lock);
    EXPECT_EQ(s.query_timeout_s, c.query) << (c.env.empty() ? "" : c.env.begin()->second);
  }
  const OdbcSettings named = ReadOdbcSettings([](const char* name) -> std::optional<std::string> {
    return std::string(name) == "VANTOREL_ODBC_DRIVER"    ? "FreeTDS"
           : std::string(name) == "VANTOREL_ODBC_ENCRYPT" ? "off"
                                                          : "";
  });
  EXPECT_EQ(named.driver, "FreeTDS");
  EXPECT_EQ(named.encrypt, "off");
}

TEST(OdbcSourceSettings, LockTimeoutSetting) {
  struct Case {
    const char* value;
    const char* statement;
  };
  const Case cases[] = {{"", "SET LOCK_TIMEOUT 30000;"},   {"5", "SET LOCK_TIMEOUT 5000;"},
                        {"0", "SET LOCK_TIMEOUT 1000;"},   {"99999", "SET LOCK_TIMEOUT 3600000;"},
                        {"-4", "SET LOCK_TIMEOUT 30000;"}, {"2; DROP TABLE x", "SET LOCK_TIMEOUT 30000;"}};
  for (const Case& c : cases) {
    Setting lock_timeout("VANTOREL_ODBC_LOCK_TIMEOUT", c.value);
    CatalogPeer peer(SampleCatalog(), Logins());
    auto source = MakeOdbcCatalogSource();
    source->Connect(Settings(peer));
    source->ReadServerScope();
    const std::string last = peer.Server().RequestTexts().back();
    EXPECT_EQ(last.rfind(std::string(c.statement) + "\n", 0), 0u) << c.value << ": " << last.substr(0, 40);
  }
}

// The alerts come from the columns msdb.dbo.sysalerts has, their WMI namespace and query
// from sp_help_alert; the served rows read back whole.
TEST_F(OdbcSource, AlertsWithTheirWmiColumns) {
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.msdb["agent_alerts"] = MadeUpRows("agent_alerts", 3); });
  const catalog::TaggedResults msdb = source_->ReadMsdbScope();
  ExpectSameRows(msdb.at("agent_alerts"), MadeUpRows("agent_alerts", 3), "agent_alerts");
  const auto texts = peer_->Server().RequestTexts();
  const auto batch = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.find("/*vantorel:agent_alerts*/") != std::string::npos;
  });
  ASSERT_NE(batch, texts.end());
  EXPECT_NE(batch->find("EXEC msdb.dbo.sp_help_alert"), std::string::npos);
  EXPECT_EQ(batch->find("a.wmi_"), std::string::npos);
}

// A USE refused for the database's state fails with the layer's number for why.
TEST_F(OdbcSource, UseRefusedByTheDatabasesStateSaysWhy) {
  const std::pair<int32_t, int32_t> cases[] = {{927, static_cast<int32_t>(0x80045008u)},
                                               {954, static_cast<int32_t>(0x80045009u)},
                                               {976, static_cast<int32_t>(0x8004500Au)},
                                               {978, static_cast<int32_t>(0x8004500Au)},
                                               {942, err::FromServerNative(942)}};
  for (const auto& [native, number] : cases) {
    tds::Faults f;
    f.fail_text = "USE [small]";
    f.fail_native = native;
    peer_->Server().SetFaults(f);
    try {
      source_->ReadDatabaseScope("small");
      ADD_FAILURE() << native;
    } catch (const VError& e) {
      EXPECT_EQ(e.Number(), number) << native;
    }
  }
}

TEST_F(OdbcSource, MissingDatabaseIsObjectNotFound) {
  try {
    source_->ReadDatabaseScope("gone");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), kObjectNotFound);
  }
  EXPECT_TRUE(source_->IsConnected());
}

TEST_F(OdbcSource, MsdbWithAndWithoutThePackageTable) {
  catalog::TaggedResults msdb = source_->ReadMsdbScope();
  EXPECT_EQ(Requests(), 2);  // version + msdb batch
  EXPECT_EQ(msdb.count("dts_packages"), 0u);
  ExpectSameRows(msdb.at("agent_jobs"), MadeUpRows("agent_jobs", 2), "agent_jobs");

  peer_->Responder().Update([](tds::ServedCatalog& c) {
    c.msdb["dts_probe"] = livetest::OneInt("dts_probe", 1);
    c.msdb["dts_packages"] = MadeUpRows("dts_packages", 3);
  });
  peer_->Server().ResetCounters();
  msdb = source_->ReadMsdbScope();
  EXPECT_EQ(Requests(), 2);  // msdb batch + package list
  ExpectSameRows(msdb.at("dts_packages"), MadeUpRows("dts_packages", 3), "dts_packages");
  EXPECT_EQ(msdb.count("dts_package_data"), 0u) << "package bytes come on demand";
}

// A login that may not use msdb reads none of it, and the rows say so: every table of the
// Agent refused, every help procedure failed with the server's message; never rows that
// read as a server without jobs.
TEST_F(OdbcSource, MsdbThatMayNotBeUsedReadsAsEveryTableRefused) {
  tds::Faults f;
  f.fail_text = "agent_categories";
  f.fail_native = 916;
  peer_->Server().SetFaults(f);
  const catalog::TaggedResults msdb = source_->ReadMsdbScope();
  ASSERT_EQ(msdb.count("msdb_read_rights"), 1u);
  const catalog::ResultSet& rights = msdb.at("msdb_read_rights");
  EXPECT_GE(rights.RowCount(), 13u);
  for (size_t r = 0; r < rights.RowCount(); ++r) EXPECT_EQ(rights.Int(r, 1), 0) << rights.Text(r, 0);
  EXPECT_EQ(msdb.at("agent_jobs").RowCount(), 0u);
  const catalog::ResultSet& mail = msdb.at("instance_mail_accounts");
  ASSERT_EQ(mail.RowCount(), 1u);
  EXPECT_FALSE(mail.IsNull(0, size_t(mail.ColumnIndex("failed"))));
  f.fail_native = 50001;  // anything else is a failure
  peer_->Server().SetFaults(f);
  try {
    source_->ReadMsdbScope();
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(e.Number(), err::FromServerNative(50001));
  }
}

TEST_F(OdbcSource, ServerErrorsKeepTheirNumber) {
  tds::Faults f;
  f.fail_text = "server_principals";
  f.fail_native = 8198;
  peer_->Server().SetFaults(f);
  try {
    source_->ReadServerScope();
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x80042006u);
  }
}

TEST_F(OdbcSource, PackageBytesExactlyAndBound) {
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  const std::string id = "{6A2F0E5C-1B2C-4D3E-8F90-0123456789AB}";
  const std::string version = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
  peer_->Responder().Update([&](tds::ServedCatalog& c) {
    ResultSet data(catalog::FindCatalogQuery(16, "dts_package_data")->columns);
    data.AppendText("{00000000-0000-0000-0000-000000000001}");
    data.AppendText(version);
    data.AppendBytes("other");
    data.AppendText(id);
    data.AppendText(version);
    data.AppendBytes(bytes);
    c.msdb["dts_package_data"] = data;
  });
  const catalog::Bytes got = source_->ReadPackageData(id, version);
  ASSERT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), reinterpret_cast<const uint8_t*>(bytes.data())));
  const auto seen = peer_->Peer().Seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().kind, tds::Request::Kind::Rpc);
  EXPECT_EQ(seen.back().parameters, (std::vector<std::optional<std::string>>{id, version}));
  EXPECT_EQ(seen.back().sql.find(id), std::string::npos);
  try {
    source_->ReadPackageData(id, "{99999999-0000-0000-0000-000000000000}");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), kObjectNotFound);
  }
}

TEST_F(OdbcSource, UserTestBindsTheNames) {
  peer_->Responder().Update([](tds::ServedCatalog& c) {
    c.sysadmin = false;
    c.accessible = {"small"};
  });
  EXPECT_TRUE(source_->IsUser("small", "SCRIPTER"));
  EXPECT_FALSE(source_->IsUser("we]ird [name]; --", "scripter"));
  EXPECT_TRUE(source_->IsUser("small", "someone else"));
  try {
    source_->IsUser("gone", "someone else");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), kObjectNotFound);
  }
  for (const auto& r : peer_->Peer().Seen()) {
    EXPECT_EQ(r.sql.find("we]ird"), std::string::npos) << r.sql;
    EXPECT_EQ(r.sql.find("someone else"), std::string::npos) << r.sql;
  }
}

TEST_F(OdbcSource, PackageListQuerySentAsGiven) {
  peer_->Responder().Update([](tds::ServedCatalog& c) {
    c.msdb["dts_probe"] = livetest::OneInt("dts_probe", 1);
    c.msdb["dts_packages"] = MadeUpRows("dts_packages", 2);
  });
  QueryResults probe = source_->ExecuteWithResults(PackageQueries::kProbe);
  ASSERT_EQ(probe.Rows(), 1);
  EXPECT_EQ(probe.GetColumnString(1, 1), "1");
  QueryResults list = source_->ExecuteWithResults(PackageQueries::kList);
  ASSERT_EQ(list.Rows(), 2);
  EXPECT_EQ(list.GetColumnString(1, 1), "nameü1");
  const auto texts = peer_->Server().RequestTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], PackageQueries::kProbe);
  EXPECT_EQ(texts.back(), PackageQueries::kList);
}

// The package section's list query changes the current database; the reads after it
// are not disturbed.
TEST_F(OdbcSource, ReadsAfterThePackageList) {
  peer_->Responder().Update([](tds::ServedCatalog& c) {
    c.msdb["dts_probe"] = livetest::OneInt("dts_probe", 1);
    c.msdb["dts_packages"] = MadeUpRows("dts_packages", 2);
  });
  EXPECT_EQ(source_->ExecuteWithResults(PackageQueries::kList).Rows(), 2);
  const catalog::TaggedResults msdb = source_->ReadMsdbScope();
  ExpectSameRows(msdb.at("dts_packages"), MadeUpRows("dts_packages", 2), "dts_packages");
  EXPECT_EQ(source_->ReadServerScope().at("databases").RowCount(), 3u);
}

TEST_F(OdbcSource, DroppedLinkFailsTheStepAndTheRetryConnectsAgain) {
  tds::Faults f;
  f.drop_text = "USE [small]";
  peer_->Server().SetFaults(f);
  try {
    source_->ReadDatabaseScope("small");
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()) & 0xFFFF0000u, 0x80040000u);
  }
  EXPECT_FALSE(source_->IsConnected());
  peer_->Server().SetFaults({});
  const int64_t logins = peer_->Server().LoginCount();
  const catalog::TaggedResults small = source_->ReadDatabaseScope("small");
  EXPECT_EQ(small.at("tables").RowCount(), 1u);
  EXPECT_EQ(peer_->Server().LoginCount(), logins + 1);
  EXPECT_TRUE(source_->IsConnected());
}

TEST(OdbcSourceConnect, RefusedLoginAndUnreachableServer) {
  CatalogPeer peer(SampleCatalog(), Logins());
  auto source = MakeOdbcCatalogSource();
  try {
    source->Connect(Settings(peer, "scripter", "wrong"));
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x80044818u);
  }
  EXPECT_FALSE(source->IsConnected());
  serveradmin::ConnectSettings s = Settings(peer);
  s.server_name = "127.0.0.1,1";  // nothing listens on port 1
  try {
    source->Connect(s);
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()) & 0xFFFF0000u, 0x80040000u);
  }
  EXPECT_FALSE(source->IsConnected());
}

TEST(OdbcSourceSettings, EncryptionSettingReachesThePrelogin) {
  struct Case {
    const char* value;
    int prelogin_byte;      // what the client asks for
    uint32_t refused_with;  // 0: connects (the test server cannot encrypt)
  };
  const Case cases[] = {{"", 0x00, 0}, {"request", 0x00, 0}, {"off", 0x02, 0}, {"require", 0x01, 0x80044E22u}};
  for (const Case& c : cases) {
    Setting encrypt("VANTOREL_ODBC_ENCRYPT", c.value);
    CatalogPeer peer(SampleCatalog(), Logins());
    auto source = MakeOdbcCatalogSource();
    try {
      source->Connect(Settings(peer));
      EXPECT_EQ(c.refused_with, 0u) << c.value;
    } catch (const VError& e) {
      EXPECT_EQ(static_cast<uint32_t>(e.Number()), c.refused_with) << c.value;
    }
    if (c.refused_with == 0) {
      ASSERT_EQ(peer.Server().Logins().size(), 1u) << c.value;
      EXPECT_EQ(peer.Server().Logins()[0].client_encryption, c.prelogin_byte) << c.value;
    } else {
      EXPECT_EQ(peer.Server().LoginCount(), 0) << "no login is sent in clear when encryption is required";
    }
  }
}

TEST(OdbcSourceSettings, UnknownDriverFailsWithANumberAndText) {
  Setting driver("VANTOREL_ODBC_DRIVER", "No Such Driver 99");
  CatalogPeer peer(SampleCatalog(), Logins());
  auto source = MakeOdbcCatalogSource();
  try {
    source->Connect(Settings(peer));
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x80040011u);
    EXPECT_EQ(StandardMessage(e.Number()), StandardMessage(err::FromServerNative(17)));
    EXPECT_NE(StandardMessage(e.Number()), StandardMessage(static_cast<int32_t>(0x8004FFFFu)));
  }
  EXPECT_EQ(peer.Server().LoginCount(), 0);
}

// Data sources of the machine: a temporary user and system configuration. The driver
// manager fixes the system directory on first use, so it is set before anything else
// runs, to a directory holding a copy of the installed drivers' list.
std::filesystem::path OdbcTestDirectory() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("vantorel-odbc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::error_code ec;
    std::filesystem::copy_file("/etc/odbcinst.ini", d / "odbcinst.ini",
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::ofstream(d / "odbc.ini") << "";
    std::ofstream(d / "user.ini") << "";
    ::setenv("ODBCSYSINI", d.c_str(), 1);
    ::setenv("ODBCINI", (d / "user.ini").c_str(), 1);
    static const std::string* const kept = new std::string(d.string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*kept, ignored);
    });
    return d;
  }();
  return dir;
}
const std::filesystem::path kOdbcTestDirectory = OdbcTestDirectory();

class DataSources : public ::testing::Test {
 protected:
  void TearDown() override { Write("", ""); }
  void Write(const std::string& user_ini, const std::string& system_ini) {
    std::ofstream(kOdbcTestDirectory / "user.ini") << user_ini;
    std::ofstream(kOdbcTestDirectory / "odbc.ini") << system_ini;
  }
};

TEST_F(DataSources, ServerGroupsAreTheSqlServerDataSources) {
  Write(
      "[Sales]\nDriver=FreeTDS\nServer=db1\nUID=reporter\n\n"
      "[Notes]\nDriver=SQLite3\nDatabase=/tmp/x\n\n"
      "[Hr]\nDriver=FreeTDS\nServer=db2\nTrusted_Connection=Yes\n",
      "[Central]\nDriver=FreeTDS\nServer=db3\nUID=ops\n");
  const std::vector<ServerGroup> groups = OdbcServerGroups();
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].RegisteredServers.size(), 2u);
  EXPECT_EQ(groups[0].RegisteredServers[0].Name, "Sales");
  EXPECT_EQ(groups[0].RegisteredServers[0].Login, "reporter");
  EXPECT_FALSE(groups[0].RegisteredServers[0].UseTrustedConnection);
  EXPECT_EQ(groups[0].RegisteredServers[1].Name, "Hr");
  EXPECT_TRUE(groups[0].RegisteredServers[1].UseTrustedConnection);
  ASSERT_EQ(groups[1].RegisteredServers.size(), 1u);
  EXPECT_EQ(groups[1].RegisteredServers[0].Name, "Central");
  EXPECT_EQ(groups[1].RegisteredServers[0].Login, "ops");
}

TEST_F(DataSources, ConnectsThroughADataSourceByName) {
  CatalogPeer peer(SampleCatalog(), Logins());
  Write("[Vantorel Test]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=" + std::to_string(peer.Server().Port()) +
            "\nTDS_Version=7.4\n",
        "");
  auto source = MakeOdbcCatalogSource();
  serveradmin::ConnectSettings s = Settings(peer);
  s.server_name = "vantorel test";
  source->Connect(s);
  EXPECT_EQ(source->LoginName(), "scripter");
  ASSERT_FALSE(peer.Server().Logins().empty());
  EXPECT_EQ(peer.Server().Logins().back().application, "Vantorel");
}

}  // namespace
}  // namespace vantorel::odbc

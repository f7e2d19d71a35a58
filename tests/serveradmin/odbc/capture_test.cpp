// Capture: the test server serves a snapshot, the live source reads it back, and the
// capture equals what was served.
#include "serveradmin/snapshot/snapshot_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "base/error.h"
#include "base/sha256.h"
#include "catalog_fixture.h"
#include "serveradmin/odbc/odbc_backend.h"
#include "snapshot_catalog.h"

namespace vantorel::serveradmin {
namespace {

using catalog::ResultSet;
using livetest::MadeUpRows;

// Rows as comparable text, in the column order of `shape`: a column `rows` does not have
// reads as NULL (what a server answering the query's declared columns sends).
std::vector<std::string> RowTextsAs(const ResultSet& rows, const ResultSet& shape) {
  std::vector<std::string> out;
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    std::string row;
    for (const auto& col : shape.columns()) {
      const int c = rows.ColumnIndex(col.name);
      if (c < 0 || rows.IsNull(r, size_t(c)))
        row += "NULL|";
      else if (catalog::IsIntegerType(col.type))
        row += std::to_string(rows.Int(r, size_t(c))) + "|";
      else
        row += "'" + std::string(rows.Text(r, size_t(c))) + "'|";
    }
    out.push_back(row);
  }
  return out;
}

// The capture holds every served row, in the shape the queries declare.
void ExpectSameScope(const catalog::TaggedResults& got, const catalog::TaggedResults& want, const std::string& scope) {
  // A snapshot written by code holds read_rights empty: the server then answers for the
  // login (below).
  auto says_nothing = [&want](const std::string& tag) {
    return tag == "read_rights" && (want.count(tag) == 0 || want.at(tag).RowCount() == 0);
  };
  for (const auto& [tag, rows] : want) {
    if (says_nothing(tag)) continue;
    auto it = got.find(tag);
    ASSERT_NE(it, got.end()) << scope << "." << tag;
    for (const auto& col : rows.columns()) {
      const int c = it->second.ColumnIndex(col.name);
      EXPECT_GE(c, 0) << scope << "." << tag << "." << col.name;
      if (c >= 0) {
        EXPECT_EQ(it->second.columns()[size_t(c)].type, col.type) << scope << "." << tag << "." << col.name;
      }
    }
    std::vector<std::string> a = RowTextsAs(it->second, it->second), b = RowTextsAs(rows, it->second);
    if (tag == "dts_package_data") {  // read one version at a time: the order is the list's
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
    }
    EXPECT_EQ(a, b) << scope << "." << tag;
  }
  for (const auto& [tag, rows] : got) {
    if (says_nothing(tag)) {
      // The server's own answer about the login: everything may be read.
      ASSERT_EQ(rows.RowCount(), 1u) << scope;
      EXPECT_EQ(rows.Int(0, 0), 1) << scope;
    } else if (want.count(tag) == 0) {
      EXPECT_EQ(rows.RowCount(), 0u) << scope << "." << tag << " was not served";
    }
  }
}

Snapshot MadeUpSnapshot() {
  Snapshot s;
  s.server_name = "MADEUP";
  s.server["server_version"] = livetest::OneInt("server_version", 15);
  s.server["server_info"] = MadeUpRows("server_info", 1);
  catalog::ResultSet dbs(catalog::FindCatalogQuery(15, "databases")->columns);
  for (const char* name : {"alpha", "be]ta", "gone"}) {
    for (const auto& c : dbs.columns()) {
      if (c.name == "name")
        dbs.AppendText(name);
      else if (catalog::IsIntegerType(c.type))
        dbs.AppendInt(1);
      else
        dbs.AppendNull();
    }
  }
  s.server["databases"] = dbs;
  s.server["server_principals"] = MadeUpRows("server_principals", 5);
  s.msdb["dts_probe"] = livetest::OneInt("dts_probe", 1);
  s.msdb["dts_packages"] = MadeUpRows("dts_packages", 2);
  ResultSet data(catalog::FindCatalogQuery(15, "dts_package_data")->columns);
  const ResultSet& packages = s.msdb["dts_packages"];
  for (size_t r = 0; r < packages.RowCount(); ++r) {
    data.AppendText(packages.Text(r, size_t(packages.ColumnIndex("id"))));
    data.AppendText(packages.Text(r, size_t(packages.ColumnIndex("versionid"))));
    data.AppendBytes(std::string(5000 + r, static_cast<char>(0xD0 + r)));
  }
  s.msdb["dts_package_data"] = data;
  s.msdb["agent_jobs"] = MadeUpRows("agent_jobs", 3);
  s.databases["alpha"]["tables"] = MadeUpRows("tables", 4);
  s.databases["alpha"]["columns"] = MadeUpRows("columns", 12);
  s.databases["be]ta"]["objects"] = MadeUpRows("objects", 2);
  return s;
}

class Capture : public ::testing::Test {
 protected:
  void Serve(const Snapshot& snap) {
    tds::ServerOptions o;
    o.accept_login = tds::SnapshotLoginCheck(snap);
    peer_ = std::make_unique<livetest::CatalogPeer>(tds::CatalogFromSnapshot(snap), o);
  }
  ConnectSettings Settings(const std::string& login, const std::string& password) {
    ConnectSettings s;
    s.server_name = peer_->Peer().HostPort();
    s.application_name = "Vantorel";
    s.login = login;
    s.password = password;
    return s;
  }
  std::filesystem::path TempFile(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("vantorel-capture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    dirs_.push_back(dir);
    return dir / name;
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& d : dirs_) std::filesystem::remove_all(d, ec);
  }
  std::unique_ptr<livetest::CatalogPeer> peer_;
  std::vector<std::filesystem::path> dirs_;
};

TEST_F(Capture, EqualsTheServedSnapshot) {
  const Snapshot served = MadeUpSnapshot();
  Serve(served);
  auto source = odbc::MakeOdbcCatalogSource();
  std::vector<std::string> progress;
  const Snapshot got =
      CaptureCatalog(*source, Settings("dba", "x"), [&](const std::string& l) { progress.push_back(l); });
  EXPECT_FALSE(source->IsConnected()) << "closed after the capture";
  ExpectSameScope(got.server, served.server, "server");
  ExpectSameScope(got.msdb, served.msdb, "msdb");
  EXPECT_EQ(got.databases.size(), 2u) << "gone has no rows on the server: passed over";
  ExpectSameScope(got.databases.at("alpha"), served.databases.at("alpha"), "alpha");
  ExpectSameScope(got.databases.at("be]ta"), served.databases.at("be]ta"), "be]ta");
  EXPECT_TRUE(got.connection.sysadmin);
  EXPECT_FALSE(got.connection.logins.has_value()) << "no password digest is kept";
  EXPECT_NE(
      std::find_if(progress.begin(), progress.end(),
                   [](const std::string& l) { return l == "Database gone passed over: the login may not use it"; }),
      progress.end());

  // Through the file and back, unchanged, and readable by its owner only.
  const auto path = TempFile("capture.json");
  WriteCaptureFile(path, got);
  const auto perms = std::filesystem::status(path).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".partial"));
  const Snapshot again = ReadSnapshotFile(path);
  ExpectSameScope(again.server, served.server, "file server");
  ExpectSameScope(again.msdb, served.msdb, "file msdb");
  ExpectSameScope(again.databases.at("alpha"), served.databases.at("alpha"), "file alpha");
}

TEST_F(Capture, OnlyDatabasesTheLoginMayUse) {
  Snapshot served = MadeUpSnapshot();
  served.connection.sysadmin = false;
  Serve(served);
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.accessible = {"be]ta"}; });
  auto source = odbc::MakeOdbcCatalogSource();
  const Snapshot got = CaptureCatalog(*source, Settings("reader", "x"));
  ASSERT_EQ(got.databases.size(), 1u);
  EXPECT_EQ(got.databases.begin()->first, "be]ta");
  EXPECT_FALSE(got.connection.sysadmin);
}

// A least-privilege login (db_datareader and VIEW DEFINITION, not db_owner) captures every
// database it may use, and is told what it could not read.
TEST_F(Capture, LeastPrivilegeLoginCapturesEveryDatabase) {
  Snapshot served = MadeUpSnapshot();
  served.connection.sysadmin = false;
  Serve(served);
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.db_owner = false; });
  auto source = odbc::MakeOdbcCatalogSource();
  std::vector<std::string> progress;
  const Snapshot got =
      CaptureCatalog(*source, Settings("reader", "x"), [&](const std::string& l) { progress.push_back(l); });
  ASSERT_EQ(got.databases.size(), 2u);
  for (const char* name : {"alpha", "be]ta"}) {
    SCOPED_TRACE(name);
    const catalog::TaggedResults& db = got.databases.at(name);
    EXPECT_EQ(db.at("expression_dependencies").RowCount(), 0u);
    EXPECT_EQ(db.at("read_rights").Int(0, 0), 0);
    EXPECT_NE(std::find(progress.begin(), progress.end(),
                        std::string("Database ") + name +
                            ": the login may not read sys.sql_expression_dependencies (only db_owner may by default); "
                            "its views, functions and procedures will be scripted in the order the server made them"),
              progress.end());
  }
  EXPECT_EQ(got.databases.at("alpha").at("tables").RowCount(), 4u);
}

// Databases that a USE cannot open are passed over by their state, each with why; the
// readable ones are read.
TEST_F(Capture, DatabasesThatCannotBeOpenedArePassedOverWithWhy) {
  Snapshot served = MadeUpSnapshot();
  catalog::ResultSet dbs(catalog::FindCatalogQuery(15, "databases")->columns);
  struct Case {
    const char* name;
    const char* state;
    const char* mirroring;
    const char* connections;
    int primary;       // -1: NULL
    const char* line;  // empty: read
  };
  const Case cases[] = {
      {"alpha", "ONLINE", nullptr, nullptr, -1, ""},
      {"restoring", "RESTORING", nullptr, nullptr, -1, "it is restoring"},
      {"mirror", "RESTORING", "MIRROR", nullptr, -1, "it is a database mirror"},
      {"secondary", "ONLINE", nullptr, "READ_ONLY", 0,
       "it is an availability group secondary that takes no ordinary connections"},
      {"be]ta", "ONLINE", nullptr, "ALL", 0, ""},
      {"primary", "ONLINE", nullptr, "NO", 1, ""},
      {"pending", "RECOVERY_PENDING", nullptr, nullptr, -1, "it is not online"},
  };
  for (const Case& c : cases) {
    for (const auto& col : dbs.columns()) {
      const std::string& n = col.name;
      if (n == "database_id")
        dbs.AppendInt(&c - cases + 5);
      else if (n == "name")
        dbs.AppendText(c.name);
      else if (n == "state_desc")
        dbs.AppendText(c.state);
      else if (n == "mirroring_role_desc" && c.mirroring)
        dbs.AppendText(c.mirroring);
      else if (n == "ag_secondary_allow_connections_desc" && c.connections)
        dbs.AppendText(c.connections);
      else if (n == "ag_is_primary" && c.primary >= 0)
        dbs.AppendInt(c.primary);
      else if (catalog::IsIntegerType(col.type) && n != "ag_is_primary")
        dbs.AppendInt(1);
      else
        dbs.AppendNull();
    }
    if (!*c.line) served.databases[c.name]["objects"] = MadeUpRows("objects", 1);
  }
  served.server["databases"] = dbs;
  Serve(served);
  auto source = odbc::MakeOdbcCatalogSource();
  std::vector<std::string> progress;
  const Snapshot got =
      CaptureCatalog(*source, Settings("dba", "x"), [&](const std::string& l) { progress.push_back(l); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = std::string("Database ") + c.name + " passed over: " + c.line;
    EXPECT_EQ(std::count(progress.begin(), progress.end(), line), *c.line ? 1 : 0);
    EXPECT_EQ(got.databases.count(c.name), *c.line ? 0u : 1u);
  }
  for (const std::string& request : peer_->Server().RequestTexts())
    EXPECT_EQ(request.find("USE [restoring]"), std::string::npos) << "no USE of a database that cannot be opened";
}

// A capture with a part missing is no capture: any read that fails (a query error, a
// dropped connection, a package's bytes) fails the whole capture, naming what failed, and
// nothing is written over an earlier capture of that name.
TEST_F(Capture, AnyFailedReadFailsTheCaptureAndWritesNothing) {
  struct Case {
    const char* name;
    tds::Faults faults;
    const char* named;  // how the failure's detail begins
  };
  auto failing = [](const char* text) {
    tds::Faults f;
    f.fail_text = text;
    f.fail_native = 1205;  // chosen as a deadlock victim
    return f;
  };
  auto dropping = [](const char* text) {
    tds::Faults f;
    f.drop_text = text;
    return f;
  };
  const Case cases[] = {
      {"the server scope", failing("FROM sys.server_principals AS p"), "the server-level catalog could not be read"},
      {"msdb", failing("FROM msdb.dbo.sysjobsteps AS s"), "msdb could not be read"},
      {"a database's batch", failing("USE [be]]ta]"), "database be]ta could not be read"},
      {"a connection dropped in a database's batch", dropping("USE [alpha]"), "database alpha could not be read"},
      {"a package's bytes", failing("p.versionid = CONVERT(uniqueidentifier"), "the bytes of package "},
  };
  odbc::RegisterOdbcBackend();  // CaptureToFile makes its source through the layer
  Serve(MadeUpSnapshot());
  const auto path = TempFile("capture.json");
  WriteCaptureFile(path, Snapshot{});
  const std::string earlier = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer_->Server().SetFaults(c.faults);
    std::vector<std::string> progress;
    try {
      CaptureToFile(Settings("dba", "x"), path, [&](const std::string& l) { progress.push_back(l); });
      ADD_FAILURE() << "the capture claimed success";
    } catch (const VError& e) {
      EXPECT_EQ(e.Detail().rfind(c.named, 0), 0u) << e.Detail();
      EXPECT_NE(e.Number(), 0);
    }
    for (const std::string& line : progress) EXPECT_EQ(line.find("Capture written"), std::string::npos) << line;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier) << "the earlier capture is untouched";
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(path.parent_path()), std::filesystem::directory_iterator()),
        1)
        << "no partial file is left";
  }
  peer_->Server().SetFaults({});
  EXPECT_NO_THROW(CaptureToFile(Settings("dba", "x"), path));
  EXPECT_EQ(ReadSnapshotFile(path).databases.size(), 2u);
}

TEST_F(Capture, RefusedLoginWritesNothing) {
  Snapshot served = MadeUpSnapshot();
  served.connection.logins = std::vector<SnapshotLogin>{{"sa", Sha256Hex("right"), true}};
  Serve(served);
  auto source = odbc::MakeOdbcCatalogSource();
  try {
    CaptureCatalog(*source, Settings("sa", "wrong"));
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_EQ(static_cast<uint32_t>(e.Number()), 0x80044818u);
  }
  EXPECT_NO_THROW(CaptureCatalog(*source, Settings("SA", "right")));
}

TEST_F(Capture, UnwritablePlaceFailsWithTheFileNumber) {
  const auto path = TempFile("no-such-dir") / "capture.json";
  try {
    WriteCaptureFile(path, MadeUpSnapshot());
    ADD_FAILURE();
  } catch (const VError& e) {
    EXPECT_NE(e.Number(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The shipped sample server, served and captured again.
TEST_F(Capture, SampleServerRoundTrip) {
  const auto sample = std::filesystem::path(VANTOREL_SOURCE_DIR) / "examples/sample-server.json";
  ASSERT_TRUE(std::filesystem::exists(sample)) << sample;
  const Snapshot served = ReadSnapshotFile(sample);
  Serve(served);
  auto source = odbc::MakeOdbcCatalogSource();
  const Snapshot got = CaptureCatalog(*source, Settings("sa", "sample-sa"));
  ExpectSameScope(got.server, served.server, "server");
  ExpectSameScope(got.msdb, served.msdb, "msdb");
  ASSERT_EQ(got.databases.size(), served.databases.size());
  for (const auto& [name, scope] : served.databases) ExpectSameScope(got.databases.at(name), scope, name);
}

}  // namespace
}  // namespace vantorel::serveradmin

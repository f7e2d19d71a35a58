// The bundled sample server: the committed file is what the builder writes, and the
// offline backend answers every operation on it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/error.h"
#include "big_snapshot.h"
#include "sample_server.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"

namespace vantorel::serveradmin {
namespace {

const char* kSamplePath = VANTOREL_SOURCE_DIR "/examples/sample-server.json";

// Whether the committed rows of one result set are the builder's: the same rows, equal on
// every column the file has. A column the catalog queries gained since the file was
// written may be missing from it as long as the builder leaves it NULL throughout (the
// model reads a missing late column as NULL).
std::string CompareSets(const catalog::ResultSet& file, const catalog::ResultSet& built) {
  if (file.RowCount() != built.RowCount())
    return "rows: " + std::to_string(file.RowCount()) + " in the file, " + std::to_string(built.RowCount()) + " built";
  std::vector<bool> covered(built.ColumnCount(), false);
  for (size_t fc = 0; fc < file.ColumnCount(); ++fc) {
    const int bc = built.ColumnIndex(file.columns()[fc].name);
    if (bc < 0) return "column " + file.columns()[fc].name + " is no longer built";
    covered[size_t(bc)] = true;
    for (size_t r = 0; r < file.RowCount(); ++r) {
      const bool null = file.IsNull(r, fc);
      if (null != built.IsNull(r, size_t(bc))) return "row " + std::to_string(r) + " " + file.columns()[fc].name;
      if (null) continue;
      const bool same = catalog::IsIntegerType(file.columns()[fc].type) ? file.Int(r, fc) == built.Int(r, size_t(bc))
                                                                        : file.Text(r, fc) == built.Text(r, size_t(bc));
      if (!same) return "row " + std::to_string(r) + " " + file.columns()[fc].name;
    }
  }
  for (size_t bc = 0; bc < built.ColumnCount(); ++bc) {
    if (covered[bc]) continue;
    for (size_t r = 0; r < built.RowCount(); ++r)
      if (!built.IsNull(r, bc)) return "column " + built.columns()[bc].name + " is built but not in the file";
  }
  return {};
}

void CompareScopes(const catalog::TaggedResults& file, const catalog::TaggedResults& built, const std::string& where) {
  for (const auto& [tag, set] : built) {
    auto it = file.find(tag);
    if (it == file.end()) {
      EXPECT_EQ(set.RowCount(), 0u) << where << "." << tag << " has rows but is not in the file";
      continue;
    }
    EXPECT_EQ(CompareSets(it->second, set), "") << where << "." << tag;
  }
  for (const auto& [tag, set] : file) EXPECT_TRUE(built.count(tag)) << where << "." << tag << " is no longer built";
}

// The big benchmark snapshot's kinds take ids that never meet, up to the largest shape the
// builder takes, and a snapshot built has its objects where the layout puts them.
TEST(BigSnapshot, TheKindsIdsNeverMeet) {
  const samples::BigShape shapes[] = {{0, 0, 0},
                                      {1, 1, 1},
                                      {10000, 2000, 5000},
                                      {89999, 1, 1},
                                      {90000, 20000, 1},
                                      {95000, 19000, 47500},
                                      {100000, 20000, 50000},
                                      {1000000, 1000000, 1000000}};
  for (const samples::BigShape& shape : shapes) {
    const samples::BigIds ids = samples::BigIdsFor(shape);
    const int64_t tables_end = int64_t{ids.first_table} + int64_t{samples::kIdsPerTable} * shape.tables;
    const int64_t views_end = int64_t{ids.first_view} + shape.views;
    const int64_t procedures_end = int64_t{ids.first_procedure} + shape.procedures;
    EXPECT_LE(tables_end, ids.first_view) << shape.tables << " tables";
    EXPECT_LE(views_end, ids.first_procedure) << shape.views << " views";
    EXPECT_LE(procedures_end, int64_t{INT32_MAX}) << shape.procedures << " procedures";
  }
  const samples::BigShape small{3, 2, 2};
  const samples::BigIds ids = samples::BigIdsFor(small);
  const Snapshot s = samples::BuildBigSnapshot(small);
  std::set<int64_t> seen;
  for (const char* tag : {"tables", "objects"}) {
    const catalog::ResultSet& rows = s.databases.at("Big").at(tag);
    const int id = rows.ColumnIndex("object_id");
    ASSERT_GE(id, 0) << tag;
    for (size_t r = 0; r < rows.RowCount(); ++r) {
      const int64_t object_id = rows.Int(r, static_cast<size_t>(id));
      EXPECT_TRUE(seen.insert(object_id).second) << tag << " " << object_id << " twice";
      const bool in_a_range =
          (object_id >= ids.first_table && object_id < ids.first_table + 3 * samples::kIdsPerTable) ||
          (object_id >= ids.first_view && object_id < ids.first_view + 2) ||
          (object_id >= ids.first_procedure && object_id < ids.first_procedure + 2);
      EXPECT_TRUE(in_a_range) << tag << " " << object_id;
    }
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST(SampleServer, CommittedFileHoldsTheBuildersRows) {
  // When this fails, the file is stale: regenerate it with `ninja sample_server_json`.
  const Snapshot file = ReadSnapshotFile(kSamplePath);
  const Snapshot built = samples::BuildSampleServer();
  CompareScopes(file.server, built.server, "server");
  CompareScopes(file.msdb, built.msdb, "msdb");
  ASSERT_EQ(file.databases.size(), built.databases.size());
  for (const auto& [name, scope] : built.databases) {
    ASSERT_TRUE(file.databases.count(name)) << name;
    CompareScopes(file.databases.at(name), scope, name);
  }
  EXPECT_EQ(SnapshotText(Snapshot{file.server_name,
                                  file.connection,
                                  {},
                                  {},
                                  {},
                                  file.queries,
                                  file.server_groups,
                                  file.faults,
                                  file.table_rows}),
            SnapshotText(Snapshot{built.server_name,
                                  built.connection,
                                  {},
                                  {},
                                  {},
                                  built.queries,
                                  built.server_groups,
                                  built.faults,
                                  built.table_rows}));
}

class Sample : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseServerConnection();
    ConfigureBackend({kSamplePath});
    server = ServerConnection();
    server->SetName("SAMPLE");
    server->SetLoginSecure(true);
    server->Connect();
  }
  void TearDown() override {
    ReleaseServerConnection();
    ConfigureBackend({});
  }
  std::shared_ptr<Database> Db(const std::string& name) {
    auto e = server->Databases().Enumerate();
    while (auto d = e->Next())
      if (d->Name() == name) return d;
    return nullptr;
  }
  static std::vector<std::shared_ptr<ScriptObject>> All(Collection<ScriptObject>& c) {
    std::vector<std::shared_ptr<ScriptObject>> out;
    auto e = c.Enumerate();
    while (auto o = e->Next()) out.push_back(o);
    return out;
  }
  std::shared_ptr<SQLServer> server;
};

TEST_F(Sample, DatabasesInIdOrder) {
  std::vector<std::pair<std::string, bool>> seen;
  auto e = server->Databases().Enumerate();
  while (auto d = e->Next()) seen.emplace_back(d->Name(), d->SystemObject());
  EXPECT_EQ(
      seen,
      (std::vector<std::pair<std::string, bool>>{
          {"master", true}, {"tempdb", true}, {"model", true}, {"msdb", true}, {"pubs", false}, {"Sales", false}}));
  EXPECT_EQ(server->Login(), "CORP\\dba");
  EXPECT_TRUE(server->IsSysadmin());
}

TEST_F(Sample, EveryCollectionEnumeratesAndScripts) {
  std::map<std::string, int> counts;
  auto dbs = server->Databases().Enumerate();
  while (auto db = dbs->Next()) {
    EXPECT_FALSE(db->Script(ScriptType::Common, 0).empty()) << db->Name();
    const std::pair<const char*, Collection<ScriptObject>*> kinds[] = {
        {"Tables", &db->Tables()},
        {"Views", &db->Views()},
        {"StoredProcedures", &db->StoredProcedures()},
        {"Rules", &db->Rules()},
        {"Defaults", &db->Defaults()},
        {"Users", &db->Users()},
        {"DatabaseRoles", &db->DatabaseRoles()},
        {"UserDefinedDatatypes", &db->UserDefinedDatatypes()},
        {"FullTextCatalogs", &db->FullTextCatalogs()}};
    for (const auto& [kind, collection] : kinds) {
      auto elements = All(*collection);
      EXPECT_EQ(collection->Count(), static_cast<int32_t>(elements.size()));
      for (const auto& e : elements) {
        if (e->SystemObject() || e->IsFixedRole()) continue;
        ++counts[db->Name() + "." + kind];
        EXPECT_FALSE(e->Script(ScriptType::Tables, Script2Type::FullTextIndex).empty())
            << db->Name() << " " << kind << " " << e->Name();
      }
    }
  }
  EXPECT_EQ(counts["pubs.Tables"], 7);
  EXPECT_EQ(counts["pubs.Views"], 3);
  EXPECT_EQ(counts["pubs.StoredProcedures"], 5);
  EXPECT_EQ(counts["pubs.Rules"], 3);
  EXPECT_EQ(counts["pubs.Defaults"], 2);
  EXPECT_EQ(counts["pubs.Users"], 5);
  EXPECT_EQ(counts["pubs.DatabaseRoles"], 3);
  EXPECT_EQ(counts["pubs.UserDefinedDatatypes"], 3);
  EXPECT_EQ(counts["pubs.FullTextCatalogs"], 1);
  EXPECT_EQ(counts["Sales.Tables"], 19);           // fourteen, and the five reference tables
  EXPECT_EQ(counts["Sales.StoredProcedures"], 5);  // three functions, then the two procedures
  EXPECT_EQ(counts["master.Tables"], 0);
}

TEST_F(Sample, RolesAndUsersCarryTheirFlags) {
  auto pubs = Db("pubs");
  std::set<std::string> fixed, app, plain;
  for (const auto& r : All(pubs->DatabaseRoles()))
    (r->IsFixedRole() ? fixed : r->AppRole() ? app : plain).insert(r->Name());
  EXPECT_EQ(app, std::set<std::string>{"PubsApp"});
  EXPECT_EQ(plain, (std::set<std::string>{"Editors", "SalesReaders"}));
  EXPECT_TRUE(fixed.count("public"));
  EXPECT_TRUE(fixed.count("db_owner"));
  std::set<std::string> system_users;
  for (const auto& u : All(pubs->Users()))
    if (u->SystemObject()) system_users.insert(u->Name());
  EXPECT_EQ(system_users, (std::set<std::string>{"dbo", "guest", "INFORMATION_SCHEMA", "sys"}));
}

TEST_F(Sample, ServerLevelCollections) {
  std::vector<std::string> devices;
  for (const auto& d : All(server->BackupDevices())) {
    devices.push_back(d->Name());
    EXPECT_FALSE(d->Script(ScriptType::Common, 0).empty());
  }
  EXPECT_EQ(devices, (std::vector<std::string>{"Log]Archive", "Nightly Full", "Tape0"}));
  std::set<std::string> logins;
  for (const auto& l : All(server->Logins())) {
    logins.insert(l->Name());
    EXPECT_FALSE(l->Script(ScriptType::Common, Script2Type::LoginSID).empty()) << l->Name();
  }
  for (const char* name : {"sa", "app_user", "report'reader", "legacy]login", "CORP\\dba", "CORP\\Sales Team"})
    EXPECT_TRUE(logins.count(name)) << name;
  auto& agent = server->JobServer();
  EXPECT_EQ(agent.Operators().Count(), 2);
  EXPECT_EQ(agent.Alerts().Count(), 4);
  EXPECT_EQ(agent.Jobs().Count(), 2);
  EXPECT_NE(agent.Alerts().Script(ScriptType::Common, Script2Type::AgentNotify).find("Log full"), std::string::npos);
  EXPECT_NE(agent.Jobs().Script(ScriptType::Common, 0).find("Nightly backup"), std::string::npos);
}

TEST_F(Sample, PackagesAndGroups) {
  QueryResults list = server->ExecuteWithResults(PackageQueries::kList);
  ASSERT_EQ(list.Rows(), 2);
  EXPECT_EQ(list.GetColumnString(1, 1), "Legacy Import");
  EXPECT_EQ(list.GetColumnString(2, 1), "Nightly Export");
  auto groups = CreateApplication()->ServerGroups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].RegisteredServers.size(), 2u);
}

TEST_F(Sample, SqlLoginsOfTheSample) {
  server->DisConnect();
  server->SetLoginSecure(false);
  server->SetLogin("app_user");
  server->SetPassword(samples::kSampleAppPassword);
  server->Connect();
  EXPECT_FALSE(server->IsSysadmin());
  EXPECT_TRUE(Db("pubs")->IsUser("app_user"));
  EXPECT_FALSE(Db("Sales")->IsUser("app_user"));
  // Other logins: a member of sysadmin may use every database; report'reader has a user in
  // pubs under another name (found by SID); legacy]login has none.
  EXPECT_TRUE(Db("model")->IsUser("NT SERVICE\\SQLSERVERAGENT"));
  EXPECT_TRUE(Db("pubs")->IsUser("report'reader"));
  EXPECT_FALSE(Db("pubs")->IsUser("legacy]login"));
  EXPECT_FALSE(Db("pubs")->IsUser("no such login"));
}

}  // namespace
}  // namespace vantorel::serveradmin

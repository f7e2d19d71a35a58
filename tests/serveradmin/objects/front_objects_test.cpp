// The interface objects over a model made in code: collections, properties, scripts,
// errors, and what happens to objects after their connection ends.
#include <gtest/gtest.h>

#include "base/error.h"
#include "serveradmin/objects/front_objects.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::serveradmin {
namespace {

using catalog::DatabaseContents;
using catalog::DatabasePrincipal;

// A source whose rows are not looked at (the test's builder makes the model), recording
// what it was asked.
struct FakeSource : CatalogSource {
  struct Log {
    int connects = 0;
    int server_reads = 0;
    std::vector<std::string> database_reads;
    std::set<std::string> vanished;  // databases whose rows cannot be read
    bool sysadmin = true;
  };
  explicit FakeSource(std::shared_ptr<Log> l) : log(std::move(l)) {}
  void Connect(const ConnectSettings& s) override {
    ++log->connects;
    settings = s;
    connected = true;
  }
  bool IsConnected() override { return connected; }
  void Close() override { connected = false; }
  std::string LoginName() override { return settings.trusted ? "CORP\\someone" : settings.login; }
  bool IsSysadmin() override { return log->sysadmin; }
  catalog::ServerIdentity Identity() override { return {}; }
  QueryResults ExecuteWithResults(const std::string& batch) override { return QueryResults({"q"}, {{batch}}); }
  catalog::TaggedResults ReadServerScope() override {
    ++log->server_reads;
    return {};
  }
  catalog::TaggedResults ReadMsdbScope() override { return {}; }
  catalog::TaggedResults ReadDatabaseScope(const std::string& name) override {
    if (log->vanished.count(name)) throw VError(err::kObjectNotFound, name);
    log->database_reads.push_back(name);
    return {};
  }
  catalog::Bytes ReadPackageData(const std::string&, const std::string&) override { return {}; }
  bool IsUser(const std::string& db, const std::string& login) override { return db == "pubs" && login == "ann"; }

  std::shared_ptr<Log> log;
  ConnectSettings settings;
  bool connected = false;
};

catalog::SchemaObject Obj(int32_t id, const std::string& name, const std::string& type, bool shipped = false) {
  catalog::SchemaObject o;
  o.object_id = id;
  o.schema_id = 1;
  o.name = name;
  o.type = type;
  o.is_ms_shipped = shipped;
  return o;
}

DatabasePrincipal Principal(int32_t id, const std::string& name, const std::string& type, bool fixed = false) {
  DatabasePrincipal p;
  p.principal_id = id;
  p.name = name;
  p.type = type;
  p.is_fixed_role = fixed;
  return p;
}

catalog::Server ModelServer() {
  catalog::Server s;
  s.info.server_name = "FAKE";
  s.info.major_version = 16;
  auto add_db = [&](int32_t id, const std::string& name) {
    catalog::Database d;
    d.database_id = id;
    d.name = name;
    d.is_system = id <= 4;
    s.databases[id] = d;
  };
  add_db(1, "master");
  add_db(4, "msdb");
  add_db(7, "pubs");
  add_db(9, "gone");
  catalog::ServerPrincipal sa;
  sa.principal_id = 1;
  sa.name = "sa";
  sa.type = "S";
  sa.sid = {1};
  s.principals[1] = sa;
  catalog::ServerPrincipal ann = sa;
  ann.principal_id = 300;
  ann.name = "ann";
  ann.sid = {9, 9};
  s.principals[300] = ann;
  s.backup_devices.push_back({"tape one", 5, "TAPE", std::string("\\\\.\\Tape0")});
  catalog::AgentOperator op;
  op.id = 1;
  op.name = "DBA";
  s.agent.operators[1] = op;
  return s;
}

DatabaseContents PubsContents() {
  DatabaseContents c;
  c.schemas[1] = {1, "dbo", 1};
  catalog::Table authors;
  authors.object = Obj(10, "authors", "U");
  catalog::Column col;
  col.column_id = 1;
  col.name = "au_id";
  col.type_name = "varchar";
  col.system_type_name = "varchar";
  col.max_length = 11;
  col.is_nullable = false;
  authors.columns.push_back(col);
  c.tables[10] = authors;
  catalog::Table shipped;
  shipped.object = Obj(5, "sysdiagrams", "U", true);
  c.tables[5] = shipped;
  c.views[20].object = Obj(20, "titleview", "V");
  c.views[20].module.definition = "CREATE VIEW titleview AS SELECT 1 AS one\r\n";
  c.functions[25].object = Obj(25, "fn_tax", "FN");
  c.functions[25].module.definition = "CREATE FUNCTION fn_tax(@p money) RETURNS money AS BEGIN RETURN @p END\r\n";
  c.procedures[30].object = Obj(30, "secret", "P");
  c.procedures[30].module.is_encrypted = true;
  c.procedures[30].module.definition = std::nullopt;
  c.principals[0] = Principal(0, "public", "R");
  c.principals[1] = Principal(1, "dbo", "S");
  c.principals[2] = Principal(2, "guest", "S");
  c.principals[5] = Principal(5, "ann", "S");
  c.principals[16384] = Principal(16384, "db_owner", "R", true);
  c.principals[6] = Principal(6, "Editors", "R");
  c.principals[7] = Principal(7, "PubsApp", "A");
  return c;
}

struct Fixture : ::testing::Test {
  void SetUp() override { MakeServer(false); }
  // A connected server object; `left_to_process_end` as a run that ends the process has it.
  void MakeServer(bool left_to_process_end) {
    log = std::make_shared<FakeSource::Log>();
    ModelBuilder b;
    b.build_server = [](const catalog::TaggedResults&, const catalog::TaggedResults&) { return ModelServer(); };
    b.build_contents = [](const catalog::Server&, const catalog::Database& db, const catalog::TaggedResults&) {
      return db.name == "pubs" ? PubsContents() : DatabaseContents{};
    };
    server = MakeServerObject(std::make_unique<FakeSource>(log), b, 1, left_to_process_end);
    server->SetName("FAKE");
    server->SetLogin("ann");
    server->SetPassword("pw");
    server->Connect();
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

  static std::vector<std::string> Names(Collection<ScriptObject>& c) {
    std::vector<std::string> out;
    for (const auto& o : All(c)) out.push_back(o->Name());
    return out;
  }

  std::shared_ptr<FakeSource::Log> log;
  std::shared_ptr<SQLServer> server;
};

int32_t NumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VError& e) {
    return e.Number();
  }
  return 0;
}

TEST_F(Fixture, DatabasesInIdOrderWithSystemFlag) {
  std::vector<std::pair<std::string, bool>> seen;
  auto e = server->Databases().Enumerate();
  while (auto d = e->Next()) seen.emplace_back(d->Name(), d->SystemObject());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {"master", true}, {"msdb", true}, {"pubs", false}, {"gone", false}}));
  EXPECT_EQ(server->Databases().Count(), 4);
  // Listing databases reads no database's rows; each is read on first use of its contents.
  EXPECT_TRUE(log->database_reads.empty());
}

// A database the server lists but a USE cannot open fails with why, without a read.
TEST(UnopenableDatabase, FailsWithWhyAndIsNotRead) {
  struct Case {
    const char* state;
    const char* mirroring;
    std::optional<bool> primary;
    int32_t number;
  };
  const Case cases[] = {{"RESTORING", nullptr, std::nullopt, kDatabaseRestoring},
                        {"RESTORING", "MIRROR", std::nullopt, kDatabaseMirror},
                        {"ONLINE", nullptr, false, kDatabaseNotReadableSecondary},
                        {"RECOVERING", nullptr, std::nullopt, kDatabaseNotOnline},
                        {"ONLINE", nullptr, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    auto log = std::make_shared<FakeSource::Log>();
    ModelBuilder b;
    b.build_server = [&c](const catalog::TaggedResults&, const catalog::TaggedResults&) {
      catalog::Server s = ModelServer();
      s.databases[7].state_desc = c.state;
      if (c.mirroring) s.databases[7].mirroring_role_desc = c.mirroring;
      if (c.primary) s.databases[7].ag_secondary_allow_connections_desc = "READ_ONLY";
      s.databases[7].ag_is_primary = c.primary;
      return s;
    };
    b.build_contents = [](const catalog::Server&, const catalog::Database&, const catalog::TaggedResults&) {
      return PubsContents();
    };
    auto server = MakeServerObject(std::make_unique<FakeSource>(log), b);
    server->SetName("FAKE");
    server->SetLogin("ann");
    server->SetPassword("pw");
    server->Connect();
    std::shared_ptr<Database> pubs;
    auto e = server->Databases().Enumerate();
    while (auto d = e->Next())
      if (d->Name() == "pubs") pubs = d;
    ASSERT_NE(pubs, nullptr);
    EXPECT_EQ(NumberOf([&] { pubs->Script(0x60027, 0); }), c.number);
    EXPECT_EQ(log->database_reads.empty(), c.number != 0);
    if (c.number != 0) {
      EXPECT_NE(StandardMessage(c.number).find("passed over"), std::string::npos);
    }
  }
}

TEST_F(Fixture, ServerRowsAreReadOncePerConnection) {
  server->Databases().Count();
  server->Logins().Count();
  server->JobServer().Operators().Count();
  EXPECT_EQ(log->server_reads, 1);
  server->DisConnect();
  server->Connect();
  server->Databases().Count();
  EXPECT_EQ(log->server_reads, 2);
}

TEST_F(Fixture, DatabaseContentsReadLazilyAndOnce) {
  auto pubs = Db("pubs");
  ASSERT_NE(pubs, nullptr);
  EXPECT_TRUE(log->database_reads.empty());
  EXPECT_EQ(pubs->Tables().Count(), 2);
  EXPECT_EQ(pubs->Views().Count(), 1);
  pubs->Users().Count();
  EXPECT_EQ(log->database_reads, std::vector<std::string>{"pubs"});
}

TEST_F(Fixture, ElementsCarryTheirFlags) {
  auto pubs = Db("pubs");
  std::map<std::string, bool> table_system;
  for (auto& t : All(pubs->Tables())) table_system[t->Name()] = t->SystemObject();
  EXPECT_EQ(table_system, (std::map<std::string, bool>{{"authors", false}, {"sysdiagrams", true}}));

  std::map<std::string, bool> user_system;
  for (auto& u : All(pubs->Users())) user_system[u->Name()] = u->SystemObject();
  EXPECT_EQ(user_system, (std::map<std::string, bool>{{"dbo", true}, {"guest", true}, {"ann", false}}));

  struct RoleFlags {
    bool fixed, app;
    bool operator==(const RoleFlags&) const = default;
  };
  std::map<std::string, RoleFlags> roles;
  for (auto& r : All(pubs->DatabaseRoles())) roles[r->Name()] = {r->IsFixedRole(), r->AppRole()};
  EXPECT_EQ(roles, (std::map<std::string, RoleFlags>{{"public", {true, false}},
                                                     {"db_owner", {true, false}},
                                                     {"Editors", {false, false}},
                                                     {"PubsApp", {false, true}}}));
}

TEST_F(Fixture, ScriptIsTheScriptersTextOrAMinimalCreate) {
  auto pubs = Db("pubs");
  auto tables = All(pubs->Tables());
  auto authors = std::find_if(tables.begin(), tables.end(), [](auto& t) { return t->Name() == "authors"; });
  ASSERT_NE(authors, tables.end());
  const std::string text = (*authors)->Script(ScriptType::Tables, 0);

  catalog::Server model = ModelServer();
  model.databases[7].contents = PubsContents();
  tsql::DatabaseScripter scripter(model, model.databases[7]);
  const std::string expected = scripter.ScriptTable(model.databases[7].contents->tables.at(10), ScriptType::Tables, 0);
  if (!expected.empty()) {
    EXPECT_EQ(text, expected);
  } else {
    EXPECT_NE(text.find("CREATE TABLE [dbo].[authors]"), std::string::npos) << text;
  }
  EXPECT_NE(text.find("au_id"), std::string::npos);
}

TEST_F(Fixture, FunctionsComeFirstAmongTheProcedures) {
  auto pubs = Db("pubs");
  std::vector<std::string> names;
  for (auto& p : All(pubs->StoredProcedures())) names.push_back(p->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"fn_tax", "secret"}));
  const std::string text = All(pubs->StoredProcedures())[0]->Script(ScriptType::Common, 0);
  EXPECT_NE(text.find("CREATE FUNCTION"), std::string::npos) << text;
}

TEST_F(Fixture, EveryKindScriptsSomething) {
  auto pubs = Db("pubs");
  EXPECT_FALSE(pubs->Script(ScriptType::Common, 0).empty());
  for (Collection<ScriptObject>* c : {&pubs->Tables(), &pubs->Views(), &pubs->StoredProcedures(), &pubs->Users()}) {
    for (auto& o : All(*c)) {
      if (o->SystemObject()) continue;
      EXPECT_FALSE(o->Script(ScriptType::Common, 0).empty()) << o->Name();
    }
  }
  for (auto& l : All(server->Logins())) EXPECT_FALSE(l->Script(ScriptType::Common, 0).empty()) << l->Name();
  for (auto& d : All(server->BackupDevices())) EXPECT_FALSE(d->Script(ScriptType::Common, 0).empty());
  EXPECT_EQ(server->JobServer().Operators().Count(), 1);
  EXPECT_NE(server->JobServer().Operators().Script(ScriptType::Common, 0).find("DBA"), std::string::npos);
  EXPECT_EQ(server->JobServer().Jobs().Count(), 0);
}

TEST_F(Fixture, VanishedDatabaseIsObjectNotFound) {
  log->vanished.insert("gone");
  auto gone = Db("gone");
  EXPECT_EQ(NumberOf([&] { gone->Tables().Count(); }), err::kObjectNotFound);
  EXPECT_EQ(NumberOf([&] { gone->Script(ScriptType::Common, 0); }), err::kObjectNotFound);
  // Once it is back, the same object reads it (a failure is not remembered).
  log->vanished.clear();
  EXPECT_EQ(gone->Tables().Count(), 0);
}

TEST_F(Fixture, ConnectionFacts) {
  EXPECT_TRUE(server->VerifyConnection(2));
  EXPECT_EQ(server->Login(), "ann");
  EXPECT_TRUE(server->IsSysadmin());
  log->sysadmin = false;
  EXPECT_FALSE(server->IsSysadmin());  // asked afresh each time
  EXPECT_EQ(server->ExecuteWithResults("SELECT 1").GetColumnString(1, 1), "SELECT 1");
  auto pubs = Db("pubs");
  EXPECT_TRUE(pubs->IsUser("ann"));
  EXPECT_FALSE(pubs->IsUser("bob"));
}

TEST_F(Fixture, ConnectWhileConnectedConnectsAfresh) {
  auto pubs = Db("pubs");
  server->Databases().Count();
  server->SetLogin("bob");
  server->Connect();  // e.g. the window's retry after a failure that followed the connection
  EXPECT_EQ(log->connects, 2);
  EXPECT_EQ(server->Login(), "bob");
  EXPECT_TRUE(server->VerifyConnection(2));
  EXPECT_EQ(NumberOf([&] { pubs->Tables().Count(); }), kNotConnected);
  EXPECT_EQ(server->Databases().Count(), 4);
  EXPECT_EQ(log->server_reads, 2);
}

TEST_F(Fixture, NotConnectedOperationsFail) {
  server->DisConnect();
  EXPECT_FALSE(server->VerifyConnection(2));
  EXPECT_EQ(server->Name(), "FAKE");
  EXPECT_EQ(server->Login(), "ann");
  for (const auto& op : std::vector<std::function<void()>>{
           [&] { server->IsSysadmin(); },
           [&] { server->ExecuteWithResults("SELECT 1"); },
           [&] { server->Databases().Count(); },
           [&] { server->Logins().Enumerate(); },
           [&] { server->JobServer().Alerts().Script(ScriptType::Common, 0); },
       })
    EXPECT_EQ(NumberOf(op), kNotConnected);
  // It can connect again.
  server->Connect();
  EXPECT_EQ(server->Databases().Count(), 4);
}

// Whether a closed connection frees what it read or leaves it to the process's end (a run
// that ends the process), its objects fail alike and a new connection reads afresh.
TEST_F(Fixture, ObjectsOfAnEndedConnectionFailInsteadOfReadingTheNextOne) {
  for (const bool left_to_process_end : {false, true}) {
    SCOPED_TRACE(left_to_process_end ? "left to the process's end" : "freed");
    MakeServer(left_to_process_end);
    auto pubs = Db("pubs");
    auto views = All(pubs->Views());
    ASSERT_EQ(views.size(), 1u);
    server->DisConnect();
    server->Connect();
    EXPECT_EQ(views[0]->Name(), "titleview");  // what it already knows stays readable
    EXPECT_EQ(NumberOf([&] { views[0]->Script(ScriptType::Common, 0); }), kNotConnected);
    EXPECT_EQ(NumberOf([&] { pubs->Tables().Count(); }), kNotConnected);
    // Fresh objects of the new connection work, read again.
    const size_t reads = log->database_reads.size();
    EXPECT_EQ(Db("pubs")->Views().Count(), 1);
    EXPECT_EQ(log->database_reads.size(), reads + 1);
  }
}

TEST_F(Fixture, EnumeratorOutlivesTheServerObject) {
  auto e = server->Databases().Enumerate();
  server.reset();  // the connection object goes; its session stays with the enumerator
  auto first = e->Next();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "master");
  EXPECT_EQ(NumberOf([&] { first->Tables().Count(); }), kNotConnected);
}

}  // namespace
}  // namespace vantorel::serveradmin

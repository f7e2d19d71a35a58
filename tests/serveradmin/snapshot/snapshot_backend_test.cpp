// The offline backend end to end: ServerConnection, Package2 and Application over a
// snapshot file, with the file's connection facts and declared faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/error.h"
#include "base/sha256.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/sql_server.h"
#include "snapshot_builder.h"

namespace vantorel::serveradmin {
namespace {

using samples::Bytes;
using samples::SnapshotBuilder;

const Bytes kCompound = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0x00, 0x0D, 0x0A, 0x1A, 0xFF};

// A small server: master and pubs, two logins, two packages (one in two versions).
SnapshotBuilder SmallServer() {
  SnapshotBuilder b(16);
  b.Server("server_version").Set("major_version", 16);
  b.Server("server_info")
      .Set("server_name", "SMALL")
      .Set("product_version", "16.0.1000.6")
      .Set("collation", "Latin1_General_CI_AS");
  for (auto [id, name] : {std::pair{1, "master"}, std::pair{5, "pubs"}})
    b.Server("databases").Set("database_id", id).Set("name", name).Set("owner_sid", Bytes{1});
  b.Server("server_principals").Set("principal_id", 1).Set("name", "sa").Set("type", "S").Set("sid", Bytes{1});
  b.Server("server_principals").Set("principal_id", 300).Set("name", "ann").Set("type", "S").Set("sid", Bytes{7, 7});
  b.Server("server_principals").Set("principal_id", 301).Set("name", "bob").Set("type", "S").Set("sid", Bytes{8, 8});
  b.Db("master", "schemas").Set("schema_id", 1).Set("name", "dbo").Set("principal_id", 1);
  b.Db("pubs", "schemas").Set("schema_id", 1).Set("name", "dbo").Set("principal_id", 1);
  b.Db("pubs", "database_principals")
      .Set("principal_id", 5)
      .Set("name", "ann")
      .Set("type", "S")
      .Set("sid", Bytes{7, 7});
  b.Db("pubs", "tables").Set("object_id", 10).Set("schema_id", 1).Set("name", "authors").Set("type", "U");
  b.Db("pubs", "tables").Set("object_id", 11).Set("schema_id", 1).Set("name", "titles").Set("type", "U");
  b.Msdb("dts_probe").Set("has_table", 1);
  auto package = [&](const char* name, const char* id, const char* version, const char* created, Bytes data) {
    b.Msdb("dts_packages").Set("name", name).Set("id", id).Set("versionid", version).Set("createdate", created);
    b.Msdb("dts_package_data").Set("id", id).Set("versionid", version).Set("packagedata", std::move(data));
  };
  Bytes old_version = kCompound;
  old_version.push_back('1');
  Bytes new_version = kCompound;
  new_version.push_back('2');
  package("Export", "{AA}", "{V1}", "2023-01-01T00:00:00.000", old_version);
  package("Export", "{AA}", "{V2}", "2024-01-01T00:00:00.000", new_version);
  package("Zipped", "{BB}", "{V1}", "2023-05-05T00:00:00.000", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0});
  b.meta().connection.trusted_login = "CORP\\tester";
  b.meta().connection.logins =
      std::vector<SnapshotLogin>{{"sa", Sha256Hex("right"), true}, {"ann", Sha256Hex("ann's"), false}};
  b.meta().server_groups = {{"Production", {{"SALES", "", true}, {"HR", "hr_reader", false}}}};
  return b;
}

class OfflineBackend : public ::testing::Test {
 protected:
  void TearDown() override {
    ReleaseServerConnection();
    ConfigureBackend({});
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path Dir() {
    if (dir_.empty()) {
      dir_ = std::filesystem::temp_directory_path() /
             ("vantorel_offline_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
      std::filesystem::create_directories(dir_);
    }
    return dir_;
  }

  // Writes the snapshot and makes it the process's backend.
  void Use(const Snapshot& s) {
    const auto path = Dir() / "server.json";
    WriteSnapshotFile(path, s);
    ReleaseServerConnection();
    ConfigureBackend({path.string()});
  }

  std::shared_ptr<SQLServer> Connected(bool trusted = true, const std::string& login = "",
                                       const std::string& password = "") {
    auto s = ServerConnection();
    s->SetName("ANY NAME");
    s->SetApplicationName("Vantorel");
    s->SetLoginSecure(trusted);
    s->SetLogin(login);
    s->SetPassword(password);
    s->Connect();
    return s;
  }

  std::filesystem::path dir_;
};

int32_t NumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VError& e) {
    return e.Number();
  }
  return 0;
}

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(OfflineBackend, ConnectsAndAnswersFromTheFile) {
  Use(SmallServer().Finish());
  auto s = Connected();
  EXPECT_EQ(s->Name(), "ANY NAME");  // the name reads back as set, whatever the file's
  EXPECT_TRUE(s->LoginSecure());
  EXPECT_EQ(s->Login(), "CORP\\tester");
  EXPECT_TRUE(s->VerifyConnection(2));
  EXPECT_TRUE(s->IsSysadmin());
  std::vector<std::string> names;
  auto e = s->Databases().Enumerate();
  while (auto d = e->Next()) names.push_back(d->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"master", "pubs"}));
}

TEST_F(OfflineBackend, LoginsArePasswordChecked) {
  Use(SmallServer().Finish());
  struct Case {
    const char* login;
    const char* password;
    int32_t number;  // 0: accepted
    bool sysadmin;
  } cases[] = {
      {"sa", "right", 0, true},
      {"SA", "right", 0, true},  // login names compare without regard to case
      {"sa", "wrong", err::FromServerNative(18456), false},
      {"sa", "", err::FromServerNative(18456), false},
      {"ann", "ann's", 0, false},
      {"nobody", "right", err::FromServerNative(18456), false},
      {"", "", err::FromServerNative(18456), false},
  };
  for (const auto& c : cases) {
    ReleaseServerConnection();
    std::shared_ptr<SQLServer> s;
    EXPECT_EQ(NumberOf([&] { s = Connected(false, c.login, c.password); }), c.number) << c.login << "/" << c.password;
    if (c.number != 0) {
      EXPECT_FALSE(ServerConnection()->VerifyConnection(2));
      EXPECT_EQ(NumberOf([&] { ServerConnection()->IsSysadmin(); }), kNotConnected);
      continue;
    }
    EXPECT_EQ(s->IsSysadmin(), c.sysadmin) << c.login;
  }
}

TEST_F(OfflineBackend, TrustedConnectionsCanBeRefused) {
  auto b = SmallServer();
  b.meta().connection.refuse_trusted = true;
  Use(b.Finish());
  EXPECT_EQ(NumberOf([&] { Connected(true); }), err::FromServerNative(18452));
  EXPECT_EQ(StandardMessage(err::FromServerNative(18452)), "Login failed: the login is from an untrusted domain.");
}

// A snapshot cannot check a Microsoft Entra sign-in: it reads as the trusted login, with
// no SQL login asked for, and is refused where a trusted one is.
TEST_F(OfflineBackend, AnEntraSignInReadsAsTheTrustedLogin) {
  Use(SmallServer().Finish());
  for (const SignIn& sign_in : {SignIn{EntraMethod::kManagedIdentity, {}},
                                SignIn{EntraMethod::kNone, {TokenSource::Kind::kFile, "/nowhere/token"}}}) {
    ReleaseServerConnection();
    auto s = ServerConnection();
    s->SetName("ANY NAME");
    s->SetLoginSecure(false);
    s->SetSignIn(sign_in);
    s->Connect();
    EXPECT_EQ(s->Login(), "CORP\\tester");
    EXPECT_TRUE(s->IsSysadmin());
  }
  auto b = SmallServer();
  b.meta().connection.refuse_trusted = true;
  Use(b.Finish());
  auto s = ServerConnection();
  s->SetLoginSecure(false);
  s->SetSignIn({EntraMethod::kIntegrated, {}});
  EXPECT_EQ(NumberOf([&] { s->Connect(); }), err::FromServerNative(18452));
}

TEST_F(OfflineBackend, MissingOrBrokenFileFailsOnConnect) {
  ConfigureBackend({(Dir() / "missing.json").string()});
  EXPECT_EQ(NumberOf([&] { Connected(); }), err::kFileNotFound);
  // Reading the name back and the sysadmin test still behave.
  EXPECT_EQ(ServerConnection()->Name(), "ANY NAME");
  EXPECT_EQ(NumberOf([&] { ServerConnection()->IsSysadmin(); }), kNotConnected);

  ReleaseServerConnection();
  const std::string text = SnapshotText(SmallServer().Finish());
  std::ofstream(Dir() / "cut.json", std::ios::binary) << text.substr(0, text.size() / 2);
  ConfigureBackend({(Dir() / "cut.json").string()});
  EXPECT_EQ(NumberOf([&] { Connected(); }), kSnapshotDamaged);
  EXPECT_EQ(StandardMessage(kSnapshotDamaged), "The snapshot file is damaged or is not a snapshot file.");
}

TEST_F(OfflineBackend, PackageQueriesAnsweredFromMsdb) {
  Use(SmallServer().Finish());
  auto s = Connected();
  QueryResults probe = s->ExecuteWithResults(PackageQueries::kProbe);
  ASSERT_EQ(probe.Rows(), 1);
  EXPECT_EQ(probe.GetColumnString(1, 1), "1");
  QueryResults list = s->ExecuteWithResults(PackageQueries::kList);
  ASSERT_EQ(list.Rows(), 2);  // distinct names
  EXPECT_EQ(list.GetColumnString(1, 1), "Export");
  EXPECT_EQ(list.GetColumnString(2, 1), "Zipped");
  EXPECT_EQ(NumberOf([&] { s->ExecuteWithResults("SELECT 42"); }), kQueryNotAnswered);
}

TEST_F(OfflineBackend, QueriesOfTheFileWinOverDerivedAnswers) {
  auto b = SmallServer();
  catalog::ResultSet zero({{"x", catalog::ColumnType::kInt}});
  zero.AppendInt(0);
  b.meta().queries.push_back({PackageQueries::kProbe, zero});
  Use(b.Finish());
  EXPECT_EQ(Connected()->ExecuteWithResults(PackageQueries::kProbe).GetColumnString(1, 1), "0");
}

TEST_F(OfflineBackend, PackageSavesTheNewestVersionByteForByte) {
  Use(SmallServer().Finish());
  auto p = CreatePackage2();
  p->LoadFromSQLServer("ANY", "", "", 256, "", "", "", "Export");
  const auto out = Dir() / "Export.dts";
  p->SaveToStorageFile(out.string(), "", "", true);
  p->UnInitialize();
  Bytes expected = kCompound;
  expected.push_back('2');
  EXPECT_EQ(FileText(out), std::string(expected.begin(), expected.end()));

  // A given id and version load that version.
  auto old = CreatePackage2();
  old->LoadFromSQLServer("ANY", "sa", "right", 0, "", "{aa}", "{v1}", "Export");
  old->SaveToStorageFile(out.string(), "", "", true);
  EXPECT_EQ(FileText(out).back(), '1');
}

TEST_F(OfflineBackend, PackageThatIsNotACompoundFileIsNotSaved) {
  Use(SmallServer().Finish());
  auto p = CreatePackage2();
  p->LoadFromSQLServer("ANY", "", "", 256, "", "", "", "Zipped");
  const auto out = Dir() / "Zipped.dts";
  EXPECT_EQ(NumberOf([&] { p->SaveToStorageFile(out.string(), "", "", true); }), err::kPackageWrongVersion);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(OfflineBackend, PackageErrors) {
  Use(SmallServer().Finish());
  auto p = CreatePackage2();
  EXPECT_EQ(NumberOf([&] { p->SaveToStorageFile((Dir() / "x.dts").string(), "", "", true); }), kPackageNotLoaded);
  EXPECT_EQ(NumberOf([&] { p->LoadFromSQLServer("ANY", "", "", 256, "", "", "", "NoSuch"); }), err::kObjectNotFound);
  EXPECT_EQ(NumberOf([&] { p->LoadFromSQLServer("ANY", "sa", "wrong", 0, "", "", "", "Export"); }),
            err::FromServerNative(18456));
  EXPECT_NO_THROW(p->UnInitialize());
}

TEST_F(OfflineBackend, UserTestFollowsSidsAndOwnership) {
  Use(SmallServer().Finish());
  auto s = Connected(false, "ann", "ann's");  // not a sysadmin
  std::shared_ptr<Database> pubs, master;
  auto e = s->Databases().Enumerate();
  while (auto d = e->Next()) (d->Name() == "pubs" ? pubs : master) = d;
  EXPECT_TRUE(pubs->IsUser("ann"));
  EXPECT_TRUE(pubs->IsUser("ANN"));
  EXPECT_FALSE(pubs->IsUser("bob"));
  EXPECT_TRUE(pubs->IsUser("sa"));  // owns the database
  EXPECT_FALSE(master->IsUser("ann"));
}

// A database's rows go to the first connection that builds its model; the user check still
// answers afterwards, and a later connection reads them from the file again.
TEST_F(OfflineBackend, ADatabaseReadOnceMoreAfterItsRowsWereHandedOver) {
  Use(SmallServer().Finish());
  auto table_names = [](const std::shared_ptr<Database>& db) {
    std::vector<std::string> names;
    auto e = db->Tables().Enumerate();
    while (auto t = e->Next()) names.push_back(t->Name());
    return names;
  };
  auto pubs_of = [](const std::shared_ptr<SQLServer>& server) {
    std::shared_ptr<Database> pubs;
    auto e = server->Databases().Enumerate();
    while (auto d = e->Next())
      if (d->Name() == "pubs") pubs = d;
    return pubs;
  };
  const std::vector<std::string> both = {"authors", "titles"};
  auto s = Connected(false, "ann", "ann's");
  auto pubs = pubs_of(s);
  ASSERT_TRUE(pubs);
  EXPECT_EQ(table_names(pubs), both);
  EXPECT_TRUE(pubs->IsUser("ann"));
  EXPECT_FALSE(pubs->IsUser("bob"));
  s->DisConnect();
  s->Connect();
  EXPECT_EQ(table_names(pubs_of(s)), both);
  ReleaseServerConnection();
  EXPECT_EQ(table_names(pubs_of(Connected())), both);
}

TEST_F(OfflineBackend, DeclaredFaultsFailTheirOperations) {
  auto b = SmallServer();
  b.meta().faults = {
      {"Connect", err::FromServerNative(17), 0, 1},
      {"IsSysadmin", static_cast<int32_t>(0x80040005u), 1, 1},
      {"Databases.Enumerate", err::kObjectNotFound, 0, 1},
      {"pubs.Tables.titles.Script", err::FromServerNative(229), 0, 0},
      {"Package.Load:Export", err::FromServerNative(4060), 0, 1},
      {"Application.ServerGroups", err::kDeviceIO, 0, 1},
  };
  Use(b.Finish());
  EXPECT_EQ(NumberOf([&] { Connected(); }), err::FromServerNative(17));
  EXPECT_EQ(StandardMessage(err::FromServerNative(17)), "The server does not exist or access was denied.");
  auto s = ServerConnection();
  EXPECT_NO_THROW(s->Connect());  // the retry succeeds
  EXPECT_TRUE(s->IsSysadmin());
  EXPECT_EQ(NumberOf([&] { s->IsSysadmin(); }), static_cast<int32_t>(0x80040005u));
  EXPECT_TRUE(s->IsSysadmin());
  EXPECT_EQ(NumberOf([&] { s->Databases().Enumerate(); }), err::kObjectNotFound);
  std::shared_ptr<Database> pubs;
  auto e = s->Databases().Enumerate();
  while (auto d = e->Next())
    if (d->Name() == "pubs") pubs = d;
  ASSERT_NE(pubs, nullptr);
  auto tables = pubs->Tables().Enumerate();
  int failed = 0, scripted = 0;
  while (auto t = tables->Next()) {
    for (int i = 0; i < 2; ++i) {  // "times": 0 fails every call
      const int32_t n = NumberOf([&] { t->Script(ScriptType::Tables, 0); });
      (n == 0 ? scripted : failed) += 1;
      if (n != 0) {
        EXPECT_EQ(t->Name(), "titles");
      }
    }
  }
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(scripted, 2);

  auto p = CreatePackage2();
  EXPECT_EQ(NumberOf([&] { p->LoadFromSQLServer("ANY", "", "", 256, "", "", "", "Export"); }),
            err::FromServerNative(4060));
  EXPECT_NO_THROW(p->LoadFromSQLServer("ANY", "", "", 256, "", "", "", "Export"));

  auto app = CreateApplication();
  EXPECT_EQ(NumberOf([&] { app->ServerGroups(); }), err::kDeviceIO);
  EXPECT_EQ(app->ServerGroups().size(), 1u);
}

TEST_F(OfflineBackend, PackageQueriesFailOneByOne) {
  auto b = SmallServer();
  b.meta().faults = {{"ExecuteWithResults:list", err::FromServerNative(208), 0, 1}};
  Use(b.Finish());
  auto s = Connected();
  EXPECT_NO_THROW(s->ExecuteWithResults(PackageQueries::kProbe));
  EXPECT_EQ(NumberOf([&] { s->ExecuteWithResults(PackageQueries::kList); }), err::FromServerNative(208));
  EXPECT_EQ(s->ExecuteWithResults(PackageQueries::kList).Rows(), 2);
}

TEST_F(OfflineBackend, FaultCountersLastAcrossConnectionObjects) {
  auto b = SmallServer();
  b.meta().faults = {{"Connect", err::FromServerNative(18456), 0, 1}};
  Use(b.Finish());
  EXPECT_NE(NumberOf([&] { Connected(); }), 0);
  ReleaseServerConnection();
  EXPECT_NO_THROW(Connected());  // a new object, the same file: the fault was used up
  // Configuring the backend again reads the file afresh, with fresh counters.
  ReleaseServerConnection();
  ConfigureBackend({(Dir() / "server.json").string()});
  EXPECT_NE(NumberOf([&] { Connected(); }), 0);
}

TEST_F(OfflineBackend, DatabaseWithoutRowsIsObjectNotFound) {
  auto b = SmallServer();
  b.Server("databases").Set("database_id", 9).Set("name", "vanished");
  Use(b.Finish());
  auto s = Connected();
  std::shared_ptr<Database> gone;
  auto e = s->Databases().Enumerate();
  while (auto d = e->Next())
    if (d->Name() == "vanished") gone = d;
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(NumberOf([&] { gone->Tables().Count(); }), err::kObjectNotFound);
  EXPECT_EQ(NumberOf([&] { gone->IsUser("sa"); }), err::kObjectNotFound);
}

TEST_F(OfflineBackend, ReleaseMakesANewObjectAndDisconnectsTheOld) {
  Use(SmallServer().Finish());
  auto first = Connected();
  ReleaseServerConnection();
  EXPECT_FALSE(first->VerifyConnection(2));
  EXPECT_EQ(NumberOf([&] { first->Databases().Count(); }), kNotConnected);
  auto second = ServerConnection();
  EXPECT_NE(second, first);
  EXPECT_EQ(second, ServerConnection());  // one shared object until the next release
  EXPECT_FALSE(second->VerifyConnection(2));
  EXPECT_EQ(second->Name(), "");
}

TEST_F(OfflineBackend, RelativePathHoldsAfterTheCurrentDirectoryChanges) {
  WriteSnapshotFile(Dir() / "server.json", SmallServer().Finish());
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(Dir());
  ConfigureBackend({"server.json"});
  std::filesystem::current_path(std::filesystem::temp_directory_path());  // as the run does
  std::shared_ptr<SQLServer> s;
  std::unique_ptr<Package2> p;
  const int32_t connect = NumberOf([&] { s = Connected(); });
  const int32_t load = NumberOf([&] {
    p = CreatePackage2();
    p->LoadFromSQLServer("ANY", "", "", 256, "", "", "", "Export");
  });
  std::filesystem::current_path(before);
  EXPECT_EQ(connect, 0);
  EXPECT_EQ(load, 0);
  EXPECT_EQ(CurrentBackendSettings().snapshot_path, "server.json");  // reads back as given
}

TEST_F(OfflineBackend, DisconnectAndConnectAgain) {
  Use(SmallServer().Finish());
  auto s = Connected();
  s->DisConnect();
  EXPECT_FALSE(s->VerifyConnection(2));
  s->Connect();
  EXPECT_EQ(s->Databases().Count(), 2);
  s->Close();
  EXPECT_FALSE(s->VerifyConnection(2));
}

TEST_F(OfflineBackend, ApplicationGroupsFromTheFile) {
  Use(SmallServer().Finish());
  auto groups = CreateApplication()->ServerGroups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Name, "Production");
  ASSERT_EQ(groups[0].RegisteredServers.size(), 2u);
  EXPECT_EQ(groups[0].RegisteredServers[0].Name, "SALES");
  EXPECT_TRUE(groups[0].RegisteredServers[0].UseTrustedConnection);
  EXPECT_EQ(groups[0].RegisteredServers[1].Login, "hr_reader");
  EXPECT_FALSE(groups[0].RegisteredServers[1].UseTrustedConnection);
}

}  // namespace
}  // namespace vantorel::serveradmin

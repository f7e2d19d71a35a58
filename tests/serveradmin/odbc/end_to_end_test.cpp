// The program itself, run unattended against the TDS test server serving the sample
// server, and the same run offline from the sample file: the same files, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <variant>
#include <vector>

#include <sys/wait.h>

#include "catalog_fixture.h"
#include "snapshot_catalog.h"
#include "sql_browser.h"

namespace vantorel::livetest {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = fs::path(VANTOREL_BINARY_DIR) / "src/vantorel";
const fs::path kSample = fs::path(VANTOREL_SOURCE_DIR) / "examples/sample-server.json";

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file of a directory by name; the log as its lines without timestamps, each ended
// by "\n".
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string text = Slurp(e.path());
    const std::string name = e.path().filename().string();
    if (name.size() > 8 && name.substr(name.size() - 8) == "_Log.txt") {
      std::string stripped;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto tab = line.find('\t');
        stripped += (tab == std::string::npos ? line : line.substr(tab + 1)) + "\n";
      }
      text = stripped;
    }
    out[name] = text;
  }
  return out;
}

std::string LogOf(const fs::path& dir) {
  for (const auto& [name, text] : Files(dir))
    if (name.size() > 8 && name.substr(name.size() - 8) == "_Log.txt") return text;
  return {};
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    ASSERT_TRUE(fs::exists(kSample)) << kSample;
    dir_ = fs::temp_directory_path() / ("vantorel-e2e-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sample_ = serveradmin::ReadSnapshotFile(kSample);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Serve(const std::string& address = "127.0.0.1") {
    tds::ServerOptions o;
    o.address = address;
    o.accept_login = tds::SnapshotLoginCheck(sample_);
    peer_ = std::make_unique<CatalogPeer>(tds::CatalogFromSnapshot(sample_), o);
  }
  // Runs the program in the test's directory (classic switch values end at the next "/",
  // so the output directory is a plain name there).
  void Run(const std::string& out, const std::string& server, const std::string& extra = {}) {
    fs::create_directories(dir_ / out);
    const std::string cmd = "cd '" + dir_.string() + "' && '" + kProgram.string() + "' " + extra +
                            " '/SERVER=" + server + "' /U=sa /P=sample-sa /DIR=" + out +
                            " /DB=ALL /DBA=ALL < /dev/null > " + out + ".stdout 2>&1";
    std::system(cmd.c_str());
  }
  fs::path dir_;
  serveradmin::Snapshot sample_;
  std::unique_ptr<CatalogPeer> peer_;
};

// The sample as Azure SQL Database shows it, through the TDS test server emulating that
// service (no USE of another database, no three-part names, no msdb, logins in master).
TEST_F(EndToEnd, AzureSqlDatabaseIsReadOverOneConnectionPerDatabase) {
  tds::ServedCatalog azure = tds::AzureSqlDatabaseCatalog(sample_);
  std::set<std::string> names;
  for (const auto& [name, rows] : azure.databases) names.insert(name);
  tds::ServerOptions o;
  o.accept_login = tds::SnapshotLoginCheck(sample_);
  o.database_exists = [names](const std::string& db) { return names.count(db) > 0; };
  peer_ = std::make_unique<CatalogPeer>(std::move(azure), o);
  Run("azure", peer_->Peer().HostPort());
  const std::string log = LogOf(dir_ / "azure");
  const auto files = Files(dir_ / "azure");
  for (const char* line :
       {"Connecting to: ", "Server is Azure SQL Database (EngineEdition 5)\n",
        "Skipped DTS packages: Azure SQL Database has none.\n",
        "Skipped Operators and Alerts: Azure SQL Database has none.\n",
        "Skipped SQL Agent Jobs: Azure SQL Database has none.\n",
        "Skipped Backup Devices: Azure SQL Database has none.\n", "Generating script for Server Logins:\n",
        "* Database pubs scripted.\n", "* Database Sales scripted.\n", "Ready.\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("Error: 0x"), std::string::npos) << log;
  for (const auto& [file, text] : files) {
    EXPECT_EQ(file.find("_Jobs.sql"), std::string::npos) << file;
    EXPECT_EQ(file.find("_Alerts.sql"), std::string::npos) << file;
    EXPECT_EQ(file.find("_BackupDevices.sql"), std::string::npos) << file;
    if (file.size() < 4 || file.substr(file.size() - 4) != ".sql") continue;
    // What the service refuses (T-SQL differences between SQL Server and Azure SQL Database).
    for (const char* refused :
         {"USE [", "msdb.", "master.sys.", "master.dbo.", "FROM WINDOWS", "sp_configure", "FILENAME", "HASHED",
          "TRUSTWORTHY", "DB_CHAINING", "SET RECOVERY", "ENABLE_BROKER", "sys.endpoints", "SET AUTO_CLOSE",
          "SET CURSOR_DEFAULT", "SET DATE_CORRELATION_OPTIMIZATION", "SET PAGE_VERIFY", "SINGLE_USER"})
      EXPECT_EQ(text.find(refused), std::string::npos) << file << " holds " << refused;
  }
  EXPECT_NE(log.find("* Azure SQL Database gives no password hash: each SQL login of the Logins file has an empty "
                     "password to fill in, and is not created until it is.\n"),
            std::string::npos)
      << log;
  const std::string logins = files.at("20270102." + peer_->Peer().HostPort() + "_Logins.sql");
  EXPECT_NE(logins.find("run this file connected to master (sqlcmd -d master)"), std::string::npos) << logins;
  EXPECT_NE(logins.find("DECLARE @password nvarchar(4000) = N'';"), std::string::npos) << logins;
  // The login keeps its SID, so the users of a database copied to the new server find it.
  EXPECT_NE(logins.find("N'CREATE LOGIN [app_user] WITH PASSWORD = ' + N'N''' + REPLACE(@password, N'''', N'''''') + "
                        "N'''' + N', SID = 0x"),
            std::string::npos)
      << logins;
  EXPECT_NE(logins.find("ALTER SERVER ROLE [##MS_DefinitionReader##] ADD MEMBER [app_user];"), std::string::npos)
      << logins;
  const std::string tables = files.at("20270102.Sales_Tables.sql");
  EXPECT_EQ(tables.rfind("-- Azure SQL Database: run what follows connected to database [Sales] (sqlcmd -d)", 0), 0u)
      << tables.substr(0, 300);
  const std::string database = files.at("20270102.Sales_Database.sql");
  EXPECT_NE(database.find("CREATE DATABASE [Sales] COLLATE SQL_Latin1_General_CP1_CI_AS (EDITION = 'Standard', "
                          "SERVICE_OBJECTIVE = 'S1', MAXSIZE = 250 GB);\r\nGO\r\n"),
            std::string::npos)
      << database;
  // What the database holds for itself: its configuration, its credentials (secrets to fill
  // in) and the data source of an elastic query that connects with one of them.
  for (const char* part :
       {"ALTER DATABASE SCOPED CONFIGURATION SET MAXDOP = 4;\r\n",
        "ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET MAXDOP = 2;\r\n",
        "N'CREATE DATABASE SCOPED CREDENTIAL [ArchiveReader] WITH IDENTITY = N''archive_reader'', SECRET = '",
        "CREATE EXTERNAL DATA SOURCE [OrderArchive] WITH (LOCATION = 'archive.database.windows.net', CREDENTIAL = "
        "[ArchiveReader], TYPE = RDBMS, DATABASE_NAME = 'OrderArchive');"})
    EXPECT_NE(database.find(part), std::string::npos) << part << "\n" << database;
  EXPECT_LT(database.find("-- Azure SQL Database: run what follows connected to database [Sales]"),
            database.find("ALTER DATABASE SCOPED CONFIGURATION"));
  // A contained user: its password to fill in, in the file and in the log.
  const std::string users = files.at("20270102.pubs_Users.sql");
  EXPECT_NE(users.find("DECLARE @create nvarchar(max) = N'CREATE USER [pubs_reader] WITH PASSWORD = ' + N'N''' + "
                       "REPLACE(@password"),
            std::string::npos)
      << users;
  EXPECT_NE(log.find("  * 1 of them with an empty password to fill in (the catalog gives none): each is created only "
                     "once it is filled in.\n"),
            std::string::npos)
      << log;

  // A capture of the service, run offline, is read as the same service: the same files.
  const std::string capture = "cd '" + dir_.string() + "' && '" + kProgram.string() +
                              "' '/SERVER=" + peer_->Peer().HostPort() +
                              "' /U=sa /P=sample-sa --capture=azure.json < /dev/null" + " > capture.stdout 2>&1";
  ASSERT_EQ(std::system(capture.c_str()), 0) << Slurp(dir_ / "capture.stdout");
  Run("offline", peer_->Peer().HostPort(), "'--snapshot=" + (dir_ / "azure.json").string() + "'");
  const auto offline = Files(dir_ / "offline");
  ASSERT_EQ(offline.size(), files.size()) << LogOf(dir_ / "offline");
  for (const auto& [file, text] : files) {
    ASSERT_EQ(offline.count(file), 1u) << file;
    EXPECT_TRUE(offline.at(file) == text) << file << " differs";
  }
}

// The sample as Amazon RDS shows it to its master user, who is no sysadmin: the server level
// is read as far as the service lets it, hashes are placeholders, rdsadmin is left out.
TEST_F(EndToEnd, AmazonRdsIsReadByItsMasterUser) {
  tds::ServerOptions o;
  o.accept_login = tds::SnapshotLoginCheck(sample_);
  peer_ = std::make_unique<CatalogPeer>(tds::AmazonRdsCatalog(sample_), o);
  Run("rds", peer_->Peer().HostPort());
  const std::string log = LogOf(dir_ / "rds");
  const auto files = Files(dir_ / "rds");
  for (const char* line :
       {"Server is Amazon RDS for SQL Server (database rdsadmin; the login is not a sysadmin)\n",
        "Skipped Operators and Alerts: Amazon RDS for SQL Server has none.\n",
        "Skipped Backup Devices: Amazon RDS for SQL Server has none.\n", "Generating script for SQL Agent Jobs:\n",
        "* Amazon RDS for SQL Server gives no password hash: each SQL login of the Logins file has an empty password "
        "to fill in, and is not created until it is.\n",
        "* Database pubs scripted.\n", "Ready.\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("rdsadmin:"), std::string::npos) << log;
  // No error but the sample's damaged package, which it holds on purpose.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Error: 0x", 0) == 0) {
      EXPECT_EQ(line.rfind("Error: 0x80030002", 0), 0u) << line;
    }
  const std::string stamp = "20270102.";
  EXPECT_EQ(files.count(stamp + peer_->Peer().HostPort() + "_Jobs.sql"), 1u);
  for (const auto& [file, text] : files) {
    EXPECT_EQ(file.find("rdsadmin"), std::string::npos) << file;
    EXPECT_EQ(text.find(" HASHED"), std::string::npos) << file;
  }
  const std::string logins = files.at(stamp + peer_->Peer().HostPort() + "_Logins.sql");
  // A login is kept where it exists: without its password it could not be made again.
  EXPECT_EQ(logins.find("DROP LOGIN [app_user]"), std::string::npos) << logins;
  EXPECT_NE(logins.find("DECLARE @create nvarchar(max) = N'CREATE LOGIN [app_user] WITH PASSWORD = ' + N'N''' + "
                        "REPLACE(@password, N'''', N'''''') + N'''' + N', SID = 0x93EA600E82B9EFFCFE9FFFCA19724CB5"),
            std::string::npos)
      << logins;
  EXPECT_NE(logins.find("CREATE LOGIN [CORP\\dba] FROM WINDOWS"), std::string::npos) << logins;
}

// The batches of a script as sqlcmd sends them: split on the lines that are GO.
std::vector<std::string> Batches(const std::string& text) {
  std::vector<std::string> out(1);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string word = line;
    word.erase(0, word.find_first_not_of(" \t"));
    word.erase(word.find_last_not_of(" \t") + 1);
    if (word == "GO" || word == "go") {
      out.emplace_back();
      continue;
    }
    out.back() += line + "\n";
  }
  return out;
}

// The lines of a script that are not comments.
std::string Statements(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line.compare(at, 2, "--") == 0) continue;
    out += line + "\n";
  }
  return out;
}

// The sample as Azure SQL Managed Instance shows it, through the TDS test server emulating
// that service; then every batch of every script the run wrote is sent to a server that
// refuses what the service refuses, and none may fail.
TEST_F(EndToEnd, ManagedInstanceScriptsRunOnTheService) {
  tds::ServerOptions o;
  o.accept_login = tds::SnapshotLoginCheck(sample_);
  peer_ = std::make_unique<CatalogPeer>(tds::ManagedInstanceCatalog(sample_), o);
  Run("mi", peer_->Peer().HostPort());
  const std::string log = LogOf(dir_ / "mi");
  const auto files = Files(dir_ / "mi");
  for (const char* line : {"Server is Azure SQL Managed Instance (EngineEdition 8)\n",
                           "Skipped Backup Devices: Azure SQL Managed Instance has none.\n",
                           "Generating script for SQL Agent Jobs:\n", "Generating script for Server Logins:\n",
                           "* Database pubs scripted.\n", "* Database Sales scripted.\n", "Ready.\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // No error but the sample's damaged package, which it holds on purpose.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Error: 0x", 0) == 0) {
      EXPECT_EQ(line.rfind("Error: 0x80030002", 0), 0u) << line;
    }

  tds::CatalogResponder service(tds::ManagedInstanceCatalog(sample_));
  size_t sent = 0;
  for (const auto& [file, text] : files) {
    EXPECT_EQ(file.find("_BackupDevices.sql"), std::string::npos) << file;
    if (file.size() < 4 || file.substr(file.size() - 4) != ".sql") continue;
    for (const std::string& batch : Batches(text)) {
      tds::Request r;
      r.sql = batch;
      r.database = "master";
      r.login = "sa";
      const tds::Reply reply = service.Answer(r);
      ++sent;
      for (const auto& item : reply.items)
        if (const auto* m = std::get_if<tds::ServerMessage>(&item); m && m->is_error)
          ADD_FAILURE() << file << ": " << m->number << " " << m->text << "\n" << batch;
    }
    // What the service refuses (T-SQL differences between SQL Server & Azure SQL Managed
    // Instance), also where the emulation would not see it (in dynamic SQL).
    const std::string statements = Statements(text);
    for (const char* refused :
         {"FILENAME", "LOG ON", "CONTAINMENT = PARTIAL\r\n", "FROM WINDOWS", "sp_addumpdevice", "SET AUTO_CLOSE",
          "SET PAGE_VERIFY", "SET RECOVERY SIMPLE", "SET RECOVERY BULK_LOGGED", "ENABLE_BROKER", "SINGLE_USER",
          "RESTRICTED_USER", "SET READ_ONLY", "sp_add_alert", "sp_add_proxy", "N'CmdExec'"})
      EXPECT_EQ(statements.find(refused), std::string::npos) << file << " holds " << refused;
  }
  EXPECT_GT(sent, 100u);

  const std::string stamp = "20270102.";
  const std::string logins = files.at(stamp + peer_->Peer().HostPort() + "_Logins.sql");
  for (const char* part : {"    CREATE LOGIN [dba@contoso.com] FROM EXTERNAL PROVIDER;\r\n",
                           "    CREATE LOGIN [Sales Team] FROM EXTERNAL PROVIDER;\r\n",
                           "ALTER LOGIN [Sales Team] WITH DEFAULT_DATABASE = [Sales];"})
    EXPECT_NE(logins.find(part), std::string::npos) << part << "\n" << logins;
  const std::string users = files.at(stamp + "Sales_Users.sql");
  for (const char* part :
       {"    CREATE USER [Sales Team] FROM LOGIN [Sales Team] WITH DEFAULT_SCHEMA = [sales];\r\n",
        "    CREATE USER [auditor@contoso.com] FROM EXTERNAL PROVIDER WITH DEFAULT_SCHEMA = [dbo];\r\n",
        "ALTER ROLE [db_datareader] ADD MEMBER [auditor@contoso.com];\r\n"})
    EXPECT_NE(users.find(part), std::string::npos) << part << "\n" << users;
  const std::string database = files.at(stamp + "Sales_Database.sql");
  EXPECT_NE(database.find("IF DB_ID(N'Sales') IS NULL\r\nCREATE DATABASE [Sales] COLLATE "), std::string::npos)
      << database;
  EXPECT_NE(database.find("-- Filegroup [Sales_InMemory] is memory-optimized: not made here, nor its containers;"),
            std::string::npos)
      << database;

  // The service's forms pass the grammar check as the box server's do (where the checker is
  // installed; the grammar tests say when it is not).
  const fs::path checker = fs::path(VANTOREL_SOURCE_DIR) / "tools/tsql_grammar";
  if (std::system("command -v node >/dev/null 2>&1") == 0 &&
      fs::exists(checker / "node_modules/antlr4ts-sql/package.json")) {
    const std::string check = "cd '" + (dir_ / "mi").string() + "' && node '" + (checker / "check.js").string() +
                              "' *.sql > ../grammar.out 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << Slurp(dir_ / "grammar.out");
  }
}

// The whole instance on RDS as its master user sees it: what the service has none of is
// skipped, what the login may not read in msdb is a warning and the rest is scripted, the
// server's settings are a comment for the parameter group, the service's own procedure in
// msdb is left out; the run ends with "Ready." and tells the scheduler what was not read.
TEST_F(EndToEnd, AmazonRdsDegradesWhatItsMasterUserMayNotRead) {
  tds::ServerOptions o;
  o.accept_login = tds::SnapshotLoginCheck(sample_);
  peer_ = std::make_unique<CatalogPeer>(tds::AmazonRdsCatalog(sample_), o);
  const std::string host = peer_->Peer().HostPort();
  Run("rds", host, "--instance=ALL");
  const std::string log = LogOf(dir_ / "rds");
  const auto files = Files(dir_ / "rds");
  const std::string proxies = "msdb.dbo.sysproxies, msdb.dbo.sysproxysubsystem and msdb.dbo.sysproxylogin";
  const std::string job_left_out =
      "The SQL Agent job [Nightly backup] is not scripted: its step [Report failure] runs under a proxy, and the "
      "proxies were not read (the login may not select from " +
      proxies + ").";
  const std::string proxies_unread =
      "The SQL Agent proxies were not read: the login may not select from " + proxies + ".";
  for (const std::string& line :
       {"Generating script for SQL Agent Jobs:\nWarning: " + job_left_out + "\n",
        "Generating script for Credentials and Proxies:\nWarning: " + proxies_unread + "\n",
        std::string("Skipped Endpoints: Amazon RDS for SQL Server has none.\n"),
        std::string("Skipped Server Triggers: Amazon RDS for SQL Server has none.\n"),
        std::string("Generating script for the Server Configuration:\n"), std::string("Ready.\n")})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  const std::string stamp = "20270102.";
  const std::string jobs = files.at(stamp + host + "_Jobs.sql");
  EXPECT_EQ(jobs.find("Nightly backup"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("Index maintenance"), std::string::npos) << jobs;
  EXPECT_EQ(files.at(stamp + host + "_Credentials.sql").find("sp_add_proxy"), std::string::npos);
  const std::string configuration = files.at(stamp + host + "_Configuration.sql");
  EXPECT_NE(configuration.find("the DB parameter group of the RDS instance"), std::string::npos) << configuration;
  EXPECT_EQ(configuration.find("EXEC "), std::string::npos) << configuration;
  EXPECT_EQ(configuration.find("RECONFIGURE"), std::string::npos) << configuration;
  for (const char* kind : {"_Endpoints.sql", "_ServerTriggers.sql"})
    EXPECT_EQ(files.count(stamp + host + kind), 0u) << kind;
  for (const auto& [file, text] : files)
    EXPECT_EQ(text.find("rds_set_system_database_sync_objects"), std::string::npos) << file;
  EXPECT_EQ(files.count(stamp + "msdb_Procs.sql"), 1u);
  const std::string told = Slurp(dir_ / "rds.stdout");
  // Each on stderr too; the status line is the error's, of the package the sample holds
  // damaged on purpose.
  for (const std::string& warning : {job_left_out, proxies_unread})
    EXPECT_NE(told.find("vantorel: warning: " + warning + "\n"), std::string::npos) << told;

  // A capture keeps what the login could not read: its offline run writes the same files
  // and the same warnings.
  const std::string capture = "cd '" + dir_.string() + "' && '" + kProgram.string() + "' '/SERVER=" + host +
                              "' /U=sa /P=sample-sa --capture=rds.json < /dev/null > capture.stdout 2>&1";
  ASSERT_EQ(std::system(capture.c_str()), 0) << Slurp(dir_ / "capture.stdout");
  Run("offline", host, "--instance=ALL '--snapshot=" + (dir_ / "rds.json").string() + "'");
  const auto offline = Files(dir_ / "offline");
  ASSERT_EQ(offline.size(), files.size()) << LogOf(dir_ / "offline");
  for (const auto& [file, text] : files) {
    ASSERT_EQ(offline.count(file), 1u) << file;
    EXPECT_TRUE(offline.at(file) == text) << file << " differs";
  }
}

// The sample as Google Cloud SQL shows it to its administrator, who is no sysadmin: the
// service's role is not scripted, every server-level GRANT names it as the grantor, hashes
// are placeholders and the server's settings are a comment for the database flags.
TEST_F(EndToEnd, GoogleCloudSqlIsReadByItsAdministrator) {
  tds::ServerOptions o;
  o.accept_login = tds::SnapshotLoginCheck(sample_);
  peer_ = std::make_unique<CatalogPeer>(tds::GoogleCloudSqlCatalog(sample_), o);
  const std::string host = peer_->Peer().HostPort();
  Run("cloudsql", host, "--instance=configuration");
  const std::string log = LogOf(dir_ / "cloudsql");
  const auto files = Files(dir_ / "cloudsql");
  for (const char* line : {"Server is Google Cloud SQL for SQL Server (server role CustomerDbRootRole)\n",
                           "* Google Cloud SQL for SQL Server gives no password hash: each SQL login of the Logins "
                           "file has an empty password to fill in, and is not created until it is.\n",
                           "Ready.\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find(": CustomerDbRootRole\n"), std::string::npos) << log;
  const std::string stamp = "20270102." + host;
  const std::string logins = files.at(stamp + "_Logins.sql");
  EXPECT_EQ(logins.find("CREATE SERVER ROLE [CustomerDbRootRole]"), std::string::npos) << logins;
  EXPECT_EQ(logins.find(" HASHED"), std::string::npos) << logins;
  size_t grants = 0;
  std::istringstream lines(logins);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("GRANT ", 0) != 0) continue;
    ++grants;
    EXPECT_TRUE(line.ends_with(" AS [CustomerDbRootRole];")) << line;
  }
  EXPECT_GT(grants, 0u) << logins;
  const std::string configuration = files.at(stamp + "_Configuration.sql");
  EXPECT_NE(configuration.find("the database flags of the instance"), std::string::npos) << configuration;
  EXPECT_EQ(configuration.find("EXEC "), std::string::npos) << configuration;
}

TEST_F(EndToEnd, LiveAndSnapshotRunsWriteTheSameFiles) {
  Serve();
  const std::string name = peer_->Peer().HostPort();
  Run("offline", name, "'--snapshot=" + kSample.string() + "'");
  Run("live", name);
  const auto offline = Files(dir_ / "offline");
  const auto live = Files(dir_ / "live");
  ASSERT_GT(offline.size(), 20u) << LogOf(dir_ / "offline");
  ASSERT_EQ(live.size(), offline.size()) << LogOf(dir_ / "live");
  for (const auto& [file, text] : offline) {
    ASSERT_EQ(live.count(file), 1u) << file;
    EXPECT_TRUE(live.at(file) == text) << file << " differs";
  }
  EXPECT_NE(LogOf(dir_ / "live").find("Ready."), std::string::npos);
}

// Reference data read live, its rows streamed off the wire, writes the file the snapshot's
// rows write; a live capture keeps the rows the snapshot holds.
TEST_F(EndToEnd, LiveRowsScriptAsTheSnapshotsAndACaptureKeepsThem) {
  Serve();
  const std::string name = peer_->Peer().HostPort();
  Run("offline", name, "'--snapshot=" + kSample.string() + "' '--data=ref.*'");
  Run("live", name, "'--data=ref.*'");
  const auto offline = Files(dir_ / "offline");
  const auto live = Files(dir_ / "live");
  const auto data = std::find_if(offline.begin(), offline.end(),
                                 [](const auto& f) { return f.first.find(".Sales_Data.sql") != std::string::npos; });
  ASSERT_NE(data, offline.end()) << LogOf(dir_ / "offline");
  ASSERT_EQ(live.count(data->first), 1u) << LogOf(dir_ / "live");
  EXPECT_TRUE(live.at(data->first) == data->second);
  EXPECT_NE(data->second.find("INSERT INTO [ref].[type_samples]"), std::string::npos);

  const std::string cmd = "cd '" + dir_.string() + "' && '" + kProgram.string() + "' '/SERVER=" + name +
                          "' /U=sa /P=sample-sa --capture=cap.json '--data=ref.*' < /dev/null > capture.stdout 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir_ / "capture.stdout");
  const serveradmin::Snapshot got = serveradmin::ReadSnapshotFile(dir_ / "cap.json");
  ASSERT_EQ(got.table_rows.size(), sample_.table_rows.size());
  for (const serveradmin::SnapshotTableRows& t : got.table_rows) {
    const serveradmin::SnapshotTableRows* want = sample_.FindTableRows(t.database, t.schema, t.table);
    ASSERT_NE(want, nullptr) << t.table;
    EXPECT_EQ(t.variant, want->variant) << t.table;
    ASSERT_EQ(t.rows.RowCount(), want->rows.RowCount()) << t.table;
    for (size_t r = 0; r < t.rows.RowCount(); ++r)
      for (size_t c = 0; c < t.rows.ColumnCount(); ++c) {
        const size_t k = size_t(want->rows.ColumnIndex(t.rows.columns()[c].name));
        EXPECT_EQ(t.rows.IsNull(r, c), want->rows.IsNull(r, k)) << t.table << " " << r << " " << c;
        EXPECT_EQ(t.rows.Text(r, c), want->rows.Text(r, k)) << t.table << " " << r << " " << c;
      }
  }
}

// --capture: a read that fails ends the program with status 1 and one line on stderr
// naming what failed; no file is left at the capture's name or beside it.
TEST_F(EndToEnd, ACaptureThatFailsSaysWhatAndWritesNothing) {
  Serve();
  auto capture = [&]() {
    const std::string cmd = "cd '" + dir_.string() + "' && '" + kProgram.string() +
                            "' '/SERVER=" + peer_->Peer().HostPort() +
                            "' /U=sa /P=sample-sa --capture=cap.json < /dev/null > capture.stdout 2> capture.stderr";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  tds::Faults f;
  f.fail_text = "USE [pubs]";
  f.fail_native = 1205;
  peer_->Server().SetFaults(f);
  EXPECT_EQ(capture(), 1);
  const std::string err = Slurp(dir_ / "capture.stderr");
  EXPECT_EQ(err.rfind("vantorel: capture failed: database pubs could not be read", 0), 0u) << err;
  EXPECT_NE(err.find("no capture was written to cap.json"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(Slurp(dir_ / "capture.stdout").find("Capture written"), std::string::npos);
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().rfind("cap.json", 0), std::string::npos) << e.path();

  peer_->Server().SetFaults({});
  EXPECT_EQ(capture(), 0) << Slurp(dir_ / "capture.stderr");
  EXPECT_NE(Slurp(dir_ / "capture.stdout").find("Capture written to cap.json"), std::string::npos);
  EXPECT_EQ(serveradmin::ReadSnapshotFile(dir_ / "cap.json").databases.size(), sample_.databases.size());
}

// A login that is not db_owner cannot read the dependencies between modules: the log says so
// for each database before its files, and the Views file's first script says so too.
TEST_F(EndToEnd, ALeastPrivilegeLoginIsToldWhatItCouldNotRead) {
  Serve();
  peer_->Responder().Update([](tds::ServedCatalog& c) { c.db_owner = false; });
  Run("live", peer_->Peer().HostPort());
  const std::string log = LogOf(dir_ / "live");
  EXPECT_NE(log.find("Ready."), std::string::npos) << log;
  const std::string gap =
      "  The login could not read sys.sql_expression_dependencies of Sales: its views, "
      "functions and procedures are scripted in the order the server made them.\n";
  const auto at = log.find(gap);
  ASSERT_NE(at, std::string::npos) << log;
  const auto heading = log.find(": Sales\n");  // the database's own line
  EXPECT_LT(heading, at) << log;
  EXPECT_LT(at, log.find("Generating scripts for", heading)) << log;
  const auto files = Files(dir_ / "live");
  const auto views = std::find_if(files.begin(), files.end(),
                                  [](const auto& f) { return f.first.find(".Sales_Views.sql") != std::string::npos; });
  ASSERT_NE(views, files.end());
  EXPECT_NE(views->second.find("could not read sys.sql_expression_dependencies"), std::string::npos);
}

TEST_F(EndToEnd, NamedInstanceThroughTheBrowser) {
  std::unique_ptr<tds::SqlBrowser> browser;
  std::string address;
  for (int attempt = 0; attempt < 5 && !browser; ++attempt) {
    address = RandomLoopbackAddress();
    try {
      Serve(address);
      auto b = std::make_unique<tds::SqlBrowser>(address, 1434);
      b->AddInstance("SAMPLE", peer_->Server().Port());
      b->Start();
      browser = std::move(b);
    } catch (const std::runtime_error&) {
      peer_.reset();
    }
  }
  ASSERT_TRUE(browser);
  const std::string name = address + "\\SAMPLE";
  Run("offline", name, "'--snapshot=" + kSample.string() + "'");
  Run("live", name);
  const auto offline = Files(dir_ / "offline");
  const auto live = Files(dir_ / "live");
  ASSERT_GT(offline.size(), 20u) << LogOf(dir_ / "offline");
  EXPECT_EQ(live, offline) << LogOf(dir_ / "live");
  EXPECT_GE(browser->QueryCount(), 1);
}

TEST_F(EndToEnd, ThroughADataSource) {
  Serve();
  // The test binary points the driver manager at its own configuration (ODBCINI); the
  // program inherits it.
  const char* ini = std::getenv("ODBCINI");
  ASSERT_NE(ini, nullptr);
  const std::string saved = Slurp(ini);
  std::ofstream(ini) << "[SampleDsn]\nDriver=FreeTDS\nServer=127.0.0.1\nPort=" << peer_->Server().Port()
                     << "\nTDS_Version=7.4\n";
  Run("offline", "SampleDsn", "'--snapshot=" + kSample.string() + "'");
  Run("live", "SampleDsn");
  std::ofstream(ini) << saved;
  const auto offline = Files(dir_ / "offline");
  ASSERT_GT(offline.size(), 20u);
  EXPECT_EQ(Files(dir_ / "live"), offline) << LogOf(dir_ / "live");
}

TEST_F(EndToEnd, RefusedLoginAndUnreachableServerAreLogged) {
  Serve();
  fs::create_directories(dir_ / "bad");
  std::system(("cd '" + dir_.string() + "' && '" + kProgram.string() + "' '/SERVER=" + peer_->Peer().HostPort() +
               "' /U=sa /P=wrong /DIR=bad /DB=ALL < /dev/null > /dev/null 2>&1")
                  .c_str());
  EXPECT_EQ(LogOf(dir_ / "bad")
                .rfind("Using Login: sa\nConnecting to: " + peer_->Peer().HostPort() +
                           "\nError: 0x80044818\tLogin failed.\nFailed to connect to the server. "
                           "Program aborted.\n",
                       0),
            0u)
      << LogOf(dir_ / "bad");
  fs::create_directories(dir_ / "unreachable");
  std::system(("cd '" + dir_.string() + "' && '" + kProgram.string() +
               "' '/SERVER=127.0.0.1,1' /U=sa /P=x /DIR=unreachable /DB=ALL < /dev/null > /dev/null 2>&1")
                  .c_str());
  EXPECT_EQ(LogOf(dir_ / "unreachable")
                .rfind("Using Login: sa\nConnecting to: 127.0.0.1,1\nError: 0x80044E29\tThe server is unavailable or "
                       "does not exist.\nFailed to connect to the server. Program aborted.\n",
                       0),
            0u)
      << LogOf(dir_ / "unreachable");
}

// Microsoft Entra sign-in through FreeTDS, the only driver here: refused before anything
// is sent (the server sees no login), with the driver to install named in the log and on
// stderr, and the run's status that of a connection that could not be made. The token is
// not even read, and shows nowhere.
TEST_F(EndToEnd, EntraSignInWithFreeTdsIsRefusedBeforeConnecting) {
  Serve();
  const std::string token = "eyJ0eXAiOiJKV1QiLCJhbGciOiJSUzI1NiJ9.eyJhdWQiOiJzcWwifQ.c2lnbmF0dXJl";
  const struct {
    std::string out, options, log_line, how;
  } cases[] = {
      {"msi", "--authentication=ActiveDirectoryMsi", "Using Microsoft Entra sign-in: ActiveDirectoryMsi\n",
       " with Microsoft Entra sign-in ActiveDirectoryMsi: "},
      {"password", "--authentication=activedirectorypassword -U dba@contoso.com",
       "Using Microsoft Entra sign-in: ActiveDirectoryPassword as dba@contoso.com\n",
       " with Microsoft Entra sign-in ActiveDirectoryPassword as dba@contoso.com: "},
      {"token", "--access-token-env=VANTOREL_TEST_TOKEN",
       "Using an access token from the environment variable VANTOREL_TEST_TOKEN\n", " with an access token: "},
  };
  for (const auto& c : cases) {
    fs::create_directories(dir_ / c.out);
    const int status =
        std::system(("cd '" + dir_.string() + "' && VANTOREL_TEST_TOKEN='" + token + "' VANTOREL_PASSWORD=entra-pw '" +
                     kProgram.string() + "' " + c.options + " --server=" + peer_->Peer().HostPort() + " -o " + c.out +
                     " -d ALL < /dev/null > " + c.out + ".stderr 2>&1")
                        .c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.out;
    const std::string log = LogOf(dir_ / c.out);
    EXPECT_EQ(log.rfind(c.log_line + "Connecting to: " + peer_->Peer().HostPort() + "\nError: 0x80045020\t", 0), 0u)
        << log;
    EXPECT_NE(log.find("Microsoft ODBC Driver 18 for SQL Server"), std::string::npos) << log;
    const std::string err = Slurp(dir_ / (c.out + ".stderr"));
    EXPECT_NE(err.find("Microsoft ODBC Driver 18 for SQL Server"), std::string::npos) << err;
    EXPECT_NE(err.find(c.how), std::string::npos) << err;
    for (const std::string& text : {log, err}) {
      EXPECT_EQ(text.find(token.substr(0, 24)), std::string::npos) << text;
      EXPECT_EQ(text.find("entra-pw"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(peer_->Server().LoginCount(), 0) << "nothing reached the server";
}

TEST_F(EndToEnd, DroppedConnectionDuringARunGoesToTheRecovery) {
  Serve();
  tds::Faults f;
  f.drop_text = "USE [pubs]";
  peer_->Server().SetFaults(f);
  Run("live", peer_->Peer().HostPort());
  const std::string log = LogOf(dir_ / "live");
  EXPECT_NE(log.find("Database 5: pubs\nError: 0x80044E31\tThe server closed the connection "
                     "unexpectedly.\nError scripting database. Resuming with next one.\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Ready."), std::string::npos) << log;
  // The databases after it were read over a new connection.
  bool sales = false;
  for (const auto& [file, text] : Files(dir_ / "live"))
    sales = sales || file.find(".Sales_Tables.sql") != std::string::npos;
  EXPECT_TRUE(sales);
  EXPECT_GE(peer_->Server().LoginCount(), 2);
}

// An estate of two live servers and a snapshot one, one live server going silent after its
// login: each of the others writes exactly what its own run writes; the silent one ends
// at the query timeout with its error, and the others are not held back by it.
TEST_F(EndToEnd, EstateWithAServerThatGoesSilent) {
  Serve();
  tds::ServerOptions o;
  o.accept_login = tds::SnapshotLoginCheck(sample_);
  CatalogPeer silent(tds::CatalogFromSnapshot(sample_), o);
  tds::Faults f;
  f.stall_text = "USE [pubs]";
  silent.Server().SetFaults(f);
  const std::string live = peer_->Peer().HostPort();
  const std::string stalls = silent.Peer().HostPort();
  for (const char* d : {"estate-live", "estate-silent", "estate-snapshot", "snapshot"})
    fs::create_directories(dir_ / d);
  std::ofstream(dir_ / "servers.txt") << "/SERVER=" << live << " /U=sa /P=sample-sa /DIR=estate-live /DB=ALL\n"
                                      << "/SERVER=" << stalls << " /U=sa /P=sample-sa /DIR=estate-silent /DB=ALL\n"
                                      << "--snapshot=" << kSample.string()
                                      << " --server=SNAP --dir=estate-snapshot --db=pubs\n";
  constexpr int kQueryTimeout = 4;
  const std::string cmd = "cd '" + dir_.string() + "' && VANTOREL_ODBC_QUERY_TIMEOUT=" + std::to_string(kQueryTimeout) +
                          " '" + kProgram.string() +
                          "' --servers=servers.txt --parallel=3 < /dev/null > estate.stdout 2> estate.stderr";
  const int rc = std::system(cmd.c_str());
  const std::string out = Slurp(dir_ / "estate.stdout");
  const std::string err = Slurp(dir_ / "estate.stderr");

  // The live and the snapshot server wrote what their single runs write.
  fs::create_directories(dir_ / "single");
  std::system(("cd '" + dir_.string() + "' && '" + kProgram.string() + "' '/SERVER=" + live +
               "' /U=sa /P=sample-sa /DIR=single /DB=ALL < /dev/null > /dev/null 2>&1")
                  .c_str());
  std::system(("cd '" + dir_.string() + "' && '" + kProgram.string() + "' '--snapshot=" + kSample.string() +
               "' --server=SNAP --dir=snapshot --db=pubs < /dev/null > /dev/null 2>&1")
                  .c_str());
  const auto single = Files(dir_ / "single");
  ASSERT_GT(single.size(), 20u);
  EXPECT_EQ(Files(dir_ / "estate-live"), single);
  EXPECT_EQ(Files(dir_ / "estate-snapshot"), Files(dir_ / "snapshot"));

  // The silent server's run gave up pubs at the timeout and went on with the others.
  const std::string log = LogOf(dir_ / "estate-silent");
  EXPECT_NE(log.find("Database 5: pubs\nError: 0x"), std::string::npos) << log;
  EXPECT_NE(log.find("Ready."), std::string::npos) << log;

  // One line per server in the list's order; the worst status is the silent server's 2.
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 2) << out << err;
  std::istringstream lines(out);
  std::vector<std::string> summary;
  for (std::string line; std::getline(lines, line);) summary.push_back(line);
  ASSERT_EQ(summary.size(), 3u) << out;
  auto field = [](const std::string& line, int n) {
    std::istringstream in(line);
    std::string cell;
    for (int i = 0; i <= n; ++i) std::getline(in, cell, '\t');
    return cell;
  };
  EXPECT_EQ(field(summary[0], 0), live);
  EXPECT_EQ(field(summary[0], 1), "status 0");
  EXPECT_EQ(field(summary[0], 2), std::to_string(single.size() - 1) + " files");
  EXPECT_EQ(field(summary[1], 0), stalls);
  EXPECT_EQ(field(summary[1], 1), "status 2");
  EXPECT_EQ(field(summary[2], 0), "SNAP");
  EXPECT_EQ(field(summary[2], 1), "status 0");
  EXPECT_NE(err.find(stalls + ": vantorel: the run on " + stalls + " finished with"), std::string::npos) << err;
  EXPECT_EQ(err.find(live + ":"), std::string::npos) << err;

  // The silent server waited out its timeout; the others ran beside it, not after it.
  const double live_seconds = std::stod(field(summary[0], 3));
  const double silent_seconds = std::stod(field(summary[1], 3));
  const double snapshot_seconds = std::stod(field(summary[2], 3));
  EXPECT_GE(silent_seconds, kQueryTimeout - 0.5);
  EXPECT_LT(live_seconds, silent_seconds);
  EXPECT_LT(snapshot_seconds, silent_seconds);
  EXPECT_GE(silent.Server().LoginCount(), 2) << "the databases after pubs were read over a new connection";
}

}  // namespace
}  // namespace vantorel::livetest

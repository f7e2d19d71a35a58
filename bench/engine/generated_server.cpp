#include "generated_server.h"

#include <utility>

#include <fmt/format.h>

#include "base/error.h"

namespace vantorel::bench {
namespace {

class Element : public ScriptObject {
 public:
  explicit Element(int i) : i_(i) {}
  std::string Name() override { return TableName(i_); }
  std::string Script(int32_t, int32_t) override { return TableText(i_); }
  bool SystemObject() override { return false; }
  bool IsFixedRole() override { return false; }
  bool AppRole() override { return false; }

 private:
  int i_;
};

class Generated : public Enumerator<ScriptObject> {
 public:
  explicit Generated(int n) : n_(n) {}
  std::shared_ptr<ScriptObject> Next() override {
    if (next_ > n_) return nullptr;
    return std::make_shared<Element>(next_++);
  }

 private:
  int n_;
  int next_ = 1;
};

class Objects : public Collection<ScriptObject> {
 public:
  explicit Objects(int n) : n_(n) {}
  int32_t Count() override { return n_; }
  std::unique_ptr<Enumerator<ScriptObject>> Enumerate() override { return std::make_unique<Generated>(n_); }

 private:
  int n_;
};

class GeneratedDatabase : public Database {
 public:
  GeneratedDatabase(std::string name, int tables) : name_(std::move(name)), tables_(tables) {}
  std::string Name() override { return name_; }
  bool SystemObject() override { return false; }
  bool IsUser(const std::string&) override { return true; }
  std::string Script(int32_t, int32_t) override { return fmt::format("CREATE DATABASE [{}]\r\nGO\r\n", name_); }
  Collection<ScriptObject>& Tables() override { return tables_; }
  Collection<ScriptObject>& Views() override { return empty_; }
  Collection<ScriptObject>& StoredProcedures() override { return empty_; }
  Collection<ScriptObject>& Rules() override { return empty_; }
  Collection<ScriptObject>& Defaults() override { return empty_; }
  Collection<ScriptObject>& Users() override { return empty_; }
  Collection<ScriptObject>& DatabaseRoles() override { return empty_; }
  Collection<ScriptObject>& UserDefinedDatatypes() override { return empty_; }
  Collection<ScriptObject>& FullTextCatalogs() override { return empty_; }

 private:
  std::string name_;
  Objects tables_;
  Objects empty_{0};
};

class OneDatabase : public Collection<Database> {
 public:
  explicit OneDatabase(std::shared_ptr<Database> db) : db_(std::move(db)) {}
  int32_t Count() override { return 1; }
  std::unique_ptr<Enumerator<Database>> Enumerate() override {
    struct E : Enumerator<Database> {
      std::shared_ptr<Database> db;
      std::shared_ptr<Database> Next() override { return std::exchange(db, nullptr); }
    };
    auto e = std::make_unique<E>();
    e->db = db_;
    return e;
  }

 private:
  std::shared_ptr<Database> db_;
};

class NoScripts : public ScriptCollection {
 public:
  std::string Script(int32_t, int32_t) override { return {}; }
  int32_t Count() override { return 0; }
};

class NoAgent : public JobServer {
 public:
  ScriptCollection& Operators() override { return none_; }
  ScriptCollection& Alerts() override { return none_; }
  ScriptCollection& Jobs() override { return none_; }

 private:
  NoScripts none_;
};

class GeneratedServer : public SQLServer {
 public:
  GeneratedServer(const std::string& database, int tables)
      : databases_(std::make_shared<GeneratedDatabase>(database, tables)) {}
  void SetName(const std::string& name) override { name_ = name; }
  std::string Name() override { return name_; }
  void SetApplicationName(const std::string&) override {}
  void SetLoginSecure(bool trusted) override { trusted_ = trusted; }
  bool LoginSecure() override { return trusted_; }
  void SetLogin(const std::string&) override {}
  std::string Login() override { return {}; }
  void SetPassword(const std::string&) override {}
  void Connect() override {}
  bool VerifyConnection(int) override { return true; }
  void Close() override {}
  void DisConnect() override {}
  bool IsSysadmin() override { return false; }
  QueryResults ExecuteWithResults(const std::string&) override { throw VError(err::kInvalidCall, "no queries"); }
  Collection<Database>& Databases() override { return databases_; }
  Collection<ScriptObject>& Logins() override { return none_; }
  Collection<ScriptObject>& BackupDevices() override { return none_; }
  vantorel::JobServer& JobServer() override { return agent_; }
  Collection<ScriptObject>& InstanceObjects(InstanceKind) override { return none_; }
  std::string InstanceOpening(InstanceKind, int32_t, int32_t) override { return {}; }
  std::string InstanceClosing(InstanceKind, int32_t, int32_t) override { return {}; }

 private:
  std::string name_ = "BENCH";
  bool trusted_ = true;
  OneDatabase databases_;
  Objects none_{0};
  NoAgent agent_;
};

}  // namespace

std::string TableName(int i) { return fmt::format("Table_{:05}", i); }

std::string TableText(int i) {
  std::string t = fmt::format(
      "/****** Object:  Table [dbo].[{0}] ******/\r\n"
      "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[{0}]') and "
      "OBJECTPROPERTY(id, N'IsUserTable') = 1)\r\ndrop table [dbo].[{0}]\r\nGO\r\n\r\n"
      "CREATE TABLE [dbo].[{0}] (\r\n",
      TableName(i));
  for (int c = 1; c <= 12; ++c) {
    t += fmt::format("\t[Column_{:02}] [nvarchar] (50) COLLATE SQL_Latin1_General_CP1_CI_AS {}NULL ,\r\n", c,
                     c == 1 ? "NOT " : "");
  }
  t += fmt::format(
      ") ON [PRIMARY]\r\nGO\r\n\r\nALTER TABLE [dbo].[{0}] ADD CONSTRAINT [PK_{0}] PRIMARY KEY CLUSTERED "
      "([Column_01]) ON [PRIMARY]\r\nGO\r\n\r\nCREATE INDEX [IX_{0}_02] ON [dbo].[{0}]([Column_02]) ON "
      "[PRIMARY]\r\nGO\r\n",
      TableName(i));
  return t;
}

std::shared_ptr<SQLServer> MakeGeneratedServer(const std::string& database, int tables) {
  return std::make_shared<GeneratedServer>(database, tables);
}

}  // namespace vantorel::bench

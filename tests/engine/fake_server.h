// An in-memory server for the engine's tests, with faults injected per operation.
//
// Every operation of the fake has a name ("IsSysadmin", "pubs.Tables.Next",
// "pubs.Tables.authors.Script", "Package.Save:Pkg1", ...). `Faults::Fail` makes the
// next calls of one operation fail with a number; `Faults::calls` records every
// operation in order, so a test can see what the run asked of the server.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serveradmin/sql_server.h"

namespace vantorel::testing {

class Faults {
 public:
  // The next `times` calls of `op` fail with `number`, after `after` calls that succeed.
  void Fail(const std::string& op, int32_t number, int times = 1, int after = 0);
  // Records the call and throws when a failure is due.
  void Check(const std::string& op);
  int Count(const std::string& op) const;
  std::vector<std::string> calls;

 private:
  struct Plan {
    int after = 0;
    int times = 0;
    int32_t number = 0;
  };
  std::map<std::string, std::deque<Plan>> plans_;
};

// "<kind> <name> t=<script type> o=<option 2>": what every fake Script returns.
std::string FakeScript(const std::string& kind, const std::string& name, int32_t type, int32_t option2);

struct FakeObject : ScriptObject {
  FakeObject(std::shared_ptr<Faults> f, std::string op_prefix, std::string kind, std::string name, bool system = false,
             bool fixed_role = false, bool app_role = false);
  std::string Name() override;
  std::string Script(int32_t script_type, int32_t option2) override;
  bool SystemObject() override;
  bool IsFixedRole() override;
  bool AppRole() override;
  bool AwaitsPassword() override { return awaits_password; }

  std::shared_ptr<Faults> faults;
  std::string prefix;  // "<collection op>.<name>"
  std::string kind;
  std::string name;
  bool system;
  bool fixed_role;
  bool app_role;
  bool awaits_password = false;  // a contained user whose script holds an empty password
};

template <class T>
class FakeCollection : public Collection<T> {
 public:
  FakeCollection(std::shared_ptr<Faults> f, std::string op) : faults_(std::move(f)), op_(std::move(op)) {}
  int32_t Count() override {
    faults_->Check(op_ + ".Count");
    return count_override >= 0 ? count_override : static_cast<int32_t>(items.size());
  }
  std::unique_ptr<Enumerator<T>> Enumerate() override;
  std::vector<std::shared_ptr<T>> items;
  int32_t count_override = -1;
  const std::string& Op() const { return op_; }

 private:
  std::shared_ptr<Faults> faults_;
  std::string op_;
};

struct FakeScriptCollection : ScriptCollection {
  FakeScriptCollection(std::shared_ptr<Faults> f, std::string op_name, std::string kind_name)
      : faults(std::move(f)), op(std::move(op_name)), kind(std::move(kind_name)) {}
  std::string Script(int32_t script_type, int32_t option2) override;
  int32_t Count() override;
  // What the login could not read ("<op>.Unread").
  std::vector<std::string> Unread() override;
  std::shared_ptr<Faults> faults;
  std::string op;
  std::string kind;
  int32_t count = 0;
  std::vector<std::string> unread;
};

struct FakeJobServer : JobServer {
  explicit FakeJobServer(std::shared_ptr<Faults> f)
      : operators(f, "Operators", "OPERATORS"), alerts(f, "Alerts", "ALERTS"), jobs(f, "Jobs", "JOBS") {}
  ScriptCollection& Operators() override { return operators; }
  ScriptCollection& Alerts() override { return alerts; }
  ScriptCollection& Jobs() override { return jobs; }
  FakeScriptCollection operators, alerts, jobs;
};

class FakeDatabase : public Database {
 public:
  FakeDatabase(std::shared_ptr<Faults> f, std::string name, bool system = false);
  std::string Name() override;
  bool SystemObject() override;
  bool IsUser(const std::string&) override { return true; }
  std::string Script(int32_t script_type, int32_t option2) override;
  Collection<ScriptObject>& Tables() override { return Get("Tables"); }
  Collection<ScriptObject>& Views() override { return Get("Views"); }
  Collection<ScriptObject>& StoredProcedures() override { return Get("StoredProcedures"); }
  Collection<ScriptObject>& Rules() override { return Get("Rules"); }
  Collection<ScriptObject>& Defaults() override { return Get("Defaults"); }
  Collection<ScriptObject>& Users() override { return Get("Users"); }
  Collection<ScriptObject>& DatabaseRoles() override { return Get("DatabaseRoles"); }
  Collection<ScriptObject>& UserDefinedDatatypes() override { return Get("UserDefinedDatatypes"); }
  Collection<ScriptObject>& FullTextCatalogs() override { return Get("FullTextCatalogs"); }

  // Adds an element to one of the nine collections (by its name above).
  FakeDatabase& Add(const std::string& collection, const std::string& name, bool system = false,
                    bool fixed_role = false, bool app_role = false);
  FakeCollection<ScriptObject>& Get(const std::string& collection);

  std::string name;
  bool system;

 private:
  std::shared_ptr<Faults> faults_;
  std::map<std::string, std::unique_ptr<FakeCollection<ScriptObject>>> collections_;
};

class FakeServer : public SQLServer {
 public:
  explicit FakeServer(std::shared_ptr<Faults> f);
  void SetName(const std::string& name) override;
  std::string Name() override;
  void SetApplicationName(const std::string& name) override;
  void SetLoginSecure(bool trusted) override;
  bool LoginSecure() override;
  void SetLogin(const std::string& login) override;
  std::string Login() override;
  void SetPassword(const std::string& password) override;
  void Connect() override;
  bool VerifyConnection(int) override { return connected; }
  void Close() override;
  void DisConnect() override { connected = false; }
  bool IsSysadmin() override;
  catalog::ServerIdentity Identity() override { return identity; }
  QueryResults ExecuteWithResults(const std::string& batch) override;
  Collection<Database>& Databases() override { return databases; }
  Collection<ScriptObject>& Logins() override { return logins; }
  Collection<ScriptObject>& BackupDevices() override { return devices; }
  vantorel::JobServer& JobServer() override { return job_server; }
  // A kind of the whole instance: its collection "<Name>", and an opening and closing of
  // "<NAME> opening t=... o=..." (operations "<Name>.Opening", "<Name>.Closing").
  Collection<ScriptObject>& InstanceObjects(InstanceKind kind) override { return *instance.at(Index(kind)); }
  std::string InstanceOpening(InstanceKind kind, int32_t script_type, int32_t option2) override;
  std::string InstanceClosing(InstanceKind kind, int32_t script_type, int32_t option2) override;
  // From `instance_unread` ("<Name>.Unread").
  std::vector<std::string> InstanceUnread(InstanceKind kind) override;

  FakeDatabase& AddDatabase(const std::string& name, bool system = false);
  FakeServer& AddLogin(const std::string& name);
  FakeServer& AddDevice(const std::string& name);
  FakeServer& AddInstanceObject(InstanceKind kind, const std::string& name);

  std::shared_ptr<Faults> faults;
  std::string name;
  std::string application_name;
  bool login_secure = false;
  std::string login;
  std::string password;
  bool connected = false;
  bool sysadmin = true;
  catalog::ServerIdentity identity;  // a box server unless a test says otherwise
  bool refuse_connect = false;       // Connect fails with the server's "cannot reach" error
  bool package_table = true;
  std::vector<std::string> packages;
  FakeCollection<Database> databases;
  FakeCollection<ScriptObject> logins;
  FakeCollection<ScriptObject> devices;
  FakeJobServer job_server;
  std::vector<std::unique_ptr<FakeCollection<ScriptObject>>> instance;  // by InstanceKind
  std::map<InstanceKind, std::vector<std::string>> instance_unread;
};

// A package of the fake's store: "Package.new", "Package.Load:<name>",
// "Package.Save:<name>", "Package.UnInitialize:<name>"; a save writes
// "DTS <name> flags=<flags> login=<login>" to the file.
class FakePackage : public Package2 {
 public:
  explicit FakePackage(std::shared_ptr<Faults> f) : faults_(std::move(f)) {}
  void LoadFromSQLServer(const std::string& server, const std::string& login, const std::string& password,
                         int32_t flags, const std::string& package_password, const std::string& package_id,
                         const std::string& version_id, const std::string& package_name) override;
  void SaveToStorageFile(const std::string& path, const std::string& owner_password,
                         const std::string& operator_password, bool reuse_passwords) override;
  void UnInitialize() override;

 private:
  std::shared_ptr<Faults> faults_;
  std::string name_;
  std::string login_;
  int32_t flags_ = -1;
};

}  // namespace vantorel::testing

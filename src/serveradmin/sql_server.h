// The server administration interface: what the program requires of a SQL Server.
//
// The engine and the window see only these objects. `ServerConnection()` is the one
// shared `SQLServer`; behind it sits a backend (a live server over ODBC, or an offline
// snapshot file) that nothing outside src/serveradmin knows about. Every operation may
// fail with a `VError` carrying a 32-bit number (base/error.h): 0x80040000 | n for the
// server's native error n, 0x80045510 for an object that is not there, 0x80030002 for a
// package that cannot be saved as a structured-storage file.
//
// Script options are the bit words of `ScriptType` and `Script2Type` (the scripter's,
// serveradmin/tsql/script_options.h); every `Script` returns the whole T-SQL text of the
// object as one string.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serveradmin/model/server_offering.h"
#include "serveradmin/sign_in.h"
#include "serveradmin/tsql/instance_kinds.h"
#include "serveradmin/tsql/script_options.h"

namespace vantorel {

// The two queries the package section sends through `ExecuteWithResults`: whether msdb
// holds the legacy package table (one row, one column: 1 or 0), and the package list.
namespace PackageQueries {
inline constexpr const char* kProbe =
    "SELECT CASE WHEN OBJECT_ID(N'msdb.dbo.sysdtspackages', N'U') IS NULL THEN 0 ELSE 1 END";
inline constexpr const char* kList = "USE msdb SELECT DISTINCT name FROM sysdtspackages";
}  // namespace PackageQueries

// Walks a collection one element at a time. `Next` returns nullptr after the last
// element. Starting an enumeration and each `Next` may fail.
template <class T>
class Enumerator {
 public:
  virtual ~Enumerator() = default;
  virtual std::shared_ptr<T> Next() = 0;
};

template <class T>
class Collection {
 public:
  virtual ~Collection() = default;
  virtual int32_t Count() = 0;
  virtual std::unique_ptr<Enumerator<T>> Enumerate() = 0;
};

// An element that scripts itself: table, view, procedure, rule, default, user,
// database role, user-defined datatype, full-text catalog, login, backup device.
class ScriptObject {
 public:
  virtual ~ScriptObject() = default;
  virtual std::string Name() = 0;
  // The schema of a schema-scoped object (tables, views, procedures, rules, defaults,
  // types); empty for the others.
  virtual std::string Schema() { return {}; }
  // The T-SQL text; `script_type` and `option2` are the bit words above.
  virtual std::string Script(int32_t script_type, int32_t option2) = 0;
  // Tables, views, procedures and users: shipped with the server (false elsewhere).
  virtual bool SystemObject() = 0;
  // Database roles: a fixed (built-in) role, and an application role.
  virtual bool IsFixedRole() = 0;
  virtual bool AppRole() = 0;
  // What the log calls this object where its collection holds objects of more than one
  // kind ("Credential", "Proxy"); empty where the collection's word says it.
  virtual std::string Noun() { return {}; }
  // Whether its script holds an empty password to fill in, the catalog giving none (a
  // contained user's): the script makes the object only once it is filled in.
  virtual bool AwaitsPassword() { return false; }
};

// A collection that scripts as a whole (the Agent's operators, alerts, jobs).
class ScriptCollection {
 public:
  virtual ~ScriptCollection() = default;
  virtual std::string Script(int32_t script_type, int32_t option2) = 0;
  virtual int32_t Count() = 0;
  // What of the collection the login could not read, one sentence each for the log ("The
  // SQL Agent jobs were not read: the login may not select from msdb.dbo.sysschedules.");
  // empty where it was read whole.
  virtual std::vector<std::string> Unread() { return {}; }
};

class JobServer {
 public:
  virtual ~JobServer() = default;
  virtual ScriptCollection& Operators() = 0;
  virtual ScriptCollection& Alerts() = 0;
  virtual ScriptCollection& Jobs() = 0;
};

// Reference data: one chosen table as its rows load (Database::PlanData).
struct DataTable {
  std::string schema;
  std::string name;
  int64_t rows = 0;           // as counted when the plan was made
  std::string not_scripted;   // why its rows are left out; empty: they are scripted
  int32_t plan_position = 0;  // where it is in the plan (the layer's own)
};

class Database {
 public:
  virtual ~Database() = default;
  virtual std::string Name() = 0;
  virtual bool SystemObject() = 0;
  // Whether the login of that name may use this database.
  virtual bool IsUser(const std::string& login_name) = 0;
  virtual std::string Script(int32_t script_type, int32_t option2) = 0;
  // What the read of this database's catalog could not read, one sentence each: a login
  // without the right to a catalog view reads fewer rows, not an error, and the scripts are
  // then made from less. Empty when everything was read or the catalog is not read yet;
  // never fails.
  virtual std::vector<std::string> ReadGaps() { return {}; }

  // Reference data. The tables named (schema, name) that the database holds, in the order
  // their rows load (a table after those its foreign keys reference), each with its rows
  // counted: a table over `max_rows` rows, or one whose rows no script can give, is in
  // the plan with the reason and is left out of the order of the others. Throws like a
  // collection's read.
  virtual std::vector<DataTable> PlanData(const std::vector<std::pair<std::string, std::string>>& tables,
                                          int64_t max_rows);
  // The T-SQL that loads the rows of one table of the last plan, handed to `write` piece
  // by piece as the rows are read (never the whole table at once); the number of rows.
  // A table that holds more than `max_rows` rows by now fails, after what was written.
  virtual int64_t ScriptData(const DataTable& table, int64_t max_rows,
                             const std::function<void(std::string_view text)>& write);

  virtual Collection<ScriptObject>& Tables() = 0;
  virtual Collection<ScriptObject>& Views() = 0;
  virtual Collection<ScriptObject>& StoredProcedures() = 0;
  virtual Collection<ScriptObject>& Rules() = 0;
  virtual Collection<ScriptObject>& Defaults() = 0;
  virtual Collection<ScriptObject>& Users() = 0;
  virtual Collection<ScriptObject>& DatabaseRoles() = 0;
  virtual Collection<ScriptObject>& UserDefinedDatatypes() = 0;
  virtual Collection<ScriptObject>& FullTextCatalogs() = 0;
};

// The rows of a query; rows and columns counted from 1.
class QueryResults {
 public:
  QueryResults() = default;
  QueryResults(std::vector<std::string> columns, std::vector<std::vector<std::optional<std::string>>> rows);
  int32_t Rows() const;
  int32_t Columns() const;
  // The cell as text (a NULL as empty text). Fails with 9 outside the result.
  std::string GetColumnString(int32_t row, int32_t column) const;

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
};

class SQLServer {
 public:
  virtual ~SQLServer() = default;

  // Set before Connect, read back afterwards.
  virtual void SetName(const std::string& name) = 0;
  virtual std::string Name() = 0;
  virtual void SetApplicationName(const std::string& name) = 0;
  virtual void SetLoginSecure(bool trusted) = 0;
  virtual bool LoginSecure() = 0;
  virtual void SetLogin(const std::string& login) = 0;
  // After a trusted connection: the login the server sees.
  virtual std::string Login() = 0;
  virtual void SetPassword(const std::string& password) = 0;
  // A Microsoft Entra sign-in (sign_in.h) in place of the trusted or SQL Server login:
  // set before Connect, with SetLoginSecure(false) and the login and password the method
  // takes. A server object that has no other way of signing in keeps nothing.
  virtual void SetSignIn(const SignIn& sign_in) { (void)sign_in; }

  // Connects with the values set before (the three arguments left out). Called while
  // connected, it ends that connection and connects afresh with the values set now.
  virtual void Connect() = 0;
  // Mode 2: true while a connection is established.
  virtual bool VerifyConnection(int mode) = 0;
  // Ends the connection at the end of an unattended run and at the window's unload.
  virtual void Close() = 0;
  // Ends the connection for the Disconnect command; the object can connect again.
  virtual void DisConnect() = 0;

  // Whether the connected login is in the sysadmin fixed server role; asked of the
  // server each time. Fails when not connected.
  virtual bool IsSysadmin() = 0;

  // What kind of server it is: a box server or a managed service (server_offering.h), read
  // once per connection with the version. A server object that cannot tell says a box
  // server. Fails when not connected.
  virtual catalog::ServerIdentity Identity() { return {}; }
  // Whether the login may script the server-level objects: a sysadmin, or on a service
  // that has none, the service's administrator (Azure SQL Database's server admin or a
  // member of loginmanager in master; on Amazon RDS and Google Cloud SQL a login with VIEW
  // ANY DEFINITION). On a box server the same question as IsSysadmin. Fails when not
  // connected.
  virtual bool MayScriptServerObjects() { return IsSysadmin(); }

  virtual QueryResults ExecuteWithResults(const std::string& batch) = 0;

  virtual Collection<Database>& Databases() = 0;
  virtual Collection<ScriptObject>& Logins() = 0;
  virtual Collection<ScriptObject>& BackupDevices() = 0;
  virtual vantorel::JobServer& JobServer() = 0;
  // The objects of one kind of the whole instance, each scripting itself, and the text the
  // kind's file begins and ends with (its run-order note; for the configuration, showing
  // the advanced options first and RECONFIGURE at the end); either may be empty.
  virtual Collection<ScriptObject>& InstanceObjects(InstanceKind kind) = 0;
  virtual std::string InstanceOpening(InstanceKind kind, int32_t script_type, int32_t option2) = 0;
  virtual std::string InstanceClosing(InstanceKind kind, int32_t script_type, int32_t option2) = 0;
  // What of a kind of the whole instance the login could not read (the Agent's proxies of
  // the credentials, a part of Database Mail), one sentence each; empty where it was read
  // whole.
  virtual std::vector<std::string> InstanceUnread(InstanceKind kind) {
    (void)kind;
    return {};
  }
};

// The one shared connection object, made on first use.
std::shared_ptr<SQLServer> ServerConnection();
// Releases it; the next use makes a new one.
void ReleaseServerConnection();

// Which backend new connection objects use (set by the command line before first use).
struct BackendSettings {
  std::string snapshot_path;              // non-empty: the offline snapshot backend reads this file
  bool trust_server_certificate = false;  // the live backend accepts the server's certificate unchecked
  // Threads that make a database's object texts ahead of the run that writes them, at
  // most 8; 1 makes each text on the run's thread when it is asked for. The texts are the
  // same bytes either way.
  int script_threads = 1;
  // The process ends once its run is done (an unattended run): a closed connection leaves
  // what it read (the model, the scripters) for the operating system to take back at the
  // process's end instead of freeing it piece by piece, which takes a 100,000-table model
  // a tenth of a second. The window, which may run again, frees it.
  bool models_left_to_process_end = false;
};
void ConfigureBackend(const BackendSettings& settings);
const BackendSettings& CurrentBackendSettings();

// A DTS package, loaded from the server's package store and saved as a file.
class Package2 {
 public:
  virtual ~Package2() = default;
  // flags: 256 trusted connection (login and password empty), 0 SQL login.
  virtual void LoadFromSQLServer(const std::string& server, const std::string& login, const std::string& password,
                                 int32_t flags, const std::string& package_password, const std::string& package_id,
                                 const std::string& version_id, const std::string& package_name) = 0;
  virtual void SaveToStorageFile(const std::string& path, const std::string& owner_password,
                                 const std::string& operator_password, bool reuse_passwords) = 0;
  virtual void UnInitialize() = 0;
};
std::unique_ptr<Package2> CreatePackage2();

// The registered servers of the machine (the window's server list).
struct RegisteredServer {
  std::string Name;
  std::string Login;
  bool UseTrustedConnection = false;
};
struct ServerGroup {
  std::string Name;
  std::vector<RegisteredServer> RegisteredServers;
};
class Application {
 public:
  virtual ~Application() = default;
  virtual std::vector<ServerGroup> ServerGroups() = 0;
};
std::unique_ptr<Application> CreateApplication();

}  // namespace vantorel

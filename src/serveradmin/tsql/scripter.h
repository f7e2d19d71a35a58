// The T-SQL that re-creates each kind of object, written from the catalog model.
//
// A `DatabaseScripter` is made once per database (its contents read) and a
// `ServerScripter` once per server; both keep references to the model, which must outlive
// them and must not change while they live. They work out once what the scripts of many
// objects share (the order of each collection, which foreign keys point at a table), so
// one object's script costs no more than its own text. Every `Script…` call takes the two
// option words (ScriptType / Script2Type bits, serveradmin/tsql/script_options.h)
// and returns the whole text: batches ended by GO on a line of their own, lines ended by
// CR LF, identical for an identical catalog (no dates, no server-local state).
//
// The order functions give the ids of each collection in the order in which a file of its
// scripts runs top to bottom: tables after the tables their foreign keys reference (a key
// towards a later table is added by that later table's script), views after the views
// they use; ties by schema and then name, compared as binary. Objects the scripts never
// re-create (shipped objects, fixed principals) are not in these lists.
//
// Files of one database are meant to run in this order: logins (server), database, users,
// database roles, rules, defaults, user-defined datatypes, tables, views, procedures.
// Nothing is dropped that its script cannot create again (encrypted or unreadable modules,
// orphaned users): those become a commented note and the object on the server is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/tsql/instance_kinds.h"

namespace vantorel::tsql {

struct DataTableLoad;  // data_scripter.h
struct DataShape;

class DatabaseScripter {
 public:
  // `database.contents` must be present.
  DatabaseScripter(const catalog::Server& server, const catalog::Database& database);
  ~DatabaseScripter();
  DatabaseScripter(const DatabaseScripter&) = delete;
  DatabaseScripter& operator=(const DatabaseScripter&) = delete;

  // Collections, in script order (keys of the maps of DatabaseContents).
  const std::vector<int32_t>& TableOrder() const;
  const std::vector<int32_t>& ViewOrder() const;
  const std::vector<int32_t>& ProcedureOrder() const;
  // User-defined functions, after the functions and views they use.
  const std::vector<int32_t>& FunctionOrder() const;
  const std::vector<int32_t>& RuleOrder() const;
  const std::vector<int32_t>& DefaultOrder() const;
  // Principals: users other than dbo, guest, INFORMATION_SCHEMA and sys (guest's CONNECT
  // state is set by the database's script).
  const std::vector<int32_t>& UserOrder() const;
  const std::vector<int32_t>& RoleOrder() const;      // principals: roles, application roles
  const std::vector<int32_t>& UserTypeOrder() const;  // user-defined types
  const std::vector<int32_t>& FulltextCatalogOrder() const;

  // The database itself (files, options, owner, schemas, partition schemes, database DDL
  // triggers, guest's CONNECT state, permissions of the principals that always exist).
  std::string ScriptDatabase(int32_t script_type, int32_t option2) const;
  // One full-text catalog; its text ends without a GO (the database file writes one).
  std::string ScriptFulltextCatalog(const catalog::FulltextCatalog& c, int32_t script_type, int32_t option2) const;
  std::string ScriptTable(const catalog::Table& t, int32_t script_type, int32_t option2) const;
  std::string ScriptView(const catalog::View& v, int32_t script_type, int32_t option2) const;
  std::string ScriptProcedure(const catalog::Procedure& p, int32_t script_type, int32_t option2) const;
  std::string ScriptFunction(const catalog::Function& f, int32_t script_type, int32_t option2) const;
  std::string ScriptRule(const catalog::RuleObject& r, int32_t script_type, int32_t option2) const;
  std::string ScriptDefault(const catalog::DefaultObject& d, int32_t script_type, int32_t option2) const;
  std::string ScriptUser(const catalog::DatabasePrincipal& u, int32_t script_type, int32_t option2) const;
  // A database role or an application role.
  std::string ScriptRole(const catalog::DatabasePrincipal& r, int32_t script_type, int32_t option2) const;
  std::string ScriptUserType(const catalog::UserType& t, int32_t script_type, int32_t option2) const;

  // Reference data (data_scripter.h): what one table's data script holds before its rows
  // (the USE guard, the SET options an insert needs, the cycle's keys disabled, IDENTITY_INSERT
  // on) and after them (IDENTITY_INSERT off, the cycle's keys enabled again, SET NOEXEC OFF).
  std::string DataHead(const catalog::Table& t, const DataTableLoad& load, const DataShape& shape) const;
  std::string DataTail(const catalog::Table& t, const DataTableLoad& load, const DataShape& shape) const;

  struct Context;  // shared lookups (internal)

 private:
  std::unique_ptr<Context> ctx_;
};

class ServerScripter {
 public:
  explicit ServerScripter(const catalog::Server& server);
  ~ServerScripter();
  ServerScripter(const ServerScripter&) = delete;
  ServerScripter& operator=(const ServerScripter&) = delete;

  // Logins (types S, U, G; principal ids) in name order; built-in logins are in the list
  // and script as a one-line comment saying they are passed over.
  // User-defined server roles (2012+) come first, so that memberships find them; logins
  // mapped to certificates, keys or external providers are in the list as well.
  const std::vector<int32_t>& LoginOrder() const;
  // Indexes into Server::backup_devices, by name.
  const std::vector<size_t>& BackupDeviceOrder() const;

  std::string ScriptLogin(const catalog::ServerPrincipal& login, int32_t script_type, int32_t option2) const;
  std::string ScriptBackupDevice(const catalog::BackupDevice& device, int32_t script_type, int32_t option2) const;
  // The Agent's collections, each scripted as a whole (operators, alerts with their
  // notifications when AgentNotify is set, jobs), and one element of each.
  std::string ScriptOperators(int32_t script_type, int32_t option2) const;
  std::string ScriptAlerts(int32_t script_type, int32_t option2) const;
  std::string ScriptJobs(int32_t script_type, int32_t option2) const;
  std::string ScriptOperator(const catalog::AgentOperator& op, int32_t script_type, int32_t option2) const;
  std::string ScriptAlert(const catalog::AgentAlert& alert, int32_t script_type, int32_t option2) const;
  std::string ScriptJob(const catalog::AgentJob& job, int32_t script_type, int32_t option2) const;
  int32_t OperatorCount() const;
  int32_t AlertCount() const;
  int32_t JobCount() const;

  // One object of a kind of the whole instance: what the log calls it ("Credential",
  // "Proxy") and its name.
  struct InstanceObject {
    std::string noun;
    std::string name;
  };
  // The objects of the kind in the order its file runs them.
  const std::vector<InstanceObject>& InstanceObjects(InstanceKind kind) const;
  // The script of the object at that place of InstanceObjects.
  std::string ScriptInstanceObject(InstanceKind kind, size_t index, int32_t script_type, int32_t option2) const;
  // What the kind's file begins with (the note on where it runs) and ends with.
  std::string InstanceOpening(InstanceKind kind, int32_t script_type, int32_t option2) const;
  std::string InstanceClosing(InstanceKind kind, int32_t script_type, int32_t option2) const;

  struct Context;

 private:
  std::unique_ptr<Context> ctx_;
};

// Whether a login is one of the server's own (sa by SID 0x01, ##…##, NT SERVICE\…,
// NT AUTHORITY\…, BUILTIN\…, fixed server roles), which the login scripts pass over.
bool IsBuiltInLogin(const catalog::ServerPrincipal& login);

// Whether a user is a contained user with a password (authentication DATABASE): the
// catalog gives no password, so its script holds an empty one to fill in and makes the
// user only once it is filled in.
bool UserAwaitsPassword(const catalog::DatabasePrincipal& user);

}  // namespace vantorel::tsql

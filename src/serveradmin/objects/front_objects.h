// The interface objects of sql_server.h, written once over a CatalogSource.
//
// One `Session` is shared by a connection object and everything it hands out (databases,
// elements, collections). Each connection reads the server's and msdb's rows once, on
// first need, into a `ServerView` (the model and the server scripter); a database's rows
// are read the first time one of its collections or its Script is used. Objects handed
// out keep the view they were made from alive; once the connection ends (DisConnect,
// Close, release) they fail with kNotConnected instead of reading a later connection.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/objects/backend.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::serveradmin {

// How rows become the model: the catalog builder, or a test's own. A database's rows are
// handed over: the builder may free them as it goes.
struct ModelBuilder {
  std::function<catalog::Server(const catalog::TaggedResults& server, const catalog::TaggedResults& msdb)> build_server;
  std::function<catalog::DatabaseContents(const catalog::Server& server, const catalog::Database& database,
                                          catalog::TaggedResults&& rows)>
      build_contents;
};
// The catalog builder of serveradmin/model.
ModelBuilder CatalogModelBuilder();

// The nine collections of a database, in the order of Database's accessors.
enum class DbKind {
  kTables,
  kViews,
  kStoredProcedures,
  kRules,
  kDefaults,
  kUsers,
  kDatabaseRoles,
  kUserDefinedDatatypes,
  kFullTextCatalogs
};
inline constexpr size_t kDbKindCount = 9;
const char* DbKindName(DbKind kind);  // "Tables", ... as in the fault names

struct DatabaseView {
  std::unique_ptr<tsql::DatabaseScripter> scripter;
  bool orders_ready = false;
  std::array<std::vector<int32_t>, kDbKindCount> orders;  // element ids per collection
};

struct ServerView {
  catalog::Server model;
  std::unique_ptr<tsql::ServerScripter> scripter;
  std::map<int32_t, DatabaseView> databases;  // by database_id, once its rows are read
  std::vector<int32_t> login_order;           // principal ids
  std::vector<size_t> device_order;           // indexes into model.backup_devices
};

struct Session {
  std::unique_ptr<CatalogSource> source;
  ModelBuilder builder;
  bool connected = false;
  std::shared_ptr<ServerView> view;  // this connection's rows; null until read
  // Threads that make a database collection's texts ahead of the run (script_ahead.h);
  // 1 makes each text when it is asked for.
  int script_threads = 1;
  // BackendSettings::models_left_to_process_end.
  bool view_left_to_process_end = false;

  void Fault(const std::string& operation) { source->CheckFault(operation); }
  void RequireConnected() const;
  // This connection's view, read on first use.
  std::shared_ptr<ServerView> View();
  // Whether `view` is still this connection's; throws kNotConnected otherwise.
  void RequireCurrent(const std::shared_ptr<ServerView>& v) const;
  // The database's rows read into the model and its scripter made (once per connection);
  // a database the view does not hold fails with 0x80045510.
  DatabaseView& LoadDatabase(ServerView& v, int32_t database_id);
  void EndConnection();
};

// A connection object over the source.
std::shared_ptr<SQLServer> MakeServerObject(std::unique_ptr<CatalogSource> source, ModelBuilder builder,
                                            int script_threads = 1, bool view_left_to_process_end = false);

// A database of the view (made by the Databases collection).
std::shared_ptr<Database> MakeDatabaseObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                             int32_t database_id);
// Server-level elements: a login (principal id) and a backup device (index).
std::shared_ptr<ScriptObject> MakeLoginObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                              int32_t principal_id);
std::shared_ptr<ScriptObject> MakeBackupDeviceObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                                     size_t index);
// The object at that place of the scripter's list of an instance kind.
std::shared_ptr<ScriptObject> MakeInstanceObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                                 InstanceKind kind, size_t index);

}  // namespace vantorel::serveradmin

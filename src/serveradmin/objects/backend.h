// A backend of the server administration layer: where the catalog rows come from.
//
// The interface objects of sql_server.h (SQLServer, Database, the collections, JobServer,
// Package2, Application) are written once, over a `CatalogSource`; the source only
// connects, answers a few questions of the connection and hands over the rows of the
// catalog queries (serveradmin/model/catalog_queries.h). The model is built from those
// rows by the same code for every source, and the scripts from the model.
//
// Two sources exist: the offline snapshot file (serveradmin/snapshot, always built) and
// the live server over ODBC (serveradmin/odbc, built with VANTOREL_WITH_ODBC). The live
// backend makes itself known through `RegisterLiveBackend`; `MakeCatalogSource` picks a
// snapshot when the settings name one, else the live backend, else fails on Connect.
//
// Every failure is a VError (base/error.h): 0x80040000 | n for the server's native error
// n, 0x80045510 for an object that is not there. A source is used from one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/model/result_set.h"
#include "serveradmin/model/table_data.h"
#include "serveradmin/sql_server.h"

namespace vantorel::serveradmin {

// What SQLServer holds when Connect is called.
struct ConnectSettings {
  std::string server_name;
  std::string application_name;
  bool trusted = false;  // Windows authentication: login and password are not used
  std::string login;
  std::string password;
  // A Microsoft Entra sign-in instead (trusted is then false); the token's source, never
  // the token.
  SignIn sign_in;
};

class CatalogSource {
 public:
  virtual ~CatalogSource() = default;

  // Connects; fails with the server's error (a refused login 0x80044818, an unreachable
  // server 0x80040011, ...). Connecting again after Close is allowed.
  virtual void Connect(const ConnectSettings& settings) = 0;
  // Whether a connection is established (VerifyConnection with mode 2).
  virtual bool IsConnected() = 0;
  // Ends the connection; never fails, does nothing when not connected.
  virtual void Close() = 0;

  // The login the server sees for this connection (SUSER_SNAME()); after a trusted
  // connection this is the Windows account. Fails when not connected.
  virtual std::string LoginName() = 0;
  // Whether that login is in the sysadmin fixed server role, asked of the server on each
  // call (IS_SRVROLEMEMBER('sysadmin')). Fails when not connected.
  virtual bool IsSysadmin() = 0;
  // On a service without a sysadmin (server_offering.h): whether the login is the
  // service's administrator, asked of the server on each call. A source that cannot tell
  // answers as IsSysadmin does.
  virtual bool IsServiceAdministrator() { return IsSysadmin(); }

  // What kind of server it is and the release its catalog reads as, from the server_version
  // query alone (catalog::ReadServerIdentity); asked once per connection. Fails when not
  // connected.
  virtual catalog::ServerIdentity Identity() = 0;

  // Runs a batch and returns its first result set. Fails when not connected.
  virtual QueryResults ExecuteWithResults(const std::string& batch) = 0;

  // The rows of the server-scope queries and of the msdb queries, by tag. The front
  // objects ask for each once per connection. Fails when not connected.
  virtual catalog::TaggedResults ReadServerScope() = 0;
  virtual catalog::TaggedResults ReadMsdbScope() = 0;
  // The rows of one database's batch, by tag. A database that is no longer there fails
  // with 0x80045510.
  virtual catalog::TaggedResults ReadDatabaseScope(const std::string& database_name) = 0;

  // The stored bytes of one DTS package version (msdb.dbo.sysdtspackages.packagedata);
  // an id/version pair that is not stored fails with 0x80045510.
  virtual catalog::Bytes ReadPackageData(const std::string& package_id, const std::string& version_id) = 0;

  // Reference data (serveradmin/model/table_data.h): how many rows a table holds (nullopt:
  // this source holds none of its rows, as a snapshot captured without them), and its rows
  // in the query's order, handed to `row` one at a time as they are read (no source holds a
  // whole table for it).
  virtual std::optional<int64_t> CountTableRows(const std::string& database_name, const std::string& schema,
                                                const std::string& table);
  virtual void ReadTableRows(const std::string& database_name, const catalog::TableRowsQuery& query,
                             const catalog::DataRowSink& row);

  // Whether the login of that name may use the database (it has a user there, owns it,
  // or is a sysadmin). The database's contents need not have been read.
  virtual bool IsUser(const std::string& database_name, const std::string& login_name) = 0;

  // Fault injection: called by the front objects before each operation with the
  // operation's name ("Connect", "IsSysadmin", "Databases.Enumerate",
  // "pubs.Tables.authors.Script", "Package.Load:Nightly", ... see fault_plan.h); throws
  // the VError that is due. Live sources inject nothing.
  virtual void CheckFault(const std::string& operation) { (void)operation; }
};

// The registered server groups of the machine (Application.ServerGroups).
using ServerGroupReader = std::function<std::vector<ServerGroup>()>;

// What a backend contributes. `make_source` makes an unconnected source.
struct BackendFactory {
  std::string name;  // "odbc", "snapshot"
  std::function<std::unique_ptr<CatalogSource>()> make_source;
  ServerGroupReader server_groups;  // may be empty: no registered servers
};

// The live backend is registered once, before the first connection is made, by the program
// that links it (main.cpp calls odbc::RegisterOdbcBackend()); the layer itself knows no
// live backend. A second registration replaces the first.
void RegisterLiveBackend(BackendFactory factory);
bool HasLiveBackend();

// The backend the current settings (ConfigureBackend) choose: the snapshot file when a
// path is set, else the live backend, else one whose sources fail on Connect with a
// clear error. Never returns null.
const BackendFactory& CurrentBackend();
std::unique_ptr<CatalogSource> MakeCatalogSource();

}  // namespace vantorel::serveradmin

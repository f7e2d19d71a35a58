// A snapshot file's contents as what the TDS test server serves: its catalog rows for
// the catalog responder, and its logins for the login check.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog_responder.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::tds {

ServedCatalog CatalogFromSnapshot(const serveradmin::Snapshot& snapshot);

// One table's rows of a snapshot, as the server serves them.
ServedTable ServedTableRows(std::shared_ptr<const serveradmin::SnapshotTableRows> rows);

// Accepts the SQL logins the snapshot declares (by the SHA-256 of the password), or any
// login when it declares none.
std::function<bool(const std::string&, const std::string&)> SnapshotLoginCheck(const serveradmin::Snapshot& snapshot);

}  // namespace vantorel::tds

namespace vantorel::tds {

// The snapshot's server as Azure SQL Database would show it, for the tests of that
// service: EngineEdition 5 (and its refusals, catalog_responder.h); no msdb, model or
// tempdb; only SQL logins, whose hashes the service does not give, and its ##MS_...##
// server roles (app_user a member of ##MS_DefinitionReader##); no Windows users in the
// databases; none of the instance's files, backup devices or server permissions; each
// user database in the Standard tier (S1, 250 GB).
ServedCatalog AzureSqlDatabaseCatalog(const serveradmin::Snapshot& snapshot);

// The snapshot's server as Azure SQL Managed Instance would show it: EngineEdition 8 (and
// the statements that service refuses, managed_instance_refusals.h), read by a sysadmin; its
// Windows logins are Microsoft Entra ones (CORP\dba the login dba@contoso.com, type E; the
// group CORP\Sales Team the group login Sales Team, type X, with its user in Sales), the
// service's own Windows accounts are gone, and Sales has a contained Entra user
// auditor@contoso.com (no login) in db_datareader; every database in FULL recovery; a
// memory-optimized filegroup XTP in each user database, as the service adds; no backup
// devices, alerts or proxies; the Agent's command shell steps are T-SQL steps and its
// operators have no pager or net send address.
ServedCatalog ManagedInstanceCatalog(const serveradmin::Snapshot& snapshot);

// The snapshot's server as Amazon RDS for SQL Server shows it to its master user: a box
// engine with a database rdsadmin, read by a login that is no sysadmin but has VIEW ANY
// DEFINITION (the service's administrator) and may not read password hashes; no backup
// devices, operators or alerts; the Agent's proxies' tables refused to it.
ServedCatalog AmazonRdsCatalog(const serveradmin::Snapshot& snapshot);

// The snapshot's server as Google Cloud SQL for SQL Server shows it to its administrator
// (a member of CustomerDbRootRole, no sysadmin): a box engine with the server role
// CustomerDbRootRole, read by a login with VIEW ANY DEFINITION that may not read password
// hashes.
ServedCatalog GoogleCloudSqlCatalog(const serveradmin::Snapshot& snapshot);

}  // namespace vantorel::tds

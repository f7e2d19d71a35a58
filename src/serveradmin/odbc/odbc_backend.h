// The live backend: a SQL Server reached over ODBC.
//
// `OdbcCatalogSource` is the `CatalogSource` (serveradmin/objects/backend.h) of a real server. It
// connects with the connection string of connection_string.h (driver, encryption and
// login timeout from the environment: VANTOREL_ODBC_DRIVER, VANTOREL_ODBC_ENCRYPT,
// VANTOREL_ODBC_LOGIN_TIMEOUT), reads the catalog in bulk (the server scope in two round
// trips, msdb in one or two, each database in exactly one, whatever it holds) and turns
// the rows into the typed result sets the model builder reads. Names travel as bound
// parameters or bracketed; nothing from outside is pasted into SQL unquoted.
//
// Every catalog batch starts with SET LOCK_TIMEOUT (30 s, VANTOREL_ODBC_LOCK_TIMEOUT
// seconds from 1 to 3600): a read blocked behind another session's uncommitted DDL fails
// with the server's 1222 instead of waiting for ever, and the step can be retried. Every
// request is bounded by the query timeout (600 s, VANTOREL_ODBC_QUERY_TIMEOUT, 0 = none):
// a server that goes silent after the login fails the read with the timeout's number and
// the link is given up, as a lost one. The settings come from odbc_settings.h.
//
// A connection found dead at the start of an operation is made again once with the
// same settings, so that a retried step after a dropped link can succeed.
//
// `OdbcBackendFactory` is what `RegisterOdbcBackend` hands to the layer; the program that
// links this library calls it before the first connection. Its server groups are the machine's ODBC data sources with a
// SQL Server driver: one group for the user's, one for the system's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "serveradmin/objects/backend.h"

namespace vantorel::odbc {

std::unique_ptr<serveradmin::CatalogSource> MakeOdbcCatalogSource();

// The registered server groups from the ODBC data sources of the machine.
std::vector<ServerGroup> OdbcServerGroups();

serveradmin::BackendFactory OdbcBackendFactory();

// Makes this the layer's live backend (serveradmin::RegisterLiveBackend).
inline void RegisterOdbcBackend() { serveradmin::RegisterLiveBackend(OdbcBackendFactory()); }

}  // namespace vantorel::odbc

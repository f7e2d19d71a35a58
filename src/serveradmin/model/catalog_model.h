// The catalog model: an in-memory picture of one SQL Server, as its catalog views show it.
//
// The model holds every fact the T-SQL of every object kind is written from, and nothing
// else: it is filled from the rows of the catalog queries (catalog_queries.h) by
// `BuildServerModel` / `BuildDatabaseContents` (catalog_builder.h), the same way for a
// snapshot file and for a live server, and read by the scripter (serveradmin/tsql).
//
// Conventions, kept stable because the scripter and the live backend rely on them:
// - Plain structs; field names are the catalog column names (sys.columns.is_nullable ->
//   `is_nullable`), so a reader can look a field up in the documentation of its view.
// - Objects are keyed by their ids (object_id, principal_id, schema_id, user_type_id, ...)
//   in ordered maps, never by name: names may differ only by case, or collide across
//   collations. Lists without an id of their own (permissions, role members, dependencies)
//   are vectors in the server's row order.
// - A value the catalog may give as NULL is std::optional. Object definitions are NULL for
//   modules created WITH ENCRYPTION and when the reading login lacks VIEW DEFINITION
//   (`Module::is_encrypted` tells the two apart); password hashes are NULL without
//   CONTROL SERVER. Never treat a missing value as an empty one.
// - Binary values (SIDs, hashes, package bytes) are `Bytes`; dates and times are text in the
//   form "yyyy-mm-ddThh:mm:ss.fff"; GUIDs are upper-case text with dashes.
// - Single-letter catalog codes (object type "U", principal type "S", permission state "G")
//   are kept as the catalog gives them, as text without trailing spaces.
// - Fields marked "derived" are not a catalog column: the builder fills them from other rows
//   (e.g. a user's login name, found by SID among the server's logins).
//
// The model is split by scope, one header each, all included here: model_basics.h (shared
// pieces), server_model.h (the server, its databases and logins), agent_model.h (msdb),
// database_model.h (a database's contents), table_model.h (a table and its parts).
#pragma once

#include "serveradmin/model/agent_model.h"
#include "serveradmin/model/database_model.h"
#include "serveradmin/model/model_basics.h"
#include "serveradmin/model/server_model.h"
#include "serveradmin/model/table_model.h"

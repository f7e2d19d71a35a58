// The object kinds of a database, as data: one row per kind, in the order the files are
// written (users before database roles). A kind is added by adding one row.
#pragma once

#include <cstdint>
#include <span>

#include "engine/script_request.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

struct ObjectKind {
  bool ScriptRequest::*flag;  // the request flag that switches the kind on
  const char* heading;        // "  - Generating scripts for ...:"
  const char* label;          // "    - Generating T-SQL code for ... " + n + ": " + name
  const char* suffix;         // of the kind's file ("_Tables.sql")
  Collection<ScriptObject>& (Database::*collection)();
  bool (ScriptObject::*skip)();  // an element for which this is true is passed over; nullptr: none
  int32_t script_type;
  int32_t option2;                // the second option word
  int32_t option2_with_fulltext;  // ... when the request's FullText is on
  const char* count_ending;       // "  * " + n + this

  int32_t Option2(const ScriptRequest& request) const { return request.FullText ? option2_with_fulltext : option2; }
};

// The eight kinds with a file of their own.
std::span<const ObjectKind> DatabaseObjectKinds();

// The full-text catalogs: written into the database file, each followed by "GO".
const ObjectKind& FullTextCatalogKind();

// The database's own script.
inline constexpr int32_t kDatabaseScriptType = ScriptType::Common;
inline constexpr int32_t kDatabaseOption2 = 0;
inline constexpr const char* kDatabaseFileSuffix = "_Database.sql";

}  // namespace vantorel

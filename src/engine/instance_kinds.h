// The kinds of the whole instance as a run writes them: for each kind (InstanceKind, in
// the server layer, which also gives its name and command-line word) its section's name
// in the progress, its heading and count lines, the noun of its objects'
// lines, its file, and which managed services have it. One row per kind, in the order a run writes them.
#pragma once

#include <string>

#include "serveradmin/model/server_offering.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

struct InstanceKindRow {
  InstanceKind kind;
  const char* heading;       // "Generating script for Credentials and Proxies:"
  const char* noun;          // "Credential": "- Generating T-SQL code for Credential 1: name"
  const char* count_ending;  // " Credentials and Proxies scripted."
  // Where a service has none of the kind: its name in the skip line ("Skipped Server
  // Triggers: Amazon RDS for SQL Server has none.") and the trait that says it has them.
  const char* shown;
  bool catalog::OfferingTraits::*has;
};

// Every kind, in the order a run writes them (the order of InstanceKind).
const InstanceKindRow (&AllInstanceKindRows())[kInstanceKindCount];
const InstanceKindRow& RowOf(InstanceKind kind);

// The kind's section in the progress line, the summary and the report page, worded as the
// other server-level sections are ("Backup devices"): "Linked servers". The object tree's
// folder keeps the kind's name ("LinkedServers").
const char* InstanceKindCaption(InstanceKind kind);

// The file suffix of a kind: "_Credentials.sql".
std::string InstanceFileSuffix(InstanceKind kind);

}  // namespace vantorel

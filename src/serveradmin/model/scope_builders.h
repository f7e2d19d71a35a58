// The builder's parts, one per scope of the catalog queries: each reads its scope's rows
// into the model (catalog_builder.h has the entry points and the rules they follow).
// Internal to the model.
#pragma once

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/model/login_index.h"
#include "serveradmin/model/result_set.h"

namespace vantorel::catalog {

// The server (server_builder.cpp): info and version, principals, databases with their
// files (no contents), backup devices.
void ReadServer(const TaggedResults& results, Server& s);
// The whole instance beyond that (instance_builder.cpp): messages, configuration, credentials.
void ReadInstance(const TaggedResults& results, Server& s);
// Its msdb part (instance_builder.cpp): Database Mail.
void ReadInstanceMsdb(const TaggedResults& results, Server& s);

// msdb (agent_builder.cpp): the Agent, and the DTS package list when dts_probe gave 1.
void ReadAgent(const TaggedResults& results, Server& s, const LoginsBySid& logins);
void ReadDtsPackages(const TaggedResults& results, Server& s);

// One database's data spaces, principals, types, numbered procedures, full-text catalogs
// and stoplists, dependencies and extended properties (database_builder.cpp).
void ReadDataSpaces(const TaggedResults& results, DatabaseContents& db);
void ReadPrincipals(const TaggedResults& results, const LoginsBySid& logins, DatabaseContents& db);
void ReadTypes(const TaggedResults& results, DatabaseContents& db);
void ReadNumberedProcedures(const TaggedResults& results, DatabaseContents& db);
void ReadParameters(const TaggedResults& results, DatabaseContents& db);
void ReadFulltextCatalogs(const TaggedResults& results, DatabaseContents& db);
void ReadDependenciesAndProperties(const TaggedResults& results, DatabaseContents& db);
// Its audit specifications with their actions (database_audit_builder.cpp).
void ReadAuditSpecifications(const TaggedResults& results, DatabaseContents& db);

// One database's views, procedures, functions, rules and default objects, the modules of
// those and of triggers (after the triggers), sequences and synonyms
// (schema_object_builder.cpp).
void ReadObjects(const TaggedResults& results, DatabaseContents& db);
void ReadModules(const TaggedResults& results, DatabaseContents& db);
void ReadSequencesAndSynonyms(const TaggedResults& results, DatabaseContents& db);

// One database's tables with their parts (after the types, whose table types' bodies
// get their parts too, and the views, which get their columns and indexes), triggers
// and full-text indexes (table_builder.cpp).
// `used_up` (the same results, or null): where the sets of columns, indexes and index
// columns are freed once their rows are in the model.
void ReadTables(const TaggedResults& results, DatabaseContents& db, TaggedResults* used_up = nullptr);
void ReadTriggers(const TaggedResults& results, DatabaseContents& db);
void ReadFulltext(const TaggedResults& results, DatabaseContents& db);

// What tables gained in 2016 and later (table_feature_builder.cpp), once the tables are read:
// the masks of their columns, their periods, their hash indexes' buckets, the security
// policies with their predicates.
void ReadMaskedColumns(const TaggedResults& results, DatabaseContents& db);
void ReadPeriods(const TaggedResults& results, DatabaseContents& db);
void ReadHashIndexes(const TaggedResults& results, DatabaseContents& db);
void ReadEdgeConstraints(const TaggedResults& results, DatabaseContents& db);
void ReadSecurityPolicies(const TaggedResults& results, DatabaseContents& db);
// FileTables' options and the objects the server made with each (2012 and later); a
// FileTable whose objects are not read is left without its options.
void ReadFileTables(const TaggedResults& results, DatabaseContents& db);

// What a database holds for itself in 2016 and later (database_scoped_builder.cpp): its
// database-scoped credentials, external data sources and database-scoped configuration.
void ReadDatabaseScoped(const TaggedResults& results, DatabaseContents& db);

}  // namespace vantorel::catalog

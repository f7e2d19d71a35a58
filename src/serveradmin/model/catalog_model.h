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
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::catalog {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------
// Shared pieces.

// sys.database_permissions / sys.server_permissions.
struct Permission {
  int32_t class_ = 0;  // column `class`: 0 database, 1 object/column, 3 schema,
                       // 4 principal, 6 type, 10 XML schema collection, 23 full-text
                       // catalog, 24-26 keys/certificates; server: 100 server,
                       // 101 server principal, 105 endpoint, 108 availability group
  std::string class_desc;
  int32_t major_id = 0;  // object_id, schema_id, principal_id, ... by class
  int32_t minor_id = 0;  // column_id for a column permission, else 0
  int32_t grantee_principal_id = 0;
  int32_t grantor_principal_id = 0;
  std::string type;             // permission code, e.g. "SL"
  std::string permission_name;  // e.g. "SELECT"
  std::string state;            // "G" grant, "W" grant with grant option, "D" deny, "R" revoke
};

// sys.database_role_members / sys.server_role_members.
struct RoleMember {
  int32_t role_principal_id = 0;
  int32_t member_principal_id = 0;
};

// sys.extended_properties.
struct ExtendedProperty {
  int32_t class_ = 0;  // 1 object/column, 3 schema, 4 principal, 6 type, 7 index, ...
  int32_t major_id = 0;
  int32_t minor_id = 0;
  std::string name;
  std::optional<std::string> value;  // sql_variant rendered as text that converts back exactly
  // The value's type as declared ("datetime", "decimal(9, 2)", "varbinary(16)"); unknown
  // for rows read before it was (the value then written back as text).
  std::optional<std::string> value_type;
};

// sys.sql_modules for one object (view, procedure, function, trigger, rule, default).
struct Module {
  std::optional<std::string> definition;  // NULL: encrypted, or no VIEW DEFINITION
  bool uses_ansi_nulls = true;
  bool uses_quoted_identifier = true;
  bool is_schema_bound = false;
  bool is_encrypted = false;  // OBJECTPROPERTY(object_id, 'IsEncrypted')
  bool is_recompiled = false;
  bool null_on_null_input = false;
  std::optional<int32_t> execute_as_principal_id;  // NULL = caller; -2 = OWNER
  bool has_signature = false;                      // signed (ADD SIGNATURE; sys.crypt_properties class 1)
};

// The sys.objects columns every schema-scoped object has.
struct SchemaObject {
  int32_t object_id = 0;
  int32_t schema_id = 0;
  std::string name;
  std::string type;                     // "U", "V", "P", "FN", "IF", "TF", "TR", "R", "D", ...
  std::optional<int32_t> principal_id;  // owner when it differs from the schema owner
  int32_t parent_object_id = 0;
  bool is_ms_shipped = false;
  std::string create_date;
  std::string modify_date;
};

// ---------------------------------------------------------------------------------------
// Server level.

// SERVERPROPERTY and friends.
struct ServerInfo {
  std::string server_name;      // @@SERVERNAME
  std::string machine_name;     // SERVERPROPERTY('MachineName')
  std::string instance_name;    // SERVERPROPERTY('InstanceName'), empty for the default
  std::string product_version;  // SERVERPROPERTY('ProductVersion'), e.g. "16.0.4135.4"
  int32_t major_version = 0;    // 10 = 2008/R2, 11 = 2012, ... 16 = 2022 (derived)
  std::string product_level;    // "RTM", "SP4", ...
  std::string edition;
  std::string collation;  // SERVERPROPERTY('Collation')
  bool is_integrated_security_only = false;
  std::string default_language;  // @@LANGUAGE of the reading connection
};

// sys.server_principals (+ sys.sql_logins for type "S").
struct ServerPrincipal {
  int32_t principal_id = 0;
  std::string name;
  Bytes sid;
  std::string type;  // "S" SQL login, "U" Windows login, "G" Windows group, "R" server role,
                     // "C" certificate, "K" asymmetric key, "E"/"X" external
  std::string type_desc;
  bool is_disabled = false;
  std::optional<std::string> default_database_name;
  std::optional<std::string> default_language_name;
  bool is_fixed_role = false;
  std::optional<int32_t> owning_principal_id;  // server roles
  std::string create_date;
  // sys.sql_logins (type "S" only).
  std::optional<Bytes> password_hash;  // NULL without CONTROL SERVER
  bool is_policy_checked = false;
  bool is_expiration_checked = false;
  // Logins mapped to a certificate (type "C") or an asymmetric key (type "K"): the name of
  // that certificate or key in master, found by SID; absent for other logins.
  std::optional<std::string> certificate_name;
  std::optional<std::string> asymmetric_key_name;
  // The credential mapped to the login (ALTER LOGIN ... WITH CREDENTIAL), by credential_id.
  std::optional<std::string> credential_name;
};

// sys.backup_devices.
struct BackupDevice {
  std::string name;
  int32_t type = 2;  // 2 disk, 5 tape, 7 virtual, 9 URL
  std::string type_desc;
  std::optional<std::string> physical_name;
};

// ---------------------------------------------------------------------------------------
// Database files and data spaces.

// sys.master_files (one row per file of the database).
struct DatabaseFile {
  int32_t file_id = 0;
  int32_t type = 0;  // 0 rows, 1 log, 2 FILESTREAM, 4 full-text (old)
  std::string type_desc;
  int32_t data_space_id = 0;  // 0 = log
  std::string name;
  std::string physical_name;
  std::string state_desc;
  int32_t size = 0;      // 8-KB pages
  int32_t max_size = 0;  // -1 unlimited, 0 no growth, 268435456 = 2 TB log cap
  int32_t growth = 0;    // pages, or percent when is_percent_growth
  bool is_percent_growth = false;
  bool is_read_only = false;
};

// sys.data_spaces + sys.filegroups (FG, FD) or sys.partition_schemes (PS).
struct DataSpace {
  int32_t data_space_id = 0;
  std::string name;
  std::string type;  // "FG" rows filegroup, "FD" FILESTREAM, "FX" memory-optimized, "PS" scheme
  bool is_default = false;
  bool is_read_only = false;                        // filegroups
  std::optional<int32_t> function_id;               // partition schemes
  std::vector<int32_t> destination_data_space_ids;  // partition schemes, by destination_id
};

// sys.partition_functions + sys.partition_parameters + sys.partition_range_values.
struct PartitionFunction {
  int32_t function_id = 0;
  std::string name;
  bool boundary_value_on_right = false;
  std::string parameter_type;                // rendered type, e.g. "int", "datetime2(7)"
  std::vector<std::string> boundary_values;  // literals in T-SQL form, by boundary_id
};

// ---------------------------------------------------------------------------------------
// Principals and schemas.

// sys.schemas.
struct Schema {
  int32_t schema_id = 0;
  std::string name;
  int32_t principal_id = 0;  // owner
};

// sys.database_principals.
struct DatabasePrincipal {
  int32_t principal_id = 0;
  std::string name;
  std::string type;  // "S" SQL user, "U" Windows user, "G" Windows group, "R" role,
                     // "A" application role, "C" certificate, "K" asymmetric key, "E"/"X"
  std::string type_desc;
  std::optional<std::string> default_schema_name;
  std::optional<Bytes> sid;
  std::optional<int32_t> owning_principal_id;  // roles
  bool is_fixed_role = false;
  std::optional<int32_t> authentication_type;  // 11+: 0 none, 1 instance, 2 database, 3 Windows
  std::string create_date;
  // derived: the server login whose SID equals `sid`; absent for login-less users, orphans
  // and roles. Names may differ from the user's.
  std::optional<std::string> login_name;
  // Users mapped to a certificate (type "C") or an asymmetric key (type "K") of this
  // database: its name, found by SID; absent for other principals.
  std::optional<std::string> certificate_name;
  std::optional<std::string> asymmetric_key_name;
};

// ---------------------------------------------------------------------------------------
// Types, rules, defaults.

// sys.types, user-defined rows only (is_user_defined = 1).
struct UserType {
  int32_t user_type_id = 0;
  int32_t schema_id = 0;
  std::string name;
  int32_t system_type_id = 0;
  std::string base_type_name;  // the system type the alias is made from (derived)
  int32_t max_length = 0;      // bytes; -1 = (max)
  int32_t precision = 0;
  int32_t scale = 0;
  std::optional<std::string> collation_name;
  bool is_nullable = true;
  bool is_table_type = false;
  bool is_assembly_type = false;
  int32_t rule_object_id = 0;     // bound rule, 0 = none
  int32_t default_object_id = 0;  // bound default object, 0 = none
  std::optional<int32_t> principal_id;
  // Table types (sys.table_types): the object that holds the columns and constraints; its
  // body is `DatabaseContents::table_type_bodies[type_table_object_id]`.
  std::optional<int32_t> type_table_object_id;
  bool is_memory_optimized = false;
  // CLR types (sys.assembly_types).
  std::optional<std::string> assembly_name;
  std::optional<std::string> assembly_class;
};

// sys.objects type "R" / type "D" with parent_object_id = 0, with their sys.sql_modules text.
struct RuleObject {
  SchemaObject object;
  Module module;
};
struct DefaultObject {
  SchemaObject object;
  Module module;
};

// sys.xml_schema_collections (names only: typed xml columns name their collection).
struct XmlSchemaCollection {
  int32_t xml_collection_id = 0;
  int32_t schema_id = 0;
  std::string name;
  // XML_SCHEMA_NAMESPACE(schema, name) as text: the schemas a CREATE XML SCHEMA COLLECTION
  // takes. NULL for the built-in collection and when it cannot be read.
  std::optional<std::string> xml_schema_namespace;
};

// ---------------------------------------------------------------------------------------
// Tables.

// sys.columns (+ sys.types names, sys.identity_columns, sys.computed_columns).
struct Column {
  int32_t column_id = 0;
  std::string name;
  int32_t system_type_id = 0;
  int32_t user_type_id = 0;
  std::string type_name;         // TYPE_NAME(user_type_id): "nvarchar", or an alias type's name
  std::string type_schema_name;  // "sys" for system types
  bool is_user_defined_type = false;
  std::string system_type_name;  // the base system type (same as type_name for system types)
  int32_t max_length = 0;        // bytes; -1 = (max); nvarchar n = max_length / 2
  int32_t precision = 0;
  int32_t scale = 0;
  std::optional<std::string> collation_name;
  bool is_nullable = true;
  bool is_ansi_padded = true;
  bool is_rowguidcol = false;
  bool is_identity = false;
  bool is_computed = false;
  bool is_filestream = false;
  bool is_sparse = false;
  bool is_column_set = false;
  int32_t xml_collection_id = 0;  // 0 = untyped
  bool is_xml_document = false;
  int32_t default_object_id = 0;  // a DEFAULT constraint or a bound default object
  int32_t rule_object_id = 0;     // a bound rule
  // sys.identity_columns (is_identity only): seed and increment as T-SQL numbers.
  std::optional<std::string> identity_seed;
  std::optional<std::string> identity_increment;
  bool identity_not_for_replication = false;
  // sys.computed_columns (is_computed only).
  std::optional<std::string> computed_definition;
  bool computed_is_persisted = false;
};

// sys.index_columns.
struct IndexColumn {
  int32_t index_column_id = 0;
  int32_t column_id = 0;
  int32_t key_ordinal = 0;        // 0 = not a key column
  int32_t partition_ordinal = 0;  // 1 = the partitioning column
  bool is_descending_key = false;
  bool is_included_column = false;
};

// sys.indexes (+ sys.key_constraints for PK/UQ, sys.stats.no_recompute,
// sys.partitions.data_compression_desc of partition 1).
struct Index {
  int32_t index_id = 0;             // 0 heap, 1 clustered, > 1 nonclustered
  std::optional<std::string> name;  // NULL for a heap
  int32_t type = 0;                 // 0 heap, 1 clustered, 2 nonclustered, 3 XML, 4 spatial,
                                    // 5/6 columnstore, 7 hash
  std::string type_desc;
  bool is_unique = false;
  bool is_primary_key = false;
  bool is_unique_constraint = false;
  int32_t data_space_id = 0;
  int32_t fill_factor = 0;  // 0 = default
  bool is_padded = false;
  bool ignore_dup_key = false;
  bool allow_row_locks = true;
  bool allow_page_locks = true;
  bool is_disabled = false;
  bool is_hypothetical = false;
  bool has_filter = false;
  std::optional<std::string> filter_definition;
  bool no_recompute = false;
  std::string data_compression_desc = "NONE";
  // sys.key_constraints (PK/UQ only).
  std::optional<int32_t> key_constraint_object_id;
  std::optional<std::string> key_constraint_name;
  bool key_constraint_is_system_named = false;
  // Key columns by key_ordinal, then included columns by index_column_id.
  std::vector<IndexColumn> columns;
};

// sys.stats with user_created = 1 (statistics not made for an index) + sys.stats_columns.
struct Statistic {
  int32_t stats_id = 0;
  std::string name;
  bool no_recompute = false;
  bool has_filter = false;
  std::optional<std::string> filter_definition;
  bool is_incremental = false;      // 12+
  std::vector<int32_t> column_ids;  // by stats_column_id
};

// sys.check_constraints.
struct CheckConstraint {
  int32_t object_id = 0;
  std::string name;
  int32_t parent_column_id = 0;  // 0 = table level
  std::string definition;
  bool is_disabled = false;
  bool is_not_trusted = false;
  bool is_not_for_replication = false;
  bool is_system_named = false;
};

// sys.default_constraints.
struct DefaultConstraint {
  int32_t object_id = 0;
  std::string name;
  int32_t parent_column_id = 0;
  std::string definition;
  bool is_system_named = false;
};

// sys.foreign_key_columns.
struct ForeignKeyColumn {
  int32_t constraint_column_id = 0;
  int32_t parent_column_id = 0;
  int32_t referenced_column_id = 0;
};

// sys.foreign_keys; the table holding it is `parent_object_id`.
struct ForeignKey {
  int32_t object_id = 0;
  std::string name;
  int32_t parent_object_id = 0;
  int32_t referenced_object_id = 0;
  int32_t key_index_id = 0;
  int32_t delete_referential_action = 0;  // 0 NO ACTION, 1 CASCADE, 2 SET NULL, 3 SET DEFAULT
  int32_t update_referential_action = 0;
  bool is_disabled = false;
  bool is_not_trusted = false;
  bool is_not_for_replication = false;
  bool is_system_named = false;
  std::vector<ForeignKeyColumn> columns;  // by constraint_column_id
};

// sys.trigger_events.
struct TriggerEvent {
  std::string type_desc;  // "INSERT", "UPDATE", "DELETE", or a DDL event
  bool is_first = false;
  bool is_last = false;
};

// sys.triggers + sys.sql_modules.
struct Trigger {
  SchemaObject object;       // schema_id of the parent table; 0 for database triggers
  int32_t parent_class = 1;  // 1 object (DML), 0 database (DDL)
  int32_t parent_id = 0;     // the table or view; 0 for database triggers
  bool is_disabled = false;
  bool is_instead_of_trigger = false;
  bool is_not_for_replication = false;
  Module module;  // CLR triggers (type "TA") have no definition
  std::vector<TriggerEvent> events;
};

// sys.fulltext_index_columns.
struct FulltextIndexColumn {
  int32_t column_id = 0;
  std::optional<int32_t> type_column_id;
  int32_t language_id = 0;
  bool statistical_semantics = false;
};

// sys.fulltext_indexes.
struct FulltextIndex {
  int32_t unique_index_id = 0;
  int32_t fulltext_catalog_id = 0;
  bool is_enabled = true;
  std::string change_tracking_state;   // "M" manual, "A" auto, "O" off
  std::optional<int32_t> stoplist_id;  // NULL = OFF, 0 = SYSTEM
  std::optional<int32_t> data_space_id;
  std::optional<int32_t> property_list_id;
  std::vector<FulltextIndexColumn> columns;
};

// sys.tables with everything that belongs to one table. Table types' bodies use the same
// struct (only columns, indexes, checks and defaults are filled).
struct Table {
  SchemaObject object;
  bool uses_ansi_nulls = true;
  std::string lock_escalation_desc = "TABLE";  // TABLE, AUTO, DISABLE
  int32_t data_space_id = 0;                   // of the heap or clustered index: the table's ON
  int32_t lob_data_space_id = 0;               // TEXTIMAGE_ON (0 = no LOB columns)
  std::optional<int32_t> filestream_data_space_id;
  int32_t temporal_type = 0;  // 13+: 2 = system-versioned
  std::optional<int32_t> history_table_id;
  bool is_memory_optimized = false;
  bool is_replicated = false;
  int32_t text_in_row_limit = 0;  // sp_tableoption 'text in row' (0 = off)
  bool large_value_types_out_of_row = false;
  // sys.change_tracking_tables: change tracking is on for the table.
  bool is_change_tracked = false;
  bool is_track_columns_updated_on = false;
  // Tables that are not ordinary ones (false / 0 where the version has no such kind).
  bool is_filetable = false;                // 11+
  bool is_external = false;                 // 13+ (PolyBase)
  bool is_node = false;                     // 14+ (graph)
  bool is_edge = false;                     // 14+ (graph)
  int32_t ledger_type = 0;                  // 16+: 0 none, 1 history, 2 updatable, 3 append-only
  std::vector<Column> columns;              // by column_id
  std::vector<Index> indexes;               // by index_id
  std::vector<CheckConstraint> checks;      // by object_id
  std::vector<DefaultConstraint> defaults;  // by object_id
  std::vector<ForeignKey> foreign_keys;     // by object_id
  std::vector<int32_t> trigger_ids;         // keys of DatabaseContents::triggers
  std::optional<FulltextIndex> fulltext_index;
  std::vector<Statistic> statistics;  // user-created statistics, by stats_id
};

// ---------------------------------------------------------------------------------------
// Views, procedures, functions.

struct View {
  SchemaObject object;
  Module module;
  bool has_check_option = false;
  std::vector<Index> indexes;   // indexed views, by index_id (as Table::indexes)
  std::vector<Column> columns;  // sys.columns of the view, by column_id
};

// sys.numbered_procedures (the ";2" members of a procedure group).
struct NumberedProcedure {
  int32_t procedure_number = 0;
  std::optional<std::string> definition;
};

struct Procedure {
  SchemaObject object;  // type "P" (T-SQL), "PC" (CLR), "X" (extended)
  Module module;
  std::vector<NumberedProcedure> numbered;
  bool is_startup = false;  // OBJECTPROPERTY(object_id, 'ExecIsStartup'): sp_procoption
};

struct Function {
  SchemaObject object;  // type "FN", "IF", "TF", "FS", "FT"
  Module module;
};

// sys.sequences (11+). Values are T-SQL numbers of the sequence's type.
struct Sequence {
  SchemaObject object;           // type "SO"
  std::string type_name;         // TYPE_NAME(user_type_id): "bigint", or an alias type's name
  std::string type_schema_name;  // "sys" for system types
  bool is_user_defined_type = false;
  int32_t precision = 0;
  int32_t scale = 0;
  std::string start_value;
  std::string increment;
  std::string minimum_value;
  std::string maximum_value;
  bool is_cycling = false;
  bool is_cached = true;
  std::optional<int32_t> cache_size;  // NULL: the default cache
  std::optional<std::string> current_value;
  std::optional<std::string> last_used_value;  // 14+; NULL: never used (or an older server)
};

// sys.synonyms.
struct Synonym {
  SchemaObject object;           // type "SN"
  std::string base_object_name;  // as stored: a one- to four-part name, bracketed
};

// sys.sql_expression_dependencies.
struct ExpressionDependency {
  int32_t referencing_id = 0;
  int32_t referencing_minor_id = 0;
  int32_t referencing_class = 1;
  std::optional<int32_t> referenced_id;  // NULL for unresolved or cross-database references
  int32_t referenced_minor_id = 0;
  int32_t referenced_class = 1;  // 1 object, 6 type, 10 XML schema collection, 21 partition fn
  std::optional<std::string> referenced_server_name;
  std::optional<std::string> referenced_database_name;
  std::optional<std::string> referenced_schema_name;
  std::string referenced_entity_name;
  bool is_schema_bound_reference = false;
};

// ---------------------------------------------------------------------------------------
// Full-text.

// sys.fulltext_catalogs.
struct FulltextCatalog {
  int32_t fulltext_catalog_id = 0;
  std::string name;
  std::optional<std::string> path;
  bool is_default = false;
  bool is_accent_sensitivity_on = true;
  std::optional<int32_t> data_space_id;
  std::optional<int32_t> principal_id;
};

// sys.fulltext_stoplists.
struct FulltextStoplist {
  int32_t stoplist_id = 0;
  std::string name;
  std::optional<int32_t> principal_id;
};

// ---------------------------------------------------------------------------------------
// Databases.

// Everything inside one database, read by that database's batch.
struct DatabaseContents {
  std::map<int32_t, DataSpace> data_spaces;
  std::map<int32_t, PartitionFunction> partition_functions;
  std::map<int32_t, Schema> schemas;
  std::map<int32_t, DatabasePrincipal> principals;  // users, roles, application roles
  std::vector<RoleMember> role_members;
  std::vector<Permission> permissions;         // every class, database level included
  std::map<int32_t, UserType> types;           // user-defined types only
  std::map<int32_t, Table> table_type_bodies;  // by type_table_object_id
  std::map<int32_t, XmlSchemaCollection> xml_schema_collections;
  std::map<int32_t, RuleObject> rules;
  std::map<int32_t, DefaultObject> defaults;  // default objects (not constraints)
  std::map<int32_t, Table> tables;
  std::map<int32_t, View> views;
  std::map<int32_t, Procedure> procedures;
  std::map<int32_t, Function> functions;
  std::map<int32_t, Trigger> triggers;  // DML (on tables/views) and database DDL
  std::map<int32_t, Sequence> sequences;
  std::map<int32_t, Synonym> synonyms;
  std::map<int32_t, FulltextCatalog> fulltext_catalogs;
  std::map<int32_t, FulltextStoplist> fulltext_stoplists;
  std::vector<ExpressionDependency> dependencies;
  // False when the reading login could not read sys.sql_expression_dependencies (by
  // default only db_owner may): `dependencies` is then empty without meaning "none".
  bool dependencies_read = true;
  std::vector<ExtendedProperty> extended_properties;
};

// sys.databases (+ HAS_DBACCESS of the reading login, files from sys.master_files).
struct Database {
  int32_t database_id = 0;
  std::string name;
  bool is_system = false;  // derived: database_id 1-4 (master, tempdb, model, msdb)
  std::optional<Bytes> owner_sid;
  std::optional<std::string> owner_name;  // derived: the login with owner_sid
  std::optional<std::string> collation_name;
  int32_t compatibility_level = 0;
  std::string create_date;
  std::optional<int32_t> source_database_id;  // set for database snapshots
  std::string state_desc = "ONLINE";
  std::string user_access_desc = "MULTI_USER";
  std::string recovery_model_desc = "FULL";
  std::string page_verify_option_desc = "CHECKSUM";
  bool is_read_only = false;
  bool has_dbaccess = true;                                        // HAS_DBACCESS(name) for the reading login
  bool is_in_standby = false;                                      // restored WITH STANDBY: read-only
  std::optional<std::string> mirroring_role_desc;                  // PRINCIPAL, MIRROR; unset: not mirrored
  std::optional<std::string> ag_secondary_allow_connections_desc;  // NO, READ_ONLY, ALL (2012+, in a group)
  std::optional<bool> ag_is_primary;  // the local replica is the primary (2014+, with VIEW SERVER STATE)
  int32_t snapshot_isolation_state = 0;
  bool is_read_committed_snapshot_on = false;
  bool is_ansi_null_default_on = false;
  bool is_ansi_nulls_on = false;
  bool is_ansi_padding_on = false;
  bool is_ansi_warnings_on = false;
  bool is_arithabort_on = false;
  bool is_concat_null_yields_null_on = false;
  bool is_numeric_roundabort_on = false;
  bool is_quoted_identifier_on = false;
  bool is_recursive_triggers_on = false;
  bool is_cursor_close_on_commit_on = false;
  bool is_local_cursor_default = false;
  bool is_auto_close_on = false;
  bool is_auto_shrink_on = false;
  bool is_auto_create_stats_on = true;
  bool is_auto_update_stats_on = true;
  bool is_auto_update_stats_async_on = false;
  bool is_trustworthy_on = false;
  bool is_db_chaining_on = false;
  bool is_parameterization_forced = false;
  bool is_date_correlation_on = false;
  bool is_broker_enabled = false;
  bool is_honor_broker_priority_on = false;
  bool is_fulltext_enabled = false;
  std::optional<int32_t> containment;                      // 11+
  std::optional<int32_t> target_recovery_time_in_seconds;  // 11+
  std::optional<std::string> delayed_durability_desc;      // 12+
  bool is_encrypted = false;                               // Transparent Data Encryption
  std::optional<bool> is_query_store_on;                   // 13+
  // sys.change_tracking_databases: absent when change tracking is off for the database.
  struct ChangeTracking {
    bool is_auto_cleanup_on = true;
    int32_t retention_period = 2;
    std::string retention_period_units_desc = "DAYS";
  };
  std::optional<ChangeTracking> change_tracking;
  std::vector<DatabaseFile> files;  // by file_id
  // The database's own objects, read lazily (one batch per database); absent until read.
  std::optional<DatabaseContents> contents;
};

// ---------------------------------------------------------------------------------------
// SQL Server Agent (msdb).

struct AgentCategory {  // syscategories
  int32_t category_id = 0;
  int32_t category_class = 1;  // 1 job, 2 alert, 3 operator
  int32_t category_type = 1;   // 1 local, 2 multi-server, 3 none
  std::string name;
};

struct AgentOperator {  // sysoperators
  int32_t id = 0;
  std::string name;
  bool enabled = true;
  std::optional<std::string> email_address;
  std::optional<std::string> pager_address;
  std::optional<std::string> netsend_address;
  int32_t weekday_pager_start_time = 90000;  // HHMMSS
  int32_t weekday_pager_end_time = 180000;
  int32_t saturday_pager_start_time = 90000;
  int32_t saturday_pager_end_time = 180000;
  int32_t sunday_pager_start_time = 90000;
  int32_t sunday_pager_end_time = 180000;
  int32_t pager_days = 0;  // bitmask, 1 = Sunday
  int32_t category_id = 0;
};

struct AgentAlert {  // sysalerts
  int32_t id = 0;
  std::string name;
  std::string event_source = "MSSQLServer";
  int32_t message_id = 0;
  int32_t severity = 0;
  bool enabled = true;
  int32_t delay_between_responses = 0;  // seconds
  std::optional<std::string> notification_message;
  int32_t include_event_description = 0;  // bitmask: 1 email, 2 pager, 4 net send
  std::optional<std::string> database_name;
  std::optional<std::string> event_description_keyword;
  std::optional<std::string> job_id;  // GUID; NULL or the empty GUID = no job
  std::optional<std::string> performance_condition;
  int32_t category_id = 0;
  // WMI event alerts: the namespace and the WQL query (NULL for other alerts).
  std::optional<std::string> wmi_namespace;
  std::optional<std::string> wmi_query;
};

struct AgentNotification {  // sysnotifications
  int32_t alert_id = 0;
  int32_t operator_id = 0;
  int32_t notification_method = 1;  // bitmask: 1 email, 2 pager, 4 net send
};

struct AgentJobStep {  // sysjobsteps
  int32_t step_id = 0;
  std::string step_name;
  std::string subsystem = "TSQL";
  std::optional<std::string> command;
  int32_t flags = 0;
  std::optional<std::string> additional_parameters;
  int32_t cmdexec_success_code = 0;
  int32_t on_success_action = 1;  // 1 quit with success, 2 quit with failure, 3 next, 4 go to
  int32_t on_success_step_id = 0;
  int32_t on_fail_action = 2;
  int32_t on_fail_step_id = 0;
  std::optional<std::string> server;
  std::optional<std::string> database_name;
  std::optional<std::string> database_user_name;
  int32_t retry_attempts = 0;
  int32_t retry_interval = 0;  // minutes
  int32_t os_run_priority = 0;
  std::optional<std::string> output_file_name;
  std::optional<int32_t> proxy_id;
};

struct AgentSchedule {  // sysschedules
  int32_t schedule_id = 0;
  std::string schedule_uid;  // GUID
  std::string name;
  bool enabled = true;
  std::optional<Bytes> owner_sid;
  int32_t freq_type = 0;
  int32_t freq_interval = 0;
  int32_t freq_subday_type = 0;
  int32_t freq_subday_interval = 0;
  int32_t freq_relative_interval = 0;
  int32_t freq_recurrence_factor = 0;
  int32_t active_start_date = 0;  // yyyymmdd
  int32_t active_end_date = 99991231;
  int32_t active_start_time = 0;  // hhmmss
  int32_t active_end_time = 235959;
};

struct AgentJob {      // sysjobs (+ its steps, schedule ids and servers)
  std::string job_id;  // GUID
  std::string name;
  bool enabled = true;
  std::optional<std::string> description;
  int32_t start_step_id = 1;
  int32_t category_id = 0;
  std::optional<Bytes> owner_sid;
  std::optional<std::string> owner_login_name;  // derived: SUSER_SNAME(owner_sid), NULL if gone
  int32_t delete_level = 0;
  int32_t notify_level_eventlog = 2;  // 0 never, 1 success, 2 failure, 3 always
  int32_t notify_level_email = 0;
  int32_t notify_level_netsend = 0;
  int32_t notify_level_page = 0;
  int32_t notify_email_operator_id = 0;
  int32_t notify_netsend_operator_id = 0;
  int32_t notify_page_operator_id = 0;
  std::string date_created;
  std::vector<AgentJobStep> steps;    // by step_id
  std::vector<int32_t> schedule_ids;  // sysjobschedules; schedules may be shared
  std::vector<int32_t> server_ids;    // sysjobservers; 0 = local
};

struct AgentProxy {  // sysproxies
  int32_t proxy_id = 0;
  std::string name;
};

struct Agent {
  std::map<int32_t, AgentCategory> categories;
  std::map<int32_t, AgentOperator> operators;
  std::map<int32_t, AgentAlert> alerts;
  std::vector<AgentNotification> notifications;
  std::map<std::string, AgentJob> jobs;  // by job_id
  std::map<int32_t, AgentSchedule> schedules;
  std::map<int32_t, AgentProxy> proxies;
};

// ---------------------------------------------------------------------------------------
// DTS packages (msdb.dbo.sysdtspackages): one row per stored version.

struct DtsPackageVersion {
  std::string name;
  std::string id;         // package GUID, shared by every version
  std::string versionid;  // version GUID
  std::optional<std::string> description;
  std::optional<std::string> categoryid;
  std::string createdate;  // the newest version of an id has the greatest createdate
  std::optional<std::string> owner;
  std::optional<Bytes> owner_sid;
  int32_t packagetype = 0;
  // The stored bytes (packagedata), read separately from the list: absent until read.
  std::optional<Bytes> packagedata;
};

// ---------------------------------------------------------------------------------------
// The server.

struct Server {
  ServerInfo info;
  std::map<int32_t, Database> databases;          // by database_id (the server's order)
  std::map<int32_t, ServerPrincipal> principals;  // logins and server roles
  std::vector<RoleMember> role_members;
  std::vector<Permission> permissions;
  std::vector<BackupDevice> backup_devices;  // by name
  Agent agent;
  bool has_dts_packages_table = false;          // OBJECT_ID(N'msdb.dbo.sysdtspackages', N'U')
  std::vector<DtsPackageVersion> dts_packages;  // by name, then createdate
};

// Small lookups over the model. Names are compared exactly (binary): the catalog is keyed
// by id and a case-insensitive match could pick the wrong one of two objects.
// The schema's name, or empty text when the id is unknown.
std::string SchemaName(const DatabaseContents& db, int32_t schema_id);
// The database principal's name, or empty text when the id is unknown.
std::string DatabasePrincipalName(const DatabaseContents& db, int32_t principal_id);
// The server principal with that SID, or nullptr.
const ServerPrincipal* FindLoginBySid(const Server& server, const Bytes& sid);
// The database of that name, or nullptr.
// Why a database the server lists cannot be opened for reading, from its state: it is
// restoring (a mirror, a log-shipping copy waiting for its next restore), or an
// availability group secondary whose replica takes no ordinary connections, or in
// another state than ONLINE that a USE refuses (recovering, recovery pending,
// emergency). kReadable for every other database; offline and suspect databases are
// told apart by the server's own errors when they are read.
enum class Unreadable { kReadable, kRestoring, kMirror, kNotReadableSecondary, kNotOnline };
Unreadable WhyUnreadable(std::string_view state_desc, const std::optional<std::string>& mirroring_role_desc,
                         const std::optional<std::string>& ag_secondary_allow_connections_desc,
                         std::optional<bool> ag_is_primary);
Unreadable WhyUnreadable(const Database& database);
// The reason as a log line ends it: "it is restoring", "it is a database mirror", ...
std::string UnreadableText(Unreadable why);

const Database* FindDatabase(const Server& server, const std::string& name);
Database* FindDatabase(Server& server, const std::string& name);

}  // namespace vantorel::catalog

// The model of one database's contents: data spaces and partition functions, principals
// and schemas, types, rules and defaults, tables, views, procedures, functions, sequences,
// synonyms, full-text catalogs, dependencies and extended properties, all in
// `DatabaseContents`. Part of the catalog model (catalog_model.h holds its conventions).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/model_basics.h"
#include "serveradmin/model/table_model.h"

namespace vantorel::catalog {

// ---------------------------------------------------------------------------------------
// Data spaces.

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
// Views, procedures, functions.

struct View {
  SchemaObject object;
  Module module;
  bool has_check_option = false;
  bool is_ledger_view = false;  // 16+: made by the server with its ledger table
  std::vector<Index> indexes;   // indexed views, by index_id (as Table::indexes)
  std::vector<Column> columns;  // sys.columns of the view, by column_id
};

// sys.parameters of a procedure or function: parameter_id 0 is a scalar function's return
// value (no name).
struct Parameter {
  int32_t parameter_id = 0;
  std::string name;  // with its @
  int32_t user_type_id = 0;
  bool is_output = false;
  bool is_readonly = false;  // table-valued parameters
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
  bool is_startup = false;            // OBJECTPROPERTY(object_id, 'ExecIsStartup'): sp_procoption
  std::vector<Parameter> parameters;  // by parameter_id
};

struct Function {
  SchemaObject object;  // type "FN", "IF", "TF", "FS", "FT"
  Module module;
  std::vector<Parameter> parameters;  // by parameter_id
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
// Row-level security.

// sys.security_predicates: one predicate of a security policy.
struct SecurityPredicate {
  int32_t security_predicate_id = 0;
  int32_t target_object_id = 0;      // the table it is bound to
  std::string predicate_definition;  // "[s].[fn]([col])", the function's name escaped
  int32_t predicate_type = 0;        // 0 filter, 1 block
  std::optional<int32_t> operation;  // block predicates: NULL all, 1 AFTER INSERT, 2 AFTER
                                     // UPDATE, 3 BEFORE UPDATE, 4 BEFORE DELETE
};

// sys.security_policies (13+) with its predicates.
struct SecurityPolicy {
  SchemaObject object;  // type "SP"
  bool is_enabled = false;
  bool is_not_for_replication = false;
  bool is_schema_bound = true;                // SCHEMABINDING = ON
  std::vector<SecurityPredicate> predicates;  // by security_predicate_id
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
// Audit.

// sys.database_audit_specifications with the server audit it feeds (sys.server_audits of
// its audit_guid), and its actions (sys.database_audit_specification_details).
struct DatabaseAuditSpecification {
  int32_t database_specification_id = 0;
  std::string name;
  std::optional<std::string> audit_guid;  // as text
  std::optional<std::string> audit_name;  // NULL: no server audit of that GUID could be read
  bool is_state_enabled = false;
  // An action group (is_group), or an action on a securable (class 0 the database, 1 an
  // object, 3 a schema; major_id its id) by a database principal (0: public).
  struct Action {
    std::string audit_action_name;
    bool is_group = false;
    int32_t class_ = 0;
    int32_t major_id = 0;
    int32_t minor_id = 0;
    int32_t audited_principal_id = 0;
  };
  std::vector<Action> actions;  // derived, in the catalog's order
};

// A row of sys.database_audit_specification_details with its specification.
struct DatabaseAuditActionRow {
  int32_t database_specification_id = 0;
  DatabaseAuditSpecification::Action action;
};

// ---------------------------------------------------------------------------------------
// The contents.

// Everything inside one database, read by that database's batch.
// A database-scoped credential (sys.database_scoped_credentials, 2016 and later): its name
// and identity; its secret cannot be read.
struct ScopedCredential {
  int32_t credential_id = 0;
  std::string name;
  std::optional<std::string> credential_identity;
};

// An external data source (sys.external_data_sources, 2016 and later), with the name of the
// database-scoped credential it connects with.
struct ExternalDataSource {
  int32_t data_source_id = 0;
  std::string name;
  std::optional<std::string> location;
  std::string type_desc;  // HADOOP, RDBMS, SHARD_MAP_MANAGER, REMOTE_DATA_ARCHIVE, BLOB_STORAGE, NONE
  std::optional<std::string> resource_manager_location;
  std::optional<int32_t> credential_id;           // 0 or NULL: none
  std::optional<std::string> credential_name;     // NULL where the credential is not readable
  std::optional<std::string> database_name;       // RDBMS and SHARD_MAP_MANAGER
  std::optional<std::string> shard_map_name;      // SHARD_MAP_MANAGER
  std::optional<std::string> connection_options;  // 2019 and later
  std::optional<std::string> pushdown;            // 2019 and later: ON or OFF
};

// One database-scoped configuration (sys.database_scoped_configurations, 2016 and later).
struct ScopedConfiguration {
  int32_t configuration_id = 0;
  std::string name;
  std::optional<std::string> value;                // the sql_variant as text
  std::optional<std::string> value_type;           // its base type: int, nvarchar, ...
  std::optional<std::string> value_for_secondary;  // NULL: the secondaries take the primary's
  std::optional<bool> is_value_default;            // 2017 and later
};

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
  std::map<int32_t, SecurityPolicy> security_policies;
  std::map<int32_t, FulltextCatalog> fulltext_catalogs;
  std::map<int32_t, FulltextStoplist> fulltext_stoplists;
  std::vector<ExpressionDependency> dependencies;
  // False when the reading login could not read sys.sql_expression_dependencies (by
  // default only db_owner may): `dependencies` is then empty without meaning "none".
  bool dependencies_read = true;
  // False when the rows of sys.xml_indexes are not in what was read (snapshot files written
  // before they were): a primary XML index cannot then be told from a secondary one.
  bool xml_indexes_read = true;
  // False when the paths and namespaces of selective XML indexes are not in what was read
  // (snapshot files written before they were, servers before 2014).
  bool selective_xml_read = true;
  std::vector<ExtendedProperty> extended_properties;
  std::vector<ScopedCredential> scoped_credentials;              // by name
  std::vector<ExternalDataSource> external_data_sources;         // by name
  std::vector<ScopedConfiguration> scoped_configurations;        // by configuration_id
  std::vector<DatabaseAuditSpecification> audit_specifications;  // by database_specification_id
};

// Small lookups over the model. Names are compared exactly (binary): the catalog is keyed
// by id and a case-insensitive match could pick the wrong one of two objects.
// The schema's name, or empty text when the id is unknown.
std::string SchemaName(const DatabaseContents& db, int32_t schema_id);
// The database principal's name, or empty text when the id is unknown.
std::string DatabasePrincipalName(const DatabaseContents& db, int32_t principal_id);

}  // namespace vantorel::catalog

// What the kind scripts of one database share: the option bits read once, the collection
// orders and the cross-object lookups, and the pieces several kinds write (permissions,
// module texts, column types). Internal to the scripter.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "serveradmin/model/catalog_codes.h"
#include "serveradmin/model/catalog_model.h"
#include "serveradmin/tsql/quoting.h"
#include "serveradmin/tsql/script_builder.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {

using catalog::CodeOf;
using catalog::FixedPrincipal;
using catalog::IdOf;
using catalog::IndexType;
using catalog::Is;
using catalog::SecurableClass;
using catalog::TriggerParent;

// One level of an extended property's place: its type word and the object's name
// (`{"SCHEMA", "dbo"}`, `{"TABLE", "authors"}`).
using PropertyLevel = std::pair<std::string_view, std::string_view>;

// A part of an object that extended properties name one level below it: a column (class 1),
// a parameter (class 2) or an index (class 7), by its minor id.
struct PropertyPart {
  SecurableClass class_;
  int32_t minor_id;
  std::string_view type;  // "COLUMN", "PARAMETER", "INDEX"
  std::string_view name;
};

// The option words as flags.
struct Options {
  bool drops, object_permissions, primary, clustered_indexes, triggers, database_permissions, bindings,
      nonclustered_indexes, dri_indexes, headers, owner_qualify, dri_primary_key, dri_unique_keys, dri_foreign_keys,
      dri_checks, dri_defaults, dri_clustered, dri_nonclustered;
  bool agent_notify, fulltext_index, login_sid, fulltext_catalog;
  Options(int32_t script_type, int32_t option2);
};

// The permission statement for one row: GRANT/DENY/REVOKE perm [ON target] [(col)] TO p
// [WITH GRANT OPTION]. `on` is empty for database and server permissions.
std::string PermissionStatement(const catalog::Permission& p, std::string_view on, std::string_view column,
                                std::string_view grantee);
// Sorts permission rows so that the same catalog always gives the same text.
void SortPermissions(std::vector<const catalog::Permission*>& rows,
                     const std::unordered_map<int32_t, std::string>* names);

// The text of a module with the name in its CREATE header made the current one
// (`name`, and `on_target` after ON for triggers). Leaves the text unchanged when the
// header already names the object so or cannot be found (`found` tells which).
std::string RenameModuleHeader(std::string_view definition, std::string_view name, std::string_view on_target,
                               bool* found);

// Whether a module's text can be read (not encrypted, not hidden, not blank).
bool HasText(const catalog::Module& m);
// `RAISERROR(N'message', 16, 1);`: the message is a format to RAISERROR, so each % in it
// is doubled.
std::string RaiseError(std::string message);
// The note written instead of a drop when the script cannot create the object again: the
// object on the server is then left in place.
void KeptInPlaceNote(ScriptBuilder& b, std::string_view kind, std::string_view name);

// Statements (inside a BEGIN … END of a drop) that drop the views, functions and natively
// compiled procedures schema-bound to the object `object` names (Q(s).Q(n)), those bound to
// them first.
void DropBoundViews(ScriptBuilder& b, std::string_view object);

// Whether the users' script can make this user (orphans and users of an unknown certificate
// cannot be made).
bool UserCreatable(const catalog::DatabasePrincipal& u);

// Whether the role is one that msdb ships (the Agent's, Database Mail's, SSIS's, the data
// collector's, policy-based management's, the utility's roles), which holds the permissions
// on msdb's own procedures and is never dropped or created.
bool IsShippedRole(const DatabaseScripter::Context& x, const catalog::DatabasePrincipal& p);

// Principal kinds.
bool IsRoleType(const catalog::DatabasePrincipal& p);  // R, A
bool IsUserType(const catalog::DatabasePrincipal& p);  // S, U, G, C, K, E, X
// An extended property's value converted into its declared type ("CONVERT(datetime,
// N'...', 121)"), or empty for nvarchar and for a type that is not a plain known one.
std::string TypedPropertyValue(std::string_view type, std::string_view text);
// public, dbo, guest, INFORMATION_SCHEMA, sys and the fixed database roles.
bool IsFixedPrincipal(const catalog::DatabasePrincipal& p);

struct DatabaseScripter::Context {
  const catalog::Server& server;
  const catalog::Database& db;
  const catalog::DatabaseContents& c;
  int major = 0;
  bool is_system_database = false;  // master, tempdb, model, msdb

  std::vector<int32_t> tables, views, procs, functions, rules, defaults, users, roles, types, catalogs;
  std::unordered_map<int32_t, size_t> table_pos;
  std::unordered_map<int32_t, size_t> principal_pos;  // users, then roles
  // Foreign keys by referenced table.
  std::unordered_map<int32_t, std::vector<const catalog::ForeignKey*>> fks_to;
  // Edge constraints of other tables by the node tables they connect (edge table and
  // constraint), and system-versioned tables by their history table: what a table's drop
  // must take away first, found once for the database instead of once a table.
  std::unordered_map<int32_t, std::vector<std::pair<const catalog::Table*, const catalog::EdgeConstraint*>>>
      edges_connecting;
  std::unordered_map<int32_t, std::vector<const catalog::Table*>> versioned_by_history;
  // Permissions on objects (class 1) and types (class 6) by id; the other classes by grantee.
  std::unordered_map<int32_t, std::vector<const catalog::Permission*>> object_perms, type_perms, grantee_perms,
      catalog_perms;
  // Permissions written in a principal's script although it is not their grantee: those on
  // the principal itself, and those on the schemas and catalogs it is handed.
  std::unordered_map<int32_t, std::vector<const catalog::Permission*>> perms_on_principal;
  // Database-level and schema permissions of principals that always exist (public, guest,
  // dbo, fixed roles): written with the database.
  std::vector<const catalog::Permission*> db_level_perms;
  std::unordered_map<int32_t, std::vector<const catalog::Trigger*>> triggers_on;  // DML, by parent
  std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<const catalog::ExtendedProperty*>> properties;
  // The objects whose scripts write their extended properties (and their parts'): what the
  // kinds' scripts make, with the constraints and triggers of tables and views.
  std::unordered_set<int32_t> property_objects;
  std::unordered_set<int32_t> connect_granted;
  std::unordered_set<int32_t> schema_bound_targets;  // objects something is schema-bound to
  // Functions a table's computed columns, checks or defaults call (and the functions those
  // call), in function order: the table's script makes them when they are missing.
  std::unordered_map<int32_t, std::vector<int32_t>> functions_for_table;
  std::unordered_set<int32_t> functions_used_by_tables;
  // Likewise for views: the view's script makes the functions it calls when missing.
  std::unordered_map<int32_t, std::vector<int32_t>> functions_for_view;
  std::unordered_set<int32_t> functions_used_by_views;  // principals holding CONNECT (not disabled)
  // Security policies (keys of DatabaseContents::security_policies, by schema and name): by
  // the object whose script makes them (the last of their predicate functions in the
  // procedures file), by the functions they use, and by the tables whose drop they would
  // block (those they are bound to, those their schema-bound functions read).
  std::unordered_map<int32_t, std::vector<int32_t>> policies_made_with, policies_using, policies_on;
  std::unordered_map<int32_t, std::vector<int32_t>> members_of;  // role -> members
  std::unordered_map<int32_t, std::vector<int32_t>> roles_of;    // member -> roles
  std::unordered_map<int32_t, std::string> principal_names;
  std::unordered_map<int32_t, std::string> schema_names;
  std::unordered_map<int32_t, std::vector<int32_t>> schemas_owned_by;
  std::string use_database;  // UseDatabase()'s text, made once

  Context(const catalog::Server& s, const catalog::Database& d);
  // Steps of the constructor: the functions each table's and view's script makes when
  // missing, and which script writes each permission.
  void FindFunctionsUsed();
  void PlacePermissions();
  void PlaceSecurityPolicies();
  void PlaceProperties();

  const std::string& SchemaOf(int32_t schema_id) const;
  const std::string& PrincipalName(int32_t id) const;
  const catalog::DatabasePrincipal* Principal(int32_t id) const;
  // Whether the principal is created by a script that runs before the one of `id`
  // (fixed principals always exist).
  bool PrincipalExistsBefore(int32_t principal_id, int32_t id) const;
  // Q(s).Q(n), or Q(n) without OwnerQualify.
  std::string Name(const Options& o, int32_t schema_id, std::string_view name) const;
  // Always Q(s).Q(n) (OBJECT_ID and the guards need the schema whatever the options).
  std::string FullName(int32_t schema_id, std::string_view name) const;
  const catalog::Table* FindTable(int32_t object_id) const;
  std::string DataSpaceName(int32_t data_space_id) const;
  // Writes the object (class 1) permissions of `object_id` on `on`.
  void ObjectPermissions(ScriptBuilder& b, int32_t object_id, std::string_view on,
                         const catalog::Table* columns_of) const;
  // The ON target of a permission on a schema, principal, type, XML schema collection or
  // full-text catalog; empty text when the class has none (the database) or is one the
  // scripts do not name (then `known` is false).
  std::string PermissionTarget(const catalog::Permission& p, bool* known) const;
  // sp_addextendedproperty for the properties of (class, major, minor), at the levels given
  // (type and name pairs; empty type ends the list).
  void ExtendedProperties(ScriptBuilder& b, SecurableClass class_, int32_t major_id, int32_t minor_id,
                          std::string_view l0type, std::string_view l0name, std::string_view l1type = {},
                          std::string_view l1name = {}, std::string_view l2type = {},
                          std::string_view l2name = {}) const;
  // Every extended property about object `object_id` (class 1 whatever its minor id, the
  // parameters of class 2, the indexes of class 7): the object's own at `levels`, those of
  // `parts` one level below. A row whose part is not among `parts`, and every row when
  // `not_written` gives a reason, is a note at this place saying why it is not scripted.
  void ObjectProperties(ScriptBuilder& b, int32_t object_id, const std::vector<PropertyLevel>& levels,
                        const std::vector<PropertyPart>& parts = {}, std::string_view not_written = {}) const;
  // The properties of (class, major, minor) as notes: "Extended property N'name' of `what`
  // is NOT scripted (`why`): value ...".
  void PropertyNotes(ScriptBuilder& b, SecurableClass class_, int32_t major_id, int32_t minor_id, std::string_view what,
                     std::string_view why) const;
  // The database's script: the properties of what that script makes (schemas, filegroups,
  // files, partition functions and schemes, XML schema collections), and after them, as
  // notes, every property that no script of this database writes (assemblies, Service
  // Broker objects, plan guides, objects the scripts do not make, ...).
  void DatabaseLevelProperties(ScriptBuilder& b) const;
  // Whether some object's script of this database writes the property (as a statement or
  // as a note).
  bool PropertyHasPlace(const catalog::ExtendedProperty& e) const;
  // The owner change of a schema-scoped object whose owner is not its schema's.
  void ObjectOwner(ScriptBuilder& b, const catalog::SchemaObject& o, std::string_view kind) const;
  // A function made only when it is missing (IF OBJECT_ID … IS NULL EXEC (N'…')), under its
  // SET options; a note when its text cannot be read.
  void FunctionIfMissing(ScriptBuilder& b, const catalog::Function& f) const;
  // One object's script set in its database, whatever the options: `USE` and a guard that
  // stops the script (SET NOEXEC ON, with an error) when the database is not there, then
  // the script, then SET NOEXEC OFF as its last batch. A kind file run alone so acts on its
  // own database and never on the login's default one. An empty script stays empty.
  std::string InDatabase(std::string script) const;
  // The last object of the procedures file (functions, then procedures), or 0 when it is empty.
  int32_t LastOfProceduresFile() const;
  // In that object's script: the database DDL triggers enabled on the source, which the
  // database's script made disabled, are enabled again now that every file has run.
  void EnableDatabaseTriggers(ScriptBuilder& b, int32_t object_id) const;
  // In that object's script too, after them: the database audit specifications, each made
  // where it is missing and its server audit and what it names exist (otherwise an error
  // says what is missing). With `object_id` 0, in the database's script when the procedures
  // file has no script to carry them (database_audit_scripter.cpp).
  void AuditSpecifications(ScriptBuilder& b, int32_t object_id) const;
  // In the database's script, where the procedures file carries them: a note for each
  // specification saying where it is made.
  void AuditSpecificationNotes(ScriptBuilder& b) const;
  // At the head of the first script of a kind's file (`id` first in `order`): where that
  // file belongs in the run of the database's files.
  void FirstOfFileNote(ScriptBuilder& b, const std::vector<int32_t>& order, int32_t id, std::string_view file) const;
  // `USE [db];` and the guard, each its own batch.
  void UseDatabase(ScriptBuilder& b) const;
  // The header and the guard of a file that runs in a session opened on the database
  // (Azure SQL Database, where USE cannot switch).
  void ConnectedToDatabase(ScriptBuilder& b) const;
  // The same for a name that sqlcmd would rewrite or cut (`$(`, a GO line): a plain USE
  // (none when a line of the name is a command) under a note, and the guard as a plain batch.
  void UseHazardousName(ScriptBuilder& b) const;
  // The batch that stops the rest of a file in a session that is not in this database, the
  // name and `message` spelled with SafeLiteral so a name no USE could carry reaches the
  // server whole.
  void StopUnlessInDatabase(ScriptBuilder& b, std::string_view message) const;
  // SET ANSI_NULLS / QUOTED_IDENTIFIER batches and the module text (current name in its
  // header), or a commented note when the text cannot be read.
  // `name` is the object's name as its CREATE header must give it.
  void ModuleBody(ScriptBuilder& b, std::string_view name, const catalog::Module& m, std::string_view kind,
                  std::string_view on_target) const;
};

// The function a security predicate calls, from its stored text ("[s].[fn]([col])"): its
// schema and name, or nothing where the text does not begin with a two-part bracketed name.
std::optional<std::pair<std::string, std::string>> PredicateFunctionName(std::string_view definition);
// Statements that drop the security policies `by` lists under `object_id`, each when it is
// there, every line begun with `indent` (security_policy_scripter.cpp).
void DropSecurityPolicies(const DatabaseScripter::Context& x, ScriptBuilder& b,
                          const std::unordered_map<int32_t, std::vector<int32_t>>& by, int32_t object_id,
                          std::string_view indent);
// Under PrimaryObject, the security policies that the script of `object_id` makes, each in
// batches of its own.
void SecurityPoliciesMadeWith(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b,
                              int32_t object_id);

// Fills the collection orders of the context (ordering.cpp).
void BuildOrders(DatabaseScripter::Context& ctx);
// The sequences and synonyms of the database (its file, before the tables).
void SequencesAndSynonyms(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b);
// Inside the database, from its file (database_scoped_scripter.cpp): the database-scoped
// configuration that differs from the defaults, and the database-scoped credentials and
// external data sources.
void ScopedConfigurationSettings(const DatabaseScripter::Context& x, ScriptBuilder& b);
void ScopedCredentialsAndDataSources(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b);
// The full-text index of a table that has one, `table_name` as the options qualify it.
void FulltextIndexStatements(const DatabaseScripter::Context& x, ScriptBuilder& b, const catalog::Table& t,
                             const std::string& table_name);

// The type of a column: alias and CLR types by their two-part name, system types with
// their length, precision or scale.
std::string ColumnType(const catalog::Column& col, const catalog::DatabaseContents& c);
// A system type with its length, precision or scale: nvarchar(40), decimal(10, 2).
std::string SystemType(std::string_view name, int32_t max_length, int32_t precision, int32_t scale);
// The type of an alias type's base.
std::string BaseType(const catalog::UserType& t);
// Whether the column keeps its data out of row (text, ntext, image, xml, (max), CLR
// types), which is what TEXTIMAGE_ON needs.
bool IsLobColumn(const catalog::Column& col);
// Whether ANSI_PADDING matters for the column's type (char, varchar, binary, varbinary).
bool IsPaddingSensitive(const catalog::Column& col);

// The expression in parentheses, unless the stored text already is one parenthesised whole.
std::string Parenthesized(std::string_view expr);
// One column of CREATE TABLE or CREATE TYPE … AS TABLE, without constraints.
std::string ColumnDefinition(const catalog::Column& col, const catalog::DatabaseContents& c,
                             const std::string& db_collation);
// What GENERATED ALWAYS AS takes for sys.columns.generated_always_type ("ROW START"), empty
// text for a column the server does not fill, nullptr for a code this program does not know.
const char* GeneratedAlways(int32_t generated_always_type);
// "([a] ASC, [b] DESC)" and the INCLUDE list of an index.
std::string IndexKeyList(const catalog::Index& ix, const catalog::Table& t);
std::string IndexIncludeList(const catalog::Index& ix, const catalog::Table& t);
// An index of a memory-optimized table or table type as CREATE TABLE / CREATE TYPE ... AS
// TABLE holds it (inline_index_rendering.cpp): "INDEX [i] HASH ([a]) WITH (BUCKET_COUNT =
// 1024)", "CONSTRAINT [pk] PRIMARY KEY NONCLUSTERED ([a] ASC)" (without its CONSTRAINT name
// unless `named_constraints`), "INDEX [cs] CLUSTERED COLUMNSTORE". Empty text, and `why_not`
// set, for one that cannot be written so.
std::string InlineIndexItem(const catalog::Index& ix, const catalog::Table& t, bool named_constraints,
                            std::string* why_not);
// "CLUSTERED" or "NONCLUSTERED".
const char* Clustering(const catalog::Index& ix);
// A primary key or unique constraint (not a plain unique index).
bool IsKey(const catalog::Index& ix);
// "PAD_INDEX = OFF, …" for an index or a key constraint.
std::string IndexOptions(const catalog::Index& ix, bool for_constraint);
// The index's DATA_COMPRESSION option: one compression for the whole, or each compression
// ON PARTITIONS (...) where its partitions differ; empty where all are `plain` (NONE for
// rowstore indexes, COLUMNSTORE for columnstore ones).
std::string CompressionOption(const catalog::Index& ix, std::string_view plain);
// CREATE PRIMARY XML INDEX, or with `primary` (its primary's name) the secondary index
// USING XML INDEX ... FOR PATH | VALUE | PROPERTY.
std::string XmlIndexStatement(const catalog::Index& ix, const catalog::Table& t, std::string_view table,
                              std::string_view primary);
// CREATE SELECTIVE XML INDEX with its namespaces and paths, or (with `primary`, its
// selective primary) the secondary selective index USING XML INDEX ... FOR ([path]);
// empty where the catalog read cannot tell the statement (a path whose type is unknown, a
// default namespace, a secondary one whose path the primary does not have).
std::string SelectiveXmlIndexStatement(const catalog::Index& ix, const catalog::Table& t, std::string_view table,
                                       const catalog::Index* primary);
// CREATE SPATIAL INDEX with its tessellation (the index's `tessellation` is set); `on` is
// " ON [filegroup]" or empty.
std::string SpatialIndexStatement(const catalog::Index& ix, const catalog::Table& t, std::string_view table,
                                  std::string_view on);
const catalog::Column* FindColumn(const catalog::Table& t, int32_t column_id);
// The quoted name of a column, or [column N] where the catalog read does not have it.
std::string ColumnName(const catalog::Table& t, int32_t column_id);
inline const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace vantorel::tsql

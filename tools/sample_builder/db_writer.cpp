#include "db_writer.h"

namespace vantorel::samples {

namespace {
Ty Sys(const char* name, int id, int length, int precision = 0, int scale = 0, bool collation = false) {
  Ty t;
  t.name = name;
  t.system_type_id = id;
  t.user_type_id = id;
  t.max_length = length;
  t.precision = precision;
  t.scale = scale;
  t.has_collation = collation;
  t.base = name;
  return t;
}
}  // namespace

Ty Int() { return Sys("int", 56, 4, 10); }
Ty SmallInt() { return Sys("smallint", 52, 2, 5); }
Ty TinyInt() { return Sys("tinyint", 48, 1, 3); }
Ty BigInt() { return Sys("bigint", 127, 8, 19); }
Ty Bit() { return Sys("bit", 104, 1, 1); }
Ty Money() { return Sys("money", 60, 8, 19, 4); }
Ty DateTime() { return Sys("datetime", 61, 8, 23, 3); }
Ty Date() { return Sys("date", 40, 3, 10); }
Ty DateTime2(int scale) { return Sys("datetime2", 42, scale <= 2 ? 6 : scale <= 4 ? 7 : 8, 20 + scale, scale); }
Ty Float() { return Sys("float", 62, 8, 53); }
Ty UniqueIdentifier() { return Sys("uniqueidentifier", 36, 16); }
Ty Decimal(int precision, int scale) {
  return Sys("decimal", 106, precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17, precision, scale);
}
Ty VarChar(int n) { return Sys("varchar", 167, n, 0, 0, true); }
Ty Char(int n) { return Sys("char", 175, n, 0, 0, true); }
Ty NVarChar(int n) { return Sys("nvarchar", 231, n < 0 ? -1 : n * 2, 0, 0, true); }
Ty NChar(int n) { return Sys("nchar", 239, n * 2, 0, 0, true); }
Ty VarBinary(int n) { return Sys("varbinary", 165, n); }
Ty Text() { return Sys("text", 35, 16, 0, 0, true); }
Ty Image() { return Sys("image", 34, 16); }
Ty Real() { return Sys("real", 59, 4, 24); }
Ty SmallMoney() { return Sys("smallmoney", 122, 4, 10, 4); }
Ty SmallDateTime() { return Sys("smalldatetime", 58, 4, 16); }
Ty Time(int scale) { return Sys("time", 41, scale <= 2 ? 3 : scale <= 4 ? 4 : 5, 9 + scale, scale); }
Ty DateTimeOffset(int scale) {
  return Sys("datetimeoffset", 43, scale <= 2 ? 8 : scale <= 4 ? 9 : 10, 27 + scale, scale);
}
Ty NText() { return Sys("ntext", 99, 16, 0, 0, true); }
Ty Xml() { return Sys("xml", 241, -1); }
Ty Binary(int n) { return Sys("binary", 173, n); }
Ty SqlVariant() { return Sys("sql_variant", 98, 8016); }
Ty RowVersion() { return Sys("timestamp", 189, 8); }
Ty HierarchyId() {
  Ty t = Sys("hierarchyid", 240, 892);
  t.user_type_id = 128;
  return t;
}
Ty Geography() {
  Ty t = Sys("geography", 240, -1);
  t.user_type_id = 130;
  return t;
}
Ty Geometry() {
  Ty t = Sys("geometry", 240, -1);
  t.user_type_id = 129;
  return t;
}

Ty Alias(const std::string& schema, const std::string& name, int user_type_id, const Ty& base) {
  Ty t = base;
  t.name = name;
  t.user_type_id = user_type_id;
  t.schema = schema;
  t.user_defined = true;
  t.base = base.name;
  return t;
}

void DbWriter::SystemPrincipals(const Bytes& owner_sid) {
  User(1, "dbo", "S", "dbo", owner_sid);
  User(2, "guest", "S", "guest", Bytes{0x00});
  User(3, "INFORMATION_SCHEMA", "S", "", std::nullopt);
  User(4, "sys", "S", "", std::nullopt);
  Role(0, "public", 1).Set("is_fixed_role", false);
  const std::pair<int, const char*> fixed[] = {
      {16384, "db_owner"},      {16385, "db_accessadmin"},    {16386, "db_securityadmin"},
      {16387, "db_ddladmin"},   {16389, "db_backupoperator"}, {16390, "db_datareader"},
      {16391, "db_datawriter"}, {16392, "db_denydatareader"}, {16393, "db_denydatawriter"}};
  for (const auto& [id, name] : fixed) Role(id, name, 1).Set("is_fixed_role", true);
  Schema(1, "dbo", 1);
  Schema(2, "guest", 2);
  Schema(3, "INFORMATION_SCHEMA", 3);
  Schema(4, "sys", 4);
  for (const auto& [id, name] : fixed) Schema(id, name, id);
  PrimaryFilegroup();
}

void DbWriter::Schema(int id, const std::string& name, int owner) {
  Add("schemas").Set("schema_id", id).Set("name", name).Set("principal_id", owner);
}

Row& DbWriter::User(int id, const std::string& name, const std::string& type, const std::string& default_schema,
                    const std::optional<Bytes>& sid) {
  const char* desc = type == "S" ? "SQL_USER" : type == "U" ? "WINDOWS_USER" : type == "G" ? "WINDOWS_GROUP" : "USER";
  Row& r = Add("database_principals")
               .Set("principal_id", id)
               .Set("name", name)
               .Set("type", type)
               .Set("type_desc", desc)
               .Set("is_fixed_role", false)
               .Set("authentication_type", type == "S" ? (sid ? 1 : 0) : 3)
               .Set("create_date", kCreated);
  if (!default_schema.empty()) r.Set("default_schema_name", default_schema);
  if (sid) r.Set("sid", *sid);
  return r;
}

Row& DbWriter::Role(int id, const std::string& name, int owner, bool application) {
  Row& r = Add("database_principals")
               .Set("principal_id", id)
               .Set("name", name)
               .Set("type", application ? "A" : "R")
               .Set("type_desc", application ? "APPLICATION_ROLE" : "DATABASE_ROLE")
               .Set("is_fixed_role", false)
               .Set("create_date", kCreated);
  if (application) {
    r.Set("default_schema_name", "dbo");
  } else {
    r.Set("owning_principal_id", owner);
  }
  return r;
}

void DbWriter::Member(int role, int member) {
  Add("database_role_members").Set("role_principal_id", role).Set("member_principal_id", member);
}

void DbWriter::Permission(int cls, int major, int minor, int grantee, const std::string& type, const std::string& name,
                          const std::string& state) {
  const char* desc = cls == 0 ? "DATABASE" : cls == 1 ? "OBJECT_OR_COLUMN" : cls == 3 ? "SCHEMA" : "OTHER";
  Add("database_permissions")
      .Set("class", cls)
      .Set("class_desc", desc)
      .Set("major_id", major)
      .Set("minor_id", minor)
      .Set("grantee_principal_id", grantee)
      .Set("grantor_principal_id", 1)
      .Set("type", type)
      .Set("permission_name", name)
      .Set("state", state);
}

void DbWriter::PrimaryFilegroup() {
  Add("data_spaces")
      .Set("data_space_id", 1)
      .Set("name", "PRIMARY")
      .Set("type", "FG")
      .Set("is_default", true)
      .Set("is_read_only", false);
}

Row& DbWriter::Table(int id, int schema, const std::string& name, bool shipped) {
  return Add("tables")
      .Set("object_id", id)
      .Set("schema_id", schema)
      .Set("name", name)
      .Set("type", "U")
      .Set("parent_object_id", 0)
      .Set("is_ms_shipped", shipped)
      .Set("create_date", kCreated)
      .Set("modify_date", kCreated)
      .Set("uses_ansi_nulls", true)
      .Set("lock_escalation_desc", "TABLE")
      .Set("data_space_id", 1)
      .Set("lob_data_space_id", 0)
      .Set("temporal_type", 0)
      .Set("is_memory_optimized", false)
      .Set("is_replicated", false);
}

Row& DbWriter::Column(int object, int column_id, const std::string& name, const Ty& type, bool nullable) {
  Row& r = Add("columns")
               .Set("object_id", object)
               .Set("column_id", column_id)
               .Set("name", name)
               .Set("system_type_id", type.system_type_id)
               .Set("user_type_id", type.user_type_id)
               .Set("type_name", type.name)
               .Set("type_schema_name", type.schema)
               .Set("is_user_defined_type", type.user_defined)
               .Set("system_type_name", type.base)
               .Set("max_length", type.max_length)
               .Set("precision", type.precision)
               .Set("scale", type.scale)
               .Set("is_nullable", nullable)
               .Set("is_ansi_padded", true)
               .Set("is_rowguidcol", false)
               .Set("is_identity", false)
               .Set("is_computed", false)
               .Set("is_filestream", false)
               .Set("is_sparse", false)
               .Set("is_column_set", false)
               .Set("xml_collection_id", 0)
               .Set("is_xml_document", false)
               .Set("default_object_id", 0)
               .Set("rule_object_id", 0)
               .Set("identity_not_for_replication", false)
               .Set("computed_is_persisted", false);
  if (type.has_collation) r.Set("collation_name", "SQL_Latin1_General_CP1_CI_AS");
  return r;
}

Row& DbWriter::Identity(int object, int column_id, const std::string& name, const Ty& type, const std::string& seed,
                        const std::string& increment) {
  return Column(object, column_id, name, type, false)
      .Set("is_identity", true)
      .Set("identity_seed", seed)
      .Set("identity_increment", increment);
}

Row& DbWriter::Computed(int object, int column_id, const std::string& name, const Ty& type,
                        const std::string& definition, bool persisted) {
  return Column(object, column_id, name, type, true)
      .Set("is_computed", true)
      .Set("computed_definition", definition)
      .Set("computed_is_persisted", persisted);
}

Row& DbWriter::Index(int object, int index_id, const std::string& name, int type, bool unique, bool primary_key,
                     bool unique_constraint, const std::vector<KeyCol>& keys, const std::vector<int>& included,
                     int constraint_id) {
  Row& r = IndexRow(object, index_id, type, type == 1 ? "CLUSTERED" : "NONCLUSTERED")
               .Set("name", name)
               .Set("is_unique", unique)
               .Set("is_primary_key", primary_key)
               .Set("is_unique_constraint", unique_constraint);
  if (primary_key || unique_constraint) {
    r.Set("key_constraint_object_id", constraint_id)
        .Set("key_constraint_name", name)
        .Set("key_constraint_is_system_named", false);
  }
  int n = 0;
  for (size_t k = 0; k < keys.size(); ++k)
    Add("index_columns")
        .Set("object_id", object)
        .Set("index_id", index_id)
        .Set("index_column_id", ++n)
        .Set("column_id", keys[k].column_id)
        .Set("key_ordinal", static_cast<int>(k + 1))
        .Set("partition_ordinal", 0)
        .Set("is_descending_key", keys[k].descending)
        .Set("is_included_column", false);
  for (int c : included)
    Add("index_columns")
        .Set("object_id", object)
        .Set("index_id", index_id)
        .Set("index_column_id", ++n)
        .Set("column_id", c)
        .Set("key_ordinal", 0)
        .Set("partition_ordinal", 0)
        .Set("is_descending_key", false)
        .Set("is_included_column", true);
  return r;
}

void DbWriter::Heap(int object) {
  IndexRow(object, 0, 0, "HEAP")
      .Set("is_unique", false)
      .Set("is_primary_key", false)
      .Set("is_unique_constraint", false);
}

// An index row with the options every index of the sample has, on the primary filegroup.
Row& DbWriter::IndexRow(int object, int index_id, int type, const std::string& type_desc) {
  return Add("indexes")
      .Set("object_id", object)
      .Set("index_id", index_id)
      .Set("type", type)
      .Set("type_desc", type_desc)
      .Set("data_space_id", 1)
      .Set("fill_factor", 0)
      .Set("is_padded", false)
      .Set("ignore_dup_key", false)
      .Set("allow_row_locks", true)
      .Set("allow_page_locks", true)
      .Set("is_disabled", false)
      .Set("is_hypothetical", false)
      .Set("has_filter", false)
      .Set("no_recompute", false)
      .Set("data_compression_desc", "NONE");
}

void DbWriter::Check(int id, int table, const std::string& name, int column, const std::string& definition,
                     bool disabled) {
  Add("check_constraints")
      .Set("object_id", id)
      .Set("parent_object_id", table)
      .Set("name", name)
      .Set("parent_column_id", column)
      .Set("is_disabled", disabled)
      .Set("is_not_trusted", disabled)
      .Set("is_not_for_replication", false)
      .Set("is_system_named", false)
      .Set("definition", definition);
}

void DbWriter::DefaultConstraint(int id, int table, const std::string& name, int column,
                                 const std::string& definition) {
  Add("default_constraints")
      .Set("object_id", id)
      .Set("parent_object_id", table)
      .Set("name", name)
      .Set("parent_column_id", column)
      .Set("is_system_named", false)
      .Set("definition", definition);
}

void DbWriter::ForeignKey(int id, int table, const std::string& name, int referenced, int key_index,
                          const std::vector<std::pair<int, int>>& columns, int on_delete, int on_update) {
  Add("foreign_keys")
      .Set("object_id", id)
      .Set("parent_object_id", table)
      .Set("name", name)
      .Set("referenced_object_id", referenced)
      .Set("key_index_id", key_index)
      .Set("delete_referential_action", on_delete)
      .Set("update_referential_action", on_update)
      .Set("is_disabled", false)
      .Set("is_not_trusted", false)
      .Set("is_not_for_replication", false)
      .Set("is_system_named", false);
  int n = 0;
  for (const auto& [parent, ref] : columns)
    Add("foreign_key_columns")
        .Set("constraint_object_id", id)
        .Set("constraint_column_id", ++n)
        .Set("parent_column_id", parent)
        .Set("referenced_column_id", ref);
}

void DbWriter::Trigger(int id, int table, int schema, const std::string& name, const std::vector<std::string>& events,
                       const std::string& definition, bool disabled, bool instead_of) {
  Add("triggers")
      .Set("object_id", id)
      .Set("name", name)
      .Set("type", "TR")
      .Set("parent_class", 1)
      .Set("parent_id", table)
      .Set("schema_id", schema)
      .Set("is_ms_shipped", false)
      .Set("create_date", kCreated)
      .Set("modify_date", kCreated)
      .Set("is_disabled", disabled)
      .Set("is_instead_of_trigger", instead_of)
      .Set("is_not_for_replication", false);
  for (const auto& e : events) {
    Add("trigger_events").Set("object_id", id).Set("type_desc", e).Set("is_first", false).Set("is_last", false);
  }
  Module(id, definition);
}

Row& DbWriter::Object(int id, int schema, const std::string& name, const std::string& type, int parent, bool shipped) {
  return Add("objects")
      .Set("object_id", id)
      .Set("schema_id", schema)
      .Set("name", name)
      .Set("type", type)
      .Set("parent_object_id", parent)
      .Set("is_ms_shipped", shipped)
      .Set("create_date", kCreated)
      .Set("modify_date", kCreated)
      .Set("has_check_option", false);
}

Row& DbWriter::Module(int id, const std::optional<std::string>& definition, bool schema_bound, bool encrypted) {
  Row& r = Add("sql_modules")
               .Set("object_id", id)
               .Set("uses_ansi_nulls", true)
               .Set("uses_quoted_identifier", true)
               .Set("is_schema_bound", schema_bound)
               .Set("is_encrypted", encrypted)
               .Set("is_recompiled", false)
               .Set("null_on_null_input", false);
  if (definition) r.Set("definition", *definition);
  return r;
}

void DbWriter::Dependency(int referencing, int referenced, const std::string& schema, const std::string& entity,
                          bool schema_bound) {
  Add("expression_dependencies")
      .Set("referencing_id", referencing)
      .Set("referencing_minor_id", 0)
      .Set("referencing_class", 1)
      .Set("referenced_id", referenced)
      .Set("referenced_minor_id", 0)
      .Set("referenced_class", 1)
      .Set("referenced_schema_name", schema)
      .Set("referenced_entity_name", entity)
      .Set("is_schema_bound_reference", schema_bound);
}

}  // namespace vantorel::samples

#include "serveradmin/model/database_queries.h"

#include "serveradmin/model/server_queries.h"

namespace vantorel::catalog {

namespace {

using T = ColumnType;

// A sql_variant partition boundary as text that parses back into its own base type.
constexpr const char* kBoundaryText =
    "CASE CONVERT(nvarchar(128), SQL_VARIANT_PROPERTY(v.value, 'BaseType'))"
    " WHEN N'date' THEN CONVERT(nvarchar(4000), CONVERT(date, v.value), 23)"
    " WHEN N'datetime' THEN CONVERT(nvarchar(4000), CONVERT(datetime, v.value), 121)"
    " WHEN N'smalldatetime' THEN CONVERT(nvarchar(4000), CONVERT(smalldatetime, v.value), 120)"
    " WHEN N'datetime2' THEN CONVERT(nvarchar(4000), CONVERT(datetime2(7), v.value), 121)"
    " WHEN N'time' THEN CONVERT(nvarchar(4000), CONVERT(time(7), v.value), 121)"
    " WHEN N'datetimeoffset' THEN CONVERT(nvarchar(4000), CONVERT(datetimeoffset(7), v.value), 121)"
    " WHEN N'binary' THEN CONVERT(nvarchar(4000), CONVERT(varbinary(8000), v.value), 1)"
    " WHEN N'varbinary' THEN CONVERT(nvarchar(4000), CONVERT(varbinary(8000), v.value), 1)"
    " WHEN N'float' THEN CONVERT(nvarchar(4000), CONVERT(float, v.value), 2)"
    " WHEN N'real' THEN CONVERT(nvarchar(4000), CONVERT(float, v.value), 2)"
    " WHEN N'money' THEN CONVERT(nvarchar(4000), CONVERT(money, v.value), 2)"
    " WHEN N'smallmoney' THEN CONVERT(nvarchar(4000), CONVERT(money, v.value), 2)"
    " ELSE CONVERT(nvarchar(4000), v.value) END";

// Whether the reading login may select from sys.sql_expression_dependencies: by default
// only db_owner may, and anyone else gets a permission error for the whole statement.
#define VANTOREL_CAN_READ_DEPENDENCIES "HAS_PERMS_BY_NAME(N'sys.sql_expression_dependencies', N'OBJECT', N'SELECT')"
constexpr const char* kCanReadDependencies = VANTOREL_CAN_READ_DEPENDENCIES " = 1";

// An extended property's value (sql_variant) as text that converts back into its own
// type without loss: date and time types in style 121, binary types as 0x... (style 1),
// money with its four decimals, float and real with 17 significant digits (style 3, from
// 2016) or 16 (style 2, before). Every other type converts exactly by default.
#define VANTOREL_PROPERTY_BASE_TYPE "CONVERT(nvarchar(128), SQL_VARIANT_PROPERTY(ep.value, 'BaseType'))"
#define VANTOREL_PROPERTY_VALUE_TEXT(float_style)                                                  \
  "CASE " VANTOREL_PROPERTY_BASE_TYPE                                                              \
  " WHEN N'datetime' THEN CONVERT(nvarchar(max), CONVERT(datetime, ep.value), 121)"                \
  " WHEN N'smalldatetime' THEN CONVERT(nvarchar(max), CONVERT(smalldatetime, ep.value), 121)"      \
  " WHEN N'date' THEN CONVERT(nvarchar(max), CONVERT(date, ep.value), 121)"                        \
  " WHEN N'datetime2' THEN CONVERT(nvarchar(max), CONVERT(datetime2(7), ep.value), 121)"           \
  " WHEN N'time' THEN CONVERT(nvarchar(max), CONVERT(time(7), ep.value), 121)"                     \
  " WHEN N'datetimeoffset' THEN CONVERT(nvarchar(max), CONVERT(datetimeoffset(7), ep.value), 121)" \
  " WHEN N'binary' THEN CONVERT(nvarchar(max), CONVERT(varbinary(8000), ep.value), 1)"             \
  " WHEN N'varbinary' THEN CONVERT(nvarchar(max), CONVERT(varbinary(8000), ep.value), 1)"          \
  " WHEN N'money' THEN CONVERT(nvarchar(max), CONVERT(money, ep.value), 2)"                        \
  " WHEN N'smallmoney' THEN CONVERT(nvarchar(max), CONVERT(money, ep.value), 2)"                   \
  " WHEN N'float' THEN CONVERT(nvarchar(max), CONVERT(float, ep.value), " float_style              \
  ")"                                                                                              \
  " WHEN N'real' THEN CONVERT(nvarchar(max), CONVERT(float, ep.value), " float_style               \
  ")"                                                                                              \
  " ELSE CONVERT(nvarchar(max), ep.value) END"
// The value's type as a declaration (decimal(9, 2), varbinary(16), datetime2(3)), for
// writing the property back with it.
constexpr const char* kPropertyValueType =
    "CASE WHEN ep.value IS NULL THEN NULL"
    " WHEN " VANTOREL_PROPERTY_BASE_TYPE " IN (N'decimal', N'numeric') THEN " VANTOREL_PROPERTY_BASE_TYPE
    " + N'(' + CONVERT(nvarchar(10), SQL_VARIANT_PROPERTY(ep.value, 'Precision')) + N', '"
    " + CONVERT(nvarchar(10), SQL_VARIANT_PROPERTY(ep.value, 'Scale')) + N')'"
    " WHEN " VANTOREL_PROPERTY_BASE_TYPE
    " IN (N'datetime2', N'time', N'datetimeoffset') THEN " VANTOREL_PROPERTY_BASE_TYPE
    " + N'(' + CONVERT(nvarchar(10), SQL_VARIANT_PROPERTY(ep.value, 'Scale')) + N')'"
    " WHEN " VANTOREL_PROPERTY_BASE_TYPE
    " IN (N'binary', N'varbinary', N'char', N'varchar') THEN " VANTOREL_PROPERTY_BASE_TYPE
    " + N'(' + CONVERT(nvarchar(10), SQL_VARIANT_PROPERTY(ep.value, 'MaxLength')) + N')'"
    " WHEN " VANTOREL_PROPERTY_BASE_TYPE " IN (N'nchar', N'nvarchar') THEN " VANTOREL_PROPERTY_BASE_TYPE
    " + N'(' + CONVERT(nvarchar(10), CONVERT(int, SQL_VARIANT_PROPERTY(ep.value, 'MaxLength')) / 2) + N')'"
    " ELSE " VANTOREL_PROPERTY_BASE_TYPE " END";

DatabaseQueryDefs Declare() {
  DatabaseQueryDefs m;
  m.data_spaces = {"data_spaces",
                   QueryScope::kDatabase,
                   {
                       Col<&DataSpace::data_space_id>("data_space_id", T::kInt, "ds.data_space_id"),
                       Col<&DataSpace::name>("name", T::kNvarchar, "ds.name"),
                       Col<&DataSpace::type>("type", T::kNvarchar, "RTRIM(ds.type)"),
                       Col<&DataSpace::is_default>("is_default", T::kBit, "ds.is_default"),
                       Col<&DataSpace::is_read_only>("is_read_only", T::kBit, "ISNULL(fg.is_read_only, 0)"),
                       Col<&DataSpace::function_id>("function_id", T::kInt, "ps.function_id"),
                   },
                   "FROM sys.data_spaces AS ds"
                   " LEFT JOIN sys.filegroups AS fg ON fg.data_space_id = ds.data_space_id"
                   " LEFT JOIN sys.partition_schemes AS ps ON ps.data_space_id = ds.data_space_id",
                   "ds.data_space_id"};
  m.destinations = {
      "destination_data_spaces",
      QueryScope::kDatabase,
      {
          Col<&DestinationRow::partition_scheme_id>("partition_scheme_id", T::kInt, "dd.partition_scheme_id"),
          Col<&DestinationRow::destination_id>("destination_id", T::kInt, "dd.destination_id"),
          Col<&DestinationRow::data_space_id>("data_space_id", T::kInt, "dd.data_space_id"),
      },
      "FROM sys.destination_data_spaces AS dd",
      "dd.partition_scheme_id, dd.destination_id"};
  m.partition_functions = {
      "partition_functions",
      QueryScope::kDatabase,
      {
          Col<&PartitionFunctionRow::function_id>("function_id", T::kInt, "pf.function_id"),
          Col<&PartitionFunctionRow::name>("name", T::kNvarchar, "pf.name"),
          Col<&PartitionFunctionRow::boundary_value_on_right>("boundary_value_on_right", T::kBit,
                                                              "pf.boundary_value_on_right"),
          Col<&PartitionFunctionRow::parameter_type_name>("parameter_type_name", T::kNvarchar, "ty.name"),
          Col<&PartitionFunctionRow::parameter_max_length>("parameter_max_length", T::kInt, "pp.max_length"),
          Col<&PartitionFunctionRow::parameter_precision>("parameter_precision", T::kInt, "pp.[precision]"),
          Col<&PartitionFunctionRow::parameter_scale>("parameter_scale", T::kInt, "pp.scale"),
      },
      "FROM sys.partition_functions AS pf"
      " LEFT JOIN sys.partition_parameters AS pp"
      " ON pp.function_id = pf.function_id AND pp.parameter_id = 1"
      " LEFT JOIN sys.types AS ty ON ty.user_type_id = pp.user_type_id",
      "pf.function_id"};
  m.range_values = {
      "partition_range_values",
      QueryScope::kDatabase,
      {
          Col<&RangeValueRow::function_id>("function_id", T::kInt, "v.function_id"),
          Col<&RangeValueRow::boundary_id>("boundary_id", T::kInt, "v.boundary_id"),
          Col<&RangeValueRow::base_type>("base_type", T::kNvarchar, "SQL_VARIANT_PROPERTY(v.value, 'BaseType')"),
          Col<&RangeValueRow::value>("value", T::kNvarchar, kBoundaryText),
      },
      "FROM sys.partition_range_values AS v WHERE v.parameter_id = 1",
      "v.function_id, v.boundary_id"};
  m.schemas = {"schemas",
               QueryScope::kDatabase,
               {
                   Col<&Schema::schema_id>("schema_id", T::kInt, "s.schema_id"),
                   Col<&Schema::name>("name", T::kNvarchar, "s.name"),
                   Col<&Schema::principal_id>("principal_id", T::kInt, "s.principal_id"),
               },
               "FROM sys.schemas AS s",
               "s.schema_id"};
  m.principals = {
      "database_principals",
      QueryScope::kDatabase,
      {
          Col<&DatabasePrincipal::principal_id>("principal_id", T::kInt, "p.principal_id"),
          Col<&DatabasePrincipal::name>("name", T::kNvarchar, "p.name"),
          Col<&DatabasePrincipal::type>("type", T::kNvarchar, "RTRIM(p.type)"),
          Col<&DatabasePrincipal::type_desc>("type_desc", T::kNvarchar, "p.type_desc"),
          Col<&DatabasePrincipal::default_schema_name>("default_schema_name", T::kNvarchar, "p.default_schema_name"),
          Col<&DatabasePrincipal::owning_principal_id>("owning_principal_id", T::kInt, "p.owning_principal_id"),
          Col<&DatabasePrincipal::is_fixed_role>("is_fixed_role", T::kBit, "p.is_fixed_role"),
          Col<&DatabasePrincipal::authentication_type>("authentication_type", T::kInt, "p.authentication_type")
              .Since(11),
          Col<&DatabasePrincipal::create_date>("create_date", T::kDatetime, "p.create_date"),
          Col<&DatabasePrincipal::certificate_name>(
              "certificate_name", T::kNvarchar,
              "(SELECT TOP (1) cert.name FROM sys.certificates AS cert"
              " WHERE p.type = 'C' AND cert.sid = p.sid ORDER BY cert.certificate_id)")
              .Late(),
          Col<&DatabasePrincipal::asymmetric_key_name>(
              "asymmetric_key_name", T::kNvarchar,
              "(SELECT TOP (1) akey.name FROM sys.asymmetric_keys AS akey"
              " WHERE p.type = 'K' AND akey.sid = p.sid ORDER BY akey.asymmetric_key_id)")
              .Late(),
          Col<&DatabasePrincipal::sid>("sid", T::kVarbinaryMax, "p.sid"),
      },
      "FROM sys.database_principals AS p",
      "p.principal_id"};
  m.role_members = {"database_role_members", QueryScope::kDatabase, RoleMemberColumns(),
                    "FROM sys.database_role_members AS m", "m.role_principal_id, m.member_principal_id"};
  m.permissions = {"database_permissions", QueryScope::kDatabase, PermissionColumns(),
                   "FROM sys.database_permissions AS p",
                   "p.class, p.major_id, p.minor_id, p.grantee_principal_id, p.type, p.state"};
  m.types = {
      "types",
      QueryScope::kDatabase,
      {
          Col<&UserType::user_type_id>("user_type_id", T::kInt, "t.user_type_id"),
          Col<&UserType::schema_id>("schema_id", T::kInt, "t.schema_id"),
          Col<&UserType::name>("name", T::kNvarchar, "t.name"),
          Col<&UserType::system_type_id>("system_type_id", T::kInt, "t.system_type_id"),
          Col<&UserType::base_type_name>("base_type_name", T::kNvarchar,
                                         "CASE WHEN t.is_table_type = 1 OR t.is_assembly_type = 1 THEN NULL"
                                         " ELSE TYPE_NAME(t.system_type_id) END"),
          Col<&UserType::max_length>("max_length", T::kInt, "t.max_length"),
          Col<&UserType::precision>("precision", T::kInt, "t.[precision]"),
          Col<&UserType::scale>("scale", T::kInt, "t.scale"),
          Col<&UserType::collation_name>("collation_name", T::kNvarchar, "t.collation_name"),
          Col<&UserType::is_nullable>("is_nullable", T::kBit, "t.is_nullable"),
          Col<&UserType::is_table_type>("is_table_type", T::kBit, "t.is_table_type"),
          Col<&UserType::is_assembly_type>("is_assembly_type", T::kBit, "t.is_assembly_type"),
          Col<&UserType::rule_object_id>("rule_object_id", T::kInt, "t.rule_object_id"),
          Col<&UserType::default_object_id>("default_object_id", T::kInt, "t.default_object_id"),
          Col<&UserType::principal_id>("principal_id", T::kInt, "t.principal_id"),
          Col<&UserType::type_table_object_id>("type_table_object_id", T::kInt, "tt.type_table_object_id"),
          Col<&UserType::is_memory_optimized>("is_memory_optimized", T::kBit, "ISNULL(tt.is_memory_optimized, 0)")
              .Since(12, "0"),
          Col<&UserType::assembly_name>("assembly_name", T::kNvarchar, "asm.name"),
          Col<&UserType::assembly_class>("assembly_class", T::kNvarchar, "at.assembly_class"),
      },
      "FROM sys.types AS t"
      " LEFT JOIN sys.table_types AS tt ON tt.user_type_id = t.user_type_id"
      " LEFT JOIN sys.assembly_types AS at ON at.user_type_id = t.user_type_id"
      " LEFT JOIN sys.assemblies AS asm ON asm.assembly_id = at.assembly_id"
      " WHERE t.is_user_defined = 1",
      "t.user_type_id"};
  m.xml_schema_collections = {
      "xml_schema_collections",
      QueryScope::kDatabase,
      {
          Col<&XmlSchemaCollection::xml_collection_id>("xml_collection_id", T::kInt, "x.xml_collection_id"),
          Col<&XmlSchemaCollection::schema_id>("schema_id", T::kInt, "x.schema_id"),
          Col<&XmlSchemaCollection::name>("name", T::kNvarchar, "x.name"),
          // The schema and collection names go in as values, never as text. A
          // collection the login sees without VIEW DEFINITION reads NULL rather
          // than failing the database's read.
          Col<&XmlSchemaCollection::xml_schema_namespace>(
              "xml_schema_namespace", T::kNvarcharMax,
              "CASE WHEN x.xml_collection_id = 1 THEN NULL"
              " WHEN ISNULL(HAS_PERMS_BY_NAME(QUOTENAME(SCHEMA_NAME(x.schema_id)) + N'.' + QUOTENAME(x.name),"
              " N'XML SCHEMA COLLECTION', N'VIEW DEFINITION'), 0) = 0 THEN NULL"
              " ELSE CONVERT(nvarchar(max), XML_SCHEMA_NAMESPACE(SCHEMA_NAME(x.schema_id), x.name)) END")
              .Late(),
      },
      "FROM sys.xml_schema_collections AS x",
      "x.xml_collection_id"};
  m.numbered_procedures = {
      "numbered_procedures",
      QueryScope::kDatabase,
      {
          Col("object_id", T::kInt, "np.object_id").Key(),
          Col<&NumberedProcedure::procedure_number>("procedure_number", T::kInt, "np.procedure_number"),
          Col<&NumberedProcedure::definition>("definition", T::kNvarcharMax, "np.definition"),
      },
      "FROM sys.numbered_procedures AS np",
      "np.object_id, np.procedure_number"};
  // The parameters of procedures and functions (sys.parameters holds those of every object
  // that takes some; the builder keeps the procedures' and functions').
  m.parameters = {"parameters",
                  QueryScope::kDatabase,
                  {
                      Col("object_id", T::kInt, "pr.object_id").Key(),
                      Col<&Parameter::parameter_id>("parameter_id", T::kInt, "pr.parameter_id"),
                      Col<&Parameter::name>("name", T::kNvarchar, "pr.name"),
                      Col<&Parameter::user_type_id>("user_type_id", T::kInt, "pr.user_type_id"),
                      Col<&Parameter::is_output>("is_output", T::kBit, "pr.is_output"),
                      Col<&Parameter::is_readonly>("is_readonly", T::kBit, "pr.is_readonly"),
                  },
                  "FROM sys.parameters AS pr",
                  "pr.object_id, pr.parameter_id"};
  m.parameters.late = true;
  m.fulltext_catalogs = {
      "fulltext_catalogs",
      QueryScope::kDatabase,
      {
          Col<&FulltextCatalog::fulltext_catalog_id>("fulltext_catalog_id", T::kInt, "c.fulltext_catalog_id"),
          Col<&FulltextCatalog::name>("name", T::kNvarchar, "c.name"),
          Col<&FulltextCatalog::path>("path", T::kNvarchar, "c.path"),
          Col<&FulltextCatalog::is_default>("is_default", T::kBit, "c.is_default"),
          Col<&FulltextCatalog::is_accent_sensitivity_on>("is_accent_sensitivity_on", T::kBit,
                                                          "c.is_accent_sensitivity_on"),
          Col<&FulltextCatalog::data_space_id>("data_space_id", T::kInt, "c.data_space_id"),
          Col<&FulltextCatalog::principal_id>("principal_id", T::kInt, "c.principal_id"),
      },
      "FROM sys.fulltext_catalogs AS c",
      "c.fulltext_catalog_id"};
  m.fulltext_stoplists = {"fulltext_stoplists",
                          QueryScope::kDatabase,
                          {
                              Col<&FulltextStoplist::stoplist_id>("stoplist_id", T::kInt, "sl.stoplist_id"),
                              Col<&FulltextStoplist::name>("name", T::kNvarchar, "sl.name"),
                              Col<&FulltextStoplist::principal_id>("principal_id", T::kInt, "sl.principal_id"),
                          },
                          "FROM sys.fulltext_stoplists AS sl",
                          "sl.stoplist_id"};
  m.dependencies = {
      "expression_dependencies",
      QueryScope::kDatabase,
      {
          Col<&ExpressionDependency::referencing_id>("referencing_id", T::kInt, "d.referencing_id"),
          Col<&ExpressionDependency::referencing_minor_id>("referencing_minor_id", T::kInt, "d.referencing_minor_id"),
          Col<&ExpressionDependency::referencing_class>("referencing_class", T::kInt, "d.referencing_class"),
          Col<&ExpressionDependency::referenced_id>("referenced_id", T::kInt, "d.referenced_id"),
          Col<&ExpressionDependency::referenced_minor_id>("referenced_minor_id", T::kInt, "d.referenced_minor_id"),
          Col<&ExpressionDependency::referenced_class>("referenced_class", T::kInt, "d.referenced_class"),
          Col<&ExpressionDependency::referenced_server_name>("referenced_server_name", T::kNvarchar,
                                                             "d.referenced_server_name"),
          Col<&ExpressionDependency::referenced_database_name>("referenced_database_name", T::kNvarchar,
                                                               "d.referenced_database_name"),
          Col<&ExpressionDependency::referenced_schema_name>("referenced_schema_name", T::kNvarchar,
                                                             "d.referenced_schema_name"),
          Col<&ExpressionDependency::referenced_entity_name>("referenced_entity_name", T::kNvarchar,
                                                             "ISNULL(d.referenced_entity_name, N'')"),
          Col<&ExpressionDependency::is_schema_bound_reference>("is_schema_bound_reference", T::kBit,
                                                                "d.is_schema_bound_reference"),
      },
      "FROM sys.sql_expression_dependencies AS d",
      "d.referencing_id, d.referencing_minor_id, d.referenced_class, d.referenced_id,"
      " d.referenced_minor_id"};
  m.dependencies.guard = kCanReadDependencies;
  // What the reading login may not read of this database where the view would raise a
  // permission error: those reads come back empty, and this row says why.
  m.read_rights = {"read_rights",
                   QueryScope::kDatabase,
                   {
                       Col<&ReadRightsRow::expression_dependencies>("expression_dependencies", T::kBit,
                                                                    "ISNULL(" VANTOREL_CAN_READ_DEPENDENCIES ", 0)"),
                   },
                   "",
                   ""};
  m.read_rights.late = true;
  m.extended_properties = {
      "extended_properties",
      QueryScope::kDatabase,
      {
          Col<&ExtendedProperty::class_>("class", T::kInt, "ep.class"),
          Col<&ExtendedProperty::major_id>("major_id", T::kInt, "ep.major_id"),
          Col<&ExtendedProperty::minor_id>("minor_id", T::kInt, "ep.minor_id"),
          Col<&ExtendedProperty::name>("name", T::kNvarchar, "ep.name"),
          Col<&ExtendedProperty::value_type>("value_type", T::kNvarchar, kPropertyValueType).Late(),
          Col<&ExtendedProperty::value>("value", T::kNvarcharMax, VANTOREL_PROPERTY_VALUE_TEXT("3"))
              .Since(13, VANTOREL_PROPERTY_VALUE_TEXT("2")),
      },
      "FROM sys.extended_properties AS ep",
      "ep.class, ep.major_id, ep.minor_id, ep.name"};
  return m;
}

}  // namespace

const DatabaseQueryDefs& DatabaseQueries() {
  static const DatabaseQueryDefs defs = Declare();
  return defs;
}

}  // namespace vantorel::catalog

#include "serveradmin/model/table_data.h"

#include <map>

#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalog {
namespace {

std::string Bracket(std::string_view name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

// The canonical text of a column (table_data.h), as an nvarchar(max) expression.
std::string ValueExpression(const DataColumn& c) {
  const std::string n = "[r]." + Bracket(c.name);
  switch (c.kind) {
    case DataKind::kInteger:
    case DataKind::kBit:
    case DataKind::kDecimal:
    case DataKind::kDate:
    case DataKind::kTime:
    case DataKind::kDatetime2:
    case DataKind::kDatetimeOffset:
    case DataKind::kGuid:
    case DataKind::kText:
    case DataKind::kXml:
      return "CONVERT(nvarchar(max), " + n + ")";
    case DataKind::kMoney:
      return "CONVERT(nvarchar(max), " + n + ", 2)";
    case DataKind::kFloat:
      return "CONVERT(nvarchar(max), CAST(" + n + " AS binary(8)), 2)";
    case DataKind::kReal:
      return "CONVERT(nvarchar(max), CAST(" + n + " AS binary(4)), 2)";
    case DataKind::kDatetime:
      return "CONVERT(nvarchar(max), " + n + ", 126)";
    case DataKind::kBinary:
    case DataKind::kGeography:
    case DataKind::kGeometry:
      return "CONVERT(nvarchar(max), CAST(" + n + " AS varbinary(max)), 2)";
    case DataKind::kHierarchyid:
      return "CAST(" + n + " AS nvarchar(4000))";
    case DataKind::kVariant: {
      const std::string base = "CAST(SQL_VARIANT_PROPERTY(" + n + ", 'BaseType') AS nvarchar(128))";
      return "CASE " + base + " WHEN N'float' THEN CONVERT(nvarchar(max), CAST(CAST(" + n +
             " AS float) AS binary(8)), 2)"
             " WHEN N'real' THEN CONVERT(nvarchar(max), CAST(CAST(" +
             n +
             " AS real) AS binary(4)), 2)"
             " WHEN N'money' THEN CONVERT(nvarchar(max), CAST(" +
             n +
             " AS money), 2)"
             " WHEN N'smallmoney' THEN CONVERT(nvarchar(max), CAST(" +
             n +
             " AS money), 2)"
             " WHEN N'datetime' THEN CONVERT(nvarchar(max), CAST(" +
             n +
             " AS datetime), 126)"
             " WHEN N'smalldatetime' THEN CONVERT(nvarchar(max), CAST(" +
             n +
             " AS datetime), 126)"
             " WHEN N'binary' THEN CONVERT(nvarchar(max), CAST(" +
             n +
             " AS varbinary(max)), 2)"
             " WHEN N'varbinary' THEN CONVERT(nvarchar(max), CAST(" +
             n +
             " AS varbinary(max)), 2)"
             " ELSE CONVERT(nvarchar(max), " +
             n + ") END";
    }
  }
  return n;
}

// A variant's base type with its length, precision or scale: "decimal(10,2)".
std::string BaseTypeExpression(const DataColumn& c) {
  const std::string n = "[r]." + Bracket(c.name);
  auto prop = [&](const char* p) { return "CAST(SQL_VARIANT_PROPERTY(" + n + ", '" + p + "') AS nvarchar(128))"; };
  const std::string base = prop("BaseType");
  return base + " + CASE WHEN " + base + " IN (N'decimal', N'numeric') THEN N'(' + " + prop("Precision") +
         " + N',' + " + prop("Scale") + " + N')'" + " WHEN " + base +
         " IN (N'char', N'varchar', N'binary', N'varbinary') THEN N'(' + " + prop("MaxLength") + " + N')'" + " WHEN " +
         base + " IN (N'nchar', N'nvarchar') THEN N'(' + CAST(CAST(SQL_VARIANT_PROPERTY(" + n +
         ", 'MaxLength') AS int) / 2 AS nvarchar(12)) + N')'" + " WHEN " + base +
         " IN (N'time', N'datetime2', N'datetimeoffset') THEN N'(' + " + prop("Scale") + " + N')'" + " ELSE N'' END";
}

}  // namespace

std::optional<DataKind> DataKindOfType(std::string_view t) {
  static const std::map<std::string_view, DataKind> kinds = {
      {"tinyint", DataKind::kInteger},
      {"smallint", DataKind::kInteger},
      {"int", DataKind::kInteger},
      {"bigint", DataKind::kInteger},
      {"bit", DataKind::kBit},
      {"decimal", DataKind::kDecimal},
      {"numeric", DataKind::kDecimal},
      {"money", DataKind::kMoney},
      {"smallmoney", DataKind::kMoney},
      {"float", DataKind::kFloat},
      {"real", DataKind::kReal},
      {"date", DataKind::kDate},
      {"time", DataKind::kTime},
      {"datetime2", DataKind::kDatetime2},
      {"datetimeoffset", DataKind::kDatetimeOffset},
      {"datetime", DataKind::kDatetime},
      {"smalldatetime", DataKind::kDatetime},
      {"char", DataKind::kText},
      {"varchar", DataKind::kText},
      {"text", DataKind::kText},
      {"nchar", DataKind::kText},
      {"nvarchar", DataKind::kText},
      {"ntext", DataKind::kText},
      {"sysname", DataKind::kText},
      {"xml", DataKind::kXml},
      {"binary", DataKind::kBinary},
      {"varbinary", DataKind::kBinary},
      {"image", DataKind::kBinary},
      {"uniqueidentifier", DataKind::kGuid},
      {"hierarchyid", DataKind::kHierarchyid},
      {"geography", DataKind::kGeography},
      {"geometry", DataKind::kGeometry},
      {"sql_variant", DataKind::kVariant},
  };
  const auto it = kinds.find(t);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

bool IsDataColumn(const Column& c) {
  // Hidden columns are the server's too: a period's, a ledger's, a graph table's ids.
  return !c.is_computed && !c.is_column_set && !c.is_hidden && c.generated_always_type == 0 &&
         c.system_type_name != "timestamp";
}

std::string TableRowCountSql(std::string_view schema, std::string_view table) {
  return TagComment(kTableRowCountTag) + " SELECT COUNT_BIG(*) AS [row_count] FROM " + Bracket(schema) + "." +
         Bracket(table);
}

size_t TableRowsResultWidth(const std::vector<DataColumn>& columns) {
  size_t n = 0;
  for (const DataColumn& c : columns) n += c.kind == DataKind::kVariant ? 2 : 1;
  return n;
}

std::string TableRowsSql(const TableRowsQuery& q) {
  std::string sql = TagComment(kTableRowsTag) + " SELECT ";
  if (q.limit >= 0) sql += "TOP (" + std::to_string(q.limit) + ") ";
  for (size_t i = 0; i < q.columns.size(); ++i) {
    const DataColumn& c = q.columns[i];
    if (i > 0) sql += ", ";
    sql += ValueExpression(c) + " AS " + Bracket(c.name);
    if (c.kind == DataKind::kVariant) sql += ", " + BaseTypeExpression(c) + " AS " + Bracket(c.name + " base type");
  }
  sql += " FROM " + Bracket(q.schema) + "." + Bracket(q.table) + " AS [r]";
  for (size_t i = 0; i < q.order_by.size(); ++i) {
    sql += i == 0 ? " ORDER BY " : ", ";
    sql += "[r]." + Bracket(q.order_by[i].name);
    if (q.order_by[i].descending) sql += " DESC";
  }
  return sql;
}

}  // namespace vantorel::catalog

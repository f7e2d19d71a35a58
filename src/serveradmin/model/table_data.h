// The rows of a table, for reference data: how each column's values travel from a source
// (a live server, a snapshot file) to the data scripter, and the two statements that read
// them on a server.
//
// Every value travels as one text, its canonical form, which is what the row query's
// select list gives for the column on a server, so a snapshot holds exactly what a live
// read gets and either source feeds the same scripter:
//
//   kInteger, kBit      decimal digits ("-12", "0" or "1")
//   kDecimal, kMoney    the number at its scale ("12.3400"; money with four decimals)
//   kFloat, kReal       the IEEE 754 bytes, big-endian, in hexadecimal ("3FF0000000000000")
//   kDate               "yyyy-mm-dd"
//   kTime               "hh:mm:ss[.fffffff]" (as many decimals as the column's scale)
//   kDatetime2          "yyyy-mm-dd hh:mm:ss[.fffffff]"
//   kDatetimeOffset     "yyyy-mm-dd hh:mm:ss[.fffffff] +hh:mm"
//   kDatetime           "yyyy-mm-ddThh:mm:ss[.mmm]" (datetime and smalldatetime)
//   kText, kXml         the characters (UTF-8)
//   kBinary             the bytes in upper-case hexadecimal, without 0x ("" for none)
//   kGuid               "6F9619FF-8B86-D011-B42D-00C04FC964FF"
//   kHierarchyid        the path ("/1/3/")
//   kGeography, kGeometry  the bytes of the server's own serialization, in hexadecimal
//   kVariant            the value of its base type in that type's form, with the base type
//                       itself ("decimal(10,2)", "nvarchar(20)", "int") beside it
//
// A NULL is no text at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serveradmin/model/table_model.h"

namespace vantorel::catalog {

enum class DataKind {
  kInteger,
  kBit,
  kDecimal,
  kMoney,
  kFloat,
  kReal,
  kDate,
  kTime,
  kDatetime2,
  kDatetimeOffset,
  kDatetime,
  kText,
  kXml,
  kBinary,
  kGuid,
  kHierarchyid,
  kGeography,
  kGeometry,
  kVariant,
};

// The kind of a system type by its name ("int", "nvarchar", "geography", ...); nullopt for
// a type whose values have no form here (timestamp/rowversion, CLR types of users).
std::optional<DataKind> DataKindOfType(std::string_view system_type_name);

// What a data script holds of a column: every column but computed ones, rowversion,
// generated-always and hidden ones and a sparse column set, whose values the server makes
// itself.
bool IsDataColumn(const Column& column);

struct DataColumn {
  std::string name;
  DataKind kind = DataKind::kText;
};

// One value of a row: NULL, or its canonical text; a variant's base type beside it.
struct DataValue {
  bool null = true;
  std::string_view text;
  std::string_view base_type;  // kVariant only
};
// One row, the values in the order of the query's columns; valid during the call only.
using DataRow = std::vector<DataValue>;
using DataRowSink = std::function<void(const DataRow& row)>;

struct OrderColumn {
  std::string name;
  bool descending = false;
};

// The read of one table's rows: its columns, and the columns the rows are ordered by.
struct TableRowsQuery {
  std::string schema;
  std::string table;
  std::vector<DataColumn> columns;
  std::vector<OrderColumn> order_by;
  int64_t limit = -1;  // at most this many rows (TOP); -1: all
};

// The statements a live source sends (each tagged, catalog_queries.h): the row count
// ("/*vantorel:table_row_count*/ SELECT COUNT_BIG(*) ...") and the rows
// ("/*vantorel:table_rows*/ SELECT [TOP (n)] <one text per column, two for a variant>
// FROM [schema].[table] AS [r] ORDER BY [r].[key] ..."; the order names the table's own
// columns, never the texts of the select list that carry the same names).
inline constexpr const char* kTableRowCountTag = "table_row_count";
inline constexpr const char* kTableRowsTag = "table_rows";
std::string TableRowCountSql(std::string_view schema, std::string_view table);
std::string TableRowsSql(const TableRowsQuery& query);
// The number of result columns of the rows statement: one per column, two per variant.
size_t TableRowsResultWidth(const std::vector<DataColumn>& columns);

}  // namespace vantorel::catalog

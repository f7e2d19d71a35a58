// One result set of a catalog query: declared columns and rows of typed cells.
//
// The rows of the catalog queries reach the model builder through this type, whatever
// their source: a snapshot file (snapshot_file.h) or a live server (the ODBC backend
// appends the values it fetches). Cells are kept compactly (8 bytes each, text in one
// shared buffer) because a large database's column list runs to hundreds of thousands
// of rows.
//
// Column types are the few the catalog queries declare: int, bigint and bit read as
// integers; nvarchar, nvarchar(max) and datetime as UTF-8 text (datetime as
// "yyyy-mm-ddThh:mm:ss.fff"); varbinary(max) as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::catalog {

enum class ColumnType { kInt, kBigint, kBit, kNvarchar, kNvarcharMax, kVarbinaryMax, kDatetime };

// The name a snapshot file uses for the type: "int", "bigint", "bit", "nvarchar",
// "nvarchar(max)", "varbinary(max)", "datetime".
const char* ColumnTypeName(ColumnType type);
std::optional<ColumnType> ColumnTypeFromName(std::string_view name);
// The T-SQL type the catalog queries cast the column to ("nvarchar(4000)" for nvarchar).
const char* ColumnSqlType(ColumnType type);
// Large-object types (read last in a select list): nvarchar(max) and varbinary(max).
bool IsLargeObjectType(ColumnType type);
bool IsIntegerType(ColumnType type);  // int, bigint, bit

struct ResultColumn {
  std::string name;
  ColumnType type = ColumnType::kInt;
};

// One value of `ResultSet::AppendRow`: NULL (nullptr), an integer (a bool is 0 or 1), or
// text (the raw bytes for a varbinary(max) column).
class CellValue {
 public:
  CellValue(std::nullptr_t) {}  // NOLINT: NULL
  CellValue(bool v) : kind_(kInt), int_(v ? 1 : 0) {}
  CellValue(int v) : kind_(kInt), int_(v) {}
  CellValue(int64_t v) : kind_(kInt), int_(v) {}
  CellValue(const char* v) : kind_(kText), text_(v) {}
  CellValue(std::string_view v) : kind_(kText), text_(v) {}
  CellValue(const std::string& v) : kind_(kText), text_(v) {}

  bool IsNull() const { return kind_ == kNull; }
  bool IsInt() const { return kind_ == kInt; }
  int64_t Int() const { return int_; }
  const std::string& Text() const { return text_; }

 private:
  enum Kind { kNull, kInt, kText };
  Kind kind_ = kNull;
  int64_t int_ = 0;
  std::vector<int64_t> wide_;
  std::string text_;
};

class ResultSet {
 public:
  ResultSet() = default;
  explicit ResultSet(std::vector<ResultColumn> columns);

  const std::vector<ResultColumn>& columns() const { return columns_; }
  size_t ColumnCount() const { return columns_.size(); }
  // The position of the column of that name, or -1.
  int ColumnIndex(std::string_view name) const;
  size_t RowCount() const;

  // Appending: one cell after the other, row by row, exactly ColumnCount() per row. The
  // cell's column decides how it is read back; `AppendInt` on a text column and the like
  // fail with std::invalid_argument.
  void AppendNull();
  void AppendInt(int64_t value);
  void AppendText(std::string_view text);    // nvarchar, nvarchar(max), datetime
  void AppendBytes(std::string_view bytes);  // varbinary(max)
  // Appends one whole row, the cells given by column name; columns not named are NULL.
  // Fails with std::invalid_argument for a name the set does not have or a value of the
  // wrong kind, leaving the set as it was.
  void AppendRow(std::initializer_list<std::pair<std::string_view, CellValue>> cells);
  // Room for that many more rows (large sets are appended row by row).
  void ReserveRows(size_t rows);
  // Gives back the room appending kept beyond what the rows take, once the set is whole.
  void ShrinkToFit();
  // Whether the last row is complete (every row must be before the set is read).
  bool RowsComplete() const { return columns_.empty() || cells_.size() % columns_.size() == 0; }

  bool IsNull(size_t row, size_t column) const;
  // Integer columns; 0 for NULL.
  int64_t Int(size_t row, size_t column) const;
  // Text and binary columns; empty for NULL.
  std::string_view Text(size_t row, size_t column) const;

 private:
  // An integer that fits 32 bits is held in the cell; a wider one in `wide_`; text and
  // bytes in `text_` (offset and length). `tag` tells which, or that the cell is NULL.
  struct Cell {
    uint32_t value = 0;       // the integer's bits, an index into wide_, or the text offset
    uint32_t tag = kNullTag;  // the text length, or one of the tags below
  };
  static constexpr uint32_t kNullTag = 0xFFFFFFFFu;
  static constexpr uint32_t kIntTag = 0xFFFFFFFEu;
  static constexpr uint32_t kWideTag = 0xFFFFFFFDu;
  static constexpr uint32_t kMaxTextLength = 0xFFFFFFF0u;
  const Cell& At(size_t row, size_t column) const;
  ColumnType NextColumnType() const;
  void AppendTextCell(std::string_view text);

  void Advance() {
    if (++next_column_ == columns_.size()) next_column_ = 0;
  }

  std::vector<ResultColumn> columns_;
  size_t next_column_ = 0;  // the column of the next cell appended
  std::vector<Cell> cells_;
  std::vector<int64_t> wide_;
  std::string text_;
};

// Result sets of one scope (the server, one database, msdb) by query tag.
using TaggedResults = std::map<std::string, ResultSet>;

}  // namespace vantorel::catalog

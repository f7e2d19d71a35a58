// One result set of a catalog query: declared columns and rows of typed cells.
//
// The rows of the catalog queries reach the model builder through this type, whatever
// their source: a snapshot file (snapshot_file.h) or a live server (the ODBC backend
// appends the values it fetches). Cells are kept compactly, column by column (a flag in
// a byte, an id in four, text as its bytes and a four-byte end), because a large
// database's column list runs to hundreds of thousands of rows of some thirty cells.
//
// Column types are the few the catalog queries declare: int, bigint and bit read as
// integers; nvarchar, nvarchar(max) and datetime as UTF-8 text (datetime as
// "yyyy-mm-ddThh:mm:ss.fff"); varbinary(max) as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  size_t RowCount() const { return rows_; }

  // Appending: one cell after the other, row by row, exactly ColumnCount() per row. The
  // cell's column decides how it is read back; `AppendInt` on a text column and the like
  // fail with std::invalid_argument.
  void AppendNull();
  void AppendInt(int64_t value) {
    Store& s = NextStore();
    if (!s.integer) WrongKind("integer in a text column");
    const uint8_t width = WidthOf(value);
    if (width > s.width) Widen(s, width);
    if (s.width == 1) {
      const auto v = static_cast<int8_t>(value);
      s.cells.Append(&v, 1);
    } else if (s.width == 4) {
      const auto v = static_cast<int32_t>(value);
      s.cells.Append(&v, 4);
    } else {
      s.cells.Append(&value, 8);
    }
    Advance();
  }
  void AppendText(std::string_view text) {  // nvarchar, nvarchar(max), datetime
    Store& s = NextStore();
    if (s.integer || columns_[next_column_].type == ColumnType::kVarbinaryMax) WrongKind("text in a non-text column");
    AppendTextCell(s, text);
  }
  void AppendBytes(std::string_view bytes) {  // varbinary(max)
    Store& s = NextStore();
    if (columns_[next_column_].type != ColumnType::kVarbinaryMax) WrongKind("bytes in a non-binary column");
    AppendTextCell(s, bytes);
  }
  // Appends one whole row, the cells given by column name; columns not named are NULL.
  // Fails with std::invalid_argument for a name the set does not have or a value of the
  // wrong kind, leaving the set as it was.
  void AppendRow(std::initializer_list<std::pair<std::string_view, CellValue>> cells);
  // Room for that many more rows (large sets are appended row by row).
  void ReserveRows(size_t rows);
  // Gives back the room appending kept beyond what the rows take, once the set is whole.
  void ShrinkToFit();
  // Whether the last row is complete (every row must be before the set is read).
  bool RowsComplete() const { return next_column_ == 0; }

  bool IsNull(size_t row, size_t column) const {
    CheckCell(row, column);
    return NullBit(stores_[column], row);
  }
  // Integer columns; 0 for NULL.
  int64_t Int(size_t row, size_t column) const {
    CheckCell(row, column);
    const Store& s = stores_[column];
    if (!s.integer) return NotInteger(row, column);
    return IntAt(s, row);  // a NULL's cell holds 0
  }
  // Text and binary columns; empty for NULL.
  std::string_view Text(size_t row, size_t column) const {
    CheckCell(row, column);
    const Store& s = stores_[column];
    if (s.integer) return NotText(row, column);
    const uint32_t begin = row == 0 ? 0 : EndAt(s, row - 1);
    return std::string_view(s.text.data() + begin, EndAt(s, row) - begin);
  }

 private:
  // Bytes appended at the end, grown in place where the allocator can (a large column's
  // cells run to megabytes).
  class Buffer {
   public:
    Buffer() = default;
    Buffer(const Buffer& other);
    Buffer(Buffer&& other) noexcept : data_(other.data_), size_(other.size_), room_(other.size_ ? other.room_ : 0) {
      other.data_ = nullptr;
      other.size_ = other.room_ = 0;
    }
    Buffer& operator=(Buffer other) noexcept {
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
      std::swap(room_, other.room_);
      return *this;
    }
    ~Buffer() { std::free(data_); }

    const char* data() const { return data_; }
    char* data() { return data_; }
    size_t size() const { return size_; }
    void Append(const void* bytes, size_t n) {
      if (n > room_ - size_) Grow(n);
      if (n > 0) std::memcpy(data_ + size_, bytes, n);
      size_ += n;
    }
    void Resize(size_t n);  // new bytes are zero
    void Reserve(size_t n) {
      if (n > room_) SetRoom(n);
    }
    void Shrink() {
      if (room_ > size_) SetRoom(size_);
    }

   private:
    void Grow(size_t more);
    void SetRoom(size_t room);
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
  };
  // The cells of one column, one after the other. An integer column holds its values at the
  // narrowest width that fits every one so far (1, 4 or 8 bytes: flags and small codes take
  // a byte each), widened when a larger value comes; a text or binary column holds the end
  // offset of each value in its own text (4 bytes a cell; a column's text is below 4 GiB). NULL is a bit of `nulls`
  // (made only once a NULL comes); its cell holds 0 or an empty value.
  struct Store {
    Buffer cells;
    Buffer text;
    Buffer nulls;
    uint8_t width = 1;  // of an integer cell
    bool integer = false;
  };
  static uint8_t WidthOf(int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) return 1;
    if (v >= INT32_MIN && v <= INT32_MAX) return 4;
    return 8;
  }
  static bool NullBit(const Store& s, size_t row) {
    return row / 8 < s.nulls.size() && (static_cast<unsigned char>(s.nulls.data()[row / 8]) >> (row % 8) & 1) != 0;
  }
  static int64_t IntAt(const Store& s, size_t row) {
    const char* p = s.cells.data() + row * s.width;
    if (s.width == 1) return static_cast<int8_t>(*p);
    if (s.width == 4) {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    int64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static uint32_t EndAt(const Store& s, size_t row) {
    uint32_t v;
    std::memcpy(&v, s.cells.data() + row * 4, 4);
    return v;
  }
  Store& NextStore() {
    if (columns_.empty()) WrongKind("result set without columns");
    return stores_[next_column_];
  }
  void CheckCell(size_t row, size_t column) const {
    if (column >= columns_.size() || row > rows_ || (row == rows_ && column >= next_column_)) NoSuchCell();
  }
  [[noreturn]] static void NoSuchCell();
  [[noreturn]] static void WrongKind(const char* what);
  [[noreturn]] static void WrongLength();
  int64_t NotInteger(size_t row, size_t column) const;        // 0 for NULL, else throws
  std::string_view NotText(size_t row, size_t column) const;  // empty for NULL, else throws
  void Widen(Store& s, uint8_t width) const;
  void AppendTextCell(Store& s, std::string_view text) {
    if (text.size() > UINT32_MAX - s.text.size()) WrongLength();
    s.text.Append(text.data(), text.size());
    const auto end = static_cast<uint32_t>(s.text.size());
    s.cells.Append(&end, 4);
    Advance();
  }
  void Advance() {
    if (++next_column_ == columns_.size()) {
      next_column_ = 0;
      ++rows_;
    }
  }

  std::vector<ResultColumn> columns_;
  std::vector<Store> stores_;  // one per column
  size_t rows_ = 0;            // complete rows
  size_t next_column_ = 0;     // the column of the next cell appended
  size_t room_ = 0;            // rows the cells have room for
};

// Result sets of one scope (the server, one database, msdb) by query tag.
using TaggedResults = std::map<std::string, ResultSet>;

}  // namespace vantorel::catalog

#include "serveradmin/model/result_set.h"

#include <stdexcept>

namespace vantorel::catalog {

namespace {
struct TypeName {
  ColumnType type;
  const char* name;
  const char* sql;
};
constexpr TypeName kTypes[] = {
    {ColumnType::kInt, "int", "int"},
    {ColumnType::kBigint, "bigint", "bigint"},
    {ColumnType::kBit, "bit", "bit"},
    {ColumnType::kNvarchar, "nvarchar", "nvarchar(4000)"},
    {ColumnType::kNvarcharMax, "nvarchar(max)", "nvarchar(max)"},
    {ColumnType::kVarbinaryMax, "varbinary(max)", "varbinary(max)"},
    {ColumnType::kDatetime, "datetime", "datetime"},
};
}  // namespace

const char* ColumnTypeName(ColumnType type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  return "int";
}

const char* ColumnSqlType(ColumnType type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.sql;
  return "int";
}

std::optional<ColumnType> ColumnTypeFromName(std::string_view name) {
  for (const auto& t : kTypes)
    if (name == t.name) return t.type;
  return std::nullopt;
}

bool IsLargeObjectType(ColumnType type) {
  return type == ColumnType::kNvarcharMax || type == ColumnType::kVarbinaryMax;
}

bool IsIntegerType(ColumnType type) {
  return type == ColumnType::kInt || type == ColumnType::kBigint || type == ColumnType::kBit;
}

ResultSet::ResultSet(std::vector<ResultColumn> columns) : columns_(std::move(columns)) {}

int ResultSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

size_t ResultSet::RowCount() const { return columns_.empty() ? 0 : cells_.size() / columns_.size(); }

ColumnType ResultSet::NextColumnType() const {
  if (columns_.empty()) throw std::invalid_argument("result set without columns");
  return columns_[next_column_].type;
}

void ResultSet::AppendNull() {
  NextColumnType();
  cells_.push_back(Cell{});
  Advance();
}

void ResultSet::AppendInt(int64_t value) {
  if (!IsIntegerType(NextColumnType())) throw std::invalid_argument("integer in a text column");
  if (value >= INT32_MIN && value <= INT32_MAX) {
    cells_.push_back(Cell{static_cast<uint32_t>(static_cast<int32_t>(value)), kIntTag});
  } else {
    if (wide_.size() >= UINT32_MAX) throw std::length_error("too many wide integers");
    cells_.push_back(Cell{static_cast<uint32_t>(wide_.size()), kWideTag});
    wide_.push_back(value);
  }
  Advance();
}

void ResultSet::AppendTextCell(std::string_view text) {
  if (text.size() > kMaxTextLength || text_.size() + text.size() > UINT32_MAX)
    throw std::length_error("result set text too long");
  cells_.push_back(Cell{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size())});
  text_.append(text);
  Advance();
}

void ResultSet::AppendText(std::string_view text) {
  ColumnType t = NextColumnType();
  if (IsIntegerType(t) || t == ColumnType::kVarbinaryMax) throw std::invalid_argument("text in a non-text column");
  AppendTextCell(text);
}

void ResultSet::AppendBytes(std::string_view bytes) {
  if (NextColumnType() != ColumnType::kVarbinaryMax) throw std::invalid_argument("bytes in a non-binary column");
  AppendTextCell(bytes);
}

void ResultSet::AppendRow(std::initializer_list<std::pair<std::string_view, CellValue>> cells) {
  if (!RowsComplete()) throw std::invalid_argument("the last row is not complete");
  std::vector<const CellValue*> row(columns_.size(), nullptr);
  for (const auto& [name, value] : cells) {
    int i = ColumnIndex(name);
    if (i < 0) throw std::invalid_argument("no column " + std::string(name));
    ColumnType t = columns_[static_cast<size_t>(i)].type;
    if (!value.IsNull() && value.IsInt() != IsIntegerType(t))
      throw std::invalid_argument("a value of the wrong kind for column " + std::string(name));
    row[static_cast<size_t>(i)] = &value;
  }
  for (size_t c = 0; c < row.size(); ++c) {
    const CellValue* v = row[c];
    if (!v || v->IsNull())
      AppendNull();
    else if (v->IsInt())
      AppendInt(v->Int());
    else if (columns_[c].type == ColumnType::kVarbinaryMax)
      AppendBytes(v->Text());
    else
      AppendText(v->Text());
  }
}

void ResultSet::ReserveRows(size_t rows) { cells_.reserve(cells_.size() + rows * columns_.size()); }

void ResultSet::ShrinkToFit() {
  cells_.shrink_to_fit();
  wide_.shrink_to_fit();
  text_.shrink_to_fit();
}

const ResultSet::Cell& ResultSet::At(size_t row, size_t column) const {
  size_t i = row * columns_.size() + column;
  if (column >= columns_.size() || i >= cells_.size()) throw std::out_of_range("no such cell");
  return cells_[i];
}

bool ResultSet::IsNull(size_t row, size_t column) const { return At(row, column).tag == kNullTag; }

int64_t ResultSet::Int(size_t row, size_t column) const {
  const Cell& c = At(row, column);
  if (c.tag == kNullTag) return 0;
  if (!IsIntegerType(columns_[column].type)) throw std::invalid_argument("not an integer column");
  if (c.tag == kWideTag) return wide_[c.value];
  return static_cast<int32_t>(c.value);
}

std::string_view ResultSet::Text(size_t row, size_t column) const {
  const Cell& c = At(row, column);
  if (c.tag == kNullTag) return {};
  if (IsIntegerType(columns_[column].type)) throw std::invalid_argument("not a text column");
  return std::string_view(text_).substr(c.value, c.tag);
}

}  // namespace vantorel::catalog

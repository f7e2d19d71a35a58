#include "serveradmin/model/result_set.h"

#include <algorithm>
#include <cstring>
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

ResultSet::ResultSet(std::vector<ResultColumn> columns) : columns_(std::move(columns)), stores_(columns_.size()) {
  for (size_t c = 0; c < columns_.size(); ++c) stores_[c].integer = IsIntegerType(columns_[c].type);
}

int ResultSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return static_cast<int>(i);
  return -1;
}

ResultSet::Buffer::Buffer(const Buffer& other) {
  if (other.size_ == 0) return;
  SetRoom(other.size_);
  std::memcpy(data_, other.data_, other.size_);
  size_ = other.size_;
}

void ResultSet::Buffer::SetRoom(size_t room) {
  if (room == 0) {
    std::free(data_);
    data_ = nullptr;
    room_ = 0;
    return;
  }
  void* p = std::realloc(data_, room);
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  room_ = room;
}

void ResultSet::Buffer::Grow(size_t more) {
  if (more > SIZE_MAX / 2 - size_) throw std::length_error("result set too large");
  SetRoom(std::max({size_ + more, room_ * 2, size_t{64}}));
}

void ResultSet::Buffer::Resize(size_t n) {
  Reserve(n);
  if (n > size_) std::memset(data_ + size_, 0, n - size_);
  size_ = n;
}

void ResultSet::Widen(Store& s, uint8_t width) const {
  Buffer wider;
  wider.Reserve(std::max(room_, rows_ + 1) * width);
  for (size_t r = 0; r < rows_; ++r) {
    const int64_t v = IntAt(s, r);
    if (width == 4) {
      const auto narrow = static_cast<int32_t>(v);
      wider.Append(&narrow, 4);
    } else {
      wider.Append(&v, 8);
    }
  }
  s.cells = std::move(wider);
  s.width = width;
}

void ResultSet::AppendNull() {
  Store& s = NextStore();
  const size_t byte = rows_ / 8;
  if (s.nulls.size() <= byte) s.nulls.Resize(byte + 1);
  s.nulls.data()[byte] = static_cast<char>(static_cast<unsigned char>(s.nulls.data()[byte]) | (1u << (rows_ % 8)));
  if (s.integer) {
    const uint64_t zero = 0;
    s.cells.Append(&zero, s.width);
  } else {
    const auto end = static_cast<uint32_t>(s.text.size());
    s.cells.Append(&end, 4);
  }
  Advance();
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

void ResultSet::ReserveRows(size_t rows) {
  room_ = std::max(room_, rows_ + rows);
  for (Store& s : stores_) s.cells.Reserve(room_ * (s.integer ? s.width : 4));
}

void ResultSet::ShrinkToFit() {
  for (Store& s : stores_) {
    s.cells.Shrink();
    s.text.Shrink();
    s.nulls.Shrink();
  }
  room_ = rows_;
}

void ResultSet::NoSuchCell() { throw std::out_of_range("no such cell"); }

void ResultSet::WrongKind(const char* what) { throw std::invalid_argument(what); }

void ResultSet::WrongLength() { throw std::length_error("result set text too long"); }

int64_t ResultSet::NotInteger(size_t row, size_t column) const {
  if (NullBit(stores_[column], row)) return 0;
  throw std::invalid_argument("not an integer column");
}

std::string_view ResultSet::NotText(size_t row, size_t column) const {
  if (NullBit(stores_[column], row)) return {};
  throw std::invalid_argument("not a text column");
}

}  // namespace vantorel::catalog

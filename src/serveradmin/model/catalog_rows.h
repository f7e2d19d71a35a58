// Typed reading of one query's rows, for the builder and the column declarations.
//
// `Rows` looks a declared column up once (and fails when it is missing or of another
// kind), then reads its cells by position. A late column (one a snapshot written before it
// was added may lack) is looked up with `OptionalCol`; when absent its position is -1 and
// its cells read as NULL. Every failure is `kInvalidCatalogRows` with a detail naming the
// tag and the column. Internal to the model: callers use catalog_builder.h.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/model/result_set.h"

namespace vantorel::catalog {

// Fails the build of the model: the rows do not have the declared shape.
[[noreturn]] void FailRows(const std::string& detail);

// What a reader wants of a column: an integer (int, bigint, bit), text (nvarchar,
// nvarchar(max), datetime) or bytes (varbinary(max)).
enum class Want { kInt, kText, kBytes };
Want WantOfType(ColumnType type);

class Rows {
 public:
  Rows(const ResultSet& rs, std::string tag);

  size_t size() const { return count_; }
  const std::string& tag() const { return tag_; }

  // The position of a declared column; fails when it is missing or of another kind.
  int Col(const char* name, Want want) const;
  // A late column: -1 when the set lacks it.
  int OptionalCol(const char* name, Want want) const;

  bool Null(size_t r, int c) const { return c < 0 || rs_->IsNull(r, static_cast<size_t>(c)); }
  // Cells of an absent late column (c < 0) read as NULL: 0, false, empty.
  int32_t I(size_t r, int c) const {
    if (c < 0) return 0;
    const int64_t v = rs_->Int(r, static_cast<size_t>(c));
    if (v < INT32_MIN || v > INT32_MAX) OutOfRange(v, r);
    return static_cast<int32_t>(v);
  }
  bool B(size_t r, int c) const { return c >= 0 && rs_->Int(r, static_cast<size_t>(c)) != 0; }
  std::optional<int32_t> OI(size_t r, int c) const {
    if (Null(r, c)) return std::nullopt;
    return I(r, c);
  }
  std::optional<bool> OB(size_t r, int c) const {
    if (Null(r, c)) return std::nullopt;
    return B(r, c);
  }
  std::string_view SV(size_t r, int c) const {
    return c < 0 ? std::string_view() : rs_->Text(r, static_cast<size_t>(c));
  }
  std::string S(size_t r, int c) const { return std::string(SV(r, c)); }
  std::optional<std::string> OS(size_t r, int c) const {
    if (Null(r, c)) return std::nullopt;
    return S(r, c);
  }
  Bytes By(size_t r, int c) const {
    std::string_view v = SV(r, c);
    return Bytes(v.begin(), v.end());
  }
  std::optional<Bytes> OBy(size_t r, int c) const {
    if (Null(r, c)) return std::nullopt;
    return By(r, c);
  }

 private:
  [[noreturn]] void OutOfRange(int64_t v, size_t r) const;

  const ResultSet* rs_;
  std::string tag_;
  size_t count_ = 0;
};

// Adds an object under its id; an id given twice means the rows are not a catalog's.
template <class Map, class Value>
void Insert(Map& map, int32_t key, Value&& value, const std::string& tag) {
  const size_t before = map.size();
  map.emplace_hint(map.end(), key, std::forward<Value>(value));
  if (map.size() == before) FailRows(fmt::format("{}: id {} twice", tag, key));
}

// The rows of that tag; fails when the scope's results lack it.
Rows Need(const TaggedResults& results, const char* tag, const char* scope);

}  // namespace vantorel::catalog

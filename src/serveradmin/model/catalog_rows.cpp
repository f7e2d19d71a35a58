#include "serveradmin/model/catalog_rows.h"

#include "base/error.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalog {

void FailRows(const std::string& detail) {
  static const bool registered = [] {
    RegisterStandardMessage(kInvalidCatalogRows, "Invalid file format");
    return true;
  }();
  (void)registered;
  throw VError(kInvalidCatalogRows, detail);
}

Want WantOfType(ColumnType type) {
  if (IsIntegerType(type)) return Want::kInt;
  return type == ColumnType::kVarbinaryMax ? Want::kBytes : Want::kText;
}

Rows::Rows(const ResultSet& rs, std::string tag) : rs_(&rs), tag_(std::move(tag)) {
  if (!rs.RowsComplete()) FailRows(fmt::format("{}: the last row is cut short", tag_));
  count_ = rs.RowCount();
}

int Rows::Col(const char* name, Want want) const {
  const int i = rs_->ColumnIndex(name);
  if (i < 0) FailRows(fmt::format("{}: no column {}", tag_, name));
  const ColumnType t = rs_->columns()[static_cast<size_t>(i)].type;
  if (WantOfType(t) != want) FailRows(fmt::format("{}: column {} is {}", tag_, name, ColumnTypeName(t)));
  return i;
}

int Rows::OptionalCol(const char* name, Want want) const {
  if (!IsLateColumn(tag_, name)) FailRows(fmt::format("{}: {} is not a late column", tag_, name));
  return rs_->ColumnIndex(name) < 0 ? -1 : Col(name, want);
}

void Rows::OutOfRange(int64_t v, size_t r) const {
  FailRows(fmt::format("{}: value {} out of range in row {}", tag_, v, r + 1));
}

Rows Need(const TaggedResults& results, const char* tag, const char* scope) {
  auto it = results.find(tag);
  if (it == results.end()) FailRows(fmt::format("{} results: no result set {}", scope, tag));
  return Rows(it->second, tag);
}

}  // namespace vantorel::catalog

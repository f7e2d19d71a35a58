#include "base/error.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

QueryResults::QueryResults(std::vector<std::string> columns, std::vector<std::vector<std::optional<std::string>>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

int32_t QueryResults::Rows() const { return static_cast<int32_t>(rows_.size()); }
int32_t QueryResults::Columns() const { return static_cast<int32_t>(columns_.size()); }

std::string QueryResults::GetColumnString(int32_t row, int32_t column) const {
  if (row < 1 || row > Rows() || column < 1 || static_cast<size_t>(column) > rows_[row - 1].size())
    throw VError(err::kSubscriptOutOfRange, "no such cell");
  const auto& cell = rows_[row - 1][column - 1];
  return cell ? *cell : std::string();
}

}  // namespace vantorel

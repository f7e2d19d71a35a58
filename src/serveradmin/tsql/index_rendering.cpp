// The pieces of index statements that tables, indexed views and table types share: key and
// INCLUDE lists, the WITH options, clustering, and column names by id.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

const catalog::Column* FindColumn(const catalog::Table& t, int32_t column_id) {
  for (const auto& col : t.columns)
    if (col.column_id == column_id) return &col;
  return nullptr;
}

std::string ColumnName(const catalog::Table& t, int32_t column_id) {
  const catalog::Column* col = FindColumn(t, column_id);
  return col ? Q(col->name) : Q(fmt::format("column {}", column_id));
}

bool IsKey(const catalog::Index& ix) { return ix.is_primary_key || ix.is_unique_constraint; }

const char* Clustering(const catalog::Index& ix) {
  return Is(ix.type, IndexType::kClustered) ? "CLUSTERED" : "NONCLUSTERED";
}

std::string IndexKeyList(const catalog::Index& ix, const catalog::Table& t) {
  std::vector<const catalog::IndexColumn*> keys;
  for (const auto& ic : ix.columns)
    if (ic.key_ordinal > 0) keys.push_back(&ic);
  std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->key_ordinal < b->key_ordinal; });
  std::string out = "(";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ", ";
    out += ColumnName(t, keys[i]->column_id);
    out += keys[i]->is_descending_key ? " DESC" : " ASC";
  }
  out += ')';
  return out;
}

std::string IndexIncludeList(const catalog::Index& ix, const catalog::Table& t) {
  std::vector<const catalog::IndexColumn*> inc;
  for (const auto& ic : ix.columns)
    if (ic.is_included_column && ic.key_ordinal == 0) inc.push_back(&ic);
  std::sort(inc.begin(), inc.end(), [](auto* a, auto* b) { return a->index_column_id < b->index_column_id; });
  std::string out;
  for (size_t i = 0; i < inc.size(); ++i) {
    if (i) out += ", ";
    out += ColumnName(t, inc[i]->column_id);
  }
  return out;
}

std::string IndexOptions(const catalog::Index& ix, bool for_constraint) {
  (void)for_constraint;
  std::string out =
      fmt::format("PAD_INDEX = {}, STATISTICS_NORECOMPUTE = {}", OnOff(ix.is_padded), OnOff(ix.no_recompute));
  if (ix.is_unique || IsKey(ix)) out += fmt::format(", IGNORE_DUP_KEY = {}", OnOff(ix.ignore_dup_key));
  out += fmt::format(", ALLOW_ROW_LOCKS = {}, ALLOW_PAGE_LOCKS = {}", OnOff(ix.allow_row_locks),
                     OnOff(ix.allow_page_locks));
  if (ix.fill_factor > 0 && ix.fill_factor < 100) out += fmt::format(", FILLFACTOR = {}", ix.fill_factor);
  if (!ix.data_compression_desc.empty() && ix.data_compression_desc != "NONE")
    out += ", DATA_COMPRESSION = " + ix.data_compression_desc;
  return out;
}

}  // namespace vantorel::tsql

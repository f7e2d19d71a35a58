// The indexes of memory-optimized tables and table types, which are written inside their
// CREATE TABLE or CREATE TYPE ... AS TABLE: CREATE INDEX does not apply to them.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

// "([a], [b])": a hash index's key columns, which take no direction.
std::string HashKeyList(const catalog::Index& ix, const catalog::Table& t) {
  std::vector<const catalog::IndexColumn*> keys;
  for (const auto& ic : ix.columns)
    if (ic.key_ordinal > 0) keys.push_back(&ic);
  std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return a->key_ordinal < b->key_ordinal; });
  std::string out = "(";
  for (size_t i = 0; i < keys.size(); ++i) out += (i ? ", " : "") + ColumnName(t, keys[i]->column_id);
  return out + ")";
}

bool HasIncludedColumns(const catalog::Index& ix) {
  return std::any_of(ix.columns.begin(), ix.columns.end(),
                     [](const auto& ic) { return ic.is_included_column && ic.key_ordinal == 0; });
}

}  // namespace

std::string InlineIndexItem(const catalog::Index& ix, const catalog::Table& t, bool named_constraints,
                            std::string* why_not) {
  const bool hash = Is(ix.type, IndexType::kNonclusteredHash);
  const bool columnstore = Is(ix.type, IndexType::kClusteredColumnstore);
  std::string kind;
  if (hash) {
    if (!ix.bucket_count) {
      *why_not = "its bucket count is not in the catalog read";
      return {};
    }
    kind = fmt::format("HASH {} WITH (BUCKET_COUNT = {})", HashKeyList(ix, t), *ix.bucket_count);
  } else if (Is(ix.type, IndexType::kNonclustered)) {
    kind = IndexKeyList(ix, t);
  } else if (columnstore && !IsKey(ix)) {
    kind = "CLUSTERED COLUMNSTORE";
  } else {
    *why_not = fmt::format("it is of a kind ({}) this script cannot write inside the table", ix.type_desc);
    return {};
  }
  if (ix.has_filter || (!columnstore && HasIncludedColumns(ix))) {
    *why_not = "it has a filter or included columns, which an index written inside the table cannot have";
    return {};
  }
  if (IsKey(ix)) {
    std::string key = fmt::format("{} NONCLUSTERED {}", ix.is_primary_key ? "PRIMARY KEY" : "UNIQUE", kind);
    if (!named_constraints) return key;
    return fmt::format("CONSTRAINT {} {}", Q(ix.key_constraint_name.value_or(ix.name.value_or(""))), key);
  }
  return fmt::format("INDEX {}{} {}{}", Q(ix.name.value_or("")), ix.is_unique ? " UNIQUE" : "",
                     hash || columnstore ? "" : "NONCLUSTERED ", kind);
}

}  // namespace vantorel::tsql

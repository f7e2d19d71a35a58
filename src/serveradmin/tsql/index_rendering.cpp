// The pieces of index statements that tables, indexed views and table types share: key and
// INCLUDE lists, the WITH options and the compression of each partition, clustering, column
// names by id; and the statements of XML and spatial indexes.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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
  if (const std::string compression = CompressionOption(ix, "NONE"); !compression.empty()) out += ", " + compression;
  return out;
}

std::string CompressionOption(const catalog::Index& ix, std::string_view plain) {
  if (ix.partition_compression.empty())
    return ix.data_compression_desc.empty() || ix.data_compression_desc == plain
               ? std::string()
               : "DATA_COMPRESSION = " + ix.data_compression_desc;
  // Each compression with its partitions, runs of them as "a TO b", in the order each first
  // appears; those compressed as an index is by default need no word.
  std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
  for (const auto& p : ix.partition_compression) {
    if (p.data_compression_desc == plain) continue;
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == p.data_compression_desc; });
    if (it == groups.end()) it = groups.insert(groups.end(), {p.data_compression_desc, {}});
    it->second.push_back(p.partition_number);
  }
  std::string out;
  for (const auto& [desc, numbers] : groups) {
    std::string list;
    for (size_t i = 0; i < numbers.size();) {
      size_t j = i;
      while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
      list += (list.empty() ? "" : ", ") +
              (j > i ? fmt::format("{} TO {}", numbers[i], numbers[j]) : std::to_string(numbers[i]));
      i = j + 1;
    }
    out += fmt::format("{}DATA_COMPRESSION = {} ON PARTITIONS ({})", out.empty() ? "" : ", ", desc, list);
  }
  return out;
}

namespace {

// The WITH options every kind of XML index takes.
std::string XmlIndexWith(const catalog::Index& ix) {
  std::string s = fmt::format(" WITH (PAD_INDEX = {}, ALLOW_ROW_LOCKS = {}, ALLOW_PAGE_LOCKS = {}", OnOff(ix.is_padded),
                              OnOff(ix.allow_row_locks), OnOff(ix.allow_page_locks));
  if (ix.fill_factor > 0 && ix.fill_factor < 100) s += fmt::format(", FILLFACTOR = {}", ix.fill_factor);
  return s + ")";
}

// A string the statement takes as one literal: N'...', never an expression of several.
std::optional<std::string> OneLiteral(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return L(text);
}

// One promoted path: [name] = N'path' [AS XQUERY ... | AS SQL type] [SINGLETON].
std::optional<std::string> PromotedPath(const catalog::SelectiveXmlPath& p) {
  const std::optional<std::string> path = OneLiteral(p.path);
  if (!path || p.name.empty()) return std::nullopt;
  std::string s = Q(p.name) + " = " + *path;
  if (p.path_type == 1) {
    if (!p.sql_type_name || p.sql_type_name->empty()) return std::nullopt;
    s += " AS SQL " + SystemType(*p.sql_type_name, p.max_length, p.precision, p.scale);
  } else if (p.path_type == 0) {
    if (p.is_node) {
      s += " AS XQUERY 'node()'";
    } else {
      std::string hint;
      if (!p.is_xquery_type_inferred) {
        if (!p.xquery_type_description || p.xquery_type_description->empty()) return std::nullopt;
        const std::optional<std::string> type = OneLiteral(*p.xquery_type_description);
        if (!type) return std::nullopt;
        hint += " " + *type;
      }
      if (!p.is_xquery_max_length_inferred && p.xquery_max_length)
        hint += fmt::format(" MAXLENGTH({})", *p.xquery_max_length);
      if (!hint.empty()) s += " AS XQUERY" + hint;
    }
  } else {
    return std::nullopt;
  }
  if (p.is_singleton) s += " SINGLETON";
  return s;
}

}  // namespace

std::string SelectiveXmlIndexStatement(const catalog::Index& ix, const catalog::Table& t, std::string_view table,
                                       const catalog::Index* primary) {
  const std::string column = ix.columns.empty() ? Q("column ?") : ColumnName(t, ix.columns.front().column_id);
  if (primary) {
    if (!ix.xml_path_id || !primary->name) return {};
    for (const auto& p : primary->selective_paths)
      if (p.path_id == *ix.xml_path_id && !p.name.empty())
        return fmt::format("CREATE XML INDEX {} ON {} ({}) USING XML INDEX {} FOR ({})", Q(ix.name.value_or("")), table,
                           column, Q(*primary->name), Q(p.name)) +
               XmlIndexWith(ix);
    return {};
  }
  if (ix.selective_paths.empty()) return {};
  std::string namespaces;
  for (const auto& n : ix.selective_namespaces) {
    const std::optional<std::string> uri = OneLiteral(n.uri);
    if (n.is_default_uri || !n.prefix || n.prefix->empty() || !uri) return {};
    namespaces += (namespaces.empty() ? "" : ", ") + *uri + " AS " + Q(*n.prefix);
  }
  std::string paths;
  for (const auto& p : ix.selective_paths) {
    const std::optional<std::string> item = PromotedPath(p);
    if (!item) return {};
    paths += (paths.empty() ? "" : ", ") + *item;
  }
  std::string s = fmt::format("CREATE SELECTIVE XML INDEX {} ON {} ({})", Q(ix.name.value_or("")), table, column);
  if (!namespaces.empty()) s += " WITH XMLNAMESPACES (" + namespaces + ")";
  return s + " FOR (" + paths + ")" + XmlIndexWith(ix);
}

std::string XmlIndexStatement(const catalog::Index& ix, const catalog::Table& t, std::string_view table,
                              std::string_view primary) {
  const std::string column = ix.columns.empty() ? Q("column ?") : ColumnName(t, ix.columns.front().column_id);
  std::string s = primary.empty()
                      ? fmt::format("CREATE PRIMARY XML INDEX {} ON {} ({})", Q(ix.name.value_or("")), table, column)
                      : fmt::format("CREATE XML INDEX {} ON {} ({}) USING XML INDEX {} FOR {}", Q(ix.name.value_or("")),
                                    table, column, Q(primary), ix.secondary_type_desc.value_or(""));
  return s + XmlIndexWith(ix);
}

std::string SpatialIndexStatement(const catalog::Index& ix, const catalog::Table& t, std::string_view table,
                                  std::string_view on) {
  const catalog::SpatialTessellation& g = *ix.tessellation;
  const std::string column = ix.columns.empty() ? Q("column ?") : ColumnName(t, ix.columns.front().column_id);
  std::vector<std::string> with;
  if (g.bounding_box_xmin && g.bounding_box_ymin && g.bounding_box_xmax && g.bounding_box_ymax)
    with.push_back(fmt::format("BOUNDING_BOX = ({}, {}, {}, {})", *g.bounding_box_xmin, *g.bounding_box_ymin,
                               *g.bounding_box_xmax, *g.bounding_box_ymax));
  std::string grids;
  int level = 0;
  for (const auto* density : {&g.level_1_grid_desc, &g.level_2_grid_desc, &g.level_3_grid_desc, &g.level_4_grid_desc}) {
    ++level;
    if (*density) grids += fmt::format("{}LEVEL_{} = {}", grids.empty() ? "" : ", ", level, **density);
  }
  if (!grids.empty()) with.push_back("GRIDS = (" + grids + ")");
  if (g.cells_per_object) with.push_back(fmt::format("CELLS_PER_OBJECT = {}", *g.cells_per_object));
  with.push_back(fmt::format("PAD_INDEX = {}, STATISTICS_NORECOMPUTE = {}, ALLOW_ROW_LOCKS = {}, ALLOW_PAGE_LOCKS = {}",
                             OnOff(ix.is_padded), OnOff(ix.no_recompute), OnOff(ix.allow_row_locks),
                             OnOff(ix.allow_page_locks)));
  if (ix.fill_factor > 0 && ix.fill_factor < 100) with.push_back(fmt::format("FILLFACTOR = {}", ix.fill_factor));
  if (const std::string compression = CompressionOption(ix, "NONE"); !compression.empty()) with.push_back(compression);
  std::string s = fmt::format("CREATE SPATIAL INDEX {} ON {} ({}) USING {} WITH (", Q(ix.name.value_or("")), table,
                              column, g.tessellation_scheme);
  for (size_t i = 0; i < with.size(); ++i) s += (i ? ", " : "") + with[i];
  return s + ")" + std::string(on);
}

}  // namespace vantorel::tsql

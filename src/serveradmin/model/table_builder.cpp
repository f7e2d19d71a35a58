// One database's table rows into the model: tables with their columns, indexes and index
// columns, statistics, check and default constraints, foreign keys; triggers with their
// events; full-text indexes. Columns are copied as table_queries.cpp declares them; the
// rows of tables' parts land in the tables read first (and in table types' bodies and
// indexed views where those share a view), in the order the model promises.
#include <algorithm>
#include <climits>
#include <map>
#include <unordered_map>
#include <utility>

#include "serveradmin/model/scope_builders.h"
#include "serveradmin/model/table_queries.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "database";

// Finds tables (and table type bodies) by object id; rows come grouped by object, so the
// last answer is kept.
class TableFinder {
 public:
  explicit TableFinder(DatabaseContents& db) : db_(db) {}
  Table* Find(int32_t object_id) {
    if (object_id == last_id_) return last_;
    last_id_ = object_id;
    auto it = db_.tables.find(object_id);
    if (it != db_.tables.end()) return last_ = &it->second;
    auto tt = db_.table_type_bodies.find(object_id);
    return last_ = (tt != db_.table_type_bodies.end() ? &tt->second : nullptr);
  }

 private:
  DatabaseContents& db_;
  int32_t last_id_ = INT32_MIN;
  Table* last_ = nullptr;
};

// Finds one list of a table, a table type's body or a view (its columns, its indexes).
template <class List>
class PartsFinder {
 public:
  PartsFinder(DatabaseContents& db, List Table::*of_table, List View::*of_view)
      : db_(db), tables_(db), of_table_(of_table), of_view_(of_view) {}
  List* Find(int32_t object_id) {
    if (object_id == last_id_) return last_;
    last_id_ = object_id;
    if (Table* t = tables_.Find(object_id)) return last_ = &(t->*of_table_);
    auto v = db_.views.find(object_id);
    return last_ = (v != db_.views.end() ? &(v->second.*of_view_) : nullptr);
  }

 private:
  DatabaseContents& db_;
  TableFinder tables_;
  List Table::*of_table_;
  List View::*of_view_;
  int32_t last_id_ = INT32_MIN;
  List* last_ = nullptr;
};

// Calls `fn` with that list of every table, table type's body and view.
template <class List, class Fn>
void ForEachList(DatabaseContents& db, List Table::*of_table, List View::*of_view, Fn fn) {
  for (auto* map : {&db.tables, &db.table_type_bodies})
    for (auto& [id, t] : *map) fn(t.*of_table);
  for (auto& [id, v] : db.views) fn(v.*of_view);
}

// Sorts `list` by `less` unless it already is (the rows come ordered).
template <class List, class Less>
void SortIfNeeded(List& list, Less less) {
  if (!std::is_sorted(list.begin(), list.end(), less)) std::stable_sort(list.begin(), list.end(), less);
}

// Each row of `def` appended to the list `find(parent id)` gives (rows of no such parent
// are left out).
// The rows come grouped by parent, so an empty list is given room for its whole run of rows
// at once (a list grown row by row keeps up to half again as much room as it holds).
template <class Object, class Find>
void AppendToParents(const TaggedResults& results, const QueryDef& def, Find find) {
  BoundRows<Object> rows(results, def, kScope);
  for (size_t i = 0; i < rows.size();) {
    const int32_t parent = rows.rows().I(i, rows.Key());
    size_t end = i + 1;
    while (end < rows.size() && rows.rows().I(end, rows.Key()) == parent) ++end;
    if (auto* list = find(parent)) {
      if (list->empty()) list->reserve(end - i);
      for (size_t k = i; k < end; ++k) rows.Fill(k, list->emplace_back());
    }
    i = end;
  }
}

// The rows of `def` freed from `used_up` (when given): nothing is built from them any more.
void UseUp(TaggedResults* used_up, const QueryDef& def) {
  if (used_up) used_up->erase(def.tag);
}

void ReadTableRows(const TaggedResults& results, const TableQueryDefs& q, DatabaseContents& db) {
  BoundRows<Table> rows(results, q.tables, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    Table t = rows.Read(i);
    const int32_t id = t.object.object_id;
    Insert(db.tables, id, std::move(t), rows.rows().tag());
  }
}

void ReadColumnsAndIndexes(const TaggedResults& results, const TableQueryDefs& q, DatabaseContents& db,
                           TaggedResults* used_up) {
  PartsFinder<std::vector<Column>> column_owners(db, &Table::columns, &View::columns);
  PartsFinder<std::vector<Index>> index_owners(db, &Table::indexes, &View::indexes);
  AppendToParents<Column>(results, q.columns, [&](int32_t id) { return column_owners.Find(id); });
  UseUp(used_up, q.columns);
  AppendToParents<Index>(results, q.indexes, [&](int32_t id) { return index_owners.Find(id); });
  UseUp(used_up, q.indexes);
  ForEachList(db, &Table::columns, &View::columns, [](std::vector<Column>& list) {
    SortIfNeeded(list, [](const Column& a, const Column& b) { return a.column_id < b.column_id; });
  });
  ForEachList(db, &Table::indexes, &View::indexes, [](std::vector<Index>& list) {
    SortIfNeeded(list, [](const Index& a, const Index& b) { return a.index_id < b.index_id; });
  });
  {
    BoundRows<IndexColumnRow> columns(results, q.index_columns, kScope);
    for (size_t i = 0; i < columns.size(); ++i) {
      IndexColumnRow r = columns.Read(i);
      std::vector<Index>* list = index_owners.Find(r.object_id);
      if (!list) continue;
      auto it = std::lower_bound(list->begin(), list->end(), r.index_id,
                                 [](const Index& x, int32_t id) { return x.index_id < id; });
      if (it == list->end() || it->index_id != r.index_id) continue;
      it->columns.push_back(r.column);
    }
  }
  UseUp(used_up, q.index_columns);
  // Key columns by key_ordinal, then the others (included, partitioning) by
  // index_column_id.
  auto order = [](const IndexColumn& a, const IndexColumn& b) {
    const bool ak = a.key_ordinal > 0, bk = b.key_ordinal > 0;
    if (ak != bk) return ak;
    if (ak) return a.key_ordinal < b.key_ordinal;
    return a.index_column_id < b.index_column_id;
  };
  ForEachList(db, &Table::indexes, &View::indexes, [&](std::vector<Index>& list) {
    for (Index& x : list) SortIfNeeded(x.columns, order);
  });
}

// What XML and spatial indexes are, and the compression of each partition where the
// partitions differ: copied into the indexes read. Snapshot files written before these
// were read lack them.
void ReadIndexDetails(const TaggedResults& results, const TableQueryDefs& q, DatabaseContents& db) {
  PartsFinder<std::vector<Index>> owners(db, &Table::indexes, &View::indexes);
  auto find = [&](int32_t object_id, int32_t index_id) -> Index* {
    std::vector<Index>* list = owners.Find(object_id);
    if (!list) return nullptr;
    auto it = std::lower_bound(list->begin(), list->end(), index_id,
                               [](const Index& x, int32_t id) { return x.index_id < id; });
    return it == list->end() || it->index_id != index_id ? nullptr : &*it;
  };
  db.xml_indexes_read = results.count(q.xml_indexes.tag) != 0;
  if (db.xml_indexes_read) {
    BoundRows<XmlIndexRow> rows(results, q.xml_indexes, kScope);
    for (size_t i = 0; i < rows.size(); ++i) {
      XmlIndexRow r = rows.Read(i);
      if (Index* ix = find(r.object_id, r.index_id)) {
        ix->using_xml_index_id = r.using_xml_index_id;
        ix->secondary_type_desc = std::move(r.secondary_type_desc);
        ix->xml_index_type = r.xml_index_type;
        ix->xml_path_id = r.path_id;
      }
    }
  }
  db.selective_xml_read =
      results.count(q.selective_xml_index_paths.tag) != 0 && results.count(q.selective_xml_index_namespaces.tag) != 0;
  if (db.selective_xml_read) {
    BoundRows<SelectiveXmlPathRow> paths(results, q.selective_xml_index_paths, kScope);
    for (size_t i = 0; i < paths.size(); ++i) {
      SelectiveXmlPathRow r = paths.Read(i);
      if (Index* ix = find(r.object_id, r.index_id)) ix->selective_paths.push_back(std::move(r.path));
    }
    BoundRows<SelectiveXmlNamespaceRow> namespaces(results, q.selective_xml_index_namespaces, kScope);
    for (size_t i = 0; i < namespaces.size(); ++i) {
      SelectiveXmlNamespaceRow r = namespaces.Read(i);
      if (Index* ix = find(r.object_id, r.index_id)) ix->selective_namespaces.push_back(std::move(r.ns));
    }
    ForEachList(db, &Table::indexes, &View::indexes, [](std::vector<Index>& list) {
      for (Index& x : list)
        SortIfNeeded(x.selective_paths,
                     [](const SelectiveXmlPath& a, const SelectiveXmlPath& b) { return a.path_id < b.path_id; });
    });
  }
  if (results.count(q.spatial_index_tessellations.tag)) {
    BoundRows<TessellationRow> rows(results, q.spatial_index_tessellations, kScope);
    for (size_t i = 0; i < rows.size(); ++i) {
      TessellationRow r = rows.Read(i);
      if (Index* ix = find(r.object_id, r.index_id)) ix->tessellation = std::move(r.tessellation);
    }
  }
  if (results.count(q.index_partitions.tag)) {
    BoundRows<PartitionRow> rows(results, q.index_partitions, kScope);
    for (size_t i = 0; i < rows.size(); ++i) {
      PartitionRow r = rows.Read(i);
      if (Index* ix = find(r.object_id, r.index_id)) ix->partition_compression.push_back(std::move(r.partition));
    }
    ForEachList(db, &Table::indexes, &View::indexes, [](std::vector<Index>& list) {
      for (Index& x : list)
        SortIfNeeded(x.partition_compression, [](const PartitionCompression& a, const PartitionCompression& b) {
          return a.partition_number < b.partition_number;
        });
    });
  }
}

void ReadStatistics(const TaggedResults& results, const TableQueryDefs& q, DatabaseContents& db) {
  auto table_of = [&](int32_t id) {
    auto t = db.tables.find(id);
    return t == db.tables.end() ? nullptr : &t->second;
  };
  if (results.count(q.stats.tag) || !q.stats.late) {
    AppendToParents<Statistic>(results, q.stats, [&](int32_t id) {
      Table* t = table_of(id);
      return t ? &t->statistics : nullptr;
    });
    for (auto& [tid, t] : db.tables)
      std::stable_sort(t.statistics.begin(), t.statistics.end(),
                       [](const Statistic& a, const Statistic& b) { return a.stats_id < b.stats_id; });
  }
  if (results.count(q.stats_columns.tag) || !q.stats_columns.late) {
    BoundRows<StatsColumnRow> rows(results, q.stats_columns, kScope);
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int32_t>>> by_stat;
    for (size_t i = 0; i < rows.size(); ++i) {
      const StatsColumnRow r = rows.Read(i);
      by_stat[{r.object_id, r.stats_id}].emplace_back(r.stats_column_id, r.column_id);
    }
    for (auto& [key, list] : by_stat) {
      Table* t = table_of(key.first);
      if (!t) continue;
      auto& stats = t->statistics;
      auto st = std::lower_bound(stats.begin(), stats.end(), key.second,
                                 [](const Statistic& s, int32_t stats_id) { return s.stats_id < stats_id; });
      if (st == stats.end() || st->stats_id != key.second) continue;
      std::sort(list.begin(), list.end());
      for (const auto& [ordinal, column_id] : list) st->column_ids.push_back(column_id);
    }
  }
}

void ReadConstraints(const TaggedResults& results, const TableQueryDefs& q, DatabaseContents& db) {
  TableFinder tables(db);
  AppendToParents<CheckConstraint>(results, q.check_constraints, [&](int32_t id) {
    Table* t = tables.Find(id);
    return t ? &t->checks : nullptr;
  });
  AppendToParents<DefaultConstraint>(results, q.default_constraints, [&](int32_t id) {
    Table* t = tables.Find(id);
    return t ? &t->defaults : nullptr;
  });
  BoundRows<ForeignKey> keys(results, q.foreign_keys, kScope);
  for (size_t i = 0; i < keys.size(); ++i) {
    ForeignKey k = keys.Read(i);
    if (Table* t = tables.Find(k.parent_object_id)) t->foreign_keys.push_back(std::move(k));
  }
  // Constraints in object_id order, as the model promises.
  auto by_id = [](const auto& a, const auto& b) { return a.object_id < b.object_id; };
  for (auto* map : {&db.tables, &db.table_type_bodies}) {
    for (auto& [id, t] : *map) {
      SortIfNeeded(t.checks, by_id);
      SortIfNeeded(t.defaults, by_id);
      SortIfNeeded(t.foreign_keys, by_id);
    }
  }
  std::unordered_map<int32_t, ForeignKey*> by_key_id;
  for (auto& [id, t] : db.tables)
    for (ForeignKey& k : t.foreign_keys) by_key_id.emplace(k.object_id, &k);
  AppendToParents<ForeignKeyColumn>(results, q.foreign_key_columns, [&](int32_t id) {
    auto it = by_key_id.find(id);
    return it == by_key_id.end() ? nullptr : &it->second->columns;
  });
  for (auto& [key_id, k] : by_key_id)
    std::stable_sort(k->columns.begin(), k->columns.end(), [](const ForeignKeyColumn& a, const ForeignKeyColumn& b) {
      return a.constraint_column_id < b.constraint_column_id;
    });
}

}  // namespace

void ReadTables(const TaggedResults& results, DatabaseContents& db, TaggedResults* used_up) {
  const TableQueryDefs& q = TableQueries();
  ReadTableRows(results, q, db);
  ReadColumnsAndIndexes(results, q, db, used_up);
  ReadIndexDetails(results, q, db);
  ReadStatistics(results, q, db);
  ReadConstraints(results, q, db);
}

void ReadTriggers(const TaggedResults& results, DatabaseContents& db) {
  const TableQueryDefs& q = TableQueries();
  BoundRows<Trigger> rows(results, q.triggers, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    Trigger t = rows.Read(i);
    t.object.parent_object_id = t.parent_class == 1 ? t.parent_id : 0;
    if (t.parent_class == 1) {
      auto table = db.tables.find(t.parent_id);
      if (table != db.tables.end()) table->second.trigger_ids.push_back(t.object.object_id);
    }
    const int32_t key = t.object.object_id;
    Insert(db.triggers, key, std::move(t), rows.rows().tag());
  }
  for (auto& [tid, t] : db.tables) std::sort(t.trigger_ids.begin(), t.trigger_ids.end());
  AppendToParents<TriggerEvent>(results, q.trigger_events, [&](int32_t id) {
    auto it = db.triggers.find(id);
    return it == db.triggers.end() ? nullptr : &it->second.events;
  });
}

void ReadFulltext(const TaggedResults& results, DatabaseContents& db) {
  const TableQueryDefs& q = TableQueries();
  BoundRows<FulltextIndex> indexes(results, q.fulltext_indexes, kScope);
  for (size_t i = 0; i < indexes.size(); ++i) {
    auto it = db.tables.find(indexes.rows().I(i, indexes.Key()));
    if (it != db.tables.end()) it->second.fulltext_index = indexes.Read(i);
  }
  AppendToParents<FulltextIndexColumn>(results, q.fulltext_index_columns, [&](int32_t id) {
    auto it = db.tables.find(id);
    return it == db.tables.end() || !it->second.fulltext_index ? nullptr : &it->second.fulltext_index->columns;
  });
}

}  // namespace vantorel::catalog

#include "serveradmin/model/catalog_builder.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include <fmt/format.h>

#include "base/error.h"
#include "serveradmin/model/catalog_columns.h"
#include "serveradmin/model/catalog_rows.h"
#include "serveradmin/model/login_index.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

// The sys.objects columns every schema object has.
struct ObjectCols {
  int object_id, schema_id, name, type, principal_id, parent_object_id, is_ms_shipped, create_date, modify_date;
  explicit ObjectCols(const Rows& r)
      : object_id(r.IntCol("object_id")),
        schema_id(r.IntCol("schema_id")),
        name(r.TextCol("name")),
        type(r.TextCol("type")),
        principal_id(r.IntCol("principal_id")),
        parent_object_id(r.IntCol("parent_object_id")),
        is_ms_shipped(r.IntCol("is_ms_shipped")),
        create_date(r.TextCol("create_date")),
        modify_date(r.TextCol("modify_date")) {}
  SchemaObject Read(const Rows& r, size_t i) const {
    SchemaObject o;
    o.object_id = r.I(i, object_id);
    o.schema_id = r.I(i, schema_id);
    o.name = r.S(i, name);
    o.type = r.S(i, type);
    o.principal_id = r.OI(i, principal_id);
    o.parent_object_id = r.I(i, parent_object_id);
    o.is_ms_shipped = r.B(i, is_ms_shipped);
    o.create_date = r.S(i, create_date);
    o.modify_date = r.S(i, modify_date);
    return o;
  }
};

// ------------------------------------------------------------------ database scope

void ReadObjects(const TaggedResults& results, DatabaseContents& db) {
  Rows r = Need(results, "objects", "database");
  ObjectCols oc(r);
  const int check = r.IntCol("has_check_option"), startup = r.OptionalCol("is_startup", Want::kInt);
  for (size_t i = 0; i < r.size(); ++i) {
    SchemaObject o = oc.Read(r, i);
    const std::string& t = o.type;
    const int32_t id = o.object_id;
    if (t == "V") {
      View v;
      v.object = std::move(o);
      v.has_check_option = r.B(i, check);
      Insert(db.views, id, std::move(v), r.tag());
    } else if (t == "P" || t == "PC" || t == "X" || t == "RF") {
      Procedure p;
      p.object = std::move(o);
      p.is_startup = r.B(i, startup);
      Insert(db.procedures, id, std::move(p), r.tag());
    } else if (t == "FN" || t == "IF" || t == "TF" || t == "FS" || t == "FT") {
      Function f;
      f.object = std::move(o);
      Insert(db.functions, id, std::move(f), r.tag());
    } else if (t == "R") {
      RuleObject ro;
      ro.object = std::move(o);
      Insert(db.rules, id, std::move(ro), r.tag());
    } else if (t == "D" && o.parent_object_id == 0) {
      DefaultObject d;
      d.object = std::move(o);
      Insert(db.defaults, id, std::move(d), r.tag());
    }
  }
}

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

// Finds the index list of a table, a table type's body or an indexed view.
class IndexOwnerFinder {
 public:
  explicit IndexOwnerFinder(DatabaseContents& db) : db_(db), tables_(db) {}
  std::vector<Index>* Find(int32_t object_id) {
    if (object_id == last_id_) return last_;
    last_id_ = object_id;
    if (Table* t = tables_.Find(object_id)) return last_ = &t->indexes;
    auto v = db_.views.find(object_id);
    return last_ = (v != db_.views.end() ? &v->second.indexes : nullptr);
  }

 private:
  DatabaseContents& db_;
  TableFinder tables_;
  int32_t last_id_ = INT32_MIN;
  std::vector<Index>* last_ = nullptr;
};

// Finds the column list of a table, a table type's body or a view.
class ColumnOwnerFinder {
 public:
  explicit ColumnOwnerFinder(DatabaseContents& db) : db_(db), tables_(db) {}
  std::vector<Column>* Find(int32_t object_id) {
    if (object_id == last_id_) return last_;
    last_id_ = object_id;
    if (Table* t = tables_.Find(object_id)) return last_ = &t->columns;
    auto v = db_.views.find(object_id);
    return last_ = (v != db_.views.end() ? &v->second.columns : nullptr);
  }

 private:
  DatabaseContents& db_;
  TableFinder tables_;
  int32_t last_id_ = INT32_MIN;
  std::vector<Column>* last_ = nullptr;
};

// Calls `fn` with every index list of the database.
template <class Fn>
void ForEachIndexList(DatabaseContents& db, Fn fn) {
  for (auto* map : {&db.tables, &db.table_type_bodies})
    for (auto& [id, t] : *map) fn(t.indexes);
  for (auto& [id, v] : db.views) fn(v.indexes);
}

void ReadTables(const TaggedResults& results, DatabaseContents& db) {
  {
    Rows r = Need(results, "tables", "database");
    ObjectCols oc(r);
    const int ansi = r.IntCol("uses_ansi_nulls"), lock = r.TextCol("lock_escalation_desc"),
              space = r.IntCol("data_space_id"), lob = r.IntCol("lob_data_space_id"),
              fs = r.IntCol("filestream_data_space_id"), temporal = r.IntCol("temporal_type"),
              history = r.IntCol("history_table_id"), mem = r.IntCol("is_memory_optimized"),
              repl = r.IntCol("is_replicated"), text_in_row = r.OptionalCol("text_in_row_limit", Want::kInt),
              lvt = r.OptionalCol("large_value_types_out_of_row", Want::kInt),
              tracked = r.OptionalCol("is_change_tracked", Want::kInt),
              track_columns = r.OptionalCol("is_track_columns_updated_on", Want::kInt),
              filetable = r.OptionalCol("is_filetable", Want::kInt),
              external = r.OptionalCol("is_external", Want::kInt), node = r.OptionalCol("is_node", Want::kInt),
              edge = r.OptionalCol("is_edge", Want::kInt), ledger = r.OptionalCol("ledger_type", Want::kInt);
    for (size_t i = 0; i < r.size(); ++i) {
      Table t;
      t.object = oc.Read(r, i);
      t.uses_ansi_nulls = r.B(i, ansi);
      t.lock_escalation_desc = r.S(i, lock);
      t.data_space_id = r.I(i, space);
      t.lob_data_space_id = r.I(i, lob);
      t.filestream_data_space_id = r.OI(i, fs);
      t.temporal_type = r.I(i, temporal);
      t.history_table_id = r.OI(i, history);
      t.is_memory_optimized = r.B(i, mem);
      t.is_replicated = r.B(i, repl);
      t.text_in_row_limit = r.I(i, text_in_row);
      t.large_value_types_out_of_row = r.B(i, lvt);
      t.is_change_tracked = r.B(i, tracked);
      t.is_track_columns_updated_on = r.B(i, track_columns);
      t.is_filetable = r.B(i, filetable);
      t.is_external = r.B(i, external);
      t.is_node = r.B(i, node);
      t.is_edge = r.B(i, edge);
      t.ledger_type = r.I(i, ledger);
      const int32_t id = t.object.object_id;
      Insert(db.tables, id, std::move(t), r.tag());
    }
  }
  TableFinder tables(db);
  IndexOwnerFinder index_owners(db);
  ColumnOwnerFinder column_owners(db);
  {
    Rows r = Need(results, "columns", "database");
    const int obj = r.IntCol("object_id"), id = r.IntCol("column_id"), name = r.TextCol("name"),
              sys = r.IntCol("system_type_id"), user = r.IntCol("user_type_id"), tn = r.TextCol("type_name"),
              ts = r.TextCol("type_schema_name"), udt = r.IntCol("is_user_defined_type"),
              stn = r.TextCol("system_type_name"), ml = r.IntCol("max_length"), pr = r.IntCol("precision"),
              sc = r.IntCol("scale"), coll = r.TextCol("collation_name"), nullable = r.IntCol("is_nullable"),
              padded = r.IntCol("is_ansi_padded"), guid = r.IntCol("is_rowguidcol"), ident = r.IntCol("is_identity"),
              comp = r.IntCol("is_computed"), fstream = r.IntCol("is_filestream"), sparse = r.IntCol("is_sparse"),
              colset = r.IntCol("is_column_set"), xml = r.IntCol("xml_collection_id"),
              xmldoc = r.IntCol("is_xml_document"), def = r.IntCol("default_object_id"),
              rule = r.IntCol("rule_object_id"), seed = r.TextCol("identity_seed"),
              incr = r.TextCol("identity_increment"), nfr = r.IntCol("identity_not_for_replication"),
              cdef = r.TextCol("computed_definition"), pers = r.IntCol("computed_is_persisted");
    for (size_t i = 0; i < r.size(); ++i) {
      std::vector<Column>* list = column_owners.Find(r.I(i, obj));
      if (!list) continue;
      Column& c = list->emplace_back();
      c.column_id = r.I(i, id);
      c.name = r.S(i, name);
      c.system_type_id = r.I(i, sys);
      c.user_type_id = r.I(i, user);
      c.type_name = r.S(i, tn);
      c.type_schema_name = r.S(i, ts);
      c.is_user_defined_type = r.B(i, udt);
      c.system_type_name = r.S(i, stn);
      c.max_length = r.I(i, ml);
      c.precision = r.I(i, pr);
      c.scale = r.I(i, sc);
      c.collation_name = r.OS(i, coll);
      c.is_nullable = r.B(i, nullable);
      c.is_ansi_padded = r.B(i, padded);
      c.is_rowguidcol = r.B(i, guid);
      c.is_identity = r.B(i, ident);
      c.is_computed = r.B(i, comp);
      c.is_filestream = r.B(i, fstream);
      c.is_sparse = r.B(i, sparse);
      c.is_column_set = r.B(i, colset);
      c.xml_collection_id = r.I(i, xml);
      c.is_xml_document = r.B(i, xmldoc);
      c.default_object_id = r.I(i, def);
      c.rule_object_id = r.I(i, rule);
      c.identity_seed = r.OS(i, seed);
      c.identity_increment = r.OS(i, incr);
      c.identity_not_for_replication = r.B(i, nfr);
      c.computed_definition = r.OS(i, cdef);
      c.computed_is_persisted = r.B(i, pers);
    }
  }
  {
    Rows r = Need(results, "indexes", "database");
    const int obj = r.IntCol("object_id"), id = r.IntCol("index_id"), name = r.TextCol("name"), type = r.IntCol("type"),
              type_desc = r.TextCol("type_desc"), uniq = r.IntCol("is_unique"), pk = r.IntCol("is_primary_key"),
              uq = r.IntCol("is_unique_constraint"), space = r.IntCol("data_space_id"), ff = r.IntCol("fill_factor"),
              pad = r.IntCol("is_padded"), dup = r.IntCol("ignore_dup_key"), rowl = r.IntCol("allow_row_locks"),
              pagel = r.IntCol("allow_page_locks"), dis = r.IntCol("is_disabled"), hyp = r.IntCol("is_hypothetical"),
              hf = r.IntCol("has_filter"), filter = r.TextCol("filter_definition"), norec = r.IntCol("no_recompute"),
              comp = r.TextCol("data_compression_desc"), kc_id = r.IntCol("key_constraint_object_id"),
              kc_name = r.TextCol("key_constraint_name"), kc_sys = r.IntCol("key_constraint_is_system_named");
    for (size_t i = 0; i < r.size(); ++i) {
      std::vector<Index>* list = index_owners.Find(r.I(i, obj));
      if (!list) continue;
      Index& x = list->emplace_back();
      x.index_id = r.I(i, id);
      x.name = r.OS(i, name);
      x.type = r.I(i, type);
      x.type_desc = r.S(i, type_desc);
      x.is_unique = r.B(i, uniq);
      x.is_primary_key = r.B(i, pk);
      x.is_unique_constraint = r.B(i, uq);
      x.data_space_id = r.I(i, space);
      x.fill_factor = r.I(i, ff);
      x.is_padded = r.B(i, pad);
      x.ignore_dup_key = r.B(i, dup);
      x.allow_row_locks = r.B(i, rowl);
      x.allow_page_locks = r.B(i, pagel);
      x.is_disabled = r.B(i, dis);
      x.is_hypothetical = r.B(i, hyp);
      x.has_filter = r.B(i, hf);
      x.filter_definition = r.OS(i, filter);
      x.no_recompute = r.B(i, norec);
      x.data_compression_desc = r.S(i, comp);
      x.key_constraint_object_id = r.OI(i, kc_id);
      x.key_constraint_name = r.OS(i, kc_name);
      x.key_constraint_is_system_named = r.B(i, kc_sys);
    }
  }
  auto sort_columns = [](std::vector<Column>& list) {
    auto by_column = [](const Column& a, const Column& b) { return a.column_id < b.column_id; };
    if (!std::is_sorted(list.begin(), list.end(), by_column)) std::stable_sort(list.begin(), list.end(), by_column);
  };
  for (auto* map : {&db.tables, &db.table_type_bodies})
    for (auto& [id, t] : *map) sort_columns(t.columns);
  for (auto& [id, v] : db.views) sort_columns(v.columns);
  ForEachIndexList(db, [](std::vector<Index>& list) {
    auto by_index = [](const Index& a, const Index& b) { return a.index_id < b.index_id; };
    if (!std::is_sorted(list.begin(), list.end(), by_index)) std::stable_sort(list.begin(), list.end(), by_index);
  });
  {
    Rows r = Need(results, "index_columns", "database");
    const int obj = r.IntCol("object_id"), ix = r.IntCol("index_id"), icid = r.IntCol("index_column_id"),
              col = r.IntCol("column_id"), key = r.IntCol("key_ordinal"), part = r.IntCol("partition_ordinal"),
              desc = r.IntCol("is_descending_key"), incl = r.IntCol("is_included_column");
    for (size_t i = 0; i < r.size(); ++i) {
      std::vector<Index>* list = index_owners.Find(r.I(i, obj));
      if (!list) continue;
      const int32_t index_id = r.I(i, ix);
      auto it = std::lower_bound(list->begin(), list->end(), index_id,
                                 [](const Index& x, int32_t id) { return x.index_id < id; });
      if (it == list->end() || it->index_id != index_id) continue;
      IndexColumn c;
      c.index_column_id = r.I(i, icid);
      c.column_id = r.I(i, col);
      c.key_ordinal = r.I(i, key);
      c.partition_ordinal = r.I(i, part);
      c.is_descending_key = r.B(i, desc);
      c.is_included_column = r.B(i, incl);
      it->columns.push_back(c);
    }
    // Key columns by key_ordinal, then the others (included, partitioning) by
    // index_column_id.
    auto order = [](const IndexColumn& a, const IndexColumn& b) {
      const bool ak = a.key_ordinal > 0, bk = b.key_ordinal > 0;
      if (ak != bk) return ak;
      if (ak) return a.key_ordinal < b.key_ordinal;
      return a.index_column_id < b.index_column_id;
    };
    ForEachIndexList(db, [&](std::vector<Index>& list) {
      for (Index& x : list)
        if (!std::is_sorted(x.columns.begin(), x.columns.end(), order))
          std::stable_sort(x.columns.begin(), x.columns.end(), order);
    });
  }
  if (results.count("stats") || !IsLateTag("stats")) {
    Rows r = Need(results, "stats", "database");
    const int obj = r.IntCol("object_id"), id = r.IntCol("stats_id"), name = r.TextCol("name"),
              norec = r.IntCol("no_recompute"), hf = r.IntCol("has_filter"), filter = r.TextCol("filter_definition"),
              incr = r.IntCol("is_incremental");
    for (size_t i = 0; i < r.size(); ++i) {
      auto t = db.tables.find(r.I(i, obj));
      if (t == db.tables.end()) continue;
      Statistic& st = t->second.statistics.emplace_back();
      st.stats_id = r.I(i, id);
      st.name = r.S(i, name);
      st.no_recompute = r.B(i, norec);
      st.has_filter = r.B(i, hf);
      st.filter_definition = r.OS(i, filter);
      st.is_incremental = r.B(i, incr);
    }
    for (auto& [tid, t] : db.tables)
      std::stable_sort(t.statistics.begin(), t.statistics.end(),
                       [](const Statistic& a, const Statistic& b) { return a.stats_id < b.stats_id; });
  }
  if (results.count("stats_columns") || !IsLateTag("stats_columns")) {
    Rows r = Need(results, "stats_columns", "database");
    const int obj = r.IntCol("object_id"), id = r.IntCol("stats_id"), scid = r.IntCol("stats_column_id"),
              col = r.IntCol("column_id");
    std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int32_t, int32_t>>> by_stat;
    for (size_t i = 0; i < r.size(); ++i) by_stat[{r.I(i, obj), r.I(i, id)}].emplace_back(r.I(i, scid), r.I(i, col));
    for (auto& [key, list] : by_stat) {
      auto t = db.tables.find(key.first);
      if (t == db.tables.end()) continue;
      auto& stats = t->second.statistics;
      auto st = std::lower_bound(stats.begin(), stats.end(), key.second,
                                 [](const Statistic& s, int32_t stats_id) { return s.stats_id < stats_id; });
      if (st == stats.end() || st->stats_id != key.second) continue;
      std::sort(list.begin(), list.end());
      for (const auto& [ordinal, column_id] : list) st->column_ids.push_back(column_id);
    }
  }
  {
    Rows r = Need(results, "check_constraints", "database");
    const int id = r.IntCol("object_id"), parent = r.IntCol("parent_object_id"), name = r.TextCol("name"),
              col = r.IntCol("parent_column_id"), def = r.TextCol("definition"), dis = r.IntCol("is_disabled"),
              nt = r.IntCol("is_not_trusted"), nfr = r.IntCol("is_not_for_replication"),
              sys = r.IntCol("is_system_named");
    for (size_t i = 0; i < r.size(); ++i) {
      Table* t = tables.Find(r.I(i, parent));
      if (!t) continue;
      CheckConstraint& c = t->checks.emplace_back();
      c.object_id = r.I(i, id);
      c.name = r.S(i, name);
      c.parent_column_id = r.I(i, col);
      c.definition = r.S(i, def);
      c.is_disabled = r.B(i, dis);
      c.is_not_trusted = r.B(i, nt);
      c.is_not_for_replication = r.B(i, nfr);
      c.is_system_named = r.B(i, sys);
    }
  }
  {
    Rows r = Need(results, "default_constraints", "database");
    const int id = r.IntCol("object_id"), parent = r.IntCol("parent_object_id"), name = r.TextCol("name"),
              col = r.IntCol("parent_column_id"), def = r.TextCol("definition"), sys = r.IntCol("is_system_named");
    for (size_t i = 0; i < r.size(); ++i) {
      Table* t = tables.Find(r.I(i, parent));
      if (!t) continue;
      DefaultConstraint& c = t->defaults.emplace_back();
      c.object_id = r.I(i, id);
      c.name = r.S(i, name);
      c.parent_column_id = r.I(i, col);
      c.definition = r.S(i, def);
      c.is_system_named = r.B(i, sys);
    }
  }
  {
    Rows r = Need(results, "foreign_keys", "database");
    const int id = r.IntCol("object_id"), parent = r.IntCol("parent_object_id"), name = r.TextCol("name"),
              ref = r.IntCol("referenced_object_id"), key = r.IntCol("key_index_id"),
              del = r.IntCol("delete_referential_action"), upd = r.IntCol("update_referential_action"),
              dis = r.IntCol("is_disabled"), nt = r.IntCol("is_not_trusted"), nfr = r.IntCol("is_not_for_replication"),
              sys = r.IntCol("is_system_named");
    for (size_t i = 0; i < r.size(); ++i) {
      Table* t = tables.Find(r.I(i, parent));
      if (!t) continue;
      ForeignKey& k = t->foreign_keys.emplace_back();
      k.object_id = r.I(i, id);
      k.name = r.S(i, name);
      k.parent_object_id = r.I(i, parent);
      k.referenced_object_id = r.I(i, ref);
      k.key_index_id = r.I(i, key);
      k.delete_referential_action = r.I(i, del);
      k.update_referential_action = r.I(i, upd);
      k.is_disabled = r.B(i, dis);
      k.is_not_trusted = r.B(i, nt);
      k.is_not_for_replication = r.B(i, nfr);
      k.is_system_named = r.B(i, sys);
    }
  }
  // Constraints in object_id order, as the model promises.
  for (auto* map : {&db.tables, &db.table_type_bodies}) {
    for (auto& [id, t] : *map) {
      auto by_id = [](const auto& a, const auto& b) { return a.object_id < b.object_id; };
      if (!std::is_sorted(t.checks.begin(), t.checks.end(), by_id))
        std::stable_sort(t.checks.begin(), t.checks.end(), by_id);
      if (!std::is_sorted(t.defaults.begin(), t.defaults.end(), by_id))
        std::stable_sort(t.defaults.begin(), t.defaults.end(), by_id);
      if (!std::is_sorted(t.foreign_keys.begin(), t.foreign_keys.end(), by_id))
        std::stable_sort(t.foreign_keys.begin(), t.foreign_keys.end(), by_id);
    }
  }
  {
    std::unordered_map<int32_t, ForeignKey*> keys;
    for (auto& [id, t] : db.tables)
      for (ForeignKey& k : t.foreign_keys) keys.emplace(k.object_id, &k);
    Rows r = Need(results, "foreign_key_columns", "database");
    const int id = r.IntCol("constraint_object_id"), cid = r.IntCol("constraint_column_id"),
              parent = r.IntCol("parent_column_id"), ref = r.IntCol("referenced_column_id");
    for (size_t i = 0; i < r.size(); ++i) {
      auto it = keys.find(r.I(i, id));
      if (it == keys.end()) continue;
      it->second->columns.push_back({r.I(i, cid), r.I(i, parent), r.I(i, ref)});
    }
    for (auto& [key_id, k] : keys)
      std::stable_sort(k->columns.begin(), k->columns.end(), [](const ForeignKeyColumn& a, const ForeignKeyColumn& b) {
        return a.constraint_column_id < b.constraint_column_id;
      });
  }
}

void ReadTriggers(const TaggedResults& results, DatabaseContents& db) {
  {
    Rows r = Need(results, "triggers", "database");
    const int id = r.IntCol("object_id"), name = r.TextCol("name"), type = r.TextCol("type"),
              pclass = r.IntCol("parent_class"), parent = r.IntCol("parent_id"), schema = r.IntCol("schema_id"),
              shipped = r.IntCol("is_ms_shipped"), create = r.TextCol("create_date"), modify = r.TextCol("modify_date"),
              dis = r.IntCol("is_disabled"), instead = r.IntCol("is_instead_of_trigger"),
              nfr = r.IntCol("is_not_for_replication");
    for (size_t i = 0; i < r.size(); ++i) {
      Trigger t;
      t.object.object_id = r.I(i, id);
      t.object.name = r.S(i, name);
      t.object.type = r.S(i, type);
      t.object.schema_id = r.I(i, schema);
      t.object.is_ms_shipped = r.B(i, shipped);
      t.object.create_date = r.S(i, create);
      t.object.modify_date = r.S(i, modify);
      t.parent_class = r.I(i, pclass);
      t.parent_id = r.I(i, parent);
      t.object.parent_object_id = t.parent_class == 1 ? t.parent_id : 0;
      t.is_disabled = r.B(i, dis);
      t.is_instead_of_trigger = r.B(i, instead);
      t.is_not_for_replication = r.B(i, nfr);
      if (t.parent_class == 1) {
        auto table = db.tables.find(t.parent_id);
        if (table != db.tables.end()) table->second.trigger_ids.push_back(t.object.object_id);
      }
      const int32_t key = t.object.object_id;
      Insert(db.triggers, key, std::move(t), r.tag());
    }
    for (auto& [tid, t] : db.tables) std::sort(t.trigger_ids.begin(), t.trigger_ids.end());
  }
  {
    Rows r = Need(results, "trigger_events", "database");
    const int id = r.IntCol("object_id"), desc = r.TextCol("type_desc"), first = r.IntCol("is_first"),
              last = r.IntCol("is_last");
    for (size_t i = 0; i < r.size(); ++i) {
      auto it = db.triggers.find(r.I(i, id));
      if (it == db.triggers.end()) continue;
      it->second.events.push_back({r.S(i, desc), r.B(i, first), r.B(i, last)});
    }
  }
}

void ReadModules(const TaggedResults& results, DatabaseContents& db) {
  Rows r = Need(results, "sql_modules", "database");
  const int id = r.IntCol("object_id"), def = r.TextCol("definition"), ansi = r.IntCol("uses_ansi_nulls"),
            qi = r.IntCol("uses_quoted_identifier"), bound = r.IntCol("is_schema_bound"),
            enc = r.IntCol("is_encrypted"), recomp = r.IntCol("is_recompiled"), nonull = r.IntCol("null_on_null_input"),
            exec = r.IntCol("execute_as_principal_id"), signed_ = r.OptionalCol("has_signature", Want::kInt);
  for (size_t i = 0; i < r.size(); ++i) {
    const int32_t object_id = r.I(i, id);
    Module* m = nullptr;
    if (auto it = db.views.find(object_id); it != db.views.end())
      m = &it->second.module;
    else if (auto p = db.procedures.find(object_id); p != db.procedures.end())
      m = &p->second.module;
    else if (auto f = db.functions.find(object_id); f != db.functions.end())
      m = &f->second.module;
    else if (auto t = db.triggers.find(object_id); t != db.triggers.end())
      m = &t->second.module;
    else if (auto ru = db.rules.find(object_id); ru != db.rules.end())
      m = &ru->second.module;
    else if (auto d = db.defaults.find(object_id); d != db.defaults.end())
      m = &d->second.module;
    if (!m) continue;  // check constraints and the like keep their text elsewhere
    m->definition = r.OS(i, def);
    m->uses_ansi_nulls = r.B(i, ansi);
    m->uses_quoted_identifier = r.B(i, qi);
    m->is_schema_bound = r.B(i, bound);
    m->is_encrypted = r.B(i, enc);
    m->is_recompiled = r.B(i, recomp);
    m->null_on_null_input = r.B(i, nonull);
    m->execute_as_principal_id = r.OI(i, exec);
    m->has_signature = r.B(i, signed_);
  }
}

void ReadSequencesAndSynonyms(const TaggedResults& results, DatabaseContents& db) {
  if (results.count("sequences") || !IsLateTag("sequences")) {
    Rows r = Need(results, "sequences", "database");
    ObjectCols oc(r);
    const int tn = r.TextCol("type_name"), ts = r.TextCol("type_schema_name"), udt = r.IntCol("is_user_defined_type"),
              pr = r.IntCol("precision"), sc = r.IntCol("scale"), start = r.TextCol("start_value"),
              incr = r.TextCol("increment"), min = r.TextCol("minimum_value"), max = r.TextCol("maximum_value"),
              cyc = r.IntCol("is_cycling"), cached = r.IntCol("is_cached"), cache = r.IntCol("cache_size"),
              current = r.TextCol("current_value"), last_used = r.OptionalCol("last_used_value", Want::kText);
    for (size_t i = 0; i < r.size(); ++i) {
      Sequence q;
      q.object = oc.Read(r, i);
      q.type_name = r.S(i, tn);
      q.type_schema_name = r.S(i, ts);
      q.is_user_defined_type = r.B(i, udt);
      q.precision = r.I(i, pr);
      q.scale = r.I(i, sc);
      q.start_value = r.S(i, start);
      q.increment = r.S(i, incr);
      q.minimum_value = r.S(i, min);
      q.maximum_value = r.S(i, max);
      q.is_cycling = r.B(i, cyc);
      q.is_cached = r.B(i, cached);
      q.cache_size = r.OI(i, cache);
      q.current_value = r.OS(i, current);
      q.last_used_value = r.OS(i, last_used);
      const int32_t id = q.object.object_id;
      Insert(db.sequences, id, std::move(q), r.tag());
    }
  }
  if (results.count("synonyms") || !IsLateTag("synonyms")) {
    Rows r = Need(results, "synonyms", "database");
    ObjectCols oc(r);
    const int base = r.TextCol("base_object_name");
    for (size_t i = 0; i < r.size(); ++i) {
      Synonym sy;
      sy.object = oc.Read(r, i);
      sy.base_object_name = r.S(i, base);
      const int32_t id = sy.object.object_id;
      Insert(db.synonyms, id, std::move(sy), r.tag());
    }
  }
}

void ReadFulltext(const TaggedResults& results, DatabaseContents& db) {
  {
    Rows r = Need(results, "fulltext_indexes", "database");
    const int obj = r.IntCol("object_id"), ix = r.IntCol("unique_index_id"), cat = r.IntCol("fulltext_catalog_id"),
              enabled = r.IntCol("is_enabled"), track = r.TextCol("change_tracking_state"),
              stop = r.IntCol("stoplist_id"), space = r.IntCol("data_space_id"), props = r.IntCol("property_list_id");
    for (size_t i = 0; i < r.size(); ++i) {
      auto it = db.tables.find(r.I(i, obj));
      if (it == db.tables.end()) continue;
      FulltextIndex f;
      f.unique_index_id = r.I(i, ix);
      f.fulltext_catalog_id = r.I(i, cat);
      f.is_enabled = r.B(i, enabled);
      f.change_tracking_state = r.S(i, track);
      f.stoplist_id = r.OI(i, stop);
      f.data_space_id = r.OI(i, space);
      f.property_list_id = r.OI(i, props);
      it->second.fulltext_index = std::move(f);
    }
  }
  {
    Rows r = Need(results, "fulltext_index_columns", "database");
    const int obj = r.IntCol("object_id"), col = r.IntCol("column_id"), type_col = r.IntCol("type_column_id"),
              lang = r.IntCol("language_id"), sem = r.IntCol("statistical_semantics");
    for (size_t i = 0; i < r.size(); ++i) {
      auto it = db.tables.find(r.I(i, obj));
      if (it == db.tables.end() || !it->second.fulltext_index) continue;
      it->second.fulltext_index->columns.push_back({r.I(i, col), r.OI(i, type_col), r.I(i, lang), r.B(i, sem)});
    }
  }
}

}  // namespace

bool IsLateColumn(std::string_view tag, std::string_view column) {
  for (const QueryDef& q : AllQueryDefs())
    if (q.tag == tag)
      for (const ColumnDef& c : q.columns)
        if (c.name == column) return c.late;
  return false;
}

bool IsLateTag(std::string_view tag) {
  for (const QueryDef& q : AllQueryDefs())
    if (q.tag == tag) return q.late;
  return false;
}

Server BuildServerModel(const TaggedResults& server, const TaggedResults& msdb) {
  Server s;
  ReadServer(server, s);
  const LoginsBySid logins = IndexLogins(s);
  for (auto& [id, d] : s.databases)
    if (const ServerPrincipal* owner = LoginOf(logins, d.owner_sid)) d.owner_name = owner->name;
  if (!msdb.empty()) {
    ReadAgent(msdb, s, logins);
    ReadDtsPackages(msdb, s);
  }
  return s;
}

DatabaseContents BuildDatabaseContents(const Server& server, const Database& database, const TaggedResults& results) {
  (void)database;  // the contents are keyed by ids of their own; nothing is shared
  DatabaseContents db;
  const LoginsBySid logins = IndexLogins(server);
  ReadDataSpaces(results, db);
  ReadPrincipals(results, logins, db);
  ReadTypes(results, db);
  ReadObjects(results, db);
  ReadTables(results, db);
  ReadTriggers(results, db);
  ReadModules(results, db);
  ReadNumberedProcedures(results, db);
  ReadSequencesAndSynonyms(results, db);
  ReadFulltextCatalogs(results, db);
  ReadFulltext(results, db);
  ReadDependenciesAndProperties(results, db);
  return db;
}

std::string BoundaryLiteral(std::string_view base_type, const std::optional<std::string>& text) {
  if (!text) return "NULL";
  static constexpr std::string_view kBare[] = {"bit",        "tinyint", "smallint", "int",  "bigint",
                                               "decimal",    "numeric", "float",    "real", "money",
                                               "smallmoney", "binary",  "varbinary"};
  for (std::string_view t : kBare)
    if (base_type == t) return *text;
  std::string out = "N'";
  for (char ch : *text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  out += "'";
  return out;
}

std::string RenderParameterType(std::string_view type_name, int32_t max_length, int32_t precision, int32_t scale) {
  std::string name(type_name);
  auto length = [&](int32_t n) { return max_length == -1 ? name + "(max)" : fmt::format("{}({})", name, n); };
  if (name == "nvarchar" || name == "nchar") return length(max_length / 2);
  if (name == "varchar" || name == "char" || name == "varbinary" || name == "binary") return length(max_length);
  if (name == "decimal" || name == "numeric") return fmt::format("{}({}, {})", name, precision, scale);
  if (name == "datetime2" || name == "time" || name == "datetimeoffset") return fmt::format("{}({})", name, scale);
  return name;
}

}  // namespace vantorel::catalog

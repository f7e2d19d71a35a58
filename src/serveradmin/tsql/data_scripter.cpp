/*
 * Plans and writes the script that loads the rows of chosen tables. PlanDataLoad groups tables
 * that reference each other into components and orders the components so that referenced rows come
 * first, noting which keys must be off meanwhile. DataShapeOf settles the columns and row order of
 * one table, or the reason it cannot be scripted. Around the rows that InsertWriter streams out,
 * DataHead switches off keys and allows identity values, and DataTail undoes both, so for each
 * table the order must be head, rows, Finish, tail, with the tables kept in plan order.
 */
#include "serveradmin/tsql/data_scripter.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "serveradmin/tsql/data_literals.h"
#include "serveradmin/tsql/quoting.h"
#include "serveradmin/tsql/script_builder.h"
#include "serveradmin/tsql/scripter.h"
#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {
namespace {

using catalog::DatabaseContents;
using catalog::Table;

// The server refuses these types in ORDER BY, so they are left out when DataShapeOf falls back to
// sorting by all columns.
bool Orderable(const catalog::Column& c) {
  static const std::set<std::string_view> kNot = {"text", "ntext", "image", "xml", "geography", "geometry"};
  return kNot.count(c.system_type_name) == 0;
}

// Tarjan's strongly connected components over the chosen tables; `edges[a]` holds the
// tables that must load after a.
class Components {
 public:
  // Every table named inside a set must also be a key of the map, because Visit uses at();
  // PlanDataLoad adds an entry for each table before it adds edges.
  explicit Components(const std::map<int32_t, std::set<int32_t>>& edges) : edges_(edges) {
    for (const auto& [id, after] : edges_)
      if (!index_.count(id)) Visit(id);
  }
  std::map<int32_t, int> of;  // table -> component

 private:
  void Visit(int32_t v) {
    index_[v] = low_[v] = next_++;
    stack_.push_back(v);
    on_stack_.insert(v);
    for (int32_t w : edges_.at(v)) {
      if (!index_.count(w)) {
        Visit(w);
        low_[v] = std::min(low_[v], low_[w]);
      } else if (on_stack_.count(w)) {
        low_[v] = std::min(low_[v], index_[w]);
      }
    }
    // v is the first table reached of its component, and everything above it on the stack belongs
    // with it. If tables 1 and 2 reference each other, 1 gets index 0 and 2 gets index 1; 2 sees 1
    // on the stack and takes low 0, which passes back to 1, and both are popped as one component.
    if (low_[v] == index_[v]) {
      int32_t w;
      do {
        w = stack_.back();
        stack_.pop_back();
        on_stack_.erase(w);
        of[w] = component_;
      } while (w != v);
      // Numbers are given as components finish, so tables that load later tend to get lower ones.
      // They identify a component and are no load order, which is why PlanDataLoad sorts again.
      ++component_;
    }
  }
  const std::map<int32_t, std::set<int32_t>>& edges_;
  std::map<int32_t, int> index_, low_;
  std::vector<int32_t> stack_;
  std::set<int32_t> on_stack_;
  int next_ = 0;
  int component_ = 0;
};

}  // namespace

std::vector<DataTableLoad> PlanDataLoad(const DatabaseContents& c, const std::vector<int32_t>& table_ids) {
  using Key = std::tuple<std::string, std::string, int32_t>;  // schema, name, id: the tie order
  auto key_of = [&](int32_t id) {
    const Table& t = c.tables.at(id);
    return Key{catalog::SchemaName(c, t.object.schema_id), t.object.name, id};
  };
  // Each table gets an entry even if nothing references it, and repeated or unknown ids drop out.
  // The loop below inserts only into entries that exist, so the map can be changed while it is
  // being walked.
  std::map<int32_t, std::set<int32_t>> after;  // referenced table -> tables that reference it
  for (int32_t id : table_ids)
    if (c.tables.count(id)) after[id];
  for (const auto& [id, refs] : after) {
    for (const catalog::ForeignKey& fk : c.tables.at(id).foreign_keys)
      if (!fk.is_disabled && after.count(fk.referenced_object_id)) after[fk.referenced_object_id].insert(id);
  }
  const Components comp(after);
  std::map<int, std::vector<Key>> members;
  for (const auto& [id, k] : comp.of) members[k].push_back(key_of(id));
  // After sorting, the front key is the smallest of its component and stands for the whole
  // component when ready ones are compared.
  for (auto& [k, m] : members) std::sort(m.begin(), m.end());
  // A component is ready once every component it references has loaded.
  std::map<int, std::set<int>> next;
  // Counts distinct components still to load, not foreign keys: the insert into next reports a
  // repeated pair, so two keys between the same components raise the count once and are matched by
  // the single decrement later.
  std::map<int, int> waiting;
  for (const auto& [k, m] : members) waiting[k] = 0;
  for (const auto& [from, tos] : after)
    for (int32_t to : tos)
      if (comp.of.at(from) != comp.of.at(to) && next[comp.of.at(from)].insert(comp.of.at(to)).second)
        ++waiting[comp.of.at(to)];
  // An ordered set, so among components that could load now the smallest schema and name goes
  // first, and the same input gives the same plan.
  std::set<std::pair<Key, int>> ready;
  for (const auto& [k, n] : waiting)
    if (n == 0) ready.insert({members[k].front(), k});
  std::vector<DataTableLoad> plan;
  while (!ready.empty()) {
    const int k = ready.begin()->second;
    ready.erase(ready.begin());
    const std::vector<Key>& tables = members[k];
    std::set<int32_t> in_component;
    for (const Key& t : tables) in_component.insert(std::get<2>(t));
    // Gathered over the whole component, because a key can be checked only when the rows of both
    // its tables are in. For A and B referencing each other, A's load disables A's key, B's load
    // disables B's, and B, the last, enables both.
    std::vector<DataKey> cycle_keys;
    for (const Key& t : tables) {
      DataTableLoad load;
      load.table_id = std::get<2>(t);
      for (const catalog::ForeignKey& fk : c.tables.at(load.table_id).foreign_keys) {
        if (fk.is_disabled || !in_component.count(fk.referenced_object_id)) continue;
        // Within one component every key is part of a cycle, a key to its own table too.
        if (tables.size() == 1 && fk.referenced_object_id != load.table_id) continue;
        load.disabled_keys.push_back(fk.name);
        cycle_keys.push_back({load.table_id, fk.name, !fk.is_not_trusted});
      }
      plan.push_back(std::move(load));
    }
    if (!cycle_keys.empty()) plan.back().enabled_after = std::move(cycle_keys);
    // Each component loaded releases those that wait for it. Components cannot form a cycle among
    // themselves, so every one reaches zero and no table is left out of the plan.
    for (int n : next[k])
      if (--waiting[n] == 0) ready.insert({members[n].front(), n});
  }
  return plan;
}

DataShape DataShapeOf(const Table& t, std::string_view schema) {
  DataShape s;
  if (t.is_edge) {
    // An edge's rows name their nodes by $from_id and $to_id, the node ids the server gave,
    // which a database made again from scripts does not have.
    s.problem = "it is an edge table, whose rows name their nodes by ids a new database does not have";
    return s;
  }
  std::vector<const catalog::Column*> kept;
  for (const catalog::Column& col : t.columns) {
    if (!catalog::IsDataColumn(col)) continue;
    std::optional<catalog::DataKind> kind;
    // Both conditions must hold to skip the lookup; a user-defined type over another system type
    // is still found by its system type name. No kind means no literal, and one such column rules
    // out the whole table, leaving columns partly filled, so read problem first.
    if (!(col.is_user_defined_type && col.system_type_id == 240)) kind = catalog::DataKindOfType(col.system_type_name);
    if (!kind) {
      s.problem = "its column " + Q(col.name) + " is of type " + col.type_name + ", which has no literal here";
      return s;
    }
    s.columns.push_back({col.name, *kind});
    if (col.is_identity) s.identity_insert = true;
    kept.push_back(&col);
  }
  if (s.columns.empty()) {
    s.problem = "it has no column whose values a script can give";
    return s;
  }
  // Names are checked once for the whole table because, unlike a string literal, a bracketed name
  // cannot be cut into joined pieces.
  std::string names = Q2(schema, t.object.name);
  for (const auto& col : s.columns) names += Q(col.name);
  if (HasSplitterHazard(names)) {
    s.problem = "its name or a column's holds a line or a $( that sqlcmd would act on";
    return s;
  }
  auto name_of = [&](int32_t column_id) -> const catalog::Column* {
    for (const catalog::Column& col : t.columns)
      if (col.column_id == column_id) return &col;
    return nullptr;
  };
  auto key_order = [&](const catalog::Index& ix) {
    std::vector<catalog::OrderColumn> order;
    for (const catalog::IndexColumn& ic : ix.columns) {
      // Ordinal 0 marks a column that is included in the index but is no part of its key.
      if (ic.key_ordinal == 0) continue;
      const catalog::Column* col = name_of(ic.column_id);
      // An empty list, not a partial order, so that the search goes on to the next index.
      if (col == nullptr) return std::vector<catalog::OrderColumn>{};
      order.push_back({col->name, ic.is_descending_key});
    }
    return order;
  };
  for (const catalog::Index& ix : t.indexes)
    if (ix.is_primary_key) s.order_by = key_order(ix);
  for (const catalog::Index& ix : t.indexes) {
    if (!s.order_by.empty()) break;
    if (ix.is_unique && !ix.has_filter && !ix.is_disabled && (ix.type == 1 || ix.type == 2)) s.order_by = key_order(ix);
  }
  // Without a usable key the rows are sorted by all orderable columns, ascending. order_by can
  // still end up empty, for example when the only column is xml.
  if (s.order_by.empty()) {
    for (const catalog::Column* col : kept)
      if (Orderable(*col)) s.order_by.push_back({col->name, false});
  }
  return s;
}

// The writer keeps a reference to columns, not a copy, so the vector must outlive it.
InsertWriter::InsertWriter(std::string table, const std::vector<catalog::DataColumn>& columns, Out out)
    : columns_(columns), out_(std::move(out)) {
  head_ = "INSERT INTO " + table + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) head_ += ", ";
    head_ += Q(columns[i].name);
  }
  head_ += ") VALUES";
  head_ += kNewline;
}

void InsertWriter::Row(const catalog::DataRow& row) {
  line_.clear();
  // The separator is written before a row, not after it, so a statement never ends in a stray
  // comma, whichever row turns out to be the last.
  line_ += in_statement_ == 0 ? std::string_view(head_) : std::string_view(",\r\n");
  line_ += "    (";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) line_ += ", ";
    line_ += DataLiteral(columns_[i].kind, i < row.size() ? row[i] : catalog::DataValue{});
  }
  line_ += ')';
  // The row is handed over only once complete: if DataLiteral throws on a value, nothing of that
  // row has been written or counted.
  out_(line_);
  ++rows_;
  if (++in_statement_ == kRowsPerInsert) Finish();
}

void InsertWriter::Finish() {
  // Row closes a full statement itself, so after exactly 1,000 rows this writes nothing. With
  // 2,500 rows the last 500 stay open until the caller calls Finish.
  if (in_statement_ == 0) return;
  out_(";\r\nGO\r\n");
  in_statement_ = 0;
}

}  // namespace vantorel::tsql

namespace vantorel::tsql {

std::string DatabaseScripter::DataHead(const catalog::Table& t, const DataTableLoad& load,
                                       const DataShape& shape) const {
  const Context& x = *ctx_;
  const std::string name = x.FullName(t.object.schema_id, t.object.name);
  ScriptBuilder b;
  b.Comment("Rows of table " + name);
  // What inserting needs where an indexed view, a computed key or a filtered index is on the table.
  b.Line("SET NOCOUNT ON;");
  for (const char* option :
       {"ANSI_NULLS", "ANSI_PADDING", "ANSI_WARNINGS", "ARITHABORT", "CONCAT_NULL_YIELDS_NULL", "QUOTED_IDENTIFIER"})
    b.Line(std::string("SET ") + option + " ON;");
  b.Line("SET NUMERIC_ROUNDABORT OFF;");
  b.Go();
  if (!load.disabled_keys.empty()) {
    b.Comment("Keys of a cycle (or to the table itself) are checked again once the rows of all its tables are in.");
    for (const std::string& key : load.disabled_keys)
      b.Line("ALTER TABLE " + name + " NOCHECK CONSTRAINT " + Q(key) + ";");
    b.Go();
  }
  if (shape.identity_insert) {
    // A session can have this on for one table at a time, so DataTail must turn it off before the
    // next table's head runs.
    b.Line("SET IDENTITY_INSERT " + name + " ON;");
    b.Go();
  }
  return x.use_database + b.Finish();
}

std::string DatabaseScripter::DataTail(const catalog::Table& t, const DataTableLoad& load,
                                       const DataShape& shape) const {
  const Context& x = *ctx_;
  const std::string name = x.FullName(t.object.schema_id, t.object.name);
  ScriptBuilder b;
  if (shape.identity_insert) {
    b.Line("SET IDENTITY_INSERT " + name + " OFF;");
    b.Go();
  }
  for (const DataKey& key : load.enabled_after) {
    // The key may belong to another table of the cycle, so the name is taken from its holder and
    // not from t.
    const catalog::Table* holder = x.FindTable(key.table_id);
    if (holder == nullptr) continue;
    // In WITH CHECK CHECK the first CHECK tests the rows already there and the second enables the
    // key; without the first, the server would enable it but mark it untrusted.
    b.Line("ALTER TABLE " + x.FullName(holder->object.schema_id, holder->object.name) +
           (key.trusted ? " WITH CHECK CHECK CONSTRAINT " : " WITH NOCHECK CHECK CONSTRAINT ") + Q(key.name) + ";");
  }
  b.Go();
  // Works even while NOEXEC is on, when other statements are compiled but not run, so whatever
  // follows in the session executes again.
  b.Line("SET NOEXEC OFF;");
  return b.Finish();
}

}  // namespace vantorel::tsql

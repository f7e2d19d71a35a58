#include "snapshot_builder.h"

#include <stdexcept>

namespace vantorel::samples {

using catalog::ColumnType;
using catalog::QueryScope;

Row& Row::Put(std::string_view column, Cell cell) {
  for (size_t i = 0; i < query_->columns.size(); ++i) {
    if (query_->columns[i].name == column) {
      cells_[i] = std::move(cell);
      return *this;
    }
  }
  throw std::invalid_argument("query " + query_->tag + " has no column " + std::string(column));
}

SnapshotBuilder::SnapshotBuilder(int major_version)
    : version_(major_version), server_(NewScope(QueryScope::kServer)), msdb_(NewScope(QueryScope::kMsdb)) {}

SnapshotBuilder::Scope SnapshotBuilder::NewScope(QueryScope kind) const {
  Scope scope;
  for (const auto& q : catalog::CatalogQueries(version_))
    if (q.scope == kind) scope[q.tag];
  return scope;
}

Row& SnapshotBuilder::Add(Scope& scope, QueryScope kind, const std::string& tag) {
  const catalog::CatalogQuery* q = catalog::FindCatalogQuery(version_, tag);
  if (q == nullptr || q->scope != kind) throw std::invalid_argument("no query " + tag + " in this scope");
  return scope[tag].emplace_back(q);
}

Row& SnapshotBuilder::Server(const std::string& tag) { return Add(server_, QueryScope::kServer, tag); }
Row& SnapshotBuilder::Msdb(const std::string& tag) { return Add(msdb_, QueryScope::kMsdb, tag); }
Row& SnapshotBuilder::Db(const std::string& database, const std::string& tag) {
  auto it = databases_.find(database);
  if (it == databases_.end()) {
    it = databases_.emplace(database, NewScope(QueryScope::kDatabase)).first;
    // The one row a server answers for the login that read it (db_owner: everything read).
    Add(it->second, QueryScope::kDatabase, "read_rights").Set("expression_dependencies", true);
  }
  return Add(it->second, QueryScope::kDatabase, tag);
}

namespace {

catalog::TaggedResults Materialize(const std::map<std::string, std::deque<Row>>& scope, int version) {
  catalog::TaggedResults out;
  for (const auto& [tag, rows] : scope) {
    const catalog::CatalogQuery* q = catalog::FindCatalogQuery(version, tag);
    catalog::ResultSet set(q->columns);
    for (const Row& row : rows) {
      for (size_t c = 0; c < q->columns.size(); ++c) {
        const Row::Cell& cell = row.cells()[c];
        const ColumnType type = q->columns[c].type;
        if (std::holds_alternative<std::monostate>(cell)) {
          set.AppendNull();
        } else if (const int64_t* v = std::get_if<int64_t>(&cell)) {
          set.AppendInt(*v);
        } else if (const std::string* s = std::get_if<std::string>(&cell)) {
          if (type == ColumnType::kVarbinaryMax) {
            set.AppendBytes(*s);
          } else {
            set.AppendText(*s);
          }
        } else {
          const Bytes& b = std::get<Bytes>(cell);
          set.AppendBytes(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
        }
      }
    }
    out.emplace(tag, std::move(set));
  }
  return out;
}

}  // namespace

serveradmin::Snapshot SnapshotBuilder::Finish() const {
  serveradmin::Snapshot s = meta_;
  s.server = Materialize(server_, version_);
  s.msdb = Materialize(msdb_, version_);
  for (const auto& [name, scope] : databases_) s.databases[name] = Materialize(scope, version_);
  return s;
}

Bytes SidFromSeed(uint32_t seed) {
  Bytes sid(16);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : sid) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x & 0xFF);
  }
  return sid;
}

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace vantorel::samples

// Builds a snapshot from code: rows of the catalog queries, filled by column name.
//
// The sample server, the big benchmark snapshot and the tests' fixtures are written with
// this rather than as JSON by hand. Every scope starts with every query of the server
// version (catalog_queries.h) present and empty, so a snapshot made here always has the
// shape the model builder reads; a row's columns left unset are NULL. Naming a column or
// tag the queries do not have is a programming error (std::invalid_argument).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::samples {

using Bytes = std::vector<uint8_t>;

class Row {
 public:
  Row(const catalog::CatalogQuery* query) : query_(query), cells_(query->columns.size()) {}
  Row& Set(std::string_view column, int value) { return Put(column, int64_t{value}); }
  Row& Set(std::string_view column, int64_t value) { return Put(column, value); }
  Row& Set(std::string_view column, bool value) { return Put(column, int64_t{value ? 1 : 0}); }
  Row& Set(std::string_view column, const char* text) { return Put(column, std::string(text)); }
  Row& Set(std::string_view column, std::string text) { return Put(column, std::move(text)); }
  Row& Set(std::string_view column, Bytes bytes) { return Put(column, std::move(bytes)); }
  Row& SetNull(std::string_view column) { return Put(column, std::monostate{}); }

  using Cell = std::variant<std::monostate, int64_t, std::string, Bytes>;
  const std::vector<Cell>& cells() const { return cells_; }

 private:
  Row& Put(std::string_view column, Cell cell);
  const catalog::CatalogQuery* query_;
  std::vector<Cell> cells_;
};

class SnapshotBuilder {
 public:
  explicit SnapshotBuilder(int major_version = 16);

  // A new row of the query with that tag, in the server scope, msdb, or one database's
  // batch (the database's scope is made on first use).
  Row& Server(const std::string& tag);
  Row& Msdb(const std::string& tag);
  Row& Db(const std::string& database, const std::string& tag);

  // Everything but the rows: connection facts, registered servers, faults, queries.
  serveradmin::Snapshot& meta() { return meta_; }

  // The snapshot with every row added so far.
  serveradmin::Snapshot Finish() const;

 private:
  using Scope = std::map<std::string, std::deque<Row>>;
  Row& Add(Scope& scope, catalog::QueryScope kind, const std::string& tag);
  Scope NewScope(catalog::QueryScope kind) const;

  int version_;
  serveradmin::Snapshot meta_;
  Scope server_, msdb_;
  std::map<std::string, Scope> databases_;
};

// The catalog SID text of a SQL login: 16 bytes from a seed (stable, distinct per seed).
Bytes SidFromSeed(uint32_t seed);
// The bytes of a UTF-8 text (for a Windows SID shown as text, a hash, ...).
Bytes BytesOf(std::string_view text);

}  // namespace vantorel::samples

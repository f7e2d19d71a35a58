// What the TDS test server answers: result sets, server messages and their order.
//
// A `Reply` is the answer to one request (a SQL batch or an RPC): a sequence of result
// sets and messages in the order the client sees them. Values travel as text: numbers
// in decimal, bit as "0"/"1", strings in UTF-8, varbinary as raw bytes, datetime as
// "yyyy-mm-dd hh:mm:ss.mmm". An absent cell is NULL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vantorel::tds {

enum class ColumnType { Int, BigInt, Bit, NVarChar, NVarCharMax, VarBinaryMax, DateTime };

struct Column {
  std::string name;
  ColumnType type = ColumnType::NVarCharMax;
  int length = 0;  // NVarChar: characters (1..4000)
  bool nullable = true;
};

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Rows read cell by cell where they are held (a large catalog result is written to the
// wire without being copied into `Row`s first). Integer columns are read with `Int`,
// every other column with `Text` (UTF-8, or the bytes of a binary column).
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual size_t RowCount() const = 0;
  virtual bool IsNull(size_t row, size_t column) const = 0;
  virtual int64_t Int(size_t row, size_t column) const = 0;
  virtual std::string_view Text(size_t row, size_t column) const = 0;
};

struct ResultSet {
  ResultSet() = default;
  ResultSet(std::vector<Column> c, std::vector<Row> r = {}) : columns(std::move(c)), rows(std::move(r)) {}

  std::vector<Column> columns;
  std::vector<Row> rows;
  // When set, the rows come from here instead of `rows`.
  std::shared_ptr<const RowSource> source;
  size_t RowCount() const { return source ? source->RowCount() : rows.size(); }
};

// An ERROR (is_error) or INFO token.
struct ServerMessage {
  int32_t number = 0;
  uint8_t state = 1;
  uint8_t severity = 16;
  std::string text;
  bool is_error = true;
};

struct Reply {
  std::vector<std::variant<ResultSet, ServerMessage>> items;
  // Non-empty: the request changed the current database (ENVCHANGE before the items).
  std::string new_database;

  Reply& Add(ResultSet rs) {
    items.emplace_back(std::move(rs));
    return *this;
  }
  Reply& Add(ServerMessage m) {
    items.emplace_back(std::move(m));
    return *this;
  }
  static Reply Error(int32_t number, std::string text, uint8_t severity = 16) {
    Reply r;
    r.Add(ServerMessage{number, 1, severity, std::move(text), true});
    return r;
  }
};

// One request as the server decoded it.
struct Request {
  enum class Kind { Batch, Rpc };
  Kind kind = Kind::Batch;
  std::string sql;                                     // batch text, or the RPC's statement
  std::string procedure;                               // RPC: "sp_executesql", "sp_prepexec", "sp_execute", ...
  std::vector<std::optional<std::string>> parameters;  // RPC statement parameters (@P1..)
  std::string login;                                   // the connection's login
  std::string database;                                // the connection's current database
};

}  // namespace vantorel::tds

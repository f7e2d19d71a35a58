// The declaration of a catalog query and its columns: one place per column.
//
// A column is declared once, in its scope's query file (server_queries.cpp,
// agent_queries.cpp, ...): its name in the result set, its declared type, the SQL
// expression read into it, the first server version whose catalog has it (older servers
// read `before`), whether snapshot files written before it was added may lack it (`late`),
// and the model field it fills. From that one declaration come the select list of the
// query (catalog_queries.cpp), the columns a snapshot holds, and the builder's copy of a
// row into the model (`BoundRows`): the builder names no column it only copies.
//
//   Col<&AgentOperator::email_address>("email_address", T::kNvarchar, "o.email_address")
//
// A field of a member is named by its path: `Col<&Table::object, &SchemaObject::name>`.
// A column that fills no field of the row's object (the id of the parent a row belongs
// to) is declared with `Col(name, type, expr).Key()`; the builder reads it by position
// through `BoundRows::Key`. Internal to the model.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "serveradmin/model/catalog_queries.h"
#include "serveradmin/model/catalog_rows.h"

namespace vantorel::catalog {

// Copies one cell into the field a column fills; `object` is the row's model object.
using CopyCell = void (*)(const Rows& rows, size_t row, int column, void* object);

// Made only by `Col`, below.
struct ColumnDef {
  const char* name;
  ColumnType type;
  std::string expr;
  int since = 0;                      // the first major version whose catalog has the column
  const char* before = "NULL";        // read in its place on older servers
  bool late = false;                  // snapshot files written before it was added lack it
  bool key = false;                   // the row's parent id (BoundRows::Key)
  CopyCell copy = nullptr;            // the field it fills, or none
  const void* object_type = nullptr;  // the type whose field it fills
  const void* field = nullptr;        // which field of that type (BoundRows::Position)
  Want field_want = Want::kInt;
  // Read in its place on Azure SQL Database (CatalogDialect::kSqlDatabase), where the
  // instance's views it reads do not exist; nullptr: the same expression.
  const char* on_sql_database = nullptr;

  ColumnDef Since(int version, const char* older = "NULL") const {
    ColumnDef c = *this;
    c.since = version;
    c.before = older;
    return c;
  }
  ColumnDef Late() const {
    ColumnDef c = *this;
    c.late = true;
    return c;
  }
  ColumnDef Key() const {
    ColumnDef c = *this;
    c.key = true;
    return c;
  }
  ColumnDef OnSqlDatabase(const char* expression) const {
    ColumnDef c = *this;
    c.on_sql_database = expression;
    return c;
  }

 private:
  ColumnDef(const char* column_name, ColumnType column_type, std::string sql)
      : name(column_name), type(column_type), expr(std::move(sql)) {}
  friend ColumnDef Col(const char* name, ColumnType type, std::string expr);
  template <auto First, auto... Rest>
  friend ColumnDef Col(const char* name, ColumnType type, std::string expr);
};

struct QueryDef {
  const char* tag;
  QueryScope scope;
  std::vector<ColumnDef> columns;
  const char* from;      // FROM ... [WHERE ...]
  const char* order_by;  // may be empty
  bool needs_dts_table = false;
  bool on_demand = false;
  // The first version whose catalog has the view; older servers read no rows (the same
  // columns, all NULL, WHERE 1 = 0).
  int since = 0;
  // Statements run before the SELECT, in the same batch (after the tag comment).
  const char* prelude = "";
  // A condition under which the view may be read: the SELECT runs only when it holds, else
  // a SELECT of the same columns reads no rows. For a view whose reading raises a permission
  // error where a login lacks the right, rather than returning fewer rows.
  const char* guard = "";
  // Added after snapshot files were first written: a file made before lacks the result
  // set, which then reads as empty.
  bool late = false;
  // On Azure SQL Database: the view is the instance's and reads no rows there
  // (`instance_only`), or it is read from another FROM (`sql_database_from`, nullptr: the same).
  bool instance_only = false;
  const char* sql_database_from = nullptr;
};

// A query of a view that SQL Server 2016 (13.x) brought: older servers read no rows, and
// snapshot files written before it lack its result set.
inline QueryDef From2016(QueryDef def) {
  def.since = 13;
  def.late = true;
  return def;
}

// Every query of every scope as declared (server, database, msdb), for the newest server.
const std::vector<QueryDef>& AllQueryDefs();

namespace column_detail {

template <class M>
struct Member;
template <class C, class V>
struct Member<V C::*> {
  using Object = C;
  using Value = V;
};

template <class T>
const void* TypeId() {
  static const char id = 0;
  return &id;
}

// Stands for the field at the end of a path of members, as a type (TypeId<FieldTag<...>>).
template <auto... Path>
struct FieldTag {};

// The field at the end of the path `First, Rest...` in `object`.
template <auto First, auto... Rest, class Object>
auto& FieldAt(Object& object) {
  auto& field = object.*First;
  if constexpr (sizeof...(Rest) == 0)
    return field;
  else
    return FieldAt<Rest...>(field);
}

template <class V>
constexpr Want WantOf() {
  if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::optional<std::string>> ||
                std::is_same_v<V, InternedString> || std::is_same_v<V, std::optional<InternedString>> ||
                std::is_same_v<V, OutOfLine<std::string>>)
    return Want::kText;
  else if constexpr (std::is_same_v<V, Bytes> || std::is_same_v<V, std::optional<Bytes>>)
    return Want::kBytes;
  else
    return Want::kInt;
}

template <class V>
V Read(const Rows& r, size_t i, int c) {
  if constexpr (std::is_same_v<V, int32_t>)
    return r.I(i, c);
  else if constexpr (std::is_same_v<V, bool>)
    return r.B(i, c);
  else if constexpr (std::is_same_v<V, std::optional<int32_t>>)
    return r.OI(i, c);
  else if constexpr (std::is_same_v<V, std::optional<bool>>)
    return r.OB(i, c);
  else if constexpr (std::is_same_v<V, std::string>)
    return r.S(i, c);
  else if constexpr (std::is_same_v<V, std::optional<std::string>>)
    return r.OS(i, c);
  else if constexpr (std::is_same_v<V, InternedString>)
    return InternedString(r.SV(i, c));
  else if constexpr (std::is_same_v<V, std::optional<InternedString>>)
    return r.Null(i, c) ? std::optional<InternedString>() : InternedString(r.SV(i, c));
  else if constexpr (std::is_same_v<V, OutOfLine<std::string>>)
    return r.Null(i, c) ? OutOfLine<std::string>() : OutOfLine<std::string>(r.S(i, c));
  else if constexpr (std::is_same_v<V, Bytes>)
    return r.By(i, c);
  else if constexpr (std::is_same_v<V, std::optional<Bytes>>)
    return r.OBy(i, c);
  else
    static_assert(sizeof(V) == 0, "a model field of a type no column reads");
}

}  // namespace column_detail

// A column that fills no field: the parent id of the row, declared `.Key()`.
inline ColumnDef Col(const char* name, ColumnType type, std::string expr) {
  return ColumnDef(name, type, std::move(expr));
}

// A column that fills the field at the end of the path `First, Rest...` (members of
// members) of its row's object: `Col<&Trigger::object, &SchemaObject::name>`.
template <auto First, auto... Rest>
ColumnDef Col(const char* name, ColumnType type, std::string expr) {
  using Object = typename column_detail::Member<decltype(First)>::Object;
  using Value = std::remove_reference_t<decltype(column_detail::FieldAt<First, Rest...>(std::declval<Object&>()))>;
  ColumnDef c(name, type, std::move(expr));
  c.copy = [](const Rows& r, size_t i, int col, void* object) {
    column_detail::FieldAt<First, Rest...>(*static_cast<Object*>(object)) = column_detail::Read<Value>(r, i, col);
  };
  c.object_type = column_detail::TypeId<Object>();
  c.field = column_detail::TypeId<column_detail::FieldTag<First, Rest...>>();
  c.field_want = column_detail::WantOf<Value>();
  return c;
}

// The rows of one query bound to its declaration: every declared column looked up and
// type-checked once (a late one may be absent), then each row copied into an `Object`.
template <class Object>
class BoundRows {
 public:
  BoundRows(const TaggedResults& results, const QueryDef& def, const char* scope)
      : BoundRows(Need(results, def.tag, scope), def) {}
  BoundRows(Rows rows, const QueryDef& def) : rows_(std::move(rows)) {
    for (const ColumnDef& c : def.columns) {
      const Want want = WantOfType(c.type);
      const int at = c.late ? rows_.OptionalCol(c.name, want) : rows_.Col(c.name, want);
      if (c.key) key_ = at;
      if (!c.copy) {
        // A column neither copied nor read as the parent id would be fetched and dropped.
        if (!c.key) throw std::logic_error(std::string(def.tag) + "." + c.name + " fills no field");
        continue;
      }
      if (c.object_type != column_detail::TypeId<Object>() || c.field_want != want)
        throw std::logic_error(std::string(def.tag) + "." + c.name + " fills a field of another type");
      fields_.push_back({c.copy, c.field, at});
    }
    if (fields_.empty()) throw std::logic_error(std::string(def.tag) + " fills no field");
  }

  const Rows& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }
  // The position of the parent-id column (-1 when the query declares none).
  int Key() const { return key_; }
  // The position of the column that fills the field at the end of `Path`, for reading
  // one cell without copying the row (-1 for an absent late column).
  template <auto... Path>
  int Position() const {
    const void* field = column_detail::TypeId<column_detail::FieldTag<Path...>>();
    for (const Field& f : fields_)
      if (f.field == field) return f.column;
    throw std::logic_error(std::string(rows_.tag()) + ": no column fills that field");
  }

  // Row `i` copied into `object`'s declared fields; the others are left as they are.
  void Fill(size_t i, Object& object) const {
    for (const Field& f : fields_) f.copy(rows_, i, f.column, &object);
  }
  Object Read(size_t i) const {
    Object object;
    Fill(i, object);
    return object;
  }

 private:
  struct Field {
    CopyCell copy;
    const void* field;
    int column;
  };
  Rows rows_;
  std::vector<Field> fields_;
  int key_ = -1;
};

// Every row of the query appended to `list`.
template <class Object>
void ReadList(const TaggedResults& results, const QueryDef& def, const char* scope, std::vector<Object>& list) {
  BoundRows<Object> rows(results, def, scope);
  list.reserve(list.size() + rows.size());
  for (size_t i = 0; i < rows.size(); ++i) list.push_back(rows.Read(i));
}

// Every row of the query added to `map` under its id (`key_of(object)`); an id given twice
// fails.
template <class Object, class Map, class KeyOf>
void ReadMap(const TaggedResults& results, const QueryDef& def, const char* scope, Map& map, KeyOf key_of) {
  BoundRows<Object> rows(results, def, scope);
  for (size_t i = 0; i < rows.size(); ++i) {
    Object object = rows.Read(i);
    const int32_t key = key_of(object);
    Insert(map, key, std::move(object), rows.rows().tag());
  }
}

}  // namespace vantorel::catalog

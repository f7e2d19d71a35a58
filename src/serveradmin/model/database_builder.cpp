// One database's rows into its contents, for the queries of database_queries.cpp: data
// spaces and partition functions, schemas and principals, types and XML schema
// collections, numbered procedures, full-text catalogs and stoplists, dependencies and
// extended properties.
#include <algorithm>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/database_queries.h"
#include "serveradmin/model/scope_builders.h"

namespace vantorel::catalog {

namespace {

constexpr const char* kScope = "database";

// The rows of `def` grouped by `group_of(row)`, each group sorted by `order_of(row)` and
// handed to `take(group id, sorted values)`.
template <class Row, class Group, class Order, class Value, class Take>
void ReadGrouped(const TaggedResults& results, const QueryDef& def, Group group_of, Order order_of, Value value_of,
                 Take take) {
  BoundRows<Row> rows(results, def, kScope);
  using V = decltype(value_of(std::declval<Row&>()));
  std::map<int32_t, std::vector<std::pair<int32_t, V>>> groups;
  for (size_t i = 0; i < rows.size(); ++i) {
    Row row = rows.Read(i);
    groups[group_of(row)].emplace_back(order_of(row), value_of(row));
  }
  for (auto& [id, list] : groups) {
    std::sort(list.begin(), list.end());
    take(id, list);
  }
}

}  // namespace

void ReadDataSpaces(const TaggedResults& results, DatabaseContents& db) {
  const DatabaseQueryDefs& q = DatabaseQueries();
  ReadMap<DataSpace>(results, q.data_spaces, kScope, db.data_spaces, [](const auto& d) { return d.data_space_id; });
  ReadGrouped<DestinationRow>(
      results, q.destinations, [](const auto& r) { return r.partition_scheme_id; },
      [](const auto& r) { return r.destination_id; }, [](const auto& r) { return r.data_space_id; },
      [&](int32_t scheme_id, const auto& list) {
        auto it = db.data_spaces.find(scheme_id);
        if (it == db.data_spaces.end()) return;
        for (const auto& [d, space_id] : list) it->second.destination_data_space_ids.push_back(space_id);
      });
  BoundRows<PartitionFunctionRow> functions(results, q.partition_functions, kScope);
  for (size_t i = 0; i < functions.size(); ++i) {
    PartitionFunctionRow r = functions.Read(i);
    PartitionFunction f;
    f.function_id = r.function_id;
    f.name = std::move(r.name);
    f.boundary_value_on_right = r.boundary_value_on_right;
    f.parameter_type =
        RenderParameterType(r.parameter_type_name, r.parameter_max_length, r.parameter_precision, r.parameter_scale);
    Insert(db.partition_functions, f.function_id, std::move(f), q.partition_functions.tag);
  }
  ReadGrouped<RangeValueRow>(
      results, q.range_values, [](const auto& r) { return r.function_id; }, [](const auto& r) { return r.boundary_id; },
      [](const auto& r) { return BoundaryLiteral(r.base_type, r.value); },
      [&](int32_t fn_id, auto& list) {
        auto it = db.partition_functions.find(fn_id);
        if (it == db.partition_functions.end()) return;
        for (auto& [b, text] : list) it->second.boundary_values.push_back(std::move(text));
      });
}

void ReadPrincipals(const TaggedResults& results, const LoginsBySid& logins, DatabaseContents& db) {
  const DatabaseQueryDefs& q = DatabaseQueries();
  ReadMap<Schema>(results, q.schemas, kScope, db.schemas, [](const auto& s) { return s.schema_id; });
  BoundRows<DatabasePrincipal> principals(results, q.principals, kScope);
  for (size_t i = 0; i < principals.size(); ++i) {
    DatabasePrincipal p = principals.Read(i);
    if (p.type != "R" && p.type != "A")
      if (const ServerPrincipal* login = LoginOf(logins, p.sid)) p.login_name = login->name;
    const int32_t id = p.principal_id;
    Insert(db.principals, id, std::move(p), q.principals.tag);
  }
  ReadList(results, q.role_members, kScope, db.role_members);
  ReadList(results, q.permissions, kScope, db.permissions);
}

void ReadTypes(const TaggedResults& results, DatabaseContents& db) {
  const DatabaseQueryDefs& q = DatabaseQueries();
  BoundRows<UserType> types(results, q.types, kScope);
  for (size_t i = 0; i < types.size(); ++i) {
    UserType t = types.Read(i);
    if (t.type_table_object_id) {
      // The body that collects the table type's columns, indexes and constraints.
      Table& body = db.table_type_bodies[*t.type_table_object_id];
      body.object.object_id = *t.type_table_object_id;
      body.object.schema_id = t.schema_id;
      body.object.name = t.name;
      body.object.type = "TT";
      body.is_memory_optimized = t.is_memory_optimized;
    }
    const int32_t id = t.user_type_id;
    Insert(db.types, id, std::move(t), q.types.tag);
  }
  ReadMap<XmlSchemaCollection>(results, q.xml_schema_collections, kScope, db.xml_schema_collections,
                               [](const auto& x) { return x.xml_collection_id; });
}

void ReadNumberedProcedures(const TaggedResults& results, DatabaseContents& db) {
  BoundRows<NumberedProcedure> rows(results, DatabaseQueries().numbered_procedures, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto it = db.procedures.find(rows.rows().I(i, rows.Key()));
    if (it != db.procedures.end()) it->second.numbered.push_back(rows.Read(i));
  }
}

void ReadParameters(const TaggedResults& results, DatabaseContents& db) {
  const QueryDef& def = DatabaseQueries().parameters;
  // Snapshot files written before the parameters were read lack them.
  if (!results.count(def.tag)) return;
  BoundRows<Parameter> rows(results, def, kScope);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int32_t object_id = rows.rows().I(i, rows.Key());
    if (auto p = db.procedures.find(object_id); p != db.procedures.end())
      p->second.parameters.push_back(rows.Read(i));
    else if (auto f = db.functions.find(object_id); f != db.functions.end())
      f->second.parameters.push_back(rows.Read(i));
  }
  auto by_id = [](const Parameter& a, const Parameter& b) { return a.parameter_id < b.parameter_id; };
  for (auto& [id, p] : db.procedures) std::stable_sort(p.parameters.begin(), p.parameters.end(), by_id);
  for (auto& [id, f] : db.functions) std::stable_sort(f.parameters.begin(), f.parameters.end(), by_id);
}

void ReadFulltextCatalogs(const TaggedResults& results, DatabaseContents& db) {
  const DatabaseQueryDefs& q = DatabaseQueries();
  ReadMap<FulltextCatalog>(results, q.fulltext_catalogs, kScope, db.fulltext_catalogs,
                           [](const auto& c) { return c.fulltext_catalog_id; });
  ReadMap<FulltextStoplist>(results, q.fulltext_stoplists, kScope, db.fulltext_stoplists,
                            [](const auto& s) { return s.stoplist_id; });
}

void ReadDependenciesAndProperties(const TaggedResults& results, DatabaseContents& db) {
  const DatabaseQueryDefs& q = DatabaseQueries();
  ReadList(results, q.dependencies, kScope, db.dependencies);
  // No row (rows written before the read said what the login may not read, or in code):
  // everything was read.
  if (results.count(q.read_rights.tag)) {
    BoundRows<ReadRightsRow> rows(results, q.read_rights, kScope);
    if (rows.size() > 1) FailRows(fmt::format("{}: {} rows, expected 1", q.read_rights.tag, rows.size()));
    if (rows.size() == 1)
      if (const ReadRightsRow r = rows.Read(0); r.expression_dependencies)
        db.dependencies_read = *r.expression_dependencies;
  }
  ReadList(results, q.extended_properties, kScope, db.extended_properties);
}

}  // namespace vantorel::catalog

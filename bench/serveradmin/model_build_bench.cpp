// Building the catalog model from the rows of a large database: 10,000 tables of 20
// columns (a clustered key, two more indexes, a foreign key, a check and a default each),
// 2,000 views and 5,000 procedures with their text, users, permissions, dependencies.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/model/catalog_queries.h"

namespace vantorel::catalog {
namespace {

constexpr int kTables = 10000;
constexpr int kColumnsPerTable = 20;
constexpr int kViews = 2000;
constexpr int kProcedures = 5000;
constexpr int kUsers = 200;
const char* const kDate = "2024-01-01T00:00:00.000";

TaggedResults ServerRows() {
  TaggedResults s = EmptyResults(16, QueryScope::kServer);
  s.at("server_version").AppendRow({{"major_version", 16}});
  s.at("server_info").AppendRow({{"server_name", "BIG"}, {"product_version", "16.0.1000.6"}});
  for (int i = 0; i < kUsers; ++i)
    s.at("server_principals")
        .AppendRow({{"principal_id", 300 + i},
                    {"name", fmt::format("login{}", i)},
                    {"type", "S"},
                    {"sid", fmt::format("SID-{:06}", i)},
                    {"create_date", kDate}});
  s.at("databases").AppendRow({{"database_id", 5}, {"name", "Big"}, {"create_date", kDate}});
  return s;
}

TaggedResults DatabaseRows() {
  TaggedResults r = EmptyResults(16, QueryScope::kDatabase);
  r.at("schemas").AppendRow({{"schema_id", 1}, {"name", "dbo"}, {"principal_id", 1}});
  for (int i = 0; i < kUsers; ++i)
    r.at("database_principals")
        .AppendRow({{"principal_id", 5 + i},
                    {"name", fmt::format("user{}", i)},
                    {"type", "S"},
                    {"sid", fmt::format("SID-{:06}", i)},
                    {"create_date", kDate}});
  auto& tables = r.at("tables");
  auto& columns = r.at("columns");
  auto& indexes = r.at("indexes");
  auto& index_columns = r.at("index_columns");
  auto& fks = r.at("foreign_keys");
  auto& fk_columns = r.at("foreign_key_columns");
  auto& checks = r.at("check_constraints");
  auto& defaults = r.at("default_constraints");
  auto& permissions = r.at("database_permissions");
  columns.ReserveRows(kTables * kColumnsPerTable);
  index_columns.ReserveRows(kTables * 5);
  int next_id = 1000000;
  for (int t = 0; t < kTables; ++t) {
    const int id = 1000 + t * 10;
    tables.AppendRow({{"object_id", id},
                      {"schema_id", 1},
                      {"name", fmt::format("Table_{}", t)},
                      {"type", "U"},
                      {"parent_object_id", 0},
                      {"create_date", kDate},
                      {"modify_date", kDate},
                      {"uses_ansi_nulls", true},
                      {"lock_escalation_desc", "TABLE"},
                      {"data_space_id", 1}});
    for (int c = 1; c <= kColumnsPerTable; ++c)
      columns.AppendRow({{"object_id", id},
                         {"column_id", c},
                         {"name", fmt::format("Column{}", c)},
                         {"system_type_id", c % 2 ? 56 : 231},
                         {"user_type_id", c % 2 ? 56 : 231},
                         {"type_name", c % 2 ? "int" : "nvarchar"},
                         {"type_schema_name", "sys"},
                         {"system_type_name", c % 2 ? "int" : "nvarchar"},
                         {"max_length", c % 2 ? 4 : 100},
                         {"is_nullable", c > 1},
                         {"collation_name", c % 2 ? CellValue(nullptr) : CellValue("Latin1_General_CI_AS")},
                         {"is_ansi_padded", true},
                         {"is_identity", c == 1},
                         {"identity_seed", c == 1 ? CellValue("1") : CellValue(nullptr)},
                         {"identity_increment", c == 1 ? CellValue("1") : CellValue(nullptr)}});
    for (int x = 1; x <= 3; ++x) {
      indexes.AppendRow({{"object_id", id},
                         {"index_id", x},
                         {"name", fmt::format("IX_{}_{}", t, x)},
                         {"type", x == 1 ? 1 : 2},
                         {"type_desc", x == 1 ? "CLUSTERED" : "NONCLUSTERED"},
                         {"is_unique", x == 1},
                         {"is_primary_key", x == 1},
                         {"data_space_id", 1},
                         {"data_compression_desc", "NONE"},
                         {"key_constraint_object_id", x == 1 ? CellValue(id + 1) : CellValue(nullptr)},
                         {"key_constraint_name", x == 1 ? CellValue(fmt::format("PK_{}", t)) : CellValue(nullptr)}});
      index_columns.AppendRow(
          {{"object_id", id}, {"index_id", x}, {"index_column_id", 1}, {"column_id", x}, {"key_ordinal", 1}});
      if (x > 1)
        index_columns.AppendRow(
            {{"object_id", id}, {"index_id", x}, {"index_column_id", 2}, {"column_id", x + 2}, {"key_ordinal", 2}});
    }
    if (t > 0) {
      fks.AppendRow({{"object_id", id + 2},
                     {"parent_object_id", id},
                     {"name", fmt::format("FK_{}", t)},
                     {"referenced_object_id", id - 10},
                     {"key_index_id", 1}});
      fk_columns.AppendRow({{"constraint_object_id", id + 2},
                            {"constraint_column_id", 1},
                            {"parent_column_id", 3},
                            {"referenced_column_id", 1}});
    }
    checks.AppendRow({{"object_id", id + 3},
                      {"parent_object_id", id},
                      {"name", fmt::format("CK_{}", t)},
                      {"parent_column_id", 0},
                      {"definition", "([Column3]>(0))"}});
    defaults.AppendRow({{"object_id", id + 4},
                        {"parent_object_id", id},
                        {"name", fmt::format("DF_{}", t)},
                        {"parent_column_id", 5},
                        {"definition", "((0))"}});
    permissions.AppendRow({{"class", 1},
                           {"major_id", id},
                           {"grantee_principal_id", 5 + t % kUsers},
                           {"grantor_principal_id", 1},
                           {"type", "SL"},
                           {"permission_name", "SELECT"},
                           {"state", "G"},
                           {"class_desc", "OBJECT_OR_COLUMN"}});
  }
  auto& objects = r.at("objects");
  auto& modules = r.at("sql_modules");
  auto& deps = r.at("expression_dependencies");
  const std::string body(400, 'x');
  for (int v = 0; v < kViews + kProcedures; ++v) {
    const bool view = v < kViews;
    const int id = next_id++;
    const std::string name = (view ? "View_" : "Proc_") + std::to_string(v);
    objects.AppendRow({{"object_id", id},
                       {"schema_id", 1},
                       {"name", name},
                       {"type", view ? "V" : "P"},
                       {"parent_object_id", 0},
                       {"create_date", kDate},
                       {"modify_date", kDate}});
    modules.AppendRow({{"object_id", id},
                       {"uses_ansi_nulls", true},
                       {"uses_quoted_identifier", true},
                       {"definition", fmt::format("CREATE {} [dbo].[{}] AS SELECT 1 /* {} */",
                                                  view ? "VIEW" : "PROCEDURE", name, body)}});
    deps.AppendRow({{"referencing_id", id},
                    {"referenced_id", 1000 + (v % kTables) * 10},
                    {"referenced_class", 1},
                    {"referencing_class", 1},
                    {"referenced_entity_name", fmt::format("Table_{}", v % kTables)}});
  }
  return r;
}

void BM_BuildDatabaseContents(benchmark::State& state) {
  const TaggedResults server_rows = ServerRows();
  const Server server = BuildServerModel(server_rows, {});
  const TaggedResults rows = DatabaseRows();
  for (auto _ : state) {
    DatabaseContents db = BuildDatabaseContents(server, server.databases.at(5), rows);
    benchmark::DoNotOptimize(db.tables.size());
  }
  state.counters["tables"] = kTables;
  state.counters["columns"] = kTables * kColumnsPerTable;
}
BENCHMARK(BM_BuildDatabaseContents)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::catalog

BENCHMARK_MAIN();

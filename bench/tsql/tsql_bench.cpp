// Scripting every object of a large database: 10,000 tables of 20 columns (a clustered
// key, two more indexes, a foreign key to an earlier table, a check, a default, a trigger
// and two permissions each), 2,000 views, 5,000 procedures, 200 users and 20 roles.
// Reports objects per second and megabytes of T-SQL per second; the order of the
// collections is worked out inside the timed part.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "serveradmin/model/catalog_model.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

constexpr int kTables = 10000;
constexpr int kColumnsPerTable = 20;
constexpr int kViews = 2000;
constexpr int kProcedures = 5000;
constexpr int kUsers = 200;
constexpr int kRoles = 20;

catalog::Server BigServer() {
  catalog::Server s;
  s.info.major_version = 16;
  catalog::Database d;
  d.database_id = 5;
  d.name = "Big";
  d.collation_name = "SQL_Latin1_General_CP1_CI_AS";
  d.compatibility_level = 160;
  d.owner_name = "sa";
  d.contents.emplace();
  auto& c = *d.contents;
  c.schemas[1] = {1, "dbo", 1};
  catalog::DataSpace primary;
  primary.data_space_id = 1;
  primary.name = "PRIMARY";
  primary.type = "FG";
  c.data_spaces[1] = primary;
  for (int i = 0; i < kUsers + kRoles; ++i) {
    catalog::DatabasePrincipal p;
    p.principal_id = 5 + i;
    p.name = (i < kUsers ? "user" : "role") + std::to_string(i);
    p.type = i < kUsers ? "S" : "R";
    p.login_name = fmt::format("login{}", i);
    p.default_schema_name = "dbo";
    c.principals[p.principal_id] = p;
    if (i >= kUsers) c.role_members.push_back({p.principal_id, 5 + (i % kUsers)});
  }
  int next_id = 10000000;
  for (int t = 0; t < kTables; ++t) {
    catalog::Table tb;
    tb.object.object_id = 1000 + t * 10;
    tb.object.schema_id = 1;
    tb.object.name = fmt::format("Table_{}", t);
    tb.object.type = "U";
    tb.data_space_id = 1;
    for (int k = 1; k <= kColumnsPerTable; ++k) {
      catalog::Column col;
      col.column_id = k;
      col.name = fmt::format("Column_{}", k);
      const bool text = k % 3 == 0;
      col.type_name = col.system_type_name = text ? "nvarchar" : "int";
      col.type_schema_name = "sys";
      col.max_length = text ? 100 : 4;
      col.is_nullable = k > 1;
      if (text) col.collation_name = "SQL_Latin1_General_CP1_CI_AS";
      if (k == 1) {
        col.is_identity = true;
        col.identity_seed = "1";
        col.identity_increment = "1";
      }
      tb.columns.push_back(col);
    }
    for (int ix = 1; ix <= 3; ++ix) {
      catalog::Index index;
      index.index_id = ix;
      index.name = ix == 1 ? fmt::format("PK_Table_{}", t) : fmt::format("IX_Table_{}_{}", t, ix);
      index.type = ix == 1 ? 1 : 2;
      index.is_unique = ix == 1;
      index.is_primary_key = ix == 1;
      index.key_constraint_name = index.name;
      index.data_space_id = 1;
      index.columns.push_back({1, ix, 1, 0, false, false});
      if (ix == 3) index.columns.push_back({2, 4, 0, 0, false, true});
      tb.indexes.push_back(index);
    }
    tb.checks.push_back({next_id++, fmt::format("CK_Table_{}", t), 2, "([Column_2]>(0))", false, false, false, false});
    tb.defaults.push_back({next_id++, fmt::format("DF_Table_{}", t), 4, "((0))", false});
    if (t > 0) {
      catalog::ForeignKey fk;
      fk.object_id = next_id++;
      fk.name = fmt::format("FK_Table_{}", t);
      fk.parent_object_id = tb.object.object_id;
      fk.referenced_object_id = 1000 + ((t * 7919) % t) * 10;
      fk.columns.push_back({1, 2, 1});
      tb.foreign_keys.push_back(fk);
    }
    catalog::Trigger tr;
    tr.object.object_id = next_id++;
    tr.object.schema_id = 1;
    tr.object.name = fmt::format("tr_Table_{}", t);
    tr.parent_id = tb.object.object_id;
    tr.module.definition =
        fmt::format("CREATE TRIGGER tr_Table_{0} ON Table_{0} AFTER UPDATE AS\r\nSET NOCOUNT ON;\r\n", t);
    tr.events.push_back({"UPDATE", false, false});
    tb.trigger_ids.push_back(tr.object.object_id);
    c.triggers[tr.object.object_id] = tr;
    for (int g = 0; g < 2; ++g) {
      catalog::Permission p;
      p.class_ = 1;
      p.major_id = tb.object.object_id;
      p.grantee_principal_id = 5 + (t + g) % kUsers;
      p.permission_name = g ? "SELECT" : "UPDATE";
      p.state = "G";
      c.permissions.push_back(p);
    }
    c.tables[tb.object.object_id] = std::move(tb);
  }
  for (int v = 0; v < kViews; ++v) {
    catalog::View view;
    view.object.object_id = 500000 + v;
    view.object.schema_id = 1;
    view.object.name = fmt::format("View_{}", v);
    view.module.definition =
        fmt::format("CREATE VIEW View_{} AS\r\nSELECT Column_1, Column_2, Column_3 FROM dbo.Table_{}\r\n", v, v);
    c.views[view.object.object_id] = view;
    if (v > 0) {
      catalog::ExpressionDependency dep;
      dep.referencing_id = 500000 + v;
      dep.referenced_id = 500000 + v / 2;
      c.dependencies.push_back(dep);
    }
  }
  for (int p = 0; p < kProcedures; ++p) {
    catalog::Procedure proc;
    proc.object.object_id = 700000 + p;
    proc.object.schema_id = 1;
    proc.object.name = fmt::format("Procedure_{}", p);
    proc.object.type = "P";
    std::string body = fmt::format("CREATE PROCEDURE Procedure_{} @id int AS\r\nBEGIN\r\n", p);
    for (int line = 0; line < 20; ++line)
      body += fmt::format("    UPDATE dbo.Table_{} SET Column_2 = Column_2 + {} WHERE Column_1 = @id;\r\n", p, line);
    body += "END\r\n";
    proc.module.definition = body;
    c.procedures[proc.object.object_id] = proc;
  }
  s.databases[5] = std::move(d);
  return s;
}

void BM_ScriptWholeDatabase(benchmark::State& state) {
  const catalog::Server server = BigServer();
  const catalog::Database& db = server.databases.at(5);
  const auto& c = *db.contents;
  size_t bytes = 0, objects = 0;
  for (auto _ : state) {
    DatabaseScripter s(server, db);
    size_t round = s.ScriptDatabase(ScriptType::Common, 0).size();
    for (int32_t id : s.TableOrder())
      round += s.ScriptTable(c.tables.at(id), ScriptType::Tables, Script2Type::FullTextIndex).size();
    for (int32_t id : s.ViewOrder()) round += s.ScriptView(c.views.at(id), ScriptType::Common, 0).size();
    for (int32_t id : s.ProcedureOrder()) round += s.ScriptProcedure(c.procedures.at(id), ScriptType::Common, 0).size();
    for (int32_t id : s.UserOrder())
      round += s.ScriptUser(c.principals.at(id), ScriptType::Common, Script2Type::LoginSID).size();
    for (int32_t id : s.RoleOrder()) round += s.ScriptRole(c.principals.at(id), ScriptType::Common, 0).size();
    bytes += round;
    objects += 1 + s.TableOrder().size() + s.ViewOrder().size() + s.ProcedureOrder().size() + s.UserOrder().size() +
               s.RoleOrder().size();
    benchmark::DoNotOptimize(round);
  }
  state.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(bytes) / (1024.0 * 1024.0), benchmark::Counter::kIsRate);
  state.counters["MB_per_run"] =
      static_cast<double>(bytes) / (1024.0 * 1024.0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptWholeDatabase)->Unit(benchmark::kMillisecond);

// The order of the collections alone (the part every object's script shares).
void BM_Orders(benchmark::State& state) {
  const catalog::Server server = BigServer();
  for (auto _ : state) {
    DatabaseScripter s(server, server.databases.at(5));
    benchmark::DoNotOptimize(s.TableOrder().data());
  }
}
BENCHMARK(BM_Orders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::tsql

BENCHMARK_MAIN();

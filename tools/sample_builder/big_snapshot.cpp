#include "big_snapshot.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "db_writer.h"
#include "snapshot_builder.h"

namespace vantorel::samples {

BigIds BigIdsFor(const BigShape& shape) {
  constexpr int kMillion = 1000000;
  auto next_million = [](int64_t id) { return static_cast<int>((id + kMillion - 1) / kMillion * kMillion); };
  BigIds ids;
  ids.first_table = 100000;
  ids.first_view = std::max(kMillion, next_million(ids.first_table + int64_t{kIdsPerTable} * shape.tables));
  ids.first_procedure = std::max(2 * kMillion, next_million(int64_t{ids.first_view} + shape.views));
  return ids;
}

serveradmin::Snapshot BuildBigSnapshot(const BigShape& shape) {
  const BigIds ids = BigIdsFor(shape);
  SnapshotBuilder b(16);
  b.Server("server_version").Set("major_version", 16);
  b.Server("server_info")
      .Set("server_name", "BIG")
      .Set("machine_name", "BIG")
      .Set("instance_name", "")
      .Set("product_version", "16.0.4135.4")
      .Set("product_level", "RTM")
      .Set("edition", "Developer Edition (64-bit)")
      .Set("collation", "SQL_Latin1_General_CP1_CI_AS")
      .Set("is_integrated_security_only", false)
      .Set("default_language", "us_english");
  const Bytes sa = {0x01};
  b.Server("server_principals")
      .Set("principal_id", 1)
      .Set("name", "sa")
      .Set("type", "S")
      .Set("type_desc", "SQL_LOGIN")
      .Set("is_disabled", false)
      .Set("is_fixed_role", false)
      .Set("create_date", kCreated)
      .Set("is_policy_checked", true)
      .Set("is_expiration_checked", false)
      .Set("sid", sa);
  const char* names[] = {"master", "tempdb", "model", "msdb", "Big"};
  for (int id = 1; id <= 5; ++id) {
    b.Server("databases")
        .Set("database_id", id)
        .Set("name", names[id - 1])
        .Set("compatibility_level", 160)
        .Set("create_date", kCreated)
        .Set("state_desc", "ONLINE")
        .Set("user_access_desc", "MULTI_USER")
        .Set("recovery_model_desc", "SIMPLE")
        .Set("page_verify_option_desc", "CHECKSUM")
        .Set("has_dbaccess", true)
        .Set("snapshot_isolation_state", 0)
        .Set("is_auto_create_stats_on", true)
        .Set("is_auto_update_stats_on", true)
        .Set("owner_sid", sa);
    DbWriter w(b, names[id - 1]);
    w.SystemPrincipals(sa);
  }
  b.Msdb("dts_probe").Set("has_table", 0);

  DbWriter w(b, "Big");
  const int first_table = ids.first_table;
  for (int t = 0; t < shape.tables; ++t) {
    const int id = first_table + t * kIdsPerTable;
    w.Table(id, 1, fmt::format("table_{:05}", t));
    w.Identity(id, 1, "id", Int(), "1", "1");
    w.Column(id, 2, "parent_id", Int(), true);
    w.Column(id, 3, "code", VarChar(20), false);
    w.Column(id, 4, "name", NVarChar(100), false);
    w.Column(id, 5, "amount", Decimal(18, 2), true);
    w.Column(id, 6, "created", DateTime(), false);
    w.Column(id, 7, "flag", Bit(), false);
    w.Column(id, 8, "note", NVarChar(-1), true);
    w.Column(id, 9, "qty", SmallInt(), true);
    w.Column(id, 10, "ref", UniqueIdentifier(), true);
    w.Index(id, 1, fmt::format("PK_table_{:05}", t), 1, true, true, false, {{1}}, {}, id + 1);
    w.Index(id, 2, fmt::format("IX_table_{:05}_code", t), 2, true, false, false, {{3}});
    w.Index(id, 3, fmt::format("IX_table_{:05}_created", t), 2, false, false, false, {{6, true}}, {4});
    if (t > 0) w.ForeignKey(id + 2, id, fmt::format("FK_table_{:05}_parent", t), id - kIdsPerTable, 1, {{2, 1}});
  }
  const int first_view = ids.first_view;
  for (int v = 0; v < shape.views; ++v) {
    const int id = first_view + v;
    const int table = v % (shape.tables > 0 ? shape.tables : 1);
    w.Object(id, 1, fmt::format("view_{:05}", v), "V");
    w.Module(id, fmt::format("CREATE VIEW dbo.view_{:05} AS SELECT id, code, name FROM dbo.table_{:05}\r\n", v, table));
    if (shape.tables > 0)
      w.Dependency(id, first_table + table * kIdsPerTable, "dbo", fmt::format("table_{:05}", table));
  }
  const int first_proc = ids.first_procedure;
  for (int p = 0; p < shape.procedures; ++p) {
    const int id = first_proc + p;
    w.Object(id, 1, fmt::format("proc_{:05}", p), "P");
    w.Module(id, fmt::format("CREATE PROCEDURE dbo.proc_{:05} @id int AS\r\nSELECT * FROM dbo.table_{:05} WHERE id = "
                             "@id\r\n",
                             p, p % (shape.tables > 0 ? shape.tables : 1)));
  }
  serveradmin::Snapshot s = b.Finish();
  s.server_name = "BIG";
  return s;
}

}  // namespace vantorel::samples

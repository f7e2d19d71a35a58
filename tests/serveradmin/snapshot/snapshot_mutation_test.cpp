// Damaged snapshot files of every kind end in a VError, never in a crash or another
// exception: many deterministic mutations of a small valid file, each read and, when it
// still reads, built into the model.
#include <gtest/gtest.h>

#include <random>

#include "base/error.h"
#include "serveradmin/model/catalog_builder.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "snapshot_builder.h"

namespace vantorel::serveradmin {
namespace {

std::string SmallSnapshotText() {
  samples::SnapshotBuilder b(16);
  b.Server("server_version").Set("major_version", 16);
  b.Server("server_info").Set("server_name", "M").Set("product_version", "16.0.1000.6");
  b.Server("databases").Set("database_id", 5).Set("name", "d\xC3\xA9").Set("owner_sid", samples::Bytes{1, 2, 3});
  b.Server("server_principals").Set("principal_id", 1).Set("name", "sa").Set("type", "S").Set("sid", samples::Bytes{1});
  b.Db("d\xC3\xA9", "tables").Set("object_id", 10).Set("schema_id", 1).Set("name", "t \"q\"").Set("type", "U");
  b.Db("d\xC3\xA9", "columns").Set("object_id", 10).Set("column_id", 1).Set("name", "c").Set("max_length", -1);
  b.Msdb("dts_probe").Set("has_table", 1);
  b.Msdb("dts_package_data").Set("id", "{A}").Set("versionid", "{B}").Set("packagedata", samples::Bytes{0xD0, 0xCF});
  b.meta().faults = {{"Connect", 5, 1, 2}};
  b.meta().server_groups = {{"g", {{"s", "l", true}}}};
  return SnapshotText(b.Finish());
}

TEST(SnapshotMutation, EveryDamageEndsInAVError) {
  const std::string original = SmallSnapshotText();
  std::mt19937 random(20261222);
  const char structural[] = "{}[],:\"\\0-1e.tfn \x80\xFF";
  int parsed = 0;
  for (int round = 0; round < 600; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text[at] = static_cast<char>(random() % 256);
          break;
        case 1:
          text.erase(at, 1 + random() % 8);
          break;
        case 2:
          text.insert(at, 1, structural[random() % (sizeof structural - 1)]);
          break;
        default:
          text.insert(at, text.substr(random() % text.size(), random() % 40));
          break;
      }
    }
    try {
      Snapshot s = ParseSnapshot(text);
      ++parsed;
      catalog::Server server = catalog::BuildServerModel(s.server, s.msdb);
      for (auto& [id, db] : server.databases) {
        auto rows = s.databases.find(db.name);
        if (rows != s.databases.end()) db.contents = catalog::BuildDatabaseContents(server, db, rows->second);
      }
    } catch (const VError&) {
      // the expected outcome for most mutations
    } catch (const std::exception& e) {
      ADD_FAILURE() << "round " << round << ": " << typeid(e).name() << ": " << e.what();
    }
  }
  // Some mutations leave a valid file (inside strings, in white space): both ways are met.
  EXPECT_GT(parsed, 0);
  EXPECT_LT(parsed, 600);
}

}  // namespace
}  // namespace vantorel::serveradmin

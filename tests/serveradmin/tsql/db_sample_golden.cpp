// The scripts of the bundled sample server, as the engine asks for them, against files
// checked in under golden/ (one per database: its database file with the full-text
// catalogs, then each kind in the engine's order). A difference is a change to review;
// VANTOREL_UPDATE_GOLDEN=1 rewrites the files after such a review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/object_kinds.h"
#include "server_test_support.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"
#include "serveradmin/tsql/quoting.h"

namespace vantorel {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/serveradmin/tsql/golden";

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of one database, joined as the engine writes them (each piece and CR LF),
// from the engine's table of kinds with full-text scripting on; each file's section is
// headed by its suffix ("=== Tables" for "_Tables.sql").
std::string DatabaseFiles(Database& db) {
  std::string out = "=== Database\r\n" + db.Script(kDatabaseScriptType, kDatabaseOption2) + "\r\n";
  const ObjectKind& catalogs_kind = FullTextCatalogKind();
  auto catalogs = (db.*catalogs_kind.collection)().Enumerate();
  while (auto c = catalogs->Next())
    out += c->Script(catalogs_kind.script_type, catalogs_kind.option2_with_fulltext) + "\r\nGO\r\n";
  for (const ObjectKind& k : DatabaseObjectKinds()) {
    const std::string_view suffix = k.suffix;  // "_Tables.sql"
    out += "=== " + std::string(suffix.substr(1, suffix.size() - 5)) + "\r\n";
    auto items = (db.*k.collection)().Enumerate();
    while (auto item = items->Next()) {
      if (k.skip != nullptr && ((*item).*k.skip)()) continue;
      out += item->Script(k.script_type, k.option2_with_fulltext) + "\r\n";
    }
  }
  return out;
}

// The line of `text` that holds `at`.
std::string_view LineAt(std::string_view text, size_t at) {
  const size_t start = text.rfind('\n', at);
  const size_t from = start == std::string_view::npos ? 0 : start + 1;
  const size_t end = text.find('\r', at);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

// Every extended property of the sample's catalog is in its database's scripts: a statement
// that adds it (its name and value on one line) or a note that says it is not scripted.
// The sample gives each property a value of its own.
TEST(SampleServerGolden, EveryExtendedPropertyIsAStatementOrANote) {
  const std::filesystem::path sample = std::filesystem::path(VANTOREL_SOURCE_DIR) / "examples/sample-server.json";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample server in this tree";
  const serveradmin::Snapshot snapshot = serveradmin::ReadSnapshotFile(sample);
  ConfigureBackend({sample.string()});
  auto server = ServerConnection();
  server->SetName("SAMPLE");
  server->SetLoginSecure(true);
  server->Connect();
  size_t rows_seen = 0;
  auto dbs = server->Databases().Enumerate();
  while (auto db = dbs->Next()) {
    const std::string name = db->Name();
    SCOPED_TRACE(name);
    auto tagged = snapshot.databases.find(name);
    if (tagged == snapshot.databases.end()) continue;
    auto rows = tagged->second.find("extended_properties");
    if (rows == tagged->second.end()) continue;
    const catalog::ResultSet& rs = rows->second;
    const std::string text = DatabaseFiles(*db);
    const int name_col = rs.ColumnIndex("name"), value_col = rs.ColumnIndex("value");
    ASSERT_GE(name_col, 0);
    ASSERT_GE(value_col, 0);
    for (size_t r = 0; r < rs.RowCount(); ++r) {
      const std::string property = tsql::L(rs.Text(r, static_cast<size_t>(name_col)));
      const std::string value = tsql::L(rs.Text(r, static_cast<size_t>(value_col)));
      SCOPED_TRACE(value);
      ++rows_seen;
      size_t found = 0;
      for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + 1)) {
        const std::string_view line = LineAt(text, at);
        const bool statement = line.find("EXEC sys.sp_addextendedproperty @name = " + property) != std::string::npos;
        const bool note = line.rfind("-- Extended property " + property + " of ", 0) == 0 &&
                          line.find(" is NOT scripted (") != std::string_view::npos;
        if (statement || note) ++found;
      }
      EXPECT_EQ(found, 1u) << "a property of the catalog is not in the scripts exactly once";
    }
  }
  EXPECT_GT(rows_seen, 1u);
  server->Close();
  ReleaseServerConnection();
}

TEST(SampleServerGolden, EveryDatabaseScriptsAsReviewed) {
  const std::filesystem::path sample = std::filesystem::path(VANTOREL_SOURCE_DIR) / "examples/sample-server.json";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample server in this tree";
  ConfigureBackend({sample.string()});
  auto server = ServerConnection();
  server->SetName("SAMPLE");
  server->SetLoginSecure(true);
  server->Connect();
  const bool update = std::getenv("VANTOREL_UPDATE_GOLDEN") != nullptr;
  int compared = 0;
  auto dbs = server->Databases().Enumerate();
  while (auto db = dbs->Next()) {
    if (db->SystemObject()) continue;
    const std::string name = db->Name();
    SCOPED_TRACE(name);
    const std::string text = DatabaseFiles(*db);
    const std::filesystem::path golden = kGolden / (name + ".sql");
    if (update) {
      std::filesystem::create_directories(kGolden);
      std::ofstream(golden, std::ios::binary) << text;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    EXPECT_EQ(text, Read(golden));
    // Whatever the sample holds, every batch reads cleanly.
    EXPECT_EQ(tsql::testing::CheckContained(text, "\x01"), "");
    ++compared;
  }
  if (!update) {
    EXPECT_GT(compared, 0);
  }
  server->Close();
  ReleaseServerConnection();
}

}  // namespace
}  // namespace vantorel

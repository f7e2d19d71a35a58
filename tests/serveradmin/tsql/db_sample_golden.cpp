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
#include "serveradmin/sql_server.h"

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

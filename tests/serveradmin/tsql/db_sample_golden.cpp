// The scripts of the bundled sample server, as the engine asks for them, against files
// checked in under golden/ (one per database: its database file with the full-text
// catalogs, then each kind in the engine's order). A difference is a change to review;
// VANTOREL_UPDATE_GOLDEN=1 rewrites the files after such a review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// The files of one database, joined as the engine writes them (each piece and CR LF).
std::string DatabaseFiles(Database& db) {
  std::string out = "=== Database\r\n" + db.Script(ScriptType::Common, 0) + "\r\n";
  auto catalogs = db.FullTextCatalogs().Enumerate();
  while (auto c = catalogs->Next()) out += c->Script(ScriptType::Common, Script2Type::FullTextCat) + "\r\nGO\r\n";
  struct Kind {
    const char* name;
    Collection<ScriptObject>& (Database::*collection)();
    int32_t type, option2;
    bool skip_system, skip_fixed;
  };
  const Kind kinds[] = {
      {"Tables", &Database::Tables, ScriptType::Tables, Script2Type::FullTextIndex, true, false},
      {"Views", &Database::Views, ScriptType::Common, 0, true, false},
      {"Procs", &Database::StoredProcedures, ScriptType::Common, 0, true, false},
      {"Rules", &Database::Rules, ScriptType::Common, 0, false, false},
      {"Defaults", &Database::Defaults, ScriptType::Common, 0, false, false},
      {"Users", &Database::Users, ScriptType::Common, Script2Type::LoginSID, true, false},
      {"DBRoles", &Database::DatabaseRoles, ScriptType::Common, 0, false, true},
      {"UDTs", &Database::UserDefinedDatatypes, ScriptType::Common, 0, false, false},
  };
  for (const Kind& k : kinds) {
    out += std::string("=== ") + k.name + "\r\n";
    auto items = (db.*k.collection)().Enumerate();
    while (auto item = items->Next()) {
      if (k.skip_system && item->SystemObject()) continue;
      if (k.skip_fixed && item->IsFixedRole()) continue;
      out += item->Script(k.type, k.option2) + "\r\n";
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

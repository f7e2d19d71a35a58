// The server-level scripts of the bundled sample server, as the engine asks for them
// (operators and alerts, jobs, logins, backup devices), against golden/server-level.sql,
// and the kinds of the whole instance (each file's opening, objects and closing) against
// golden/instance.sql.
// A difference is a change to review; VANTOREL_UPDATE_GOLDEN=1 rewrites the file after
// such a review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server_test_support.h"
#include "serveradmin/sql_server.h"

namespace vantorel {
namespace {

const std::filesystem::path kGoldenFile =
    std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/serveradmin/tsql/golden/server-level.sql";
const std::filesystem::path kInstanceGoldenFile =
    std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/serveradmin/tsql/golden/instance.sql";

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The four files, joined as the engine writes them (each piece followed by CR LF).
std::string ServerFiles(SQLServer& server) {
  std::string out = "=== Alerts\r\n";
  out += server.JobServer().Operators().Script(ScriptType::Common, 0) + "\r\n";
  out += server.JobServer().Alerts().Script(ScriptType::Common, Script2Type::AgentNotify) + "\r\n";
  out += "=== Jobs\r\n";
  out += server.JobServer().Jobs().Script(ScriptType::Common, 0) + "\r\n";
  out += "=== Logins\r\n";
  auto logins = server.Logins().Enumerate();
  while (auto l = logins->Next()) out += l->Script(ScriptType::Common, Script2Type::LoginSID) + "\r\n";
  out += "=== BackupDevices\r\n";
  auto devices = server.BackupDevices().Enumerate();
  while (auto d = devices->Next()) out += d->Script(ScriptType::Common, 0) + "\r\n";
  return out;
}

// Each kind's file as the engine writes it: its opening, every object, its closing.
std::string InstanceFiles(SQLServer& server) {
  std::string out;
  for (InstanceKind kind : kAllInstanceKinds) {
    out += std::string("=== ") + InstanceKindName(kind) + "\r\n";
    const std::string opening = server.InstanceOpening(kind, ScriptType::Common, 0);
    if (!opening.empty()) out += opening + "\r\n";
    auto objects = server.InstanceObjects(kind).Enumerate();
    while (auto o = objects->Next()) out += o->Script(ScriptType::Common, 0) + "\r\n";
    const std::string closing = server.InstanceClosing(kind, ScriptType::Common, 0);
    if (!closing.empty()) out += closing + "\r\n";
  }
  return out;
}

void CompareWithGolden(const std::string& text, const std::filesystem::path& golden) {
  if (std::getenv("VANTOREL_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << text;
  } else {
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    EXPECT_EQ(text, ReadFile(golden));
  }
}

TEST(SampleServerGolden, InstanceKindsScriptAsReviewed) {
  const std::filesystem::path sample = std::filesystem::path(VANTOREL_SOURCE_DIR) / "examples/sample-server.json";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample server in this tree";
  ConfigureBackend({sample.string()});
  auto server = ServerConnection();
  server->SetName("SAMPLE");
  server->SetLoginSecure(true);
  server->Connect();
  const std::string text = InstanceFiles(*server);
  CompareWithGolden(text, kInstanceGoldenFile);
  EXPECT_EQ(tsql::testing::CheckContained(text, "\x01"), "");
  // No secret is ever written: every placeholder in the files is empty.
  constexpr std::string_view kPlaceholder = " nvarchar(4000) = N'";
  size_t placeholders = 0;
  for (size_t at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at + 1)) {
    EXPECT_EQ(text.compare(at + kPlaceholder.size(), 4, "';\r\n"), 0) << text.substr(at, 80);
    ++placeholders;
  }
  EXPECT_GT(placeholders, 0U) << "the sample holds secrets to leave out";
  server->Close();
  ReleaseServerConnection();
}

TEST(SampleServerGolden, ServerLevelObjectsScriptAsReviewed) {
  const std::filesystem::path sample = std::filesystem::path(VANTOREL_SOURCE_DIR) / "examples/sample-server.json";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample server in this tree";
  ConfigureBackend({sample.string()});
  auto server = ServerConnection();
  server->SetName("SAMPLE");
  server->SetLoginSecure(true);
  server->Connect();
  const std::string text = ServerFiles(*server);
  if (std::getenv("VANTOREL_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(kGoldenFile.parent_path());
    std::ofstream(kGoldenFile, std::ios::binary) << text;
  } else {
    ASSERT_TRUE(std::filesystem::exists(kGoldenFile)) << kGoldenFile;
    EXPECT_EQ(text, ReadFile(kGoldenFile));
  }
  // Whatever the sample holds, every batch reads cleanly.
  EXPECT_EQ(tsql::testing::CheckContained(text, "\x01"), "");
  server->Close();
  ReleaseServerConnection();
}

}  // namespace
}  // namespace vantorel

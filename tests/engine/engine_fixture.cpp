#include "engine_fixture.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "base/platform.h"
#include "engine/counter32.h"
#include "engine/object_kinds.h"
#include "engine/script_run.h"
#include "log/activity_log.h"
#include "serveradmin/sql_server.h"
#include "startup/startup_options.h"

namespace vantorel::testing {
namespace fs = std::filesystem;

RecoveryAnswer ScriptedPrompt::AskAbortRetryIgnore(const std::string& title, const std::string& text) {
  asked.push_back({title, text});
  if (answers.empty()) {
    ADD_FAILURE() << "the recovery asked more often than the test expected";
    return RecoveryAnswer::Abort;
  }
  const RecoveryAnswer a = answers.front();
  answers.pop_front();
  return a;
}

void ScriptedPrompt::ShowCritical(const std::string& title, const std::string& text) {
  critical.push_back({title, text});
}

SystemTime LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void EngineTest::SetUp() {
  // A name of this process's own: two test processes running the same test at once (two builds
  // tested side by side) must not share a directory and delete each other's files.
  static const unsigned process_tag = std::random_device{}();
  static std::atomic<int> serial{0};
  // A parameterized test's name holds a '/' ("Outcome/3"): kept, it would make a directory
  // inside one that the tear-down then leaves behind.
  std::string test_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(test_name.begin(), test_name.end(), '/', '_');
  const fs::path dir = fs::temp_directory_path() / ("vantorel-engine-" + std::to_string(process_tag) + "-" +
                                                    std::to_string(serial++) + "-" + test_name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  dir_ = FromPath(dir) + kDirSeparator;

  env.now = [] { return LocalTime(2026, 12, 22, 10, 0, 0); };
  MutableStartupOptions() = StartupOptions{};
  ClearLogText();
  SetLogFilePath(dir_ + "20261222.SALES_Log.txt");

  faults = std::make_shared<Faults>();
  server = std::make_shared<FakeServer>(faults);
  server->name = "SALES";
  server->connected = true;
  env.server = [this] { return server; };
  env.release = [this] { ++released; };
  env.package = [this]() -> std::unique_ptr<Package2> {
    faults->Check("Package.new");
    return std::make_unique<FakePackage>(faults);
  };
}

void EngineTest::TearDown() {
  SetCounterStartForTesting(0);
  MutableStartupOptions() = StartupOptions{};
  ClearLogText();
  SetLogFilePath({});
  std::error_code ec;
  fs::permissions(ToPath(dir_), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(ToPath(dir_), ec);
}

void EngineTest::BuildSampleServer() {
  server->packages = {"Pkg1", "Nightly Load"};
  server->job_server.operators.count = 2;
  server->job_server.alerts.count = 3;
  server->job_server.jobs.count = 4;
  server->AddLogin("sa").AddLogin("BUILTIN\\Administrators").AddLogin("reader");
  server->AddDevice("nightly_dump");
  server->AddDatabase("master", true).Add("Tables", "sysobjects", true);
  server->AddDatabase("pubs")
      .Add("Tables", "authors")
      .Add("Tables", "sysobjects", true)
      .Add("Tables", "titles")
      .Add("Views", "sysconstraints", true)
      .Add("Views", "titleview")
      .Add("StoredProcedures", "byroyalty")
      .Add("Rules", "r_zip")
      .Add("Defaults", "d_phone")
      .Add("Users", "dbo", true)
      .Add("Users", "reader")
      .Add("DatabaseRoles", "db_owner", false, true)
      .Add("DatabaseRoles", "sales_app", false, false, true)
      .Add("DatabaseRoles", "editors")
      .Add("UserDefinedDatatypes", "empid")
      .Add("FullTextCatalogs", "pubs_ft");
}

ScriptRequest EngineTest::FullRequest() const {
  ScriptRequest r;
  r.ServerName = "SALES";
  r.OutputDir = dir_;
  r.Databases = std::vector<std::string>{"ALL"};
  r.Trusted = true;
  for (const ObjectKind& kind : AllDatabaseKinds()) r.*kind.flag = true;
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = true;
  return r;
}

void EngineTest::Interactive(std::vector<RecoveryAnswer> answers) {
  env.unattended = false;
  prompt.answers.assign(answers.begin(), answers.end());
  env.prompt = &prompt;
}

RunResult EngineTest::Generate(const ScriptRequest& request) { return GenerateScripts(request, env); }

std::vector<std::string> EngineTest::LogLines() const {
  static const std::regex stamp(R"(^\d{8} \d\d:\d\d:\d\d\t)");
  std::vector<std::string> lines;
  const std::string& text = LogText();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "log does not end with CR LF";
      break;
    }
    std::string line = text.substr(pos, end - pos);
    std::smatch m;
    if (std::regex_search(line, m, stamp)) {
      line = line.substr(m.length());
    } else {
      ADD_FAILURE() << "no timestamp: " << line;
    }
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

std::vector<std::string> EngineTest::LogFrom(const std::string& first) const {
  std::vector<std::string> lines = LogLines();
  const auto it = std::find(lines.begin(), lines.end(), first);
  return std::vector<std::string>(it, lines.end());
}

bool EngineTest::LogHas(const std::string& line) const {
  const std::vector<std::string> lines = LogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string EngineTest::Read(const std::string& name) const {
  std::ifstream in(ToPath(dir_ + name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool EngineTest::Exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(ToPath(dir_ + name), ec);
}

void EngineTest::Write(const std::string& name, const std::string& content) const {
  std::ofstream out(ToPath(dir_ + name), std::ios::binary);
  out << content;
}

std::vector<std::string> EngineTest::Files() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(ToPath(dir_))) {
    if (e.is_regular_file()) names.push_back(FromPath(e.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vantorel::testing

namespace vantorel::testing {

void SampleSnapshotTest::SetUp() {
  EngineTest::SetUp();
  if (!fs::exists(kSample)) GTEST_SKIP() << "no sample server in this tree";
  env.server = nullptr;
  env.release = nullptr;
  env.package = nullptr;
  SetLogFilePath({});
}

void SampleSnapshotTest::TearDown() {
  ReleaseServerConnection();
  ConfigureBackend({});
  EngineTest::TearDown();
}

}  // namespace vantorel::testing

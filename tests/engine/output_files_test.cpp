// The files of a whole run in a directory that others may write to or that fails: a link
// planted at each kind of output name, a file or a directory standing there, a full file
// system, a blocked log name. Each run is the program's own (Main with --snapshot on the
// bundled sample server) in a child process, as a scheduler would start it; what is on
// disk, the log and the exit status are checked. POSIX only: links, modes, fork and
// file-size limits are its matter.
#if !defined(_WIN32)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/platform.h"
#include "engine_fixture.h"
#include "log/activity_log.h"
#include "serveradmin/sql_server.h"
#include "startup/main_entry.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using ::testing::HasSubstr;

struct OutputCase {
  const char* name = "";
  std::string switches = {};
  // Prepares the output directory (and the file outside it that a link points at).
  std::function<void(const fs::path& dir, const fs::path& victim)> plant = {};
  int status = 0;
  // Files that must hold a new, owner-only, ordinary file afterwards.
  std::vector<std::string> written = {};
  // Files and their content afterwards (nullopt: nothing there).
  std::vector<std::pair<std::string, std::optional<std::string>>> left = {};
  std::vector<std::string> log_lines = {};  // lines the log file holds (without timestamps)
  std::string stderr_part = {};             // empty: stderr says nothing about it
  rlim_t file_size_limit = RLIM_INFINITY;
};

void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

auto LinkAt(const std::string& name) {
  return [name](const fs::path& dir, const fs::path& victim) { fs::create_symlink(victim, dir / name); };
}

class OutputFilesTest : public SampleSnapshotTest, public ::testing::WithParamInterface<OutputCase> {
 protected:
  void SetUp() override {
    SampleSnapshotTest::SetUp();
    if (IsSkipped()) return;
    victim_ = ToPath(Dir()).parent_path().parent_path() / (ToPath(Dir()).parent_path().filename().string() + ".victim");
    Put(victim_, "another user's file");
    fs::permissions(victim_, fs::perms::all);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(ToPath(Dir()), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove(victim_, ec);
    SampleSnapshotTest::TearDown();
  }
  // Main in a child process with the file-size limit; its exit status, stderr in `err`.
  int RunChild(const std::vector<std::string>& args, rlim_t limit, std::string& err) {
    const fs::path err_file = ToPath(Dir()).parent_path().string() + ".stderr";
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      struct rlimit l {
        limit, limit
      };
      ::setrlimit(RLIMIT_FSIZE, &l);
      const int status = Main(args, env);
      std::fflush(nullptr);
      ::_exit(status);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    err = Slurp(err_file);
    fs::remove(err_file);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  // The log file's lines without their timestamps.
  std::vector<std::string> LogFileLines() const {
    std::vector<std::string> out;
    std::istringstream in(Read("20261222.SAMPLE_Log.txt"));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) out.push_back(line.substr(tab + 1));
    }
    return out;
  }
  fs::path victim_;
};

TEST_P(OutputFilesTest, WhatIsOnDiskTheLogAndTheStatus) {
  const OutputCase& c = GetParam();
  const fs::path dir = ToPath(Dir());
  c.plant(dir, victim_);
  if (c.status == 1 && ::access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into read-only directories";
  std::vector<std::string> args = {"--snapshot=" + FromPath(kSample), "--dir=" + Dir()};
  args.push_back(c.switches);
  std::string err;
  EXPECT_EQ(RunChild(args, c.file_size_limit, err), c.status) << err;

  for (const std::string& name : c.written) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(::lstat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(st.st_size, 0);
  }
  for (const auto& [name, content] : c.left) {
    if (content) {
      EXPECT_EQ(Read(name), *content) << name;
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
    }
  }
  EXPECT_EQ(Slurp(victim_), "another user's file") << "nothing is written through a link";
  const std::vector<std::string> log = LogFileLines();
  for (const std::string& line : c.log_lines) EXPECT_THAT(log, ::testing::Contains(line));
  if (c.stderr_part.empty()) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_THAT(err, HasSubstr(c.stderr_part));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << "left behind: " << e.path();
}

const char* kScriptsAll = "/S=SAMPLE /DB=pubs /DBA=AJLB";

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFilesTest,
    ::testing::Values(
        OutputCase{.name = "LinkAtTheLogins",
                   .switches = kScriptsAll,
                   .plant = LinkAt("20261222.SAMPLE_Logins.sql"),
                   .status = 0,
                   .written = {"20261222.SAMPLE_Logins.sql", "20261222.SAMPLE_Log.txt"},
                   .log_lines = {"Ready."}},
        OutputCase{.name = "LinkAtTheLog",
                   .switches = kScriptsAll,
                   .plant = LinkAt("20261222.SAMPLE_Log.txt"),
                   .status = 0,
                   .written = {"20261222.SAMPLE_Log.txt"},
                   .log_lines = {"Ready."}},
        OutputCase{.name = "LinkAtADatabaseScript",
                   .switches = kScriptsAll,
                   .plant = LinkAt("20261222.pubs_Tables.sql"),
                   .status = 0,
                   .written = {"20261222.pubs_Tables.sql", "20261222.pubs_Views.sql"},
                   .log_lines = {"* Database pubs scripted."}},
        OutputCase{.name = "LinkAtAPackage",
                   .switches = "/S=SAMPLE /BG /DBA=D",
                   .plant = LinkAt("20261222.Nightly Export.dts"),
                   .status = 2,  // the sample's other package is damaged on purpose
                   .written = {"20261222.Nightly Export.dts"},
                   .stderr_part = "finished with 1 error"},
        OutputCase{.name = "AnEarlierFileOfTheSameDay",
                   .switches = kScriptsAll,
                   .plant =
                       [](const fs::path& dir, const fs::path&) {
                         Put(dir / "20261222.pubs_Users.sql", "an earlier run's users, readable by all");
                         fs::permissions(dir / "20261222.pubs_Users.sql", fs::perms::all);
                       },
                   .status = 0,
                   .written = {"20261222.pubs_Users.sql"}},
        OutputCase{.name = "ADirectoryAtAScriptsName",
                   .switches = kScriptsAll,
                   .plant = [](const fs::path& dir,
                               const fs::path&) { fs::create_directory(dir / "20261222.pubs_Tables.sql"); },
                   .status = 2,
                   .written = {"20261222.pubs_Database.sql"},
                   .left = {{"20261222.pubs_Views.sql", std::nullopt}},
                   .log_lines = {"Error: 0x4B\tPath/File access error",
                                 "Error scripting database. Resuming with next one.", "Ready."},
                   .stderr_part = "finished with 1 error"},
        OutputCase{.name = "AFullFileSystem",
                   .switches = kScriptsAll,
                   .plant =
                       [](const fs::path& dir, const fs::path&) {
                         Put(dir / "20261222.pubs_Tables.sql", "the tables of an earlier run of the day");
                       },
                   .status = 2,
                   .written = {"20261222.pubs_Database.sql", "20261222.SAMPLE_Log.txt"},
                   // The tables file is larger than the limit, every other file smaller.
                   .left = {{"20261222.pubs_Tables.sql", "the tables of an earlier run of the day"},
                            {"20261222.pubs_Views.sql", std::nullopt}},
                   .log_lines = {"Error: 0x3D\tDisk full", "Error scripting database. Resuming with next one."},
                   .stderr_part = "finished with 1 error",
                   .file_size_limit = 16384},
        OutputCase{.name = "TheLogsNameBlocked",
                   .switches = kScriptsAll,
                   .plant = [](const fs::path& dir,
                               const fs::path&) { fs::create_directory(dir / "20261222.SAMPLE_Log.txt"); },
                   .status = 2,
                   .written = {"20261222.pubs_Tables.sql"},
                   .stderr_part = "no log file was written: cannot open "},
        OutputCase{.name = "AReadOnlyDirectory",
                   .switches = kScriptsAll,
                   .plant =
                       [](const fs::path& dir, const fs::path&) {
                         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
                       },
                   .status = 1,
                   .left = {{"20261222.SAMPLE_Log.txt", std::nullopt}},
                   .stderr_part = "it is not writable"}),
    [](const ::testing::TestParamInfo<OutputCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vantorel::testing
#endif

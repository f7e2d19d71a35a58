// What an unattended run tells a scheduler: command lines through Main -> the exit
// status, the lines on stderr, what is on disk, and the log, which keeps its lines.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/platform.h"
#include "engine_fixture.h"
#include "log/activity_log.h"
#include "serveradmin/objects/layer_errors.h"
#include "startup/main_entry.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The server layer's texts are in the table before the cases below form their expected
// lines, as they are in a run, whichever test of the program ran first.
const bool kLayerTextsRegistered = (serveradmin::RegisterLayerMessages(), true);

class StderrTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    server->connected = false;
    server->name.clear();
    SetLogFilePath({});
    BuildSampleServer();
#if !defined(_WIN32)
    unsetenv("VANTOREL_PASSWORD");
    unsetenv("SQLCMDPASSWORD");
#endif
  }
  void TearDown() override {
#if !defined(_WIN32)
    unsetenv("VANTOREL_PASSWORD");
    unsetenv("SQLCMDPASSWORD");
#endif
    SetWindowHost({});
    EngineTest::TearDown();
  }
  // Runs Main; keeps what it printed on stderr, line by line.
  int Run(const std::vector<std::string>& args) {
    ::testing::internal::CaptureStderr();
    const int status = Main(args, env);
    const std::string text = ::testing::internal::GetCapturedStderr();
    err_lines.clear();
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find('\n', pos);
      err_lines.push_back(text.substr(pos, end - pos));
      if (end == std::string::npos) {
        ADD_FAILURE() << "stderr does not end with a line feed: " << text;
        break;
      }
      pos = end + 1;
    }
    return status;
  }
  std::vector<std::string> err_lines;

 public:
  // For the table's arrangements.
  using EngineTest::Dir;
  using EngineTest::env;
  using EngineTest::faults;
  using EngineTest::server;
  using EngineTest::Write;
  std::string LogPath() const { return Dir() + "20261222.SALES_Log.txt"; }
};

// A clean run says nothing: a scheduler takes silence and 0 for success.
TEST_F(StderrTest, ACleanRunIsSilent) {
  EXPECT_EQ(Run({"--server=SALES", "--db=pubs", "--dir=" + Dir()}), 0);
  EXPECT_THAT(err_lines, IsEmpty());
}

// One table for the runs that end non-zero: the status, stderr's lines (each given by
// the pieces it must hold, in order), and the log's lines, which are those the log has
// always written.
struct Case {
  const char* name;
  std::function<void(StderrTest&)> arrange;
  std::function<std::vector<std::string>(const StderrTest&)> args;
  int status;
  std::function<std::vector<std::vector<std::string>>(const StderrTest&)> stderr_pieces;
  std::vector<std::string> log;  // empty: not checked here
};

class StderrTable : public StderrTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StderrTable, TellsWhatWentWrong) {
  const Case& c = GetParam();
  if (c.arrange) c.arrange(*this);
  EXPECT_EQ(Run(c.args(*this)), c.status);
  const std::vector<std::vector<std::string>> expected = c.stderr_pieces(*this);
  ASSERT_EQ(err_lines.size(), expected.size()) << ::testing::PrintToString(err_lines);
  for (size_t i = 0; i < expected.size(); ++i) {
    size_t at = 0;
    for (const std::string& piece : expected[i]) {
      const size_t found = err_lines[i].find(piece, at);
      EXPECT_NE(found, std::string::npos) << "line " << i << " lacks \"" << piece << "\": " << err_lines[i];
      if (found != std::string::npos) at = found + piece.size();
    }
  }
  if (!c.log.empty()) {
    EXPECT_EQ(Read("20261222.SALES_Log.txt"), LogText() + "\r\n");
    EXPECT_EQ(LogLines(), c.log);
  }
}

std::vector<std::string> With(const StderrTest& t, std::vector<std::string> args) {
  args.push_back("--dir=" + t.Dir());
  return args;
}

const std::string kLogLabel = "log file: ";

INSTANTIATE_TEST_SUITE_P(
    Runs, StderrTable,
    ::testing::Values(
        Case{"UnreachableServer",
             [](StderrTest& fx) { fx.server->refuse_connect = true; },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--user=reader", "--db=pubs"});
             },
             1,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"vantorel: could not connect to SALES as login reader: ", ErrorLine(err::FromServerNative(17)),
                        "(server not found)", kLogLabel + fx.LogPath()}};
             },
             {"Using Login: reader", "Connecting to: SALES", ErrorLine(err::FromServerNative(17)),
              "Failed to connect to the server. Program aborted."}},
        Case{"EngineGivesUp",
             [](StderrTest& fx) { fx.faults->Fail("Jobs.Script", err::FromServerNative(229)); },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--dba=J", "--bg"});
             },
             1,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"the run on SALES was aborted in section jobs: ", ErrorLine(err::FromServerNative(229)),
                        kLogLabel + fx.LogPath()}};
             },
             {"Using Trusted Connection", "Connecting to: SALES", "Generating script for SQL Agent Jobs:",
              ErrorLine(err::FromServerNative(229)), "Unanticipated error.", "Checkpoint: jobs", "Aborting program."}},
        Case{"ErrorsOnTheWay",
             [](StderrTest& fx) { fx.faults->Fail("pubs.Views.titleview.Script", err::FromServerNative(1205)); },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--db=pubs"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"the run on SALES finished with 1 error", "the first: ", ErrorLine(err::FromServerNative(1205)),
                        kLogLabel + fx.LogPath()}};
             },
             {}},
        Case{"ADatabaseNameNoDatabaseBears",
             nullptr,
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--db=Slaes"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"vantorel: warning: no database of SALES is named \"Slaes\""},
                       {"finished, but 1 request matched nothing", kLogLabel + fx.LogPath()}};
             },
             {"Using Trusted Connection", "Connecting to: SALES",
              "Generating scripts for Databases:", "0 Databases scripted.", "Ready."}},
        Case{"AnEntryWithBlanksAroundIt",
             nullptr,
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--db=master, pubs ,nosuch"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"warning: the database list entry \" pubs \" has blanks around it", "\"pubs\" would have"},
                       {"warning: no database of SALES is named \"nosuch\""},
                       {"finished, but 2 requests matched nothing", kLogLabel + fx.LogPath()}};
             },
             {}},
        Case{"ServerLevelLettersForALoginThatIsNoSysadmin",
             [](StderrTest& fx) { fx.server->sysadmin = false; },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--user=reader", "--dba=JL", "--bg"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"warning: the login reader is not a sysadmin on SALES, so the jobs and logins asked for "
                        "were not scripted"},
                       {"finished, but 1 request matched nothing", kLogLabel + fx.LogPath()}};
             },
             {"Using Login: reader", "Connecting to: SALES", "Ready."}},
        Case{"APartOfTheServerTheLoginMayNotRead",
             [](StderrTest& fx) {
               fx.server->job_server.jobs.unread = {
                   "The SQL Agent jobs were not read: the login may not select from msdb.dbo.sysschedules."};
               fx.server->job_server.jobs.count = 0;
             },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--dba=J", "--bg"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"vantorel: warning: The SQL Agent jobs were not read: the login may not select from "
                        "msdb.dbo.sysschedules."},
                       {"finished, but 1 part of the server could not be read by the login and is not scripted",
                        kLogLabel + fx.LogPath()}};
             },
             {"Using Trusted Connection", "Connecting to: SALES", "Generating script for SQL Agent Jobs:",
              "Warning: The SQL Agent jobs were not read: the login may not select from msdb.dbo.sysschedules.",
              "* 0 SQL Agent Jobs scripted.", "Ready."}},
        Case{"ARemovalValueThatCannotBeRead",
             [](StderrTest& fx) { fx.Write("20000101.SALES_Jobs.sql", "old"); },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--del=four", "--bg"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"vantorel: warning: the removal switch DEL=four is not a number of weeks"},
                       {"finished, but 1 request matched nothing", kLogLabel + fx.LogPath()}};
             },
             {"Using Trusted Connection", "Connecting to: SALES", "Ready."}},
        Case{"AFileThatCannotBeDeleted",
             [](StderrTest& fx) {
               fx.Write("20000101.SALES_Jobs.sql", "old");
               fs::last_write_time(ToPath(fx.Dir() + "20000101.SALES_Jobs.sql"),
                                   std::chrono::file_clock::from_sys(LocalTime(2000, 1, 1)));
               fx.env.remove_file = [](const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
             },
             [](const StderrTest& fx) {
               return With(fx, {"--server=SALES", "--del=4", "--bg"});
             },
             2,
             [](const StderrTest& fx) -> std::vector<std::vector<std::string>> {
               return {{"finished with 1 error", "Error: 0x46\tPermission denied",
                        "cannot delete " + fx.Dir() + "20000101.SALES_Jobs.sql", kLogLabel + fx.LogPath()}};
             },
             {}}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

// The output directory is checked before anything is connected or removed.
TEST_F(StderrTest, AnOutputDirectoryThatCannotTakeTheFilesStopsBeforeConnecting) {
  Write("plainfile", "x");
  struct DirCase {
    std::string dir;
    std::string problem;
  };
  for (const DirCase& c : {DirCase{Dir() + "missing/sub", "it does not exist"},
                           DirCase{"~/vantorel-no-such-dir", "the shell does not expand \"~\" after \"=\""},
                           DirCase{Dir() + "plainfile", "it is not a directory"}}) {
    faults->calls.clear();
    EXPECT_EQ(Run({"--server=SALES", "--db=ALL", "--del=0", "--dir=" + c.dir}), 1) << c.dir;
    ASSERT_EQ(err_lines.size(), 1u) << c.dir;
    EXPECT_THAT(err_lines[0], HasSubstr("the output directory \"" + c.dir));
    EXPECT_THAT(err_lines[0], HasSubstr(c.problem));
    EXPECT_THAT(err_lines[0], HasSubstr("nothing was connected or removed, and no log file was written"));
    EXPECT_EQ(faults->Count("Connect"), 0) << c.dir;
  }
  EXPECT_THAT(Files(), ElementsAre("plainfile"));
  EXPECT_FALSE(fs::exists(ToPath(Dir() + "missing")));
}

#if !defined(_WIN32)
TEST_F(StderrTest, AnOutputDirectoryThatIsNotWritableStopsBeforeConnecting) {
  const fs::path locked = ToPath(Dir() + "locked");
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  if (FILE* probe = std::fopen((locked / "probe").c_str(), "w")) {
    std::fclose(probe);
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
    GTEST_SKIP() << "this user writes into read-only directories (root)";
  }
  EXPECT_EQ(Run({"--server=SALES", "--db=ALL", "--dir=" + Dir() + "locked"}), 1);
  ASSERT_EQ(err_lines.size(), 1u);
  EXPECT_THAT(err_lines[0], HasSubstr("it is not writable"));
  EXPECT_EQ(faults->Count("Connect"), 0);
  fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
}
#endif

// When the log file cannot be written, stderr says why instead of where it is.
TEST_F(StderrTest, ALogFileThatCannotBeWrittenIsNamedWithTheReason) {
  server->refuse_connect = true;
  // The name the log would get is taken by a directory.
  fs::create_directory(ToPath(LogPath()));
  EXPECT_EQ(Run({"--server=SALES", "--db=ALL", "--dir=" + Dir()}), 1);
  ASSERT_EQ(err_lines.size(), 1u);
  EXPECT_THAT(err_lines[0], HasSubstr("no log file was written: cannot open " + LogPath()));
}

// Old-file removal through the command line takes only the program's own files.
TEST_F(StderrTest, TheRemovalLeavesTheDbasOwnFilesAlone) {
  const auto old = std::chrono::file_clock::from_sys(LocalTime(2020, 1, 1));
  for (const char* name : {"Sales_full.bak", "20200101.SALES_Jobs.sql", "notes.txt"}) {
    Write(name, "x");
    fs::last_write_time(ToPath(Dir() + name), old);
  }
  EXPECT_EQ(Run({"--server=SALES", "--del=0", "--bg", "--dir=" + Dir()}), 0);
  EXPECT_THAT(err_lines, IsEmpty());
  EXPECT_THAT(Files(), ElementsAre("20261222.SALES_Log.txt", "Sales_full.bak", "notes.txt"));
  EXPECT_TRUE(LogHas("- Deleted file 1: 20200101.SALES_Jobs.sql"));
  EXPECT_TRUE(LogHas("* 1 old files deleted."));
}

// sqlcmd's options and the two-argument long form reach the same run.
TEST_F(StderrTest, SqlcmdOptionsAndTwoArgumentLongOptionsRunTheSame) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-S", "SALES", "-d", "pubs", "-o", Dir()},
        std::vector<std::string>{"-SSALES", "-dpubs", "-o" + Dir(), "-E"},
        std::vector<std::string>{"--server", "SALES", "--db", "pubs", "--dir", Dir()}}) {
    ClearLogText();
    for (const std::string& f : Files()) fs::remove(ToPath(Dir() + f));
    EXPECT_EQ(Run(args), 0) << ::testing::PrintToString(args);
    EXPECT_THAT(err_lines, IsEmpty());
    EXPECT_TRUE(Exists(DatedName("pubs_Tables.sql"))) << ::testing::PrintToString(args);
    EXPECT_THAT(LogFrom("Using Trusted Connection"), ::testing::Contains("Ready."));
  }
}

#if !defined(_WIN32)
TEST_F(StderrTest, ThePasswordComesFromSqlcmdsVariableWhenOursIsNotSet) {
  setenv("SQLCMDPASSWORD", "from-sqlcmd", 1);
  EXPECT_EQ(Run({"-S", "SALES", "-U", "reader", "-d", "pubs", "-o", Dir()}), 0);
  EXPECT_EQ(server->password, "from-sqlcmd");
  setenv("VANTOREL_PASSWORD", "from-vantorel", 1);
  EXPECT_EQ(Run({"-S", "SALES", "-U", "reader", "-d", "pubs", "-o", Dir()}), 0);
  EXPECT_EQ(server->password, "from-vantorel");
  EXPECT_EQ(LogText().find("from-"), std::string::npos);
}
#endif

// A usage error names what is wrong, gives the hint, exits 2 and starts nothing.
TEST_F(StderrTest, UsageErrorsStartNothing) {
  int shown = 0;
  SetWindowHost([&] {
    ++shown;
    return 0;
  });
  struct UsageCase {
    std::vector<std::string> args;
    std::string names;
  };
  for (const UsageCase& c : {
           UsageCase{{"--server=SALES", "--bogus", "--db=pubs"}, "unknown option --bogus"},
           UsageCase{{"-S", "SALES", "-X", "-d", "pubs"}, "unknown option -X"},
           UsageCase{{"-s", "SALES"}, "unknown option -s"},
           UsageCase{{"-EC"}, "unknown option -EC"},
           UsageCase{{"--db=pubs", "--server"}, "option --server needs a value"},
           UsageCase{{"-S"}, "option -S needs a value"},
           UsageCase{{"-S", "-d", "pubs"}, "option -S needs a value"},
           UsageCase{{"--dir", "--db=pubs", "--server=SALES"}, "option --dir needs a value"},
           UsageCase{{"-E", "-U", "reader", "-S", "SALES"}, "-E (trusted connection) and a login"},
       }) {
    faults->calls.clear();
    EXPECT_EQ(Run(c.args), 2) << c.names;
    ASSERT_EQ(err_lines.size(), 2u) << c.names;
    EXPECT_EQ(err_lines[0].rfind("vantorel: " + c.names, 0), 0u) << err_lines[0];
    EXPECT_THAT(err_lines[1], HasSubstr("vantorel --help"));
    EXPECT_TRUE(faults->calls.empty()) << c.names;
  }
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(Files().empty());
}

// A password may begin with "-": the value of -P is always the next argument.
TEST_F(StderrTest, APasswordMayBeginWithADash) {
  EXPECT_EQ(Run({"-S", "SALES", "-U", "reader", "-P", "-secret-", "-d", "pubs", "-o", Dir()}), 0);
  EXPECT_EQ(server->password, "-secret-");
}

}  // namespace
}  // namespace vantorel::testing

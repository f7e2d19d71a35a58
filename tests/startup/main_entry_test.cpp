// Main: help and version, the password from the environment, and the window that
// cannot be shown.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "base/platform.h"
#include "serveradmin/snapshot/snapshot_file.h"
#include "serveradmin/sql_server.h"
#include "startup/build_version.h"
#include "startup/main_entry.h"
#include "startup/startup_options.h"
#include "support/owner_only.h"

namespace vantorel {
namespace {

// Suites of two builds may run side by side: each process gets directories of its own.
unsigned ProcessTag() {
  static const unsigned tag = std::random_device{}();
  return tag;
}

class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentText("VANTOREL_PASSWORD", std::nullopt);
    SetWindowHost({});
  }
};

TEST_F(MainTest, HelpDescribesBothStylesAndExitsZero) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"--help"}), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* needle : {"/S=", "/DBA=", "--server=", "--dir=", "--snapshot=", "Exit status"})
    EXPECT_NE(out.find(needle), std::string::npos) << needle;
  EXPECT_NE(out.find("\nVantorel " VANTOREL_EXPECTED_VERSION " writes"), std::string::npos) << "the release";
}

// The help is the manual a DBA reads first: sqlcmd's letters, the options in their groups,
// the environment, the statuses, and examples for the schedulers with this platform's paths.
TEST_F(MainTest, HelpIsTheManual) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-?"}, {"-h"}}) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Main(args), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    for (const char* needle : {"-S SERVER", "-U LOGIN", "-P PASSWORD", "-E, --trusted", "-d LIST", "-o DIR",
                               "-C, --trust-server-certificate", " Connection:", " What to script:", " Output:",
                               " Removal of old files:", " Snapshots:", "Environment:", "SQLCMDPASSWORD",
                               "VANTOREL_ODBC_TRUST_CERT", "Exit status", "(named yyyymmdd.*)", "CmdExec"})
      EXPECT_NE(out.find(needle), std::string::npos) << needle;
#if defined(_WIN32)
    EXPECT_NE(out.find("schtasks"), std::string::npos);
    EXPECT_EQ(out.find("/var/"), std::string::npos) << "Windows paths only";
#else
    EXPECT_NE(out.find("30 2 * * *"), std::string::npos);
    EXPECT_NE(out.find("systemctl enable"), std::string::npos);
#endif
    // Every option line of the help is one the command line reads.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  --", 0) != 0) continue;
      const std::string option = line.substr(2, line.find_first_of(" ,=", 2) - 2);
      // (A value it refuses is refused by name, not as an unknown option.)
      EXPECT_EQ(ParseArguments({option + "=x"}).UsageError.find("unknown option"), std::string::npos) << option;
    }
  }
}

TEST_F(MainTest, VersionPrintsTheReleaseAndTheCommitItWasBuiltFrom) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"--version"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), VersionLine() + "\n");

  EXPECT_EQ(ReleaseVersion(), VANTOREL_EXPECTED_VERSION);
  const std::string commit = BuildCommit();
  if (commit.empty()) {
    EXPECT_EQ(VersionLine(), "vantorel " VANTOREL_EXPECTED_VERSION);
  } else {
    EXPECT_TRUE(std::regex_match(commit, std::regex("[0-9a-f]{12}( with local changes)?"))) << commit;
    EXPECT_EQ(VersionLine(), "vantorel " VANTOREL_EXPECTED_VERSION " (commit " + commit + ")");
  }
}

// A number of script threads that cannot be used stops the process as a usage error, before
// anything starts; a usable one lets it go on.
TEST_F(MainTest, AThreadSettingThatIsNoNumberIsAUsageError) {
  for (const char* setting : {"0", "many", "-1"}) {
    SetEnvironmentText("VANTOREL_THREADS", setting);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Main({"--help"}), 2) << setting;
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("VANTOREL_THREADS=") + setting + ": expected a number of threads from 1 up"),
              std::string::npos)
        << err;
  }
  SetEnvironmentText("VANTOREL_THREADS", "3");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"--help"}), 0);
  ::testing::internal::GetCapturedStdout();
  SetEnvironmentText("VANTOREL_THREADS", std::nullopt);
}

TEST_F(MainTest, NoWindowGivesOneLineAndStatusTwo) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"/S=A"}), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("--help"), std::string::npos);
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
  EXPECT_FALSE(Options().Unattended);
}

#if !defined(_WIN32)
// A stale display (DISPLAY=:4999 after an ssh session, or the xcb plugin asked for by
// name) ends like no display at all, before the toolkit could abort the process.
TEST_F(MainTest, AStaleDisplayGivesTheSameLineAsNoDisplay) {
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(Main({"/S=A"}), 2);
  const std::string no_display = ::testing::internal::GetCapturedStderr();
  int shown = 0;
  SetWindowHost([&] {
    ++shown;
    return 0;
  });
  const char* saved_platform = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = saved_platform ? saved_platform : "";
  const char* saved_display = std::getenv("DISPLAY");
  const std::string display = saved_display ? saved_display : "";
  for (const char* qpa : {"", "xcb"}) {
    setenv("DISPLAY", ":4999", 1);
    if (*qpa != '\0')
      setenv("QT_QPA_PLATFORM", qpa, 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Main({"/S=A"}), 2) << qpa;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), no_display) << qpa;
  }
  EXPECT_EQ(shown, 0);
  if (saved_platform)
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  if (saved_display)
    setenv("DISPLAY", display.c_str(), 1);
  else
    unsetenv("DISPLAY");
}
#endif

TEST_F(MainTest, PasswordComesFromTheEnvironmentOnlyWithoutASwitch) {
  SetEnvironmentText("QT_QPA_PLATFORM", "offscreen");
  int shown = 0;
  SetWindowHost([&] {
    ++shown;
    return 0;
  });
  struct Case {
    std::string environment;
    std::vector<std::string> args;
    std::string password;
  };
  // Text that no ANSI code page holds whole (Latin, Cyrillic, CJK) reaches the login as
  // it was set, as the same text given with /P= does.
  const std::string kWide = "p\xC3\xA4ss-\xD0\xBF\xD0\xB0\xD1\x80-\xE5\xAF\x86";
  for (const Case& c :
       {Case{"from-env", {"/U=sa"}, "from-env"}, Case{kWide, {"/U=sa"}, kWide},
        Case{"from-env", {"/U=sa", "/P=given"}, "given"}, Case{"from-env", {"/U=sa", "/P="}, ""},
        Case{"from-env", {"/S=x"}, ""},
        // A sign-in that takes no password reads none.
        Case{"from-env", {"/U=identity-id", "--authentication=ActiveDirectoryMsi"}, ""},
        Case{"from-env", {"/U=app-id", "--authentication=ActiveDirectoryServicePrincipal"}, "from-env"}}) {
    SetEnvironmentText("VANTOREL_PASSWORD", c.environment);
    EXPECT_EQ(Main(c.args), 0);
    EXPECT_EQ(Options().Password, c.password) << c.args.back();
  }
  EXPECT_EQ(shown, 7);
  SetEnvironmentText("VANTOREL_PASSWORD", std::nullopt);
}

// An unattended run ends the process, so what it read is left to the process's end; a
// window, which may run again, frees it. A window after an unattended run in the same
// process frees again.
TEST_F(MainTest, OnlyAnUnattendedRunLeavesWhatItReadToTheProcessEnd) {
  SetWindowHost([] { return 0; });
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantorel-left-to-end-" + std::to_string(ProcessTag()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::vector<std::string> unattended = {"--snapshot=" + (dir / "missing.json").string(), "--server=X",
                                               "--dir=" + dir.string() + "/", "--db=ALL"};
  struct Case {
    std::vector<std::string> args;
    bool left;
  };
  for (const Case& c : {Case{{"/S=x"}, false}, Case{unattended, true}, Case{{"/S=x"}, false}}) {
    ::testing::internal::CaptureStderr();
    Main(c.args);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CurrentBackendSettings().models_left_to_process_end, c.left) << c.args.back();
  }
  ConfigureBackend(BackendSettings{});
  std::filesystem::remove_all(dir);
}

TEST_F(MainTest, CaptureWithoutAServerIsRefusedAndWritesNothing) {
  const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "no-server.json";
  std::filesystem::remove(out);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"--capture=" + out.string()}), 2);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("--capture needs a server"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A capture through the snapshot backend re-reads the sample: the same databases come back,
// in a file only its owner may read (it holds password hashes).
TEST_F(MainTest, CaptureWritesTheCatalogToAnOwnerOnlySnapshot) {
  const std::filesystem::path out = std::filesystem::path(::testing::TempDir()) / "capture.json";
  std::filesystem::remove(out);
  const std::string sample = std::string(VANTOREL_SOURCE_DIR) + "/examples/sample-server.json";
  ::testing::internal::CaptureStdout();
  const int status = Main({"--snapshot=" + sample, "--server=SAMPLE", "--capture=" + out.string()});
  ::testing::internal::GetCapturedStdout();
  ConfigureBackend(BackendSettings{});
  ReleaseServerConnection();
  ASSERT_EQ(status, 0);
  const serveradmin::Snapshot original = serveradmin::ReadSnapshotFile(sample);
  const serveradmin::Snapshot captured = serveradmin::ReadSnapshotFile(out);
  std::vector<std::string> want, got;
  for (const auto& [name, rows] : original.databases) want.push_back(name);
  for (const auto& [name, rows] : captured.databases) got.push_back(name);
  EXPECT_EQ(got, want);
  EXPECT_EQ(captured.server.size(), original.server.size());
#if !defined(_WIN32)
  if (testing::AccessListsAreKept()) {  // not under wine
    EXPECT_EQ(testing::WhyNotOwnerOnly(out), "");
  }
#endif
}

#if defined(__linux__)
// A process that holds a password writes no core dump (it would carry the password); one
// that holds none stays as it was. After an unattended run the options keep no password.
TEST_F(MainTest, APasswordMakesTheProcessNonDumpableAndIsWipedAfterTheRun) {
  const std::string sample = std::string(VANTOREL_SOURCE_DIR) + "/examples/sample-server.json";
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "vantorel-dumpable";
  struct Case {
    std::vector<std::string> login;
    int dumpable;
  };
  const Case cases[] = {{{}, 1}, {{"/U=sa", "/P=sample-sa"}, 0}, {{"--user=sa", "--password=sample-sa"}, 0}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
      std::vector<std::string> args = {"--snapshot=" + sample, "/S=SAMPLE", "--bg", "--dir=" + dir.string()};
      args.insert(args.end(), c.login.begin(), c.login.end());
      ::freopen("/dev/null", "w", stderr);
      const int status = Main(args);
      const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
      ::_exit(status > 2 ? 9 : (Options().Password.empty() ? 0 : 4) + dumpable);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.dumpable)
        << (c.login.empty() ? "trusted" : c.login.back()) << ": 1 dumpable, +4 a password left in the options";
  }
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace vantorel

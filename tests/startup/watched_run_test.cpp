// The program run as a DBA runs it: through a pseudo-terminal (the progress line drawn
// and cleared, the summary), into a pipe and into a file (stderr exactly as without a
// progress line), with --progress=always, --summary and --report.
#include <gtest/gtest.h>

#if !defined(_WIN32) && defined(VANTOREL_PROGRAM)

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel {
namespace {

// Suites of two builds may run side by side: each process gets directories of its own.
unsigned ProcessTag() {
  static const unsigned tag = std::random_device{}();
  return tag;
}

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string err;  // what the program wrote on stderr (on a terminal: stdout too)
};

std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

int ExitStatus(pid_t pid) {
  int w = 0;
  while (waitpid(pid, &w, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
}

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // end, or EIO once the terminal's other side has closed
    }
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class WatchedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vantorel_watched_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(ProcessTag()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {VANTOREL_PROGRAM,
                                     "--snapshot=" VANTOREL_SOURCE_DIR "/examples/sample-server.json",
                                     "-S",
                                     "SAMPLE",
                                     "-o",
                                     dir.string() + "/",
                                     "-d",
                                     "ALL",
                                     "--dba=ALL"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // The run with stderr on a pseudo-terminal `columns` wide.
  Ran InTerminal(std::vector<std::string> extra, int columns = 100) {
    std::vector<std::string> args = Args(std::move(extra));
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      std::vector<char*> argv = Argv(args);
      execv(argv[0], argv.data());
      _exit(127);
    }
    Ran r;
    r.err = ReadAll(master);
    close(master);
    r.status = ExitStatus(pid);
    return r;
  }

  // The run with stderr into a pipe, or into `file` when one is given.
  Ran Redirected(std::vector<std::string> extra, const fs::path& file = {}) {
    std::vector<std::string> args = Args(std::move(extra));
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      const int target = file.empty() ? fds[1] : open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(target, STDERR_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      close(fds[0]);
      std::vector<char*> argv = Argv(args);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    Ran r;
    r.err = ReadAll(fds[0]);
    close(fds[0]);
    r.status = ExitStatus(pid);
    if (!file.empty()) r.err = ReadFile(file);
    return r;
  }

  fs::path LogFile() const {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().ends_with(".SAMPLE_Log.txt")) return e.path();
    }
    return {};
  }

  fs::path dir;
};

// The sample server's run ends with one error (a DTS package of a version it cannot save).
constexpr const char* kOutcomeStart = "vantorel: the run on SAMPLE finished with 1 error";

TEST_F(WatchedRunTest, OnATerminalTheLineIsDrawnAndClearedBeforeTheOutcomeAndTheSummaryFollows) {
  const Ran r = InTerminal({});
  EXPECT_EQ(r.status, 2);
  const size_t drawn = r.err.find("\rconnecting  SAMPLE");
  ASSERT_NE(drawn, std::string::npos) << r.err;
  // The line is wiped (spaces over it, back to the start) right before the outcome's line.
  const std::regex cleared("\r +\r" + std::string(kOutcomeStart));
  EXPECT_TRUE(std::regex_search(r.err, cleared)) << r.err;
  const size_t outcome = r.err.find(kOutcomeStart);
  EXPECT_LT(drawn, outcome);
  EXPECT_EQ(r.err.find('\r', outcome), r.err.find("\r\n", outcome)) << "no redraw after the outcome";
  EXPECT_NE(r.err.find("Summary of SAMPLE: ready with errors", outcome), std::string::npos) << r.err;
  // No progress line as wide as the terminal.
  std::string line;
  for (char c : r.err) {
    if (c == '\r' || c == '\n') {
      if (line.find(" files  ") != std::string::npos && line.rfind("vantorel:", 0) != 0) {
        EXPECT_LT(line.size(), 100u) << line;
      }
      line.clear();
    } else {
      line += c;
    }
  }
}

TEST_F(WatchedRunTest, IntoAPipeOrAFileStderrIsTheOutcomeAloneByteForByte) {
  const Ran pipe_run = Redirected({});
  const Ran file_run = Redirected({}, dir / "stderr.txt");
  const Ran never = Redirected({"--progress=never"});
  const Ran never_terminal = InTerminal({"--progress=never"});
  EXPECT_EQ(pipe_run.status, 2);
  EXPECT_EQ(file_run.status, 2);
  EXPECT_EQ(never.status, 2);
  EXPECT_EQ(pipe_run.err.rfind(kOutcomeStart, 0), 0u) << pipe_run.err;
  EXPECT_EQ(std::count(pipe_run.err.begin(), pipe_run.err.end(), '\n'), 1) << pipe_run.err;
  EXPECT_EQ(pipe_run.err.find('\r'), std::string::npos);
  EXPECT_EQ(file_run.err, pipe_run.err);
  EXPECT_EQ(never.err, pipe_run.err);
  // On a terminal, never draws no line; the summary is still shown there.
  EXPECT_EQ(never_terminal.err.find("\rconnecting"), std::string::npos) << never_terminal.err;
  EXPECT_EQ(never_terminal.err.rfind(kOutcomeStart, 0), 0u) << never_terminal.err;
}

TEST_F(WatchedRunTest, AlwaysPrintsPlainLinesOnePerDatabaseAndPhase) {
  const Ran r = Redirected({"--progress=always"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.err);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "vantorel: connecting  SAMPLE  0 files  0:00");
  EXPECT_EQ(lines.back().rfind(kOutcomeStart, 0), 0u) << lines.back();
  for (const char* db : {"master", "tempdb", "model", "msdb", "pubs", "Sales"}) {
    int catalog = 0;
    int scripting = 0;
    for (const std::string& l : lines) {
      catalog += l.rfind(std::string("vantorel: reading the catalog  SAMPLE/") + db + "  ", 0) == 0;
      scripting +=
          l.find(std::string("  SAMPLE/") + db + "  ") != std::string::npos && l.rfind("vantorel: scripting ", 0) == 0;
    }
    EXPECT_EQ(catalog, 1) << db << "\n" << r.err;
    EXPECT_EQ(scripting, 1) << db << "\n" << r.err;
  }
}

// The summary's figures are the log's counts: every kind of every database, the
// server-level sections and the errors.
TEST_F(WatchedRunTest, TheSummarysFiguresAreTheLogsCounts) {
  const Ran r = Redirected({"--summary"});
  ASSERT_EQ(r.status, 2);
  const std::string log = ReadFile(LogFile());
  ASSERT_FALSE(log.empty());

  // The log: "- Generating T-SQL code for Database n: NAME", then "  * N KIND scripted.".
  std::map<std::pair<std::string, std::string>, long> logged;
  int log_errors = 0;
  {
    std::istringstream in(log);
    std::string database;
    const std::regex db_line(R"(\t- Generating T-SQL code for Database \d+: (.*)$)");
    const std::regex count_line(R"(\t  \* (\d+) (.*) scripted\.$)");
    const std::regex server_count(R"(\t\* (\d+) (Server Logins|Backup Devices|SQL Agent Jobs) scripted\.$)");
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      std::smatch m;
      if (std::regex_search(l, m, db_line)) database = m[1];
      if (std::regex_search(l, m, count_line)) logged[{database, m[2]}] = std::stol(m[1]);
      if (std::regex_search(l, m, server_count)) {
        const std::string kind = m[2] == "Server Logins"    ? "Logins"
                                 : m[2] == "Backup Devices" ? "Backup devices"
                                                            : "Jobs";
        logged[{"", kind}] = std::stol(m[1]);
      }
      log_errors += l.find("\tError: ") != std::string::npos;
    }
  }
  // The summary: a "Database NAME" (or "Server NAME") table of rows "  KIND  objects ...".
  std::map<std::pair<std::string, std::string>, long> summarized;
  long total_objects = -1;
  long total_errors = -1;
  {
    std::istringstream in(r.err);
    std::string database;
    const std::regex row(R"(^  (.*?) +([\d,]+) +([\d,]+) +(\d+) +([\d,]+)(  .*)?$)");
    const std::regex total(R"(^Total: ([\d,]+) objects, .* (\d+) errors?; log )");
    for (std::string l; std::getline(in, l);) {
      std::smatch m;
      if (l.rfind("Database ", 0) == 0) database = l.substr(9, l.find("  ") - 9);
      if (l.rfind("Server ", 0) == 0) database = "";
      if (std::regex_match(l, m, row) && m[1] != "total") {
        std::string n = m[2];
        n.erase(std::remove(n.begin(), n.end(), ','), n.end());
        summarized[{database, m[1]}] = std::stol(n);
      }
      if (std::regex_search(l, m, total)) {
        std::string n = m[1];
        n.erase(std::remove(n.begin(), n.end(), ','), n.end());
        total_objects = std::stol(n);
        total_errors = std::stol(m[2]);
      }
    }
  }
  long logged_total = 0;
  for (const auto& [key, count] : logged) {
    logged_total += count;
    const auto it = summarized.find(key);
    if (count == 0 && it == summarized.end()) continue;  // a kind with nothing is left out
    ASSERT_NE(it, summarized.end()) << key.first << " " << key.second << "\n" << r.err;
    EXPECT_EQ(it->second, count) << key.first << " " << key.second;
  }
  EXPECT_GT(logged_total, 0);
  EXPECT_EQ(log_errors, 1);
  EXPECT_EQ(total_errors, log_errors) << r.err;
  // Operators and alerts and the DTS packages are counted in the log on lines of their own.
  const long alerts = summarized[{"", "Operators and alerts"}];
  const long packages = summarized[{"", "DTS packages"}];
  EXPECT_EQ(total_objects, logged_total + alerts + packages);
  EXPECT_EQ(alerts, 6) << "2 operators and 4 alerts";
}

TEST_F(WatchedRunTest, TheReportPageShowsTheRunAndChangesNeitherStatusNorLog) {
  const Ran plain = Redirected({});
  const std::string plain_log = ReadFile(LogFile());
  const fs::path page = dir / "morning.html";
  const Ran reported = Redirected({"--report=" + page.string()});
  EXPECT_EQ(reported.status, plain.status);
  EXPECT_EQ(reported.err, plain.err);
  // The same lines, but for the times of day they carry.
  const std::regex stamp(R"(\d\d:\d\d:\d\d)");
  EXPECT_EQ(std::regex_replace(ReadFile(LogFile()), stamp, "T"), std::regex_replace(plain_log, stamp, "T"));
  const std::string html = ReadFile(page);
  for (const char* needle : {"<!DOCTYPE html>", "SAMPLE", "ready with errors", "master", "tempdb", "model", "msdb",
                             "pubs", "Sales", "Error: 0x80030002", "<svg"})
    EXPECT_NE(html.find(needle), std::string::npos) << needle;
  EXPECT_EQ(fs::status(page).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

}  // namespace
}  // namespace vantorel

#endif  // !_WIN32 && VANTOREL_PROGRAM

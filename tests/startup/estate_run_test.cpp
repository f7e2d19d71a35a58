// The estate run of the real program over snapshot servers: each server's files are
// those of its own single run, byte for byte; the summary, the exit status, the lines
// on stderr; a password of the list shows nowhere; a shard takes its slice.
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "base/child_process.h"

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
  std::string out;
  std::string err;
};

Ran RunProgram(const std::vector<std::string>& args) {
  ChildProcess child(VANTOREL_PROGRAM, args, "");
  std::optional<int> status;
  while (!(status = child.Poll())) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return Ran{*status, child.Output(), child.Errors()};
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files of a directory by name; a log's lines without their time of day.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string text = ReadFile(e.path());
    if (e.path().string().ends_with("_Log.txt"))
      text = std::regex_replace(text, std::regex("\\d\\d:\\d\\d:\\d\\d"), "T");
    files[e.path().filename().string()] = text;
  }
  return files;
}

class EstateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("vantorel-estate-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(ProcessTag()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    snapshot_ = std::string(VANTOREL_SOURCE_DIR) + "/examples/sample-server.json";
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return (root_ / name).string();
  }
  std::string WriteList(const std::string& text) {
    const fs::path p = root_ / "servers.txt";
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  fs::path root_;
  std::string snapshot_;
};

TEST_F(EstateRunTest, EachServerWritesWhatItsSingleRunWrites) {
  const std::string list = WriteList(
      "# three servers and a broken line\n"
      "--server=ALPHA --dir=" +
      Dir("estate/a") +
      " --db=USER --dba=ALL\n"
      "\n"
      "/S=BETA /DB=pubs /U=app_user -o " +
      Dir("estate/b") +
      " --password=sample-app\n"
      "--server=GAMMA --bogus --password=sekrit-Pw-77\n"
      "--server=DELTA --dir=" +
      (root_ / "missing").string() + " --db=USER\n");
  const Ran estate = RunProgram({"--snapshot=" + snapshot_, "--servers=" + list, "--parallel=2"});
  const Ran alpha =
      RunProgram({"--snapshot=" + snapshot_, "--server=ALPHA", "--dir=" + Dir("single/a"), "--db=USER", "--dba=ALL"});
  const Ran beta = RunProgram(
      {"--snapshot=" + snapshot_, "/S=BETA /DB=pubs /U=app_user", "-o", Dir("single/b"), "--password=sample-app"});
  EXPECT_EQ(alpha.status, 2);  // the sample's damaged package
  EXPECT_EQ(beta.status, 0);

  const auto single_a = Contents(root_ / "single/a");
  const auto single_b = Contents(root_ / "single/b");
  ASSERT_GT(single_a.size(), 10u);
  ASSERT_GT(single_b.size(), 5u);
  EXPECT_EQ(Contents(root_ / "estate/a"), single_a);
  EXPECT_EQ(Contents(root_ / "estate/b"), single_b);
  EXPECT_FALSE(fs::exists(root_ / "missing"));

  // One summary line per server, in the list's order; the worst status is DELTA's 1.
  EXPECT_EQ(estate.status, 1);
  std::istringstream lines(estate.out);
  std::vector<std::string> summary;
  for (std::string line; std::getline(lines, line);) summary.push_back(line);
  ASSERT_EQ(summary.size(), 4u) << estate.out;
  const std::string dated = "\\d{8}";
  EXPECT_TRUE(
      std::regex_match(summary[0], std::regex("ALPHA\tstatus 2\t" + std::to_string(single_a.size() - 1) +
                                              " files\t\\d+\\.\\d\\d s\t.*/estate/a/" + dated + "\\.ALPHA_Log\\.txt")))
      << summary[0];
  EXPECT_TRUE(
      std::regex_match(summary[1], std::regex("BETA\tstatus 0\t" + std::to_string(single_b.size() - 1) +
                                              " files\t\\d+\\.\\d\\d s\t.*/estate/b/" + dated + "\\.BETA_Log\\.txt")))
      << summary[1];
  EXPECT_EQ(summary[2], "GAMMA\tstatus 2\t0 files\t0.00 s\tno log");
  EXPECT_TRUE(std::regex_match(summary[3], std::regex("DELTA\tstatus 1\t0 files\t\\d+\\.\\d\\d s\tno log")))
      << summary[3];

  // stderr: the broken line by its number, each server's own lines behind its name.
  EXPECT_NE(estate.err.find("servers.txt line 5: unknown option --bogus"), std::string::npos) << estate.err;
  EXPECT_NE(estate.err.find("ALPHA: vantorel: the run on ALPHA finished with 1 error"), std::string::npos)
      << estate.err;
  EXPECT_NE(estate.err.find("DELTA: vantorel: the output directory"), std::string::npos) << estate.err;
  EXPECT_EQ(estate.err.find("BETA:"), std::string::npos) << estate.err;
  EXPECT_EQ(estate.err.find('\x1b'), std::string::npos) << "no terminal, no running lines";

  // The passwords of the list are in no output and no file but the list.
  for (const char* password : {"sample-app", "sekrit-Pw-77"}) {
    EXPECT_EQ(estate.out.find(password), std::string::npos);
    EXPECT_EQ(estate.err.find(password), std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_regular_file() && e.path().filename() != "servers.txt") {
        EXPECT_EQ(ReadFile(e.path()).find(password), std::string::npos) << e.path();
      }
    }
  }
}

// The command line's switches are each line's defaults, which a line replaces.
TEST_F(EstateRunTest, CommandLineGivesDefaultsThatALineReplaces) {
  const std::string list = WriteList("--server=ONE\n--server=TWO --dir=" + Dir("two") + "\n");
  const Ran estate = RunProgram({"--snapshot", snapshot_, "--dir=" + Dir("shared"), "--db=pubs", "--servers", list});
  EXPECT_EQ(estate.status, 0) << estate.err;
  auto names = [](const std::map<std::string, std::string>& files) {
    std::string all;
    for (const auto& [name, text] : files) all += name.substr(9) + " ";
    return all;
  };
  EXPECT_EQ(names(Contents(root_ / "shared")).find("TWO"), std::string::npos);
  EXPECT_NE(names(Contents(root_ / "shared")).find("ONE_Log.txt"), std::string::npos);
  EXPECT_NE(names(Contents(root_ / "two")).find("TWO_Log.txt"), std::string::npos);
  EXPECT_NE(names(Contents(root_ / "two")).find("pubs_Tables.sql"), std::string::npos);
}

// Two servers writing the same file is reported, not passed over.
TEST_F(EstateRunTest, ServersThatWriteTheSameFileAreReported) {
  const std::string list = WriteList("--server=ONE\n--server=TWO\n");
  const Ran estate = RunProgram(
      {"--snapshot=" + snapshot_, "--dir=" + Dir("shared"), "--db=pubs", "--servers=" + list, "--parallel=1"});
  EXPECT_EQ(estate.status, 2);
  EXPECT_NE(estate.err.find("ONE (line 1) and TWO (line 2) both wrote "), std::string::npos) << estate.err;
  EXPECT_NE(estate.err.find("pubs_Tables.sql; give each server its own output directory"), std::string::npos);
}

TEST_F(EstateRunTest, ShardTakesItsSliceOfTheList) {
  std::string text;
  for (int i = 1; i <= 5; ++i)
    text += "--server=S" + std::to_string(i) + " --dir=" + Dir("s" + std::to_string(i)) + "\n";
  const std::string list = WriteList(text);
  const Ran estate = RunProgram({"--snapshot=" + snapshot_, "--db=pubs", "--servers=" + list, "--shard=2/2"});
  EXPECT_EQ(estate.status, 0) << estate.err;
  EXPECT_TRUE(std::regex_search(estate.out, std::regex("^S2\t.*\nS4\t[^\n]*\n$"))) << estate.out;
  EXPECT_TRUE(Contents(root_ / "s1").empty());
  EXPECT_FALSE(Contents(root_ / "s4").empty());
}

// One report page for the whole estate, written by the estate run: a section per server
// with its status, the durations' chart, and with --changes what changed on each.
TEST_F(EstateRunTest, ReportPageShowsEveryServerAndWhatChangedOnEach) {
  const std::string list = WriteList("--server=ONE --dir=" + Dir("one") + "\n--server=TWO --dir=" + Dir("two") +
                                     "\n--server=GONE --dir=" + (root_ / "missing").string() + "\n");
  const std::string page = (root_ / "estate.html").string();
  const std::vector<std::string> args = {"--snapshot=" + snapshot_, "--db=pubs", "--servers=" + list, "--changes",
                                         "--report=" + page};
  const Ran first = RunProgram(args);
  EXPECT_EQ(first.status, 1);  // GONE's directory is missing
  std::string html = ReadFile(page);
  for (const char* needle :
       {"<svg", "<h2>ONE <span class=\"status ok\">ready</span>", "<h2>TWO <span class=\"status ok\">ready</span>",
        "<h2>GONE <span class=\"status bad\">not started</span>", "Changes: no earlier run to compare with."})
    EXPECT_NE(html.find(needle), std::string::npos) << needle;

  // Last week's files, and a second run.
  for (const char* d : {"one", "two"}) {
    for (const auto& e : fs::directory_iterator(root_ / d)) {
      const std::string name = e.path().filename().string();
      fs::rename(e.path(), e.path().parent_path() / ("20000101." + name.substr(9)));
    }
  }
  const Ran second = RunProgram(args);
  EXPECT_EQ(second.status, first.status);
  html = ReadFile(page);
  size_t compared = 0;
  for (size_t at = html.find("Changes since 20000101: 0 added, 0 removed, 0 changed"); at != std::string::npos;
       at = html.find("Changes since 20000101", at + 1))
    ++compared;
  EXPECT_EQ(compared, 2u) << html;
  // The summary lines are as without the page; the changes file counts among the files.
  std::istringstream lines(second.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_TRUE(std::regex_match(line, std::regex("ONE\tstatus 0\t10 files\t.*"))) << line;
}

TEST_F(EstateRunTest, ListThatCannotBeUsedEndsAtOnce) {
  const Ran missing = RunProgram({"--servers=" + (root_ / "nope.txt").string(), "--db=pubs"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot be read: there is no such file"), std::string::npos) << missing.err;
  const Ran empty = RunProgram({"--servers=" + WriteList("# none yet\n")});
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.err.find("names no server"), std::string::npos) << empty.err;
  const Ran with_capture = RunProgram({"--servers=" + WriteList("--server=A\n"), "--capture=x.json"});
  EXPECT_EQ(with_capture.status, 2);
  // The switch of a server's own process is given alone.
  const Ran stray = RunProgram({"--switches-from-stdin", "--server=A"});
  EXPECT_EQ(stray.status, 2);
  EXPECT_EQ(stray.out, "");
}

#if !defined(_WIN32)
// What a DBA who started the estate run by hand sees on the terminal (stdout and stderr
// both): a line per running server, redrawn; each ends as its summary line above the
// others; at the end the running lines are gone and the summary follows as into a pipe.
Ran InTerminal(std::vector<std::string> args) {
  args.insert(args.begin(), VANTOREL_PROGRAM);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 120;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ran r;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      r.out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(master);
  int w = 0;
  while (waitpid(pid, &w, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return r;
}

TEST_F(EstateRunTest, OnATerminalEachRunningServerHasALineUntilItEnds) {
  // Servers large enough to be seen at work.
  const std::string big = (root_ / "big.json").string();
  ASSERT_EQ(RunChildProcess({VANTOREL_SAMPLE_BUILDER, "--big", "10000", "100", "100", big}, "").exit_code, 0);
  std::string text;
  for (int i = 1; i <= 3; ++i)
    text += "--server=S" + std::to_string(i) + " --dir=" + Dir("s" + std::to_string(i)) + "\n";
  const std::string list = WriteList(text);
  const Ran shown = InTerminal({"--snapshot=" + big, "--db=USER", "--servers=" + list, "--parallel=3"});
  EXPECT_EQ(shown.status, 0) << shown.out;
  const std::string& screen = shown.out;  // the terminal turns each "\n" into "\r\n"
  const std::string erase = "\r\x1b[J";
  ASSERT_NE(screen.find(erase), std::string::npos) << screen;
  for (int i = 1; i <= 3; ++i) {
    const std::string s = "S" + std::to_string(i);
    const size_t running = screen.find(s + "  ");
    const size_t ended = screen.find(s + "\tstatus 0\t");
    ASSERT_NE(running, std::string::npos) << screen;
    ASSERT_NE(ended, std::string::npos) << screen;
    EXPECT_LT(running, ended);
  }
  // Where they are: the database and its objects done of those known.
  EXPECT_TRUE(std::regex_search(screen, std::regex("S[123]  (reading the catalog|scripting) Big"))) << screen;
  // After the last erase no running line is left: the summary lines of the servers that
  // ended last, then stdout's, one per server in the list's order, as into a pipe.
  const std::string tail = screen.substr(screen.rfind(erase) + erase.size());
  EXPECT_TRUE(std::regex_match(tail, std::regex("(S\\d\tstatus 0\t[^\n]*\r\n)*")));
  EXPECT_TRUE(
      std::regex_search(tail, std::regex("S1\tstatus 0\t[^\n]*\r\nS2\tstatus 0\t[^\n]*\r\nS3\tstatus 0\t[^\n]*\r\n$")))
      << tail;

  // --progress=never: the summary alone.
  const Ran plain = InTerminal({"--snapshot=" + big, "--db=USER", "--servers=" + list, "--progress=never"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_TRUE(std::regex_match(plain.out,
                               std::regex("S1\tstatus 0\t[^\n]*\r\nS2\tstatus 0\t[^\n]*\r\nS3\tstatus 0\t[^\n]*\r\n")))
      << plain.out;
}
#endif

}  // namespace
}  // namespace vantorel

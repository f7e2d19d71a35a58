// Running a program with an argument vector: each argument arrives as given, with no
// shell between.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "base/child_process.h"
#include "base/error.h"

namespace vantorel {
namespace {

TEST(WindowsCommandLineTest, ReadsBackAsTheSameArguments) {
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"git", "add"}, "git add"},
      {{"git", ""}, "git \"\""},
      {{"git", "a b"}, "git \"a b\""},
      {{"git", "say \"hi\""}, "git \"say \\\"hi\\\"\""},
      {{"git", "C:\\dir\\"}, "git C:\\dir\\"},
      {{"git", "C:\\my dir\\"}, "git \"C:\\my dir\\\\\""},
      {{"git", "a\\\"b"}, "git \"a\\\\\\\"b\""},
      {{"git", "x & del *"}, "git \"x & del *\""},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsCommandLine(c.argv), c.line) << c.line;
}

#if !defined(_WIN32)
TEST(ChildProcessTest, ArgumentsArriveWholeAndNothingIsExpanded) {
  const ChildResult r = RunChildProcess({"printf", "%s|", "a b", "$(id)", "*", "; echo x", ""}, "/");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "a b|$(id)|*|; echo x||");
}

TEST(ChildProcessTest, TheExitStatusTheDirectoryAndAProgramThatIsMissing) {
  EXPECT_EQ(RunChildProcess({"false"}, "").exit_code, 1);
  EXPECT_EQ(RunChildProcess({"pwd"}, "/tmp").output, "/tmp\n");
  EXPECT_THROW(RunChildProcess({"no-such-program-of-vantorel"}, ""), VError);
  EXPECT_THROW(RunChildProcess({"pwd"}, "/no/such/directory"), VError);
  EXPECT_THROW(RunChildProcess({}, ""), VError);
}

// What a child writes can be read while it runs, without moving where it writes: what
// was read then and what is read after its end are its whole output, once each.
TEST(ChildProcessTest, OutputReadWhileItRunsLeavesTheOutputWhole) {
  ChildProcess child("/bin/sh", {"-c", "printf first; sleep 0.3; printf second; printf ' err' >&2"}, "");
  std::string seen;
  std::optional<int> status;
  while (!(status = child.Poll())) {
    seen += child.NewOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  seen += child.NewOutput();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(child.Output(), "firstsecond");
  EXPECT_EQ(seen, "firstsecond");
  EXPECT_EQ(child.Errors(), " err");
  EXPECT_EQ(child.NewOutput(), "");
}
#endif

}  // namespace
}  // namespace vantorel

// The activity log: lines, the log file, and what the log box shows.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/encoding.h"
#include "log/activity_log.h"
#include "support/owner_only.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class RecordingSink : public LogDisplaySink {
 public:
  void OnLogLine(std::string_view text, std::string_view line) override {
    texts.emplace_back(text);
    lines.emplace_back(line);
  }
  void OnLogCleared() override { ++cleared; }
  std::vector<std::string> texts, lines;
  int cleared = 0;
};

// 15 March 2024, 09:05:33 local time.
SystemTime FixedTime() {
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 9;
  tm.tm_min = 5;
  tm.tm_sec = 33;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vantorel_log_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  ActivityLog log_{FixedTime};
};

TEST_F(ActivityLogTest, LinesCarryTheTimestampATabAndCrLf) {
  EXPECT_EQ(log_.Message("Ready."), "Ready.");
  log_.Message("");
  log_.Message("two\r\nlines");
  EXPECT_EQ(log_.Text(),
            "20240315 09:05:33\tReady.\r\n"
            "20240315 09:05:33\t\r\n"
            "20240315 09:05:33\ttwo\r\nlines\r\n");
}

TEST_F(ActivityLogTest, SaveWritesTheLogAndOneMoreLineBreakReplacingTheFile) {
  const std::string path = (dir_ / "run_Log.txt").string();
  EXPECT_TRUE(log_.Save(path));
  EXPECT_EQ(ReadFile(path), "\r\n");
  log_.Message("first");
  log_.Message("second");
  log_.Save(path);
  EXPECT_EQ(ReadFile(path), "20240315 09:05:33\tfirst\r\n20240315 09:05:33\tsecond\r\n\r\n");
  log_.Clear();
  log_.Message("after clearing");
  log_.Save(path);
  EXPECT_EQ(ReadFile(path), "20240315 09:05:33\tafter clearing\r\n\r\n");
}

TEST_F(ActivityLogTest, ALogTheCodePageCannotHoldIsSavedAsUtf8) {
#if defined(_WIN32)
  SetCodePageForTesting("1252");
#else
  SetCodePageForTesting("CP1252");
#endif
  const std::string path = (dir_ / "run_Log.txt").string();
  log_.Message("- Generating T-SQL code for View 1: Auftr\xC3\xA4ge");
  log_.Save(path);
  EXPECT_EQ(ReadFile(path), "20240315 09:05:33\t- Generating T-SQL code for View 1: Auftr\xE4ge\r\n\r\n");
  log_.Message("- Generating T-SQL code for View 2: \xCE\xA0\xCF\x89");
  log_.Save(path);
  SetCodePageForTesting("");
  EXPECT_EQ(ReadFile(path),
            "\xEF\xBB\xBF"
            "20240315 09:05:33\t- Generating T-SQL code for View 1: Auftr\xC3\xA4ge\r\n"
            "20240315 09:05:33\t- Generating T-SQL code for View 2: \xCE\xA0\xCF\x89\r\n\r\n");
}

TEST_F(ActivityLogTest, TheLogFileIsItsOwnersOnly) {
  const fs::path path = dir_ / "run_Log.txt";
  { std::ofstream(path) << "an earlier run's log"; }
  fs::permissions(path, fs::perms::all, fs::perm_options::add);
  log_.Message("Ready.");
  EXPECT_TRUE(log_.Save(path.string()));
  EXPECT_EQ(ReadFile(path), "20240315 09:05:33\tReady.\r\n\r\n");
  if (!testing::AccessListsAreKept()) GTEST_SKIP() << "wine keeps no access lists: checked on Windows";
  EXPECT_EQ(testing::WhyNotOwnerOnly(path), "");
}

TEST_F(ActivityLogTest, SaveFailuresAreSilentAndLeaveTheLogAlone) {
  log_.Message("kept");
  const std::string before = log_.Text();
  EXPECT_FALSE(log_.Save(""));
  EXPECT_FALSE(log_.Save((dir_ / "missing" / "x.txt").string()));
  EXPECT_FALSE(log_.Save(dir_.string()));  // a directory
  EXPECT_EQ(log_.Text(), before);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(ActivityLogTest, TheSinkSeesEveryLineOnlyWhileAttached) {
  RecordingSink sink;
  log_.Message("before");
  log_.SetDisplay(&sink);
  log_.Message("shown");
  log_.Clear();
  log_.SetDisplay(nullptr);
  log_.Message("not shown");
  log_.Clear();
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "shown");
  EXPECT_EQ(sink.lines[0], "20240315 09:05:33\tshown\r\n");
  EXPECT_EQ(sink.cleared, 1);
}

TEST(ProcessLog, TheUsualNamesWorkOnTheOneLogOfTheProcess) {
  ClearLogText();
  SetLogFilePath("run_Log.txt");
  EXPECT_EQ(LogMessage("Ready."), "Ready.");
  EXPECT_EQ(&LogText(), &ProcessLog().Text());
  EXPECT_NE(LogText().find("\tReady.\r\n"), std::string::npos);
  EXPECT_EQ(ProcessLog().FilePath(), "run_Log.txt");
  ClearLogText();
  SetLogFilePath({});
  EXPECT_TRUE(ProcessLog().Text().empty());
}

TEST(LogBoxText, KeepsTheNewestPartFromALineBoundary) {
  struct Case {
    std::string log;
    std::string expected;
  };
  const std::string line = std::string(98, 'x') + "\r\n";  // 100 characters
  std::string exactly;
  for (int i = 0; i < 300; ++i) exactly += line;  // 30000
  const std::string one_more = "y" + exactly;     // 30001: the first line is cut away
  const std::string newest_long = std::string(10, 'a') + "\r\n" + std::string(29996, 'b') + "\r\n";
  const std::string newest_too_long = std::string(10, 'a') + "\r\n" + std::string(29997, 'b') + "\r\n";
  const Case cases[] = {
      {"", ""},
      {exactly, exactly},
      {one_more, exactly.substr(100)},
      // A newest line of 29996 characters plus CR LF: the box starts with it.
      {newest_long, std::string(29996, 'b') + "\r\n"},
      // 29997 characters or more: the only CR LF in the window is the last; the box is empty.
      {newest_too_long, ""},
  };
  for (const Case& c : cases) {
    const std::string_view box = LogBoxText(c.log);
    EXPECT_EQ(box.size(), c.expected.size());
    EXPECT_TRUE(box == c.expected);
    EXPECT_LE(box.size(), kLogBoxLimit);
  }
}

}  // namespace
}  // namespace vantorel

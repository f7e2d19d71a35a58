// The activity log: lines, the log file, and what the log box shows.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "log/activity_log.h"
#include "startup/startup_options.h"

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

class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 15 March 2024, 09:05:33 local time.
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 33;
    tm.tm_isdst = -1;
    const auto t = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    SetClockForTesting([t] { return t; });
    ClearLogText();
    MutableStartupOptions() = {};
    dir_ = fs::temp_directory_path() /
           ("vantorel_log_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    SetLogDisplaySink(nullptr);
    SetClockForTesting({});
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(ActivityLogTest, LinesCarryTheTimestampATabAndCrLf) {
  EXPECT_EQ(LogMessage("Ready."), "Ready.");
  LogMessage("");
  LogMessage("two\r\nlines");
  EXPECT_EQ(LogText(),
            "20240315 09:05:33\tReady.\r\n"
            "20240315 09:05:33\t\r\n"
            "20240315 09:05:33\ttwo\r\nlines\r\n");
}

TEST_F(ActivityLogTest, SaveWritesTheLogAndOneMoreLineBreakReplacingTheFile) {
  const std::string path = (dir_ / "run_Log.txt").string();
  SaveLog(path);
  EXPECT_EQ(ReadFile(path), "\r\n");
  LogMessage("first");
  LogMessage("second");
  SaveLog(path);
  EXPECT_EQ(ReadFile(path), "20240315 09:05:33\tfirst\r\n20240315 09:05:33\tsecond\r\n\r\n");
  ClearLogText();
  LogMessage("after clearing");
  SaveLog(path);
  EXPECT_EQ(ReadFile(path), "20240315 09:05:33\tafter clearing\r\n\r\n");
}

TEST_F(ActivityLogTest, SaveFailuresAreSilentAndLeaveTheLogAlone) {
  LogMessage("kept");
  const std::string before = LogText();
  SaveLog("");
  SaveLog((dir_ / "missing" / "x.txt").string());
  SaveLog(dir_.string());  // a directory
  EXPECT_EQ(LogText(), before);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(ActivityLogTest, TheSinkSeesEveryLineOnlyInInteractiveMode) {
  RecordingSink sink;
  SetLogDisplaySink(&sink);
  LogMessage("shown");
  MutableStartupOptions().Unattended = true;
  LogMessage("not shown");
  ClearLogText();
  MutableStartupOptions().Unattended = false;
  ClearLogText();
  ASSERT_EQ(sink.texts.size(), 1u);
  EXPECT_EQ(sink.texts[0], "shown");
  EXPECT_EQ(sink.lines[0], "20240315 09:05:33\tshown\r\n");
  EXPECT_EQ(sink.cleared, 1);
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

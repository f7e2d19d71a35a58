// The estate run on a terminal: the running servers' lines redrawn in place, the lines
// that stay printed above them; where a server's process tells it is, and back.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/estate_board.h"
#include "startup/estate_member.h"

namespace vantorel {
namespace {

using ::testing::ElementsAre;

TEST(EstateBoard, RedrawsTheRunningLinesInPlaceAndPrintsAboveThem) {
  std::ostringstream out;
  {
    EstateBoard board(out, 40, "~");
    board.Show({"ALPHA  starting", "BETA  starting"});
    EXPECT_EQ(out.str(), "ALPHA  starting\nBETA  starting\n");
    out.str("");
    board.Show({"ALPHA  starting", "BETA  starting"});  // the same: nothing drawn
    EXPECT_EQ(out.str(), "");
    board.Show({"ALPHA  scripting pubs Tables  3/10"});
    // Up two lines, cleared below, the one line left.
    EXPECT_EQ(out.str(), "\x1b[2A\r\x1b[JALPHA  scripting pubs Tables  3/10\n");
    out.str("");
    board.Print("BETA\tstatus 0\t12 files\t0.31 s\tno log");
    EXPECT_EQ(out.str(),
              "\x1b[1A\r\x1b[JBETA\tstatus 0\t12 files\t0.31 s\tno log\nALPHA  scripting pubs Tables  3/10\n");
    out.str("");
    // Never as wide as the terminal (a full line would wrap on some), never a control
    // character from a name.
    board.Show({"GAMMA\x1b]0;x\x07  scripting a-database-with-a-very-long-name Tables  1/2"});
    const std::string prefix = "\x1b[1A\r\x1b[J";
    ASSERT_EQ(out.str().substr(0, prefix.size()), prefix);
    const std::string drawn = out.str().substr(prefix.size());
    EXPECT_EQ(drawn.find('\x1b'), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find('\x07'), std::string::npos) << drawn;
    EXPECT_TRUE(drawn.starts_with("GAMMA?]0;x?  ")) << drawn;
    EXPECT_TRUE(drawn.ends_with("1/2\n")) << drawn;
    EXPECT_NE(drawn.find('~'), std::string::npos) << drawn;
    EXPECT_EQ(drawn.size(), 40u) << drawn;  // 39 columns and the line end
    out.str("");
  }
  // Gone when the board is.
  EXPECT_EQ(out.str(), "\x1b[1A\r\x1b[J");
}

TEST(EstateBoard, ClearedBoardPrintsPlainLines) {
  std::ostringstream out;
  EstateBoard board(out, 0, "...");
  board.Print("a line before any server runs");
  board.Clear();
  EXPECT_EQ(out.str(), "a line before any server runs\n");
}

TEST(EstateBoard, RunningLineOfEachState) {
  struct Case {
    std::optional<MemberProgressRecord> progress;
    const char* line;
  };
  const Case cases[] = {
      {std::nullopt, "S1  starting"},
      {MemberProgressRecord{"connecting", "", "", 0, std::nullopt}, "S1  connecting"},
      {MemberProgressRecord{"reading the catalog", "pubs", "", 0, std::nullopt}, "S1  reading the catalog pubs  0/?"},
      {MemberProgressRecord{"scripting", "pubs", "Tables", 120, 560}, "S1  scripting pubs Tables  120/560"},
      {MemberProgressRecord{"server objects", "", "Logins", 0, std::nullopt}, "S1  server objects Logins"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunningLine("S1", c.progress ? &*c.progress : nullptr), c.line);
}

TEST(MemberProgressRecords, LastWholeRecordAmongTheOthers) {
  const MemberProgressRecord first{"scripting", "pubs", "Tables", 3, 10};
  const MemberProgressRecord second{"scripting", "pubs", "Views", 7, std::nullopt};
  std::string text = EncodeProgressRecord(first);
  EXPECT_EQ(LastProgressRecord(text)->section, "Tables");
  text += EncodeProgressRecord(second);
  const std::optional<MemberProgressRecord> last = LastProgressRecord(text);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->state, "scripting");
  EXPECT_EQ(last->database, "pubs");
  EXPECT_EQ(last->section, "Views");
  EXPECT_EQ(last->done, 7);
  EXPECT_FALSE(last->total);
  // A record still being written is not read; nor is one that cannot be.
  const std::string third = EncodeProgressRecord({"scripting", "pubs", "Procs", 9, 12});
  EXPECT_EQ(LastProgressRecord(text + third.substr(0, third.size() - 3))->section, "Views");
  EXPECT_EQ(LastProgressRecord(text + std::string("progress\0x\x1fy\0", 13))->section, "Views");
  EXPECT_FALSE(LastProgressRecord(""));
  // The report at the end is read as before, whatever progress came first.
  const std::string report = text + EncodeMemberReport({"/out/20261222.S_Log.txt", {"/out/a.sql", "/out/b.sql"}, {}});
  const MemberReport decoded = DecodeMemberReport(report);
  EXPECT_EQ(decoded.log_path, "/out/20261222.S_Log.txt");
  EXPECT_THAT(decoded.files, ElementsAre("/out/a.sql", "/out/b.sql"));
  EXPECT_EQ(LastProgressRecord(report)->section, "Views");
}

// A record at each new phase and at most every tenth of a second between them; every
// event reaches the run's own observer first.
TEST(MemberProgressRecords, ToldAtEachPhaseAndAtMostTenTimesASecond) {
  std::chrono::steady_clock::time_point now{};
  RunTally tally("S", [&] { return now; });
  std::ostringstream out;
  MemberProgress progress(tally, tally, out, [&] { return now; });
  auto records = [&] {
    size_t n = 0;
    for (size_t at = out.str().find("progress"); at != std::string::npos; at = out.str().find("progress", at + 1)) ++n;
    return n;
  };
  progress.PhaseStarted(RunPhase::kReadingCatalog, "pubs", "");
  progress.DatabaseStarted("pubs");
  progress.ObjectsKnown(10);
  EXPECT_EQ(records(), 3u);
  progress.PhaseStarted(RunPhase::kScripting, "pubs", "Tables");
  progress.ObjectsScripted("Tables", 1);
  now += std::chrono::milliseconds(50);
  progress.ObjectsScripted("Tables", 1);
  EXPECT_EQ(records(), 4u);
  now += std::chrono::milliseconds(60);
  progress.ObjectsScripted("Tables", 1);
  EXPECT_EQ(records(), 5u);
  EXPECT_EQ(tally.DatabaseDone(), 3);
  const std::optional<MemberProgressRecord> last = LastProgressRecord(out.str());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->state, "scripting");
  EXPECT_EQ(last->database, "pubs");
  EXPECT_EQ(last->section, "Tables");
  EXPECT_EQ(last->done, 3);
  EXPECT_EQ(last->total, 10);
}

}  // namespace
}  // namespace vantorel

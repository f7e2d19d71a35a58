// The progress line (redrawn, throttled, cleared, fitted to the width; plain lines),
// the summary's table and the report page, over events told by hand.
#include "startup/progress_line.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/run_tally.h"
#include "startup/report_page.h"
#include "startup/run_summary.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

// Suites of two builds may run side by side: each process gets directories of its own.
unsigned ProcessTag() {
  static const unsigned tag = std::random_device{}();
  return tag;
}

using namespace std::chrono_literals;

const std::string kEllipsis = "\xE2\x80\xA6";

TEST(ShortenMiddleTest, CutsInTheMiddleAndKeepsCharactersWhole) {
  struct Case {
    std::string text;
    int columns;
    std::string expected;
  } cases[] = {
      {"Northwind", 20, "Northwind"},
      {"Northwind", 9, "Northwind"},
      {"Northwind", 5, "No" + kEllipsis + "nd"},
      {"Northwind", 6, "Nor" + kEllipsis + "nd"},
      {"Zürich-Verkäufe", 7, "Zür" + kEllipsis + "ufe"},
      {"\xE6\x9D\xB1\xE4\xBA\xAC\xE5\xA3\xB2\xE4\xB8\x8A", 5, "\xE6\x9D\xB1" + kEllipsis + "\xE4\xB8\x8A"},  // 東京売上
      {"abc", 1, kEllipsis},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string got = ShortenMiddle(c.text, c.columns, kEllipsis);
    EXPECT_EQ(got, c.expected) << c.text << " in " << c.columns;
    EXPECT_LE(DisplayWidth(got), std::max(c.columns, 0)) << c.text;
  }
}

TEST(ShortenMiddleTest, ControlCharactersOfANameAreShownAsQuestionMarks) {
  EXPECT_EQ(Printable("db\x1b[2J\r\nx\x7f"), "db?[2J??x?");
  EXPECT_EQ(Printable("Zürich"), "Zürich");
}

// A clock the test moves by hand.
struct FakeClock {
  std::chrono::steady_clock::time_point t{std::chrono::seconds(1000)};
  SteadyNow Now() {
    return [this] { return t; };
  }
};

class ProgressLineTest : public ::testing::Test {
 protected:
  FakeClock clock;
  RunTally tally{"SALES", clock.Now()};
  std::ostringstream out;
};

TEST_F(ProgressLineTest, RedrawsInPlaceAtMostTenTimesASecondAndClearsItself) {
  ProgressLine line(tally, out, ProgressLine::Style::kRedrawn, 80, kEllipsis, clock.Now(), /*ticking=*/false);
  line.PhaseStarted(RunPhase::kConnecting, "", "");
  line.DatabaseStarted("Northwind");
  line.PhaseStarted(RunPhase::kReadingCatalog, "Northwind", "");
  clock.t += 150ms;
  line.PhaseStarted(RunPhase::kScripting, "Northwind", "Tables");
  line.ObjectsKnown(40);
  for (int i = 0; i < 30; ++i) line.ObjectsScripted("Tables", 1);  // within the same instant: no redraw
  clock.t += 2s;
  line.ObjectsScripted("Tables", 1);
  const std::string drawn = out.str();
  // Three draws: the first event, 150 ms later, 2 s later.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 3) << drawn;
  EXPECT_EQ(drawn.find('\n'), std::string::npos);
  EXPECT_NE(drawn.find("\rconnecting  SALES  0 files  0:00"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("\rscripting Tables  SALES/Northwind  0 objects  0 files  0:00"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("\rscripting Tables  SALES/Northwind  31/40 objects  0 files  0:02"), std::string::npos)
      << drawn;

  out.str("");
  line.Clear();
  const std::string width(DisplayWidth(line.Text()), ' ');
  EXPECT_EQ(out.str(), "\r" + width + "\r");
  // Nothing after the clearing.
  line.ObjectsScripted("Tables", 1);
  clock.t += 1s;
  line.ObjectsScripted("Tables", 1);
  EXPECT_EQ(out.str(), "\r" + width + "\r");
  EXPECT_EQ(tally.Server().databases.at(0).Objects(), 33) << "counted all the same";
}

TEST_F(ProgressLineTest, ADatabaseBeginsWithTheReadingOfItsCatalog) {
  ProgressLine line(tally, out, ProgressLine::Style::kRedrawn, 80, kEllipsis, clock.Now(), false);
  line.PhaseStarted(RunPhase::kServerObjects, "", "Logins");
  clock.t += 1s;
  line.DatabaseStarted("Big");
  EXPECT_NE(out.str().find("\rreading the catalog  SALES/Big  0 objects  0 files  0:01"), std::string::npos)
      << out.str();
}

TEST_F(ProgressLineTest, NeverDrawnMeansNothingToClear) {
  ProgressLine line(tally, out, ProgressLine::Style::kRedrawn, 80, kEllipsis, clock.Now(), false);
  line.Clear();
  EXPECT_EQ(out.str(), "");
}

TEST_F(ProgressLineTest, LongNamesAreShortenedSoTheLineNeverWraps) {
  const std::string server(70, 'S');
  const std::string database = "Db" + std::string(90, 'd') + "End";
  RunTally long_tally(server, clock.Now());
  for (int columns : {40, 60, 80, 132}) {
    ProgressLine line(long_tally, out, ProgressLine::Style::kRedrawn, columns, kEllipsis, clock.Now(), false);
    line.DatabaseStarted(database);
    line.PhaseStarted(RunPhase::kScripting, database, "Stored Procedures");
    const std::string text = line.Text();
    EXPECT_LT(DisplayWidth(text), columns) << text;
    EXPECT_NE(text.find(kEllipsis), std::string::npos) << text;
    if (columns >= 80) {
      EXPECT_NE(text.find("Db"), std::string::npos) << "the start of the name stays: " << text;
      EXPECT_NE(text.find("End"), std::string::npos) << "and its end: " << text;
      EXPECT_NE(text.find("objects"), std::string::npos) << "the figures are not cut: " << text;
    }
  }
}

TEST_F(ProgressLineTest, PlainStylePrintsOneLinePerDatabaseAndPhase) {
  ProgressLine line(tally, out, ProgressLine::Style::kPlain, 0, kEllipsis, clock.Now(), false);
  line.PhaseStarted(RunPhase::kConnecting, "", "");
  line.PhaseStarted(RunPhase::kServerObjects, "", "Logins");
  line.ObjectsScripted("Logins", 3);
  line.PhaseStarted(RunPhase::kServerObjects, "", "Backup devices");
  for (const char* db : {"pubs", "Sales"}) {
    line.DatabaseStarted(db);
    line.PhaseStarted(RunPhase::kReadingCatalog, db, "");
    line.PhaseStarted(RunPhase::kScripting, db, "Tables");
    line.ObjectsScripted("Tables", 2);
    line.PhaseStarted(RunPhase::kScripting, db, "Views");
  }
  line.Clear();
  EXPECT_EQ(out.str(),
            "vantorel: connecting  SALES  0 files  0:00\n"
            "vantorel: server objects Logins  SALES  0 files  0:00\n"
            "vantorel: reading the catalog  SALES/pubs  0 objects  0 files  0:00\n"
            "vantorel: scripting Tables  SALES/pubs  0 objects  0 files  0:00\n"
            "vantorel: reading the catalog  SALES/Sales  0 objects  0 files  0:00\n"
            "vantorel: scripting Tables  SALES/Sales  0 objects  0 files  0:00\n");
}

// A run's figures as the engine tells them, for the summary and the page.
ServerTally SampleServer(const std::string& name, const std::filesystem::path& dir, FakeClock& clock) {
  RunTally t(name, clock.Now());
  t.PhaseStarted(RunPhase::kServerObjects, "", "Logins");
  t.ObjectsScripted("Logins", 2);
  t.DatabaseStarted("pubs");
  t.PhaseStarted(RunPhase::kScripting, "pubs", "Tables");
  t.ObjectsKnown(9);
  t.ObjectsScripted("Tables", 7);
  t.ObjectSkipped("Tables");
  const std::filesystem::path file = dir / "20270101.pubs_Tables.sql";
  { std::ofstream(file) << std::string(1234, 'x'); }
  t.FileWritten("Tables", file.string());
  t.FailureLogged(5, "the driver's <message>");
  clock.t += 3500ms;
  t.Finish("ready with errors", 2, (dir / "20270101.SALES_Log.txt").string());
  return t.Server();
}

class FiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("vantorel_figures_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(ProcessTag()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  FakeClock clock;
};

TEST_F(FiguresTest, SummaryHasATablePerDatabaseAndATotalLine) {
  const std::string text = SummaryText(SampleServer("SALES", dir, clock));
  EXPECT_NE(text.find("Summary of SALES: ready with errors\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Server SALES    objects  skipped  files          bytes\n"
                      "  Logins              2        0      0              0\n"
                      "  total               2        0      0              0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Database pubs    objects  skipped  files          bytes\n"
                      "  Tables               7        1      1          1,234\n"
                      "  total                7        1      1          1,234  1 error\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Total: 9 objects, 1 file, 1,234 bytes, 0:03.5, 1 error; log "), std::string::npos) << text;
}

TEST(NumbersTest, GroupedAndDurations) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(DurationText(3500ms), "0:03.5");
  EXPECT_EQ(DurationText(std::chrono::seconds(725)), "12:05.0");
  EXPECT_EQ(DurationText(std::chrono::seconds(3723)), "1:02:03");
}

TEST_F(FiguresTest, ReportPageShowsEveryServerWithItsStatusAndEscapesEveryName) {
  EstateTally estate;
  estate.servers.push_back(SampleServer("SALES", dir, clock));
  ServerTally failed;
  failed.name = "<script>alert('x')</script>&HR";
  failed.status = "not connected";
  failed.exit_status = 1;
  failed.duration = 30s;
  failed.errors.push_back(ErrorTally{17, "Error: 17 <login failed>", "\"HR\" refused"});
  failed.databases.push_back(DatabaseTally{"<img src=x onerror=alert(1)>", {}, {}, std::nullopt});
  estate.servers.push_back(failed);
  const std::string html = ReportPageHtml(estate, "2027-01-01 06:00");

  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("http://"), html.find("http://www.w3.org/2000/svg")) << "nothing from the network";
  EXPECT_EQ(html.find("https://"), std::string::npos);
  for (const char* needle :
       {"&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;HR", "not connected", "SALES", "ready with errors",
        "Error: 17 &lt;login failed&gt; (&quot;HR&quot; refused)", "the driver&#39;s &lt;message&gt;",
        "&lt;img src=x onerror=alert(1)&gt;", "20270101.pubs_Tables.sql", "1,234", "<svg", "0:30.0", "0:03.5"})
    EXPECT_NE(html.find(needle), std::string::npos) << needle;
  // The slow server's bar is the full width, the other in proportion.
  EXPECT_NE(html.find("width=\"420\" height=\"16\" fill=\"#c53030\""), std::string::npos) << html;
  EXPECT_NE(html.find("width=\"49\" height=\"16\" fill=\"#c99400\""), std::string::npos) << html;
}

// With --changes each server shows what changed since its last run: every object with
// its change, a changed one's differences folded under it, every text escaped.
TEST_F(FiguresTest, ReportPageFoldsTheDifferencesOfEachChangedObjectUnderItsServer) {
  EstateTally estate;
  ServerTally changed = SampleServer("SALES", dir, clock);
  RunChanges c;
  c.date = "20270101";
  c.since = "20261231";
  c.changes = {
      {ObjectChange::What::kAdded, "pubs", "Procedure", "[dbo].[new_proc]", "20270101.pubs_Procs.sql", {}},
      {ObjectChange::What::kRemoved, "pubs", "View", "[reports].[author <titles>]", "20270101.pubs_Views.sql", {}},
      {ObjectChange::What::kChanged,
       "pubs",
       "Table",
       "[dbo].[authors]",
       "20270101.pubs_Tables.sql",
       {"@@ -1,3 +1,3 @@", " CREATE TABLE [dbo].[authors] (", "-    [address] varchar(40) NULL, -- <b>",
        "+    [address] varchar(60) NULL, -- <b>", " );"}},
      {ObjectChange::What::kChanged, "", "DTS package", "Nightly", "20270101.Nightly.dts", {}},
  };
  changed.changes = c;
  estate.servers.push_back(changed);
  ServerTally unchanged = SampleServer("HR", dir, clock);
  unchanged.changes = RunChanges{"20270101", "20261231", {}, {}};
  estate.servers.push_back(unchanged);
  ServerTally first = SampleServer("NEW", dir, clock);
  first.changes = RunChanges{"20270101", "", {}, {}};
  estate.servers.push_back(first);
  ServerTally without = SampleServer("PLAIN", dir, clock);
  estate.servers.push_back(without);
  const std::string html = ReportPageHtml(estate, "2027-01-01 06:00");

  for (const char* needle : {
           "Changes since 20261231: 1 added, 1 removed, 2 changed",
           "<td>pubs</td><td>Procedure</td><td>[dbo].[new_proc]</td><td>added</td>",
           "<td>[reports].[author &lt;titles&gt;]</td><td>removed</td>",
           "<td>pubs</td><td>Table</td><td><details><summary>[dbo].[authors]</summary><pre class=\"diff\">",
           "<span class=\"hunk\">@@ -1,3 +1,3 @@</span>",
           "<span class=\"del\">-    [address] varchar(40) NULL, -- &lt;b&gt;</span>",
           "<span class=\"add\">+    [address] varchar(60) NULL, -- &lt;b&gt;</span>",
           "<td>(server)</td><td>DTS package</td><td><details><summary>Nightly</summary><p class=\"meta\">Not a text "
           "file",
           "Changes since 20261231: 0 added, 0 removed, 0 changed</summary>\n<p class=\"meta\">Nothing changed.",
           "Changes: no earlier run to compare with.",
       })
    EXPECT_NE(html.find(needle), std::string::npos) << needle;
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // Once per server that compared: PLAIN ran without --changes.
  size_t sections = 0;
  for (size_t at = html.find("Changes"); at != std::string::npos; at = html.find("Changes", at + 1)) ++sections;
  EXPECT_EQ(sections, 3u);
}

TEST_F(FiguresTest, ReportPageIsWrittenWholeForItsOwnerOnly) {
  const std::filesystem::path page = dir / "report.html";
  EXPECT_EQ(WriteReportPage(page.string(), "<p>one</p>"), "");
  EXPECT_EQ(WriteReportPage(page.string(), "<p>two</p>"), "");
  std::ifstream in(page);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "<p>two</p>");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file is left";
#if !defined(_WIN32)
  const auto perms = std::filesystem::status(page).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
#endif
  const std::string problem = WriteReportPage((dir / "missing" / "report.html").string(), "x");
  EXPECT_NE(problem, "");
}

}  // namespace
}  // namespace vantorel

namespace vantorel {
namespace {

TEST(WatchOptionsTest, ProgressSummaryAndReportAreRead) {
  struct Case {
    std::vector<std::string> args;
    ProgressMode progress;
    bool summary;
    std::string report;
    std::string error;
  } cases[] = {
      {{}, ProgressMode::kAuto, false, "", ""},
      {{"--progress=always"}, ProgressMode::kAlways, false, "", ""},
      {{"--progress", "never", "--summary"}, ProgressMode::kNever, true, "", ""},
      {{"--progress=auto", "--report=/tmp/r.html"}, ProgressMode::kAuto, false, "/tmp/r.html", ""},
      {{"--progress=sometimes"},
       ProgressMode::kAuto,
       false,
       "",
       "--progress takes auto, always or never, not \"sometimes\""},
  };
  for (const Case& c : cases) {
    const StartupOptions o = ParseArguments(c.args);
    EXPECT_EQ(o.Progress, c.progress) << c.args.size();
    EXPECT_EQ(o.Summary, c.summary);
    EXPECT_EQ(o.ReportPath, c.report);
    EXPECT_EQ(o.UsageError, c.error);
  }
}

}  // namespace
}  // namespace vantorel

// The server list of an estate run: lines, comments, the command line's rules, shards,
// what passes to a server's process, and which status is the worse.
#include <algorithm>

#include <gtest/gtest.h>

#include "startup/estate_member.h"
#include "startup/estate_run.h"
#include "startup/server_list.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

using Switches = std::vector<std::string>;

TEST(ServerListTest, LinesBecomeSwitchesAsOnTheCommandLine) {
  const std::string text =
      "\xEF\xBB\xBF# the nightly estate\r\n"
      "--server=DB01 --user=reader\r\n"
      "\r\n"
      "   # indented comment\n"
      "/S=DB02\\SALES /DB=USER\n"
      "\t--snapshot=\"C:\\My Files\\demo.json\"\t--server=DEMO  \n"
      "   \n"
      "-S DB03 -d Sales,HR";
  const std::vector<ServerListEntry> entries = ParseServerList(text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].line, 2);
  EXPECT_EQ(entries[0].switches, (Switches{"--server=DB01", "--user=reader"}));
  EXPECT_EQ(entries[1].line, 5);
  EXPECT_EQ(entries[1].switches, (Switches{"/S=DB02\\SALES /DB=USER"}));
  EXPECT_EQ(entries[2].line, 6);
  EXPECT_EQ(entries[2].switches, (Switches{"--snapshot=C:\\My Files\\demo.json", "--server=DEMO"}));
  EXPECT_EQ(entries[3].line, 8);
  EXPECT_EQ(entries[3].switches, (Switches{"-S", "DB03", "-d", "Sales,HR"}));

  // Read with the command line's parser, the classic line names its server and list.
  const StartupOptions o = ParseArguments(entries[1].switches);
  EXPECT_EQ(o.ServerName, "DB02\\SALES");
  ASSERT_TRUE(o.DatabaseList.has_value());
  EXPECT_EQ(*o.DatabaseList, (Switches{"USER"}));
}

TEST(ServerListTest, EmptyAndCommentOnlyListsHoldNoServer) {
  for (const char* text : {"", "\n", "# only\n#comments", "  \r\n\t\r\n"})
    EXPECT_TRUE(ParseServerList(text).empty()) << text;
}

TEST(ServerListTest, ShardTakesEveryNthServerFromTheKth) {
  std::vector<ServerListEntry> entries;
  for (int i = 1; i <= 7; ++i) entries.push_back(ServerListEntry{i, {"--server=S" + std::to_string(i)}});
  auto lines = [](const std::vector<ServerListEntry>& slice) {
    std::vector<int> out;
    for (const auto& e : slice) out.push_back(e.line);
    return out;
  };
  EXPECT_EQ(lines(ShardOf(entries, 1, 1)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(lines(ShardOf(entries, 1, 3)), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(lines(ShardOf(entries, 3, 3)), (std::vector<int>{3, 6}));
  EXPECT_TRUE(ShardOf(entries, 8, 9).empty());
  // The shards of one list together take every server once.
  std::vector<int> all;
  for (int k = 1; k <= 4; ++k)
    for (int line : lines(ShardOf(entries, k, 4))) all.push_back(line);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(ServerListTest, EstateOptionsAreReadAndChecked) {
  const StartupOptions o = ParseArguments({"--servers=list.txt", "--parallel", "8", "--shard=2/5", "--dir=/x"});
  EXPECT_EQ(o.UsageError, "");
  EXPECT_EQ(o.ServersFile, "list.txt");
  EXPECT_EQ(o.Parallel, 8);
  EXPECT_EQ(o.ShardIndex, 2);
  EXPECT_EQ(o.ShardCount, 5);
  EXPECT_EQ(ParseArguments({"--servers=list.txt"}).Parallel, kDefaultParallelRuns);
  for (const char* bad : {"--parallel=0", "--parallel=65", "--parallel=x", "--shard=0/3", "--shard=4/3", "--shard=3",
                          "--shard=a/b", "--servers="})
    EXPECT_NE(ParseArguments({"--servers=l", bad}).UsageError, "") << bad;

  EXPECT_TRUE(IsEstateOption("--servers=a"));
  EXPECT_TRUE(IsEstateOption("--PARALLEL"));
  EXPECT_TRUE(IsEstateOption("--shard=1/2"));
  EXPECT_TRUE(IsEstateOption("--report=estate.html"));  // one page for all servers
  EXPECT_FALSE(IsEstateOption("--reports"));
  EXPECT_FALSE(IsEstateOption("--server=a"));
  EXPECT_FALSE(IsEstateOption("/SERVERS=a"));
}

TEST(ServerListTest, SwitchesAndReportsPassToTheServerProcessUnchanged) {
  const Switches switches = {"--server=A B", "", "/S=X /P=pw;x", "--password=\xC3\xA9t\xC3\xA9"};
  EXPECT_EQ(DecodeSwitches(EncodeSwitches(switches)), switches);
  EXPECT_TRUE(DecodeSwitches("").empty());
  const MemberReport report{"/out/20261222.A_Log.txt", {"/out/20261222.A_Jobs.sql", "/out/x\ty.sql"}, {}};
  const MemberReport back = DecodeMemberReport(EncodeMemberReport(report));
  EXPECT_EQ(back.log_path, report.log_path);
  EXPECT_EQ(back.files, report.files);
  EXPECT_EQ(DecodeMemberReport(EncodeMemberReport(MemberReport{})).log_path, "");
}

// A server's figures pass to the estate run's report page whole: every number and name,
// the changes with their differences.
TEST(ServerListTest, FiguresPassToTheEstateRunWhole) {
  ServerTally t;
  t.name = "SALES\\TEST";
  t.status = "ready with errors";
  t.exit_status = 2;
  t.log_path = "/out/20261222.SALES%5CTEST_Log.txt";
  t.duration = std::chrono::milliseconds(3250);
  t.server_objects =
      DatabaseTally{"", {SectionTally{"Logins", 5, 2, {"/out/20261222.SALES_Logins.sql"}, 4096}}, {}, {}};
  t.databases.push_back(
      DatabaseTally{"p\"u'b\ts",
                    {SectionTally{"Tables", 7, 0, {"/out/a.sql"}, 123456789012}, SectionTally{"Views", 0, 3, {}, 0}},
                    {ErrorTally{13, "Error: 0xD\tType mismatch", "column \"x\""}},
                    42});
  t.errors.push_back(ErrorTally{-2147217843, "Error: 0x80040E4D\tLogin failed.", ""});
  RunChanges c;
  c.date = "20261222";
  c.since = "20261215";
  c.files = {{"20261222.p_Tables.sql", "20261215.p_Tables.sql", ""}, {"20261222.p_Views.sql", "", "it cannot be read"}};
  c.changes = {
      {ObjectChange::What::kRemoved, "p", "View", "[dbo].[v]", "20261222.p_Views.sql", {}},
      {ObjectChange::What::kChanged, "p", "Table", "[dbo].[t]", "20261222.p_Tables.sql", {"@@ -1 +1 @@", "-a", "+b"}}};
  t.changes = c;

  const MemberReport report{"/out/log.txt", {"/out/a.sql"}, t};
  const MemberReport decoded = DecodeMemberReport(EncodeMemberReport(report));
  ASSERT_TRUE(decoded.tally);
  const ServerTally& b = *decoded.tally;
  EXPECT_EQ(b.name, t.name);
  EXPECT_EQ(b.status, t.status);
  EXPECT_EQ(b.exit_status, 2);
  EXPECT_EQ(b.log_path, t.log_path);
  EXPECT_EQ(b.duration, t.duration);
  EXPECT_EQ(b.Objects(), t.Objects());
  EXPECT_EQ(b.Files(), t.Files());
  EXPECT_EQ(b.Bytes(), t.Bytes());
  EXPECT_EQ(b.Errors(), t.Errors());
  ASSERT_EQ(b.databases.size(), 1u);
  EXPECT_EQ(b.databases[0].name, "p\"u'b\ts");
  EXPECT_EQ(b.databases[0].objects_known, 42);
  ASSERT_EQ(b.databases[0].sections.size(), 2u);
  EXPECT_EQ(b.databases[0].sections[0].bytes, 123456789012u);
  EXPECT_EQ(b.databases[0].sections[1].skipped, 3);
  EXPECT_EQ(b.databases[0].errors[0].detail, "column \"x\"");
  EXPECT_EQ(b.errors[0].number, -2147217843);
  EXPECT_EQ(b.server_objects.sections[0].files, t.server_objects.sections[0].files);
  ASSERT_TRUE(b.changes);
  EXPECT_EQ(b.changes->since, "20261215");
  ASSERT_EQ(b.changes->files.size(), 2u);
  EXPECT_EQ(b.changes->files[1].problem, "it cannot be read");
  ASSERT_EQ(b.changes->changes.size(), 2u);
  EXPECT_EQ(b.changes->changes[0].what, ObjectChange::What::kRemoved);
  EXPECT_EQ(b.changes->changes[1].diff, c.changes[1].diff);
  // Without the figures, none; figures that cannot be read are none, not a crash.
  EXPECT_FALSE(DecodeMemberReport(EncodeMemberReport(MemberReport{"/out/log.txt", {}, {}})).tally);
  EXPECT_FALSE(DecodeServerTally("{\"name\": 3}"));
  EXPECT_FALSE(DecodeServerTally("not json"));
  // A name that is not UTF-8 still passes, its bad byte replaced.
  ServerTally odd;
  odd.name = "bad\xFFname";
  const std::optional<ServerTally> back = DecodeServerTally(EncodeServerTally(odd));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "bad\xEF\xBF\xBDname");
}

// A server that could not be scripted at all is worse than one scripted with errors.
TEST(ServerListTest, WorseStatusOrdersNotScriptedAboveErrors) {
  struct Case {
    int a, b, worse;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, 2, 2}, Case{2, 0, 2}, Case{2, 1, 1}, Case{1, 2, 1}, Case{1, 0, 1}})
    EXPECT_EQ(WorseStatus(c.a, c.b), c.worse) << c.a << " " << c.b;
}

}  // namespace
}  // namespace vantorel

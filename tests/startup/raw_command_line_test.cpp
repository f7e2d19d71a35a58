// The Windows command line: one raw text, split so that long options are arguments of
// their own wherever they stand and the classic switches keep what was typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/raw_command_line.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct SplitCase {
  const char* text;
  std::vector<std::string> args;
};

class RawArgumentText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RawArgumentText, SplitsIntoLongOptionsAndClassicRuns) {
  EXPECT_THAT(SplitArgumentText(GetParam().text), ElementsAreArray(GetParam().args)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RawArgumentText,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"   ", {}},
                      // Classic text stays exactly as typed: blanks, quotation marks, backslashes.
                      SplitCase{"/DIR=C:\\My Scripts /BG", {"/DIR=C:\\My Scripts /BG"}},
                      SplitCase{"/P=a\"b c\" /S=X", {"/P=a\"b c\" /S=X"}},
                      // A long option after classic switches is not swallowed by them.
                      SplitCase{"/DEL=4 --snapshot=Z:\\s.json", {"/DEL=4 ", "--snapshot=Z:\\s.json"}},
                      SplitCase{"--snapshot=Z:\\s.json /S=X /DB=ALL", {"--snapshot=Z:\\s.json", " /S=X /DB=ALL"}},
                      SplitCase{"/S=X --dir=C:\\out /DB=a --bg", {"/S=X ", "--dir=C:\\out", " /DB=a ", "--bg"}},
                      SplitCase{"/S=X\t--bg", {"/S=X\t", "--bg"}},
                      // A long option is unquoted by the Windows rules.
                      SplitCase{"--snapshot=\"C:\\My Files\\s.json\" /S=X",
                                {"--snapshot=C:\\My Files\\s.json", " /S=X"}},
                      SplitCase{"\"--dir=C:\\a b\"", {"--dir=C:\\a b"}},
                      SplitCase{"--dir=C:\\out\\ /BG", {"--dir=C:\\out\\", " /BG"}},
                      SplitCase{"--dir=\"C:\\out\\\\\" /BG", {"--dir=C:\\out\\", " /BG"}},
                      SplitCase{"--password=\"a \\\"b\\\" \"\"c\"\"\"", {"--password=a \"b\" \"c\""}},
                      // "--" inside a word is classic text.
                      SplitCase{"/P=x--y /S=X", {"/P=x--y /S=X"}},
                      // sqlcmd's letters, and an option's value as the next word.
                      SplitCase{"-S DBSRV01 -o D:\\Scripts -d USER --dba=ALL",
                                {"-S", "DBSRV01", "-o", "D:\\Scripts", "-d", "USER", "--dba=ALL"}},
                      SplitCase{"-SDBSRV01 -E -C /DB=a", {"-SDBSRV01", "-E", "-C", " /DB=a"}},
                      SplitCase{"--dir \"D:\\My Scripts\" /BG", {"--dir", "D:\\My Scripts", " /BG"}},
                      SplitCase{"-P \"a b\" -U sa", {"-P", "a b", "-U", "sa"}}, SplitCase{"/S=X -S", {"/S=X ", "-S"}},
                      // "-" before a digit, or inside a word, stays classic text.
                      SplitCase{"/DEL= -3 /S=X", {"/DEL= -3 /S=X"}}, SplitCase{"/S=a-b", {"/S=a-b"}}));

struct NameCase {
  const char* command_line;
  const char* arguments;
};

class ProgramName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProgramName, IsSkippedAsWindowsDoes) {
  EXPECT_EQ(ArgumentTextAfterProgramName(GetParam().command_line), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(Rules, ProgramName,
                         ::testing::Values(NameCase{"vantorel.exe /S=X /DIR=C:\\out", "/S=X /DIR=C:\\out"},
                                           NameCase{"\"C:\\Program Files\\Vantorel\\vantorel.exe\" /S=X", "/S=X"},
                                           NameCase{"C:\\\"Program Files\"\\Vantorel\\vantorel.exe  /S=X", "/S=X"},
                                           NameCase{"vantorel.exe", ""}));

TEST(RawCommandLine, SqlcmdsOptionsWorkOnWindowsAsOnLinux) {
  const std::string line =
      "\"C:\\Program Files\\Vantorel\\vantorel.exe\" -S DBSRV01 -o D:\\Scripts -d USER --dba=ALL --del 4 -C";
  const StartupOptions o = ParseArguments(SplitArgumentText(ArgumentTextAfterProgramName(line)));
  EXPECT_EQ(o.UsageError, "");
  EXPECT_EQ(o.ServerName, "DBSRV01");
  EXPECT_EQ(o.OutputDir.rfind("D:\\Scripts", 0), 0u);
  EXPECT_THAT(*o.DatabaseList, ElementsAre("USER"));
  EXPECT_EQ(o.KeepWeeks, 4);
  EXPECT_TRUE(o.TrustServerCertificate && o.ScriptJobs);
  EXPECT_TRUE(IsUnattendedRun(o));
}

TEST(RawCommandLine, TheTwoStylesMixOnWindowsAsOnLinux) {
  const std::string line =
      "\"C:\\Program Files\\Vantorel\\vantorel.exe\" /S=VANTOREL-DEMO /DIR=C:\\out /DB=ALL /DBA=ALL /DEL=4 "
      "--snapshot=\"Z:\\sample server.json\" /U=sa";
  const StartupOptions o = ParseArguments(SplitArgumentText(ArgumentTextAfterProgramName(line)));
  EXPECT_EQ(o.ServerName, "VANTOREL-DEMO");
  EXPECT_TRUE(o.DeleteOld);
  EXPECT_EQ(o.KeepWeeks, 4);
  EXPECT_EQ(o.SnapshotPath, "Z:\\sample server.json");
  EXPECT_EQ(o.Login, "sa");
  ASSERT_TRUE(o.DatabaseList.has_value());
  EXPECT_THAT(*o.DatabaseList, ElementsAre("ALL"));
  EXPECT_TRUE(IsUnattendedRun(o));
}

}  // namespace
}  // namespace vantorel

// The names of the output files: directory + stamp + "." + name + suffix, with the
// characters a file name cannot hold escaped.
#include <set>

#include <gtest/gtest.h>

#include "engine/output_naming.h"

namespace vantorel {
namespace {

struct NameCase {
  std::string name;
  std::string portable;
  std::string windows;
};

TEST(OutputNaming, EscapesWhatAFileNameCannotHold) {
  const NameCase cases[] = {
      {"pubs", "pubs", "pubs"},
      {"Nightly Load", "Nightly Load", "Nightly Load"},
      {"Ärzte-DB", "Ärzte-DB", "Ärzte-DB"},
      {"SALES\\TEST", "SALES%5CTEST", "SALES%5CTEST"},
      {"..\\..\\x", "..%5C..%5Cx", "..%5C..%5Cx"},
      {"../x", "..%2Fx", "..%2Fx"},
      {"a:b*c?d\"e<f>g|h", "a%3Ab%2Ac%3Fd%22e%3Cf%3Eg%7Ch", "a%3Ab%2Ac%3Fd%22e%3Cf%3Eg%7Ch"},
      {"100%", "100%25", "100%25"},
      {std::string("tab\there\x01"), "tab%09here%01", "tab%09here%01"},
      {"trailing.", "trailing.", "trailing%2E"},
      {"blank ", "blank ", "blank%20"},
      // Device names stay: every file name starts with its date, "20261224.CON_Tables.sql".
      {"CON", "CON", "CON"},
      {"nul.txt", "nul.txt", "nul.txt"},
      {"COM1", "COM1", "COM1"},
      {"COM10", "COM10", "COM10"},
      {"CONSOLE", "CONSOLE", "CONSOLE"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(EscapeFileNamePart(c.name, FileNameRules::kPortable), c.portable) << c.name;
    EXPECT_EQ(EscapeFileNamePart(c.name, FileNameRules::kWindows), c.windows) << c.name;
  }
}

TEST(OutputNaming, DifferentNamesNeverShareAFile) {
  const std::vector<std::string> names = {"a\\b",  "a%5Cb", "a%255Cb", "a/b", "a%2Fb", "CON",
                                          "%43ON", "x.",    "x%2E",    "x",   "x ",    "x%20"};
  for (const FileNameRules rules : {FileNameRules::kPortable, FileNameRules::kWindows}) {
    std::set<std::string> seen;
    for (const std::string& n : names) EXPECT_TRUE(seen.insert(EscapeFileNamePart(n, rules)).second) << n;
  }
}

TEST(OutputNaming, PathsFollowTheRule) {
  const RunStamp stamp("20020701");
  EXPECT_EQ(stamp.FilePath("C:\\Scripts\\", "SALES", "_Jobs.sql"), "C:\\Scripts\\20020701.SALES_Jobs.sql");
  EXPECT_EQ(stamp.FilePath("/srv/sql/", "pubs", "_Tables.sql"), "/srv/sql/20020701.pubs_Tables.sql");
  EXPECT_EQ(stamp.FilePath("/srv/sql/", "SALES\\TEST", "_Log.txt"), "/srv/sql/20020701.SALES%5CTEST_Log.txt");
  EXPECT_EQ(OutputFilePath("out/", "20261222", "Pkg/1", ".dts"), "out/20261222.Pkg%2F1.dts");
}

}  // namespace
}  // namespace vantorel

// The removal of old files: by local calendar date, the program's own ordinary files
// only, exactly the listed file, a failed deletion named, reported and not counted.
#include <filesystem>
#include <fstream>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/platform.h"
#include "engine/counter32.h"
#include "engine/old_file_removal.h"
#include "engine/script_run.h"
#include "engine_fixture.h"
#include "log/activity_log.h"

namespace vantorel::testing {
namespace {
namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

class RemovalTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // 29 July 2002: four weeks back is 1 July 2002.
    env.now = [] { return LocalTime(2002, 7, 29, 9, 30, 0); };
  }
  // A file in the output directory last changed at this local time.
  fs::path Make(const std::string& name, SystemTime changed, const std::string& content = "x") const {
    const fs::path p = ToPath(Dir() + name);
    Write(name, content);
    SetChanged(p, changed);
    return p;
  }
  static void SetChanged(const fs::path& p, SystemTime changed) {
    fs::last_write_time(p, std::chrono::file_clock::from_sys(changed));
  }
  static void SetChanged(const fs::path& p, SystemTime changed, std::error_code& ec) {
    fs::last_write_time(p, std::chrono::file_clock::from_sys(changed), ec);
  }
  // The names in "- Deleted file n: name" lines; checks that n runs 1, 2, 3, ...
  std::vector<std::string> DeletedNames() const {
    const std::string prefix = "- Deleted file ";
    std::vector<std::string> names;
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) != 0) continue;
      const std::string rest = line.substr(prefix.size());
      EXPECT_EQ(rest.substr(0, rest.find(": ")), std::to_string(names.size() + 1)) << line;
      names.push_back(rest.substr(rest.find(": ") + 2));
    }
    return names;
  }
};

TEST_F(RemovalTest, TheCutoffDayIsDeletedAndTheDayAfterKept) {
  Make("20020701.SALES_Jobs.sql", LocalTime(2002, 7, 1, 23, 59, 0));
  Make("20020702.SALES_Jobs.sql", LocalTime(2002, 7, 2, 0, 1, 0));
  const RemovalResult r = RemoveOldFiles(Dir(), 4, env);
  EXPECT_EQ(r.deleted, 1);
  EXPECT_THAT(LogLines(), ElementsAre("Deleting old files in [" + Dir() + "]:",
                                      "- Deleted file 1: 20020701.SALES_Jobs.sql", "* 1 old files deleted."));
  EXPECT_THAT(Files(), ElementsAre("20020702.SALES_Jobs.sql"));
}

TEST_F(RemovalTest, EveryFileNamedWithADateStampIsACandidateWhateverItsSuffix) {
  const SystemTime old = LocalTime(2002, 6, 1);
  Make("20020601.SALES_Log.txt", old);
  Make("20020601.Pkg1.dts", old);
  Make("19990101.notes", old);
  Make("20020601.readonly.sql", old);
  fs::permissions(ToPath(Dir() + "20020601.readonly.sql"), fs::perms::owner_read, fs::perm_options::replace);
  RemoveOldFiles(Dir(), 4, env);
  EXPECT_THAT(DeletedNames(), UnorderedElementsAreArray({"20020601.SALES_Log.txt", "20020601.Pkg1.dts",
                                                         "19990101.notes", "20020601.readonly.sql"}));
  EXPECT_TRUE(LogHas("* 4 old files deleted."));
  EXPECT_TRUE(Files().empty());
}

// Only the program's own files go: whatever else the DBA keeps in the directory stays,
// however old it is.
TEST_F(RemovalTest, FilesNotNamedByTheProgramStay) {
  const SystemTime old = LocalTime(2002, 6, 1);
  const std::vector<std::string> kept = {
      "Sales_full.bak",          // a backup beside the scripts
      "notes",                   // no date at all
      "2002060.SALES_Jobs.sql",  // seven digits
      "200206011.SALES.sql",     // nine digits before the point
      "20020601",                // the stamp without its point
      "20020601_SALES.sql",      // another separator
      "2002O601.SALES.sql",      // a letter O among the digits
      "x20020601.SALES.sql",     // something in front
      "README.20020601.txt",     // the date further on
  };
  for (const std::string& name : kept) Make(name, old);
  Make("20020601.SALES_Jobs.sql", old);
  RemoveOldFiles(Dir(), 4, env);
  EXPECT_THAT(DeletedNames(), ElementsAre("20020601.SALES_Jobs.sql"));
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
}

TEST_F(RemovalTest, HiddenFilesSubdirectoriesAndLinksAreNotCandidates) {
  const SystemTime old = LocalTime(2002, 6, 1);
#if defined(_WIN32)
  // Hidden and system files by their attributes, named as the program names its files.
  for (const auto& [name, attribute] : {std::pair{"20020601.hidden.sql", FILE_ATTRIBUTE_HIDDEN},
                                        std::pair{"20020601.system.sql", FILE_ATTRIBUTE_SYSTEM}}) {
    Make(name, old);
    ASSERT_TRUE(SetFileAttributesW(ToPath(Dir() + name).c_str(), attribute)) << name;
  }
  const std::vector<std::string> kept = {"20020601.hidden.sql", "20020601.system.sql"};
#else
  Make(".hidden.sql", old);
  const std::vector<std::string> kept = {".hidden.sql"};
#endif
  fs::create_directory(ToPath(Dir() + "20020101.archive"));
  Make("20020101.archive/20020101.SALES_Jobs.sql", old);
  std::error_code ec;
  SetChanged(ToPath(Dir() + "20020101.archive"), old, ec);  // Windows' C library cannot date a directory
  // An old file outside the directory, and links to it and to the subdirectory inside.
  const fs::path dir = ToPath(Dir()).parent_path();
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
  { std::ofstream(outside) << "keep"; }
  SetChanged(outside, old);
  const fs::path link = ToPath(Dir() + "20020101.link.sql");
#if defined(_WIN32)
  // Windows' C++ library makes no links; a link needs developer mode or the right to
  // make one (wine says it made one and makes none).
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  CreateSymbolicLinkW(link.c_str(), outside.c_str(), kUnprivileged);
  CreateSymbolicLinkW(ToPath(Dir() + "20020101.dirlink").c_str(), ToPath(Dir() + "20020101.archive").c_str(),
                      kUnprivileged | SYMBOLIC_LINK_FLAG_DIRECTORY);
  const bool have_link = GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  fs::create_symlink(outside, link, ec);
  const bool have_link = !ec;
  fs::create_directory_symlink(ToPath(Dir() + "20020101.archive"), ToPath(Dir() + "20020101.dirlink"), ec);
#endif

  RemoveOldFiles(Dir(), 4, env);
  EXPECT_THAT(LogLines(), ElementsAre("Deleting old files in [" + Dir() + "]:", "* 0 old files deleted."));
  for (const std::string& name : kept) EXPECT_TRUE(Exists(name)) << name;
  EXPECT_TRUE(Exists("20020101.archive/20020101.SALES_Jobs.sql"));
  EXPECT_TRUE(fs::exists(outside));
  if (have_link) {
    EXPECT_TRUE(IsLinkOrReparsePoint(link));
  }
  fs::remove(outside, ec);
}

TEST_F(RemovalTest, KeepWeeksZeroAndNegativeMoveTheCutoff) {
  struct Case {
    int16_t weeks;
    std::vector<std::string> deleted;
  };
  for (const Case& c : {Case{0, {"20020728.yesterday", "20020729.today"}},
                        Case{-1, {"20020728.yesterday", "20020729.today", "20020805.next_week"}}, Case{1, {}}}) {
    ClearLogText();
    for (const std::string& f : Files()) fs::remove(ToPath(Dir() + f));
    Make("20020728.yesterday", LocalTime(2002, 7, 28, 23, 0, 0));
    Make("20020729.today", LocalTime(2002, 7, 29, 23, 59, 59));
    Make("20020805.next_week", LocalTime(2002, 8, 5, 0, 0, 1));
    Make("20020806.later", LocalTime(2002, 8, 6));
    RemoveOldFiles(Dir(), c.weeks, env);
    std::vector<std::string> names = DeletedNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.deleted) << "weeks " << c.weeks;
  }
}

TEST_F(RemovalTest, AnEmptyOrMissingDirectoryGivesTheHeadingAndZero) {
  RemoveOldFiles(Dir(), 4, env);
  EXPECT_THAT(LogLines(), ElementsAre("Deleting old files in [" + Dir() + "]:", "* 0 old files deleted."));
  ClearLogText();
  const std::string missing = Dir() + "missing" + kDirSeparator;
  RemoveOldFiles(missing, 4, env);
  EXPECT_THAT(LogLines(), ElementsAre("Deleting old files in [" + missing + "]:", "* 0 old files deleted."));
}

TEST_F(RemovalTest, AFailedDeletionIsReportedNotCountedAndTheRemovalGoesOn) {
  const SystemTime old = LocalTime(2002, 6, 1);
  Make("20020601.a.sql", old);
  Make("20020601.b.sql", old);
  Make("20020601.c.sql", old);
  env.remove_file = [](const fs::path& p) -> std::error_code {
    if (p.filename() == "20020601.b.sql") return std::make_error_code(std::errc::permission_denied);
    std::error_code ec;
    fs::remove(p, ec);
    return ec;
  };
  const RemovalResult r = RemoveOldFiles(Dir(), 4, env);
  EXPECT_EQ(r.deleted, 2);
  EXPECT_EQ(r.errors_logged, 1);
  std::vector<std::string> deleted = DeletedNames();
  std::sort(deleted.begin(), deleted.end());
  EXPECT_THAT(deleted, ElementsAre("20020601.a.sql", "20020601.c.sql"));
  const std::vector<std::string> lines = LogLines();
  const auto err = std::find(lines.begin(), lines.end(), "Error: 0x46\tPermission denied");
  ASSERT_NE(err, lines.end());
  ASSERT_NE(err + 1, lines.end());
  EXPECT_EQ(*(err + 1), "Error deleting file. Resuming with next one.");
  // The line before the error names the file that is left.
  ASSERT_NE(err, lines.begin());
  EXPECT_EQ(*(err - 1), "- File not deleted: 20020601.b.sql");
  EXPECT_EQ(lines.back(), "* 2 old files deleted.");
  EXPECT_THAT(Files(), ElementsAre("20020601.b.sql"));
}

TEST_F(RemovalTest, TheDirectoryIsListedWhereItIsAndTheCurrentDirectoryStays) {
  Make("20020601.old.sql", LocalTime(2002, 6, 1));
  const fs::path before = fs::current_path();
  const fs::path scratch = ToPath(Dir() + "cwd");
  fs::create_directory(scratch);
  fs::current_path(scratch);
  { std::ofstream("20020601.old.sql") << "in the current directory"; }
  SetChanged("20020601.old.sql", LocalTime(2002, 6, 1));
  RemoveOldFiles(Dir(), 4, env);
  EXPECT_EQ(fs::current_path(), scratch);
  EXPECT_TRUE(fs::exists("20020601.old.sql")) << "a file of the same name elsewhere is left alone";
  fs::current_path(before);
  EXPECT_FALSE(Exists("20020601.old.sql"));
}

TEST_F(RemovalTest, ARunRemovesBeforeWritingAndNeverReachesTheRecovery) {
  Make("20020601.SALES_Jobs.sql", LocalTime(2002, 6, 1));
  env.remove_file = [](const fs::path&) -> std::error_code {
    return std::make_error_code(std::errc::permission_denied);
  };
  ScriptRequest r = FullRequest();
  r.DeleteOld = true;
  r.KeepWeeks = 4;
  r.Databases.reset();
  r.DTS = r.Alerts = r.Jobs = r.Logins = r.BackupDevices = false;
  EXPECT_EQ(Generate(r), RunResult::kReadyWithErrors);
  EXPECT_THAT(LogLines(),
              ElementsAre("Deleting old files in [" + Dir() + "]:", "- File not deleted: 20020601.SALES_Jobs.sql",
                          "Error: 0x46\tPermission denied", "Error deleting file. Resuming with next one.",
                          "* 0 old files deleted.", "Ready."));
}

TEST_F(RemovalTest, AFailureAfterTheRemovalReportsTheDeletingCheckpoint) {
  ScriptRequest r = FullRequest();
  r.DeleteOld = true;
  r.KeepWeeks = 4;
  faults->Fail("IsSysadmin", err::FromServerNative(1205));
  EXPECT_EQ(Generate(r), RunResult::kEnded);
  EXPECT_THAT(LogFrom("Unanticipated error."),
              ElementsAre("Unanticipated error.", "Checkpoint: deleting", "Aborting program."));
}

TEST_F(RemovalTest, TheCountIsThirtyTwoBits) {
  SetCounterStartForTesting(2147483646);
  Make("20020601.a.sql", LocalTime(2002, 6, 1));
  Make("20020601.b.sql", LocalTime(2002, 6, 1));
  const RemovalResult r = RemoveOldFiles(Dir(), 4, env);
  EXPECT_EQ(r.deleted, 2147483647);
  EXPECT_TRUE(LogHas("* 2147483647 old files deleted."));
  EXPECT_TRUE(Files().empty()) << "the overflow is passed over like every failure of the removal";
}

}  // namespace
}  // namespace vantorel::testing

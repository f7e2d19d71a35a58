// The Generate command: its refusals, the lock during the run, the request from the
// controls, and a real run with each answer of the recovery's boxes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include <QDir>

#include "base/clock.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/text_file.h"
#include "engine/recovery_prompt.h"
#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

using GenerateTest = WindowTest;

TEST_F(GenerateTest, RefusesWithoutADirectoryOrAnythingToScript) {
  StandardServer();
  int runs = 0;
  generate = [&](const ScriptRequest&) {
    ++runs;
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  ConnectSql("scott", "tiger");  // not a sysadmin: the server options are greyed
  ClearLogText();

  w.CmdGenerateClick();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Error!");
  EXPECT_EQ(boxes.shown[0].text, "Choose an output directory for the scripts first.");
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Exclamation);

  // The greyed options and the nine database options do not count.
  w.txtDirectory->setText(QString::fromStdString(Dir()));
  w.CmdGenerateClick();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, "You haven't selected anything to script!");
  EXPECT_EQ(boxes.shown[1].icon, BoxIcon::Exclamation);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(LogText().empty());
  EXPECT_EQ(w.tsPage->currentIndex(), 0);
  EXPECT_TRUE(LogFilePath().empty());
}

TEST_F(GenerateTest, LocksTheWindowAndFillsTheRequestFromTheControls) {
  StandardServer();
  env.now = [] { return std::chrono::system_clock::from_time_t(1700000000); };
  const std::string date = FormatDateStamp(ToLocal(env.Now()));
  ScriptRequest seen;
  struct During {
    bool scripting, db_options, server_options, exit, disconnect, generate, clear_log, save_log, tabs;
    int tab;
    Qt::CursorShape cursor;
  } during{};
  FrmMain* win = nullptr;
  generate = [&](const ScriptRequest& r) {
    seen = r;
    FrmMain& w = *win;
    during = {w.fraScripting->isEnabled(),
              w.fraDBOptions->isEnabled(),
              w.fraServerOptions->isEnabled(),
              w.cmdExit->isEnabled(),
              w.cmdDisconnect->isEnabled(),
              w.cmdGenerate->isEnabled(),
              w.cmdClearLog->isEnabled(),
              w.cmdSaveLog->isEnabled(),
              w.tsPage->isEnabled(),
              w.tsPage->currentIndex(),
              w.cursor().shape()};
    LogMessage("Ready.");
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  win = &w;
  ConnectSql("scott", "tiger");
  Tick("hr");
  Tick("pubs");
  w.txtLogin->setText("  scott  ");
  w.txtPassword->setText(" pw ");
  w.txtDelWeeks->setText("7");
  w.chkDBOptionViews->SetValue(0);
  w.chkDBOptionRules->SetValue(2);
  const std::string typed = Dir().substr(0, Dir().size() - 1);  // without the separator
  w.txtDirectory->setText(QString::fromStdString("  " + typed + " "));
  w.CmdGenerateClick();

  EXPECT_FALSE(during.scripting);
  EXPECT_FALSE(during.db_options);
  EXPECT_FALSE(during.server_options);
  EXPECT_FALSE(during.exit);
  EXPECT_FALSE(during.disconnect);
  EXPECT_FALSE(during.generate);
  EXPECT_TRUE(during.clear_log);
  EXPECT_TRUE(during.save_log);
  EXPECT_TRUE(during.tabs);
  EXPECT_EQ(during.tab, 2);
  EXPECT_EQ(during.cursor, Qt::BusyCursor);

  const std::string dir = typed + kDirSeparator;
  EXPECT_EQ(w.txtDirectory->text().toStdString(), dir);
  EXPECT_EQ(LogFilePath(), dir + date + ".SALES_Log.txt");
  EXPECT_EQ(seen.ServerName, "SALES");
  EXPECT_EQ(seen.OutputDir, dir);
  ASSERT_TRUE(seen.Databases.has_value());
  EXPECT_EQ(*seen.Databases, (std::vector<std::string>{"pubs", "hr"}));  // list order
  EXPECT_FALSE(seen.Trusted);
  EXPECT_EQ(seen.Login, "scott");
  EXPECT_EQ(seen.Password, " pw ");
  EXPECT_TRUE(seen.DeleteOld);
  EXPECT_EQ(seen.KeepWeeks, 7);
  EXPECT_TRUE(seen.Tables);
  EXPECT_FALSE(seen.Views);
  EXPECT_TRUE(seen.StoredProcedures);
  EXPECT_FALSE(seen.Rules);  // greyed counts as not chosen
  EXPECT_TRUE(seen.Defaults && seen.Roles && seen.FullText && seen.Users && seen.UserDefinedDatatypes);
  EXPECT_FALSE(seen.DTS || seen.Alerts || seen.Jobs || seen.Logins || seen.BackupDevices);

  // Unlocked, with the frame of a non-sysadmin still disabled, and confirmed.
  EXPECT_TRUE(w.fraScripting->isEnabled());
  EXPECT_TRUE(w.fraDBOptions->isEnabled());
  EXPECT_FALSE(w.fraServerOptions->isEnabled());
  EXPECT_TRUE(w.cmdExit->isEnabled() && w.cmdDisconnect->isEnabled() && w.cmdGenerate->isEnabled());
  EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
  EXPECT_EQ(w.tsPage->currentIndex(), 2);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Information");
  EXPECT_EQ(boxes.shown[0].text, "Scripting done.");
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Information);
}

// Each database option box switches its own kind and no other (the classic names of
// the boxes against the request's fields, written out here on purpose).
TEST_F(GenerateTest, EachDatabaseOptionBoxSwitchesItsOwnFlag) {
  StandardServer();
  ScriptRequest seen;
  generate = [&](const ScriptRequest& r) {
    seen = r;
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  ConnectTrusted();
  w.txtDirectory->setText(QString::fromStdString(Dir()));
  struct Case {
    TriStateCheckBox* box;
    bool ScriptRequest::*flag;
  };
  const Case cases[] = {
      {w.chkDBOptionTables, &ScriptRequest::Tables},        {w.chkDBOptionViews, &ScriptRequest::Views},
      {w.chkDBOptionSPs, &ScriptRequest::StoredProcedures}, {w.chkDBOptionRules, &ScriptRequest::Rules},
      {w.chkDBOptionDefaults, &ScriptRequest::Defaults},    {w.chkDBOptionRoles, &ScriptRequest::Roles},
      {w.chkDBOptionUsers, &ScriptRequest::Users},          {w.chkDBOptionUDT, &ScriptRequest::UserDefinedDatatypes},
      {w.chkDBOptionFullText, &ScriptRequest::FullText},
  };
  for (const Case& unticked : cases) {
    SCOPED_TRACE(unticked.box->objectName().toStdString());
    for (const Case& c : cases) c.box->SetValue(c.box == unticked.box ? 0 : 1);
    boxes.Queue(BoxAnswer::Ok);  // "Scripting done."
    w.CmdGenerateClick();
    for (const Case& c : cases) EXPECT_EQ(seen.*c.flag, c.box != unticked.box);
  }
  EXPECT_EQ(w.db_option_boxes().size(), std::size(cases));
}

TEST_F(GenerateTest, RequestFollowsTheControlsNotTheConnection) {
  StandardServer();
  ScriptRequest seen;
  generate = [&](const ScriptRequest& r) {
    seen = r;
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  ConnectTrusted();
  w.SelectAuthMode(1);
  w.txtLogin->setText("other");
  w.chkDelWeeks->SetValue(0);
  w.txtDelWeeks->setText("not a number");  // not used with deletion off
  w.chkOptionJobs->SetValue(0);
  w.txtDirectory->setText(QString::fromStdString(Dir()));
  Tick("Sales, North");
  w.CmdGenerateClick();
  EXPECT_FALSE(seen.Trusted);
  EXPECT_EQ(seen.Login, "other");
  EXPECT_FALSE(seen.DeleteOld);
  EXPECT_EQ(seen.KeepWeeks, 0);
  EXPECT_EQ(*seen.Databases, std::vector<std::string>{"Sales, North"});
  EXPECT_TRUE(seen.DTS && seen.Alerts && seen.Logins && seen.BackupDevices);
  EXPECT_FALSE(seen.Jobs);
  EXPECT_EQ(w.txtDirectory->text().toStdString(), Dir());  // already ends with the separator
  EXPECT_TRUE(w.fraServerOptions->isEnabled());
  // A directory of spaces alone passes the check and becomes the root.
  w.txtDirectory->setText("   ");
  w.CmdGenerateClick();
  EXPECT_EQ(seen.OutputDir, std::string(1, kDirSeparator));
  EXPECT_EQ(w.txtDirectory->text().toStdString(), std::string(1, kDirSeparator));
}

TEST_F(GenerateTest, BadWeeksOrNoConnectionAreRefusedBeforeTheRun) {
  StandardServer();
  int runs = 0;
  generate = [&](const ScriptRequest&) {
    ++runs;
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  w.txtDirectory->setText(QString::fromStdString(Dir()));
  w.chkOptionDTS->SetValue(1);  // can be ticked before connecting
  w.CmdGenerateClick();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Connect to the server first.");
  ConnectTrusted();
  for (const char* weeks : {"", "abc", "40000", "-32769", "1e3"}) {
    w.txtDelWeeks->setText(weeks);
    w.CmdGenerateClick();
    EXPECT_EQ(boxes.shown.back().text, "Enter the number of weeks to keep as a whole number from -32768 to 32767.")
        << weeks;
  }
  EXPECT_EQ(runs, 0);
  struct Case {
    const char* text;
    int16_t weeks;
  };
  ScriptRequest seen;
  generate = [&](const ScriptRequest& r) {
    seen = r;
    return RunResult::kReady;
  };
  w.close();
  Open();
  ConnectTrusted();
  window->txtDirectory->setText(QString::fromStdString(Dir()));
  for (const Case& c : {Case{" 12 ", 12}, Case{"-3", -3}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"32767", 32767}}) {
    window->txtDelWeeks->setText(c.text);
    window->CmdGenerateClick();
    EXPECT_EQ(seen.KeepWeeks, c.weeks) << c.text;
  }
}

// The destination directory is looked at before the window is locked: a missing one is
// created when the user agrees, one that cannot take the scripts is refused.
TEST_F(GenerateTest, MissingDirectoryIsCreatedWithItsParentsWhenTheUserAgrees) {
  StandardServer();
  ScriptRequest seen;
  int runs = 0;
  bool existed_during_run = false;
  generate = [&](const ScriptRequest& r) {
    seen = r;
    ++runs;
    existed_during_run = std::filesystem::is_directory(r.OutputDir);
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  ConnectTrusted();
  const std::string typed = Dir() + "nightly" + kDirSeparator + "sales";
  w.txtDirectory->setText(QString::fromStdString(" " + typed));
  boxes.Queue(BoxAnswer::Yes);
  boxes.Queue(BoxAnswer::Ok);
  w.CmdGenerateClick();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].title, "Destination directory");
  EXPECT_EQ(boxes.shown[0].text, "The directory " + typed + " does not exist. Create it?");
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Question);
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(boxes.shown[0].default_button, BoxAnswer::Yes);
  EXPECT_EQ(boxes.shown[1].text, "Scripting done.");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(existed_during_run);
  EXPECT_EQ(seen.OutputDir, typed + kDirSeparator);
}

TEST_F(GenerateTest, DirectoryThatCannotTakeTheScriptsIsRefusedBeforeTheLock) {
  StandardServer();
  int runs = 0;
  generate = [&](const ScriptRequest&) {
    ++runs;
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  ConnectTrusted();
  const std::string file = Path("file.txt");
  WriteWholeFile(file, "x");
  struct Case {
    const char* name;
    std::string typed;
    std::vector<BoxAnswer> answers;
    std::string last_title, last_text;
  };
  std::vector<Case> cases = {
      {"missing, No",
       Dir() + "later",
       {BoxAnswer::No},
       "Destination directory",
       "The directory " + Dir() + "later does not exist. Create it?"},
      {"a file",
       file,
       {},
       "Error!",
       file + " is not a directory. Choose another destination directory for the scripts."},
      {"missing below a file, Yes",
       file + kDirSeparator + "sub",
       {BoxAnswer::Yes},
       "Error!",
       "The directory " + file + kDirSeparator +
           "sub could not be created: " + std::make_error_code(std::errc::not_a_directory).message()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.shown.clear();
    for (BoxAnswer a : c.answers) boxes.Queue(a);
    w.txtDirectory->setText(QString::fromStdString(c.typed));
    w.CmdGenerateClick();
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().title, c.last_title);
    EXPECT_EQ(boxes.shown.back().text, c.last_text);
    EXPECT_EQ(boxes.shown.size(), c.answers.size() + (c.last_title == "Error!" ? 1 : 0));
    EXPECT_EQ(runs, 0);
    // Nothing locked, nothing named, the directory text as typed.
    EXPECT_TRUE(w.fraScripting->isEnabled());
    EXPECT_TRUE(w.cmdGenerate->isEnabled());
    EXPECT_EQ(w.tsPage->currentIndex(), 0);
    EXPECT_TRUE(LogFilePath().empty());
    EXPECT_EQ(w.txtDirectory->text().toStdString(), c.typed);
  }
  EXPECT_FALSE(std::filesystem::exists(Dir() + "later"));
}

// A directory without write permission; root may write anywhere, so for root a
// read-only system directory stands in, where the machine has one.
TEST_F(GenerateTest, DirectoryThatCannotBeWrittenIsRefused) {
  std::string read_only = Path("read-only");
  std::filesystem::create_directory(read_only);
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (::access(read_only.c_str(), W_OK) == 0) read_only = "/proc/sys";
  if (::access(read_only.c_str(), F_OK) != 0 || ::access(read_only.c_str(), W_OK) == 0)
    GTEST_SKIP() << "no directory here that this user cannot write to";
  StandardServer();
  int runs = 0;
  generate = [&](const ScriptRequest&) {
    ++runs;
    return RunResult::kReady;
  };
  FrmMain& w = Open();
  ConnectTrusted();
  w.txtDirectory->setText(QString::fromStdString(read_only));
  w.CmdGenerateClick();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Error!");
  EXPECT_EQ(boxes.shown[0].text, "The directory " + read_only +
                                     " cannot be written to. Choose another destination directory for the scripts.");
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(w.cmdGenerate->isEnabled());
  EXPECT_TRUE(LogFilePath().empty());
  std::filesystem::permissions(Path("read-only"), std::filesystem::perms::owner_all);
}

// A real run through the engine against the in-memory server.
class RunTest : public WindowTest {
 protected:
  void StartRun() {
    StandardServer();
    Open();
    ConnectTrusted();
    window->chkOptionDTS->SetValue(0);
    window->chkOptionJobs->SetValue(0);
    window->chkOptionAlerts->SetValue(0);
    window->chkOptionBackup->SetValue(0);
    window->txtDirectory->setText(QString::fromStdString(Dir()));
    window->chkDelWeeks->SetValue(0);
    Tick("pubs");
    Tick("hr");
    ClearLogText();
  }
  bool Has(const std::string& message) const {
    const auto m = Messages();
    return std::find(m.begin(), m.end(), message) != m.end();
  }
  int CountOf(const std::string& message) const {
    const auto m = Messages();
    return static_cast<int>(std::count(m.begin(), m.end(), message));
  }
  int FilesEndingWith(const std::string& suffix) const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(Dir())) {
      const std::string name = e.path().filename().string();
      n += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return n;
  }
};

TEST_F(RunTest, RunWritesTheFilesAndEndsDone) {
  StartRun();
  boxes.Queue(BoxAnswer::Ok);
  window->CmdGenerateClick();
  EXPECT_EQ(Messages().back(), "Ready.");
  EXPECT_EQ(FilesEndingWith(".pubs_Tables.sql"), 1);
  EXPECT_EQ(FilesEndingWith(".hr_Tables.sql"), 1);
  EXPECT_EQ(FilesEndingWith(".SALES_Logins.sql"), 1);
  EXPECT_EQ(FilesEndingWith("_Jobs.sql"), 0);  // unticked
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Scripting done.");
  EXPECT_EQ(boxes.unexpected, 0);
  EXPECT_TRUE(window->txtLog->toPlainText().endsWith("Ready.\n"));
}

TEST_F(RunTest, RetryRunsTheFailedStepAgain) {
  StartRun();
  const int32_t number = err::FromServerNative(1205);
  state->Fail("pubs.Tables.Enumerate", number, 2);
  boxes.Queue(BoxAnswer::Retry);
  boxes.Queue(BoxAnswer::Retry);
  boxes.Queue(BoxAnswer::Ok);  // Scripting done.
  window->CmdGenerateClick();
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].title, kRecoveryBoxTitle);
  EXPECT_EQ(boxes.shown[0].text, kRecoveryBoxText);
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Exclamation);
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::AbortRetryIgnore);
  EXPECT_EQ(boxes.shown[0].default_button, BoxAnswer::Abort);
  EXPECT_EQ(CountOf(ErrorLine(number)), 2);
  EXPECT_EQ(CountOf("Retrying..."), 2);
  EXPECT_EQ(Messages().back(), "Ready.");
  EXPECT_EQ(boxes.shown[2].text, "Scripting done.");
}

TEST_F(RunTest, IgnoreInADatabaseGoesOnWithTheNext) {
  StartRun();
  state->Fail("pubs.Tables.Enumerate", err::FromServerNative(1205), 1);
  boxes.Queue(BoxAnswer::Ignore);
  boxes.Queue(BoxAnswer::Ok);
  window->CmdGenerateClick();
  EXPECT_TRUE(Has("Ignoring error, resuming with next database."));
  EXPECT_EQ(Messages().back(), "Ready.");
  EXPECT_EQ(boxes.shown.back().text, "Scripting done.");
  EXPECT_TRUE(window->cmdGenerate->isEnabled());
}

TEST_F(RunTest, AbortEndsTheProgramAfterSavingTheLog) {
  StartRun();
  state->Fail("pubs.Tables.Enumerate", err::FromServerNative(1205), 1);
  boxes.Queue(BoxAnswer::Abort);
  try {
    window->CmdGenerateClick();
    ADD_FAILURE() << "the program should have ended";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(Messages().back(), "Program aborted by user.");
  EXPECT_TRUE(window->unloaded());
  EXPECT_EQ(connection, nullptr);  // the unload released the connection
  EXPECT_TRUE(std::filesystem::exists(LogFilePath()));
  EXPECT_EQ(boxes.shown.size(), 1u);  // no "Scripting done."
}

TEST_F(RunTest, IgnoreOutsideADatabaseShowsTheCriticalBoxAndEnds) {
  StartRun();
  state->Fail("Logins.Enumerate", err::FromServerNative(1205), 1);
  boxes.Queue(BoxAnswer::Ignore);
  boxes.Queue(BoxAnswer::Ok);
  EXPECT_THROW(window->CmdGenerateClick(), ProgramEnded);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].title, kCriticalBoxTitle);
  EXPECT_EQ(boxes.shown[1].text, kCriticalBoxText);
  EXPECT_EQ(boxes.shown[1].icon, BoxIcon::Critical);
  EXPECT_EQ(boxes.shown[1].buttons, BoxButtons::Ok);
  EXPECT_TRUE(Has("Error cannot be ignored. Aborting program."));
  EXPECT_TRUE(window->unloaded());
  EXPECT_TRUE(std::filesystem::exists(LogFilePath()));
}

// A log that cannot be saved where it belongs when the program ends (the directory was
// removed during the run) goes into the home directory, and a box says where; with the
// home directory missing as well, a box says that it was not saved.
TEST_F(RunTest, EndingKeepsTheLogInTheHomeDirectoryWhenItsOwnIsGone) {
  QTemporaryDir home_dir;
  ASSERT_TRUE(home_dir.isValid());
  struct Case {
    const char* name;
    const char* fails;
    BoxAnswer answer;
    bool home_exists;
    const char* last_line;
  };
  const Case cases[] = {
      {"Ignore outside a database, home there", "Logins.Enumerate", BoxAnswer::Ignore, true,
       "Error cannot be ignored. Aborting program."},
      {"Abort, home missing too", "pubs.Tables.Enumerate", BoxAnswer::Abort, false, "Program aborted by user."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home = c.home_exists ? home_dir.path().toStdString() : home_dir.path().toStdString() + "/missing";
    StartRun();
    boxes.shown.clear();
    state->Fail(c.fails, err::FromServerNative(1205), 1);
    boxes.Queue(c.answer, [&] { std::filesystem::remove_all(Dir()); });
    if (c.answer == BoxAnswer::Ignore) boxes.Queue(BoxAnswer::Ok);  // Critical Error!
    boxes.Queue(BoxAnswer::Ok);
    EXPECT_THROW(window->CmdGenerateClick(), ProgramEnded);
    EXPECT_EQ(Messages().back(), c.last_line);
    const std::string own = LogFilePath();
    const std::string kept = home + kDirSeparator + std::filesystem::path(own).filename().string();
    EXPECT_FALSE(std::filesystem::exists(own));
    ASSERT_FALSE(boxes.shown.empty());
    const BoxRequest& last = boxes.shown.back();
    if (c.home_exists) {
      EXPECT_EQ(last.title, "Information");
      EXPECT_EQ(last.icon, BoxIcon::Information);
      EXPECT_EQ(last.text, "The log could not be saved as:\r\n" + own + "\r\nIt was saved as:\r\n" + kept);
      std::ifstream in(kept, std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_NE(content.find(c.last_line), std::string::npos);
    } else {
      EXPECT_EQ(last.title, "Error!");
      EXPECT_EQ(last.icon, BoxIcon::Exclamation);
      EXPECT_EQ(last.text, "The log could not be saved as:\r\n" + own + "\r\nnor as:\r\n" + kept);
      EXPECT_FALSE(std::filesystem::exists(kept));
    }
    EXPECT_EQ(boxes.unexpected, 0);
    EXPECT_TRUE(window->unloaded());
    ASSERT_TRUE(dir_.path().isEmpty() || QDir().mkpath(dir_.path()));  // for the next case
  }
}

TEST_F(RunTest, OnlyServerOptionsScriptsTheServerLevelWithAnEmptyList) {
  StandardServer();
  Open();
  ConnectTrusted();
  window->txtDirectory->setText(QString::fromStdString(Dir()));
  window->CmdGenerateClick();
  EXPECT_EQ(Messages().back(), "Ready.");
  EXPECT_EQ(FilesEndingWith(".SALES_Logins.sql"), 1);
  EXPECT_EQ(FilesEndingWith(".SALES_Jobs.sql"), 1);
  EXPECT_EQ(FilesEndingWith("_Tables.sql"), 0);  // no database ticked
  EXPECT_EQ(boxes.shown.back().text, "Scripting done.");
}

}  // namespace
}  // namespace vantorel::testing

// The load-time prefill from the command line.
#include "base/error.h"
#include "ui/scramble_login.h"
#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

using PrefillTest = WindowTest;

TEST_F(PrefillTest, WithoutAServerNothingIsPrefilled) {
  StartupOptions& o = MutableStartupOptions();
  o.OutputDir = "/out/";
  o.DeleteOld = true;
  o.KeepWeeks = 9;
  o.Login = "scott";
  FrmMain& w = Open();
  EXPECT_EQ(w.txtDirectory->text(), "");
  EXPECT_EQ(w.txtDelWeeks->text(), "4");
  EXPECT_EQ(w.txtLogin->text(), "");
  EXPECT_TRUE(w.optAuthMode[0]->isChecked());
  EXPECT_EQ(state->connects, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PrefillTest, LoginOnTheCommandLineIsStoredAndConnects) {
  StandardServer();
  StartupOptions& o = MutableStartupOptions();
  o.ServerName = "SALES";
  o.Login = "sa";
  o.Password = "secret";
  o.OutputDir = "/out/";
  o.DatabaseList = std::vector<std::string>{"pubs", "HR", " master", "ALL", "Sales, North"};
  o.ScriptJobs = true;
  o.ScriptDTS = true;
  FrmMain& w = Open();
  EXPECT_EQ(w.cboServers->currentText(), "SALES");
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());
  EXPECT_EQ(w.txtLogin->text(), "sa");
  EXPECT_EQ(w.txtPassword->text(), "secret");
  EXPECT_EQ(state->connected_password, "secret");
  EXPECT_EQ(ScrambleLogin("SALES", store->ReadAll().at(0).value), "sa");
  // Deletion off on the command line unticks the box.
  EXPECT_EQ(w.chkDelWeeks->Value(), 0);
  EXPECT_FALSE(w.txtDelWeeks->isEnabled());
  EXPECT_EQ(w.txtDirectory->text(), "/out/");
  // A sysadmin: the five options follow the DBA letters, not the Connect command.
  EXPECT_EQ(w.chkOptionDTS->Value(), 1);
  EXPECT_EQ(w.chkOptionJobs->Value(), 1);
  EXPECT_EQ(w.chkOptionAlerts->Value(), 0);
  EXPECT_EQ(w.chkOptionLogins->Value(), 0);
  EXPECT_EQ(w.chkOptionBackup->Value(), 0);
  // Exact, case-sensitive ticking.
  std::vector<std::string> ticked;
  for (int i = 0; i < w.lstDatabases->count(); ++i)
    if (w.lstDatabases->item(i)->checkState() == Qt::Checked)
      ticked.push_back(w.lstDatabases->item(i)->text().toStdString());
  EXPECT_EQ(ticked, (std::vector<std::string>{"pubs", "Sales, North"}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PrefillTest, FailedAutomaticConnectionStoresTheLoginAndSaysSo) {
  StandardServer();
  StartupOptions& o = MutableStartupOptions();
  o.ServerName = "SALES";
  o.Login = "scott";
  o.Password = "wrong";
  o.DeleteOld = true;
  o.KeepWeeks = 6;
  o.DatabaseList = std::vector<std::string>{"pubs"};
  boxes.Queue(BoxAnswer::Cancel);
  boxes.Queue(BoxAnswer::Ok);
  FrmMain& w = Open();
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::RetryCancel);
  EXPECT_EQ(boxes.shown[1].title, "Error!");
  EXPECT_EQ(boxes.shown[1].text, "Cannot connect to server SALES");
  EXPECT_EQ(boxes.shown[1].icon, BoxIcon::Exclamation);
  EXPECT_EQ(ScrambleLogin("SALES", store->ReadAll().at(0).value), "scott");
  EXPECT_EQ(w.chkDelWeeks->Value(), 1);
  EXPECT_EQ(w.txtDelWeeks->text(), "6");
  EXPECT_TRUE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
}

TEST_F(PrefillTest, StoredSqlLoginFillsTheBoxWithoutConnecting) {
  StandardServer();
  SaveServerInfo(*store, "sales", "scott");
  StartupOptions& o = MutableStartupOptions();
  o.ServerName = "SALES";  // another case: still the stored server
  o.ScriptJobs = true;
  o.DatabaseList = std::vector<std::string>{"pubs"};
  o.OutputDir = "/out/";
  FrmMain& w = Open();
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());
  EXPECT_EQ(w.txtLogin->text(), "scott");
  EXPECT_EQ(w.txtPassword->text(), "");
  EXPECT_EQ(state->connects, 0);
  EXPECT_EQ(w.chkOptionJobs->Value(), 0);
  EXPECT_EQ(w.txtDirectory->text(), "/out/");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PrefillTest, StoredTrustedServerConnectsAtOnce) {
  StandardServer();
  SaveServerInfo(*store, "SALES", ServerLogins::kTrustedMarker);
  MutableStartupOptions().ServerName = "SALES";
  FrmMain& w = Open();
  EXPECT_TRUE(w.optAuthMode[0]->isChecked());
  EXPECT_EQ(state->connects, 1);
  EXPECT_TRUE(state->connected_trusted);
  EXPECT_TRUE(w.lstDatabases->isVisibleTo(w.fraScripting));
  // No DBA switch: a sysadmin ends up with all five unticked.
  for (TriStateCheckBox* b : {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins})
    EXPECT_EQ(b->Value(), 0);
}

TEST_F(PrefillTest, NonSysadminKeepsTheGreyedOptions) {
  StandardServer();
  StartupOptions& o = MutableStartupOptions();
  o.ServerName = "SALES";
  o.Login = "scott";
  o.Password = "tiger";
  o.ScriptLogins = true;
  o.DatabaseList = std::vector<std::string>{"pubs", "master"};
  FrmMain& w = Open();
  EXPECT_EQ(w.chkOptionLogins->Value(), 2);
  EXPECT_FALSE(w.fraServerOptions->isEnabled());
  ASSERT_EQ(w.lstDatabases->count(), 2);
  EXPECT_EQ(w.lstDatabases->item(0)->checkState(), Qt::Checked);
}

TEST_F(PrefillTest, UnknownServerWithoutLoginOpensInSqlModeEmpty) {
  MutableStartupOptions().ServerName = "NEW";
  FrmMain& w = Open();
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());
  EXPECT_EQ(w.txtLogin->text(), "");
  EXPECT_EQ(state->connects, 0);
}

}  // namespace
}  // namespace vantorel::testing

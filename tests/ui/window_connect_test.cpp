// Connect and Disconnect, the saved server list behind the window, and the server
// selection.
#include <algorithm>

#include "base/error.h"
#include "ui/scramble_login.h"
#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

using ConnectTest = WindowTest;

TEST_F(ConnectTest, TrustedSysadminSeesEveryDatabase) {
  StandardServer();
  FrmMain& w = Open();
  ConnectTrusted();
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Using Trusted Connection",
                            "Connecting to SALES",
                            "User is sysadmin",
                            "Fetching databases:",
                            "- Found Database 1: master",
                            "- Found Database 2: tempdb",
                            "- Found Database 3: pubs",
                            "- Found Database 4: Sales, North",
                            "- Found Database 5: hr",
                            "5 Databases found.",
                            "Ready.",
                        }));
  EXPECT_TRUE(state->connected_trusted);
  EXPECT_EQ(state->connected_login, "");
  EXPECT_EQ(state->application_name, "Vantorel");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"master", "tempdb", "pubs", "Sales, North", "hr"}));
  for (int i = 0; i < w.lstDatabases->count(); ++i) EXPECT_EQ(w.lstDatabases->item(i)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
  EXPECT_TRUE(w.lstDatabases->isVisibleTo(w.fraScripting));
  EXPECT_TRUE(w.fraServerOptions->isEnabled());
  for (TriStateCheckBox* b : {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins})
    EXPECT_EQ(b->Value(), 1);
  // The whole instance adds files a run has not written before: it is left for a tick.
  EXPECT_EQ(w.chkOptionInstance->Value(), 0);
  EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
  EXPECT_EQ(w.lblStatus->text(), " Ready.");
  // The server is stored with the marker; the in-memory list is not updated.
  const auto stored = store->ReadAll();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].server_name, "SALES");
  EXPECT_EQ(ScrambleLogin("SALES", stored[0].value), ServerLogins::kTrustedMarker);
  EXPECT_EQ(w.server_logins().size(), 0u);
  EXPECT_EQ(w.cboServers->count(), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConnectTest, SqlLoginThatIsNoSysadminSeesItsUserDatabasesOnly) {
  StandardServer();
  state->Fail("hr.IsUser", err::kObjectNotFound);  // a failing user test leaves it out
  FrmMain& w = Open();
  ConnectSql("scott", "tiger");
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Using Login scott",
                            "Connecting to SALES",
                            "User is not a sysadmin",
                            "Fetching databases:",
                            "- Found Database 1: pubs",
                            "1 Databases found.",
                            "Ready.",
                        }));
  EXPECT_FALSE(state->connected_trusted);
  EXPECT_EQ(state->connected_login, "scott");
  EXPECT_EQ(state->connected_password, "tiger");
  EXPECT_EQ(Listed(), std::vector<std::string>{"pubs"});
  EXPECT_FALSE(w.fraServerOptions->isEnabled());
  for (TriStateCheckBox* b :
       {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins, w.chkOptionInstance})
    EXPECT_EQ(b->Value(), 2);
  // The Options page shows the greyed options in the disabled frame.
  w.SelectTab("Options");
  EXPECT_TRUE(w.fraServerOptions->isVisibleTo(&w));
  EXPECT_FALSE(w.chkOptionDTS->isEnabled());
  EXPECT_EQ(ScrambleLogin("SALES", store->ReadAll().at(0).value), "scott");
}

// On a managed service the server-level options follow what the service has: its
// administrator, who may be no sysadmin (Azure SQL Database has none), is offered the
// kinds the service has, and each kind it has none of is greyed with the reason in its tip
// and on a line of the log. A login that administers nothing is offered none, as on a box.
TEST_F(ConnectTest, AServiceOffersTheServerOptionsItHas) {
  struct Case {
    int32_t edition;
    bool sysadmin, service_admin;
    std::vector<std::string> greyed;  // the reasons, in the order of the boxes
  };
  const Case cases[] = {
      {5,
       false,
       true,
       {"Azure SQL Database has no DTS packages.", "Azure SQL Database has no operators and alerts.",
        "Azure SQL Database has no SQL Agent jobs.", "Azure SQL Database has no backup devices."}},
      {8, true, true, {"Azure SQL Managed Instance has no backup devices."}},
      {3, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    ClearLogText();
    StandardServer();
    state->identity.facts.engine_edition = c.edition;
    state->identity.offering = catalog::OfferingOf(state->identity.facts);
    if (!c.sysadmin) state->sysadmins.erase("sa");
    if (c.service_admin) state->service_admins = {"sa"};
    FrmMain& w = Open();
    ConnectSql("sa", "secret");
    const auto m = Messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), c.sysadmin ? "User is sysadmin" : "User is not a sysadmin"), 1);
    EXPECT_TRUE(w.fraServerOptions->isEnabled());
    std::vector<std::string> greyed;
    const std::pair<TriStateCheckBox*, const char*> server_boxes[] = {
        {w.chkOptionDTS, "Save DTS Packages as Structured"},
        {w.chkOptionAlerts, "Script the Operators"},
        {w.chkOptionJobs, "Script the MS SQL Server Agent"},
        {w.chkOptionLogins, "Script the Server Logins"},
        {w.chkOptionBackup, "Script the Backup Devices"}};
    for (const auto& [box, tip] : server_boxes) {
      if (box->isEnabled()) {
        EXPECT_EQ(box->Value(), TriStateCheckBox::kTicked);
        EXPECT_EQ(box->toolTip().toStdString().rfind(tip, 0), 0u) << box->toolTip().toStdString();
        continue;
      }
      EXPECT_EQ(box->Value(), TriStateCheckBox::kGreyed);
      greyed.push_back(box->toolTip().toStdString());
      EXPECT_EQ(std::count(m.begin(), m.end(), greyed.back() + " Its option is greyed."), 1);
    }
    EXPECT_EQ(greyed, c.greyed);
    EXPECT_TRUE(w.chkOptionLogins->isEnabled());
    EXPECT_EQ(std::count(m.begin(), m.end(),
                         "The login administers Azure SQL Database: it may script its "
                         "server-level objects."),
              c.sysadmin ? 0 : 1);
  }
  // A box server after a service: every box is offered again, with its own tip.
  StandardServer();
  state->identity = {};
  FrmMain& w = Open();
  ConnectSql("sa", "secret");
  for (TriStateCheckBox* b : {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins})
    EXPECT_TRUE(b->isEnabled() && b->Value() == TriStateCheckBox::kTicked);
}

// A login of the service that administers nothing there is offered none, as on a box.
TEST_F(ConnectTest, AServiceLoginThatAdministersNothingIsOfferedNone) {
  StandardServer();
  state->identity.facts.engine_edition = 5;
  state->identity.offering = catalog::Offering::kAzureSqlDatabase;
  FrmMain& w = Open();
  ConnectSql("scott", "tiger");
  EXPECT_FALSE(w.fraServerOptions->isEnabled());
  for (TriStateCheckBox* b :
       {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins, w.chkOptionInstance})
    EXPECT_EQ(b->Value(), TriStateCheckBox::kGreyed);
}

TEST_F(ConnectTest, SysadminSeesADatabaseWhoseUserTestFails) {
  StandardServer();
  state->Fail("hr.IsUser", err::kObjectNotFound);
  Open();
  ConnectSql("sa", "secret");
  EXPECT_EQ(Listed().size(), 5u);
  EXPECT_EQ(Messages().at(0), "Using Login sa");
}

TEST_F(ConnectTest, ADatabaseWhoseNameCannotBeReadIsPassedOverOnce) {
  StandardServer();
  state->Fail("pubs.Name", err::kObjectNotFound, 1000);
  Open();
  ConnectTrusted();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"master", "tempdb", "Sales, North", "hr"}));
  const auto m = Messages();
  EXPECT_EQ(std::count(m.begin(), m.end(), ErrorLine(err::kObjectNotFound)), 1);
  EXPECT_EQ(state->Count("pubs.Name"), 1);
  EXPECT_EQ(m.at(m.size() - 2), "4 Databases found.");
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConnectTest, NoDatabasesGivesACountOfZero) {
  state->sysadmins = {state->trusted_login};
  FrmMain& w = Open();
  ConnectTrusted();
  const auto m = Messages();
  EXPECT_EQ(m.at(m.size() - 2), "0 Databases found.");
  EXPECT_EQ(w.lstDatabases->count(), 0);
  EXPECT_TRUE(w.lstDatabases->isVisibleTo(w.fraScripting));
}

TEST_F(ConnectTest, EmptyServerBoxIsRefused) {
  StandardServer();
  FrmMain& w = Open();
  w.CmdFetchDBsClick();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Error!");
  EXPECT_EQ(boxes.shown[0].text, "You'll have to choose or enter a servername first.");
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Exclamation);
  EXPECT_TRUE(LogText().empty());
  EXPECT_EQ(state->connects, 0);
  // A name of spaces is not empty.
  ConnectTrusted("  ");
  EXPECT_EQ(state->connected_name, "  ");
}

TEST_F(ConnectTest, RefusedLoginThenRetryWithACorrectedPassword) {
  StandardServer();
  FrmMain& w = Open();
  const std::string refused = ErrorLine(err::FromServerNative(18456));
  Qt::CursorShape during_box = Qt::ArrowCursor;
  boxes.Queue(BoxAnswer::Retry, [&] {
    during_box = w.cursor().shape();
    w.txtPassword->setText("tiger");
  });
  ConnectSql("scott", "wrong");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Error!");
  EXPECT_EQ(boxes.shown[0].text, refused);
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::None);
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::RetryCancel);
  EXPECT_EQ(during_box, Qt::BusyCursor);
  EXPECT_EQ(state->connects, 2);
  EXPECT_EQ(state->connected_password, "tiger");
  const auto m = Messages();
  ASSERT_GE(m.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(m.begin(), m.begin() + 6),
            (std::vector<std::string>{"Using Login scott", "Connecting to SALES", refused, "Using Login scott",
                                      "Connecting to SALES", "User is not a sysadmin"}));
  EXPECT_EQ(refused.substr(0, 18), "Error: 0x80044818\t");
  EXPECT_EQ(Listed(), (std::vector<std::string>{"pubs", "hr"}));
  EXPECT_FALSE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
}

TEST_F(ConnectTest, CancelLeavesTheConnectButton) {
  StandardServer();
  state->Fail("Databases.Next", err::kObjectNotFound, 1);
  FrmMain& w = Open();
  boxes.Queue(BoxAnswer::Cancel);
  ConnectTrusted();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(Messages().back(), ErrorLine(err::kObjectNotFound));
  EXPECT_TRUE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
  EXPECT_FALSE(w.lstDatabases->isVisibleTo(w.fraScripting));
  EXPECT_EQ(w.lstDatabases->count(), 0);
  EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
  // What was done before the failure stays done: stored, options ticked.
  EXPECT_EQ(store->ReadAll().size(), 1u);
  EXPECT_EQ(w.chkOptionDTS->Value(), 1);
}

TEST_F(ConnectTest, DisconnectLogsOnlyForALiveConnection) {
  StandardServer();
  FrmMain& w = Open();
  w.CmdDisconnectClick();  // never connected: only resets the page
  EXPECT_TRUE(LogText().empty());
  ConnectTrusted();
  w.SelectTab("Options");
  ClearLogText();
  w.cmdDisconnect->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Disconnecting from server SALES"});
  EXPECT_FALSE(connection->VerifyConnection(2));
  EXPECT_FALSE(w.lstDatabases->isVisibleTo(w.fraScripting));
  EXPECT_EQ(w.lstDatabases->count(), 0);
  EXPECT_FALSE(w.fraServerOptions->isVisibleTo(&w));
  EXPECT_TRUE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
  EXPECT_EQ(w.chkOptionDTS->Value(), 1);  // the options keep their values
  // A connection check that fails still logs and disconnects.
  ClearLogText();
  state->Fail("VerifyConnection", err::kInvalidCall);
  w.CmdDisconnectClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Disconnecting from server SALES"});
  EXPECT_EQ(state->Count("DisConnect"), 2);
}

TEST_F(ConnectTest, ConnectAgainListsAfresh) {
  StandardServer();
  FrmMain& w = Open();
  ConnectTrusted();
  w.CmdDisconnectClick();
  ConnectTrusted();
  EXPECT_EQ(Listed().size(), 5u);
}

TEST_F(ConnectTest, CleanUpKeepsOnlyRegisteredServers) {
  SaveServerInfo(*store, "typed", "someone");
  SaveServerInfo(*store, "Reg1", "old");
  registered = {{"Group", {{"REG1", "reglogin", false}, {"Reg2", "", true}}}};
  FrmMain& w = Open();
  ASSERT_EQ(w.cboServers->count(), 3);
  EXPECT_EQ(w.server_logins().Find("reg1").value(), "old");  // the stored entry wins
  EXPECT_EQ(w.cboServers->currentText(), "");
  w.cboServers->setEditText("typed text");
  w.cmdClearRegInfo->click();
  EXPECT_EQ(w.cboServers->currentText(), "");
  ASSERT_EQ(w.cboServers->count(), 2);
  EXPECT_EQ(w.cboServers->itemText(0), "REG1");
  EXPECT_EQ(w.cboServers->itemText(1), "Reg2");
  EXPECT_EQ(w.server_logins().Find("Reg1").value(), "reglogin");
  EXPECT_EQ(w.server_logins().Find("reg2").value(), ServerLogins::kTrustedMarker);
  EXPECT_FALSE(w.server_logins().Contains("typed"));
  EXPECT_EQ(store->ReadAll().size(), 2u);
}

TEST_F(ConnectTest, CleanUpWithNothingLeavesAnEmptyList) {
  FrmMain& w = Open();
  w.CmdClearRegInfoClick();
  EXPECT_EQ(w.cboServers->count(), 0);
  EXPECT_TRUE(store->ReadAll().empty());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConnectTest, PickingAServerSetsTheAuthenticationFromTheStore) {
  StandardServer();
  SaveServerInfo(*store, "Trusted1", ServerLogins::kTrustedMarker);
  SaveServerInfo(*store, "Empty1", "");
  SaveServerInfo(*store, "Sql1", "scott");
  FrmMain& w = Open();
  ASSERT_EQ(w.cboServers->count(), 3);
  auto index_of = [&](const char* name) { return w.cboServers->findText(name); };
  w.txtPassword->setText("kept");

  w.PickServer(index_of("Sql1"));
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());
  EXPECT_TRUE(w.txtLogin->isEnabled());
  EXPECT_EQ(w.txtLogin->text(), "scott");
  EXPECT_EQ(connection->Name(), "Sql1");

  w.PickServer(index_of("Trusted1"));
  EXPECT_TRUE(w.optAuthMode[0]->isChecked());
  EXPECT_FALSE(w.txtLogin->isEnabled());

  w.PickServer(index_of("Empty1"));
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());
  EXPECT_EQ(w.txtLogin->text(), "");
  EXPECT_EQ(w.txtPassword->text(), "kept");
  EXPECT_EQ(state->connects, 0);  // a selection never connects
}

TEST_F(ConnectTest, PickingAServerDisconnectsFirst) {
  StandardServer();
  SaveServerInfo(*store, "Other", ServerLogins::kTrustedMarker);
  FrmMain& w = Open();
  ConnectTrusted();
  ClearLogText();
  w.PickServer(0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Disconnecting from server SALES"});
  EXPECT_TRUE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
  EXPECT_EQ(w.lstDatabases->count(), 0);
}

}  // namespace
}  // namespace vantorel::testing

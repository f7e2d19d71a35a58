// The window as it opens, its pages, toggles, keys and the log commands.
#include <fstream>
#include <sstream>

#include <QStyle>
#include <QTabBar>
#include <QTest>

#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using LayoutTest = WindowTest;

TEST_F(LayoutTest, WindowIsFixedWithoutMinimizeOrMaximize) {
  FrmMain& w = Open();
  EXPECT_EQ(w.windowTitle(), "Vantorel");
  EXPECT_EQ(w.size(), QSize(530, 498));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(LayoutTest, InitialStateOfEveryControl) {
  FrmMain& w = Open();
  struct Row {
    const char* name;
    QRect twips;       // position and size in twips, relative to the container
    const char* text;  // caption or text (nullptr: not checked)
    const char* tip;   // tooltip ("" none)
    bool visible;      // visible to its container
    bool enabled;
  };
  const Row rows[] = {
      {"tsPage", {120, 120, 7695, 6495}, nullptr, "", true, true},
      {"fraScripting", {240, 480, 7455, 6015}, "", "", true, true},
      {"fraDBOptions", {240, 480, 7455, 3855}, "Database Scripting options:", "", false, true},
      {"fraServerOptions", {240, 4560, 7455, 1935}, "Server Scripting options (sysadmins only):", "", false, true},
      {"txtLog", {240, 600, 7455, 5895}, "", "", false, true},
      {"cmdDisconnect",
       {120, 6720, 1215, 375},
       "&Disconnect",
       "Disconnect from the currently selected server.",
       true,
       true},
      {"cmdGenerate", {1800, 6720, 1215, 375}, "&Generate", "Start generating the scripts.", true, true},
      {"cmdClearLog", {3360, 6720, 1215, 375}, "&Clear Log", "Clear the Log.", true, true},
      {"cmdSaveLog", {4920, 6720, 1215, 375}, "&Save Log", "Save the Log.", true, true},
      {"cmdExit", {6600, 6720, 1215, 375}, "E&xit", "Exit the program (by special request :)", true, true},
      {"lblStatus", {0, 7200, 7935, 255}, "", "Current activity of Vantorel.", true, true},
      {"lblServer", {240, 240, 2295, 255}, "Server:", "", true, true},
      {"cboServers",
       {1200, 240, 4695, 315},
       "",
       "Choose a server from the list or type the server-name in the box.",
       true,
       true},
      {"cmdClearRegInfo", {6120, 240, 1095, 375}, "Clean up", "", true, true},
      {"fraAuthentication",
       {240, 720, 3255, 855},
       "Authentication mode:",
       "Choose your authentication mode.",
       true,
       true},
      {"optAuthMode0", {120, 360, 1215, 255}, "NT (Trusted)", "NT Authentication.", true, true},
      {"optAuthMode1", {1800, 360, 1215, 255}, "SQL Server", "MS SQL Server Authentication.", true, true},
      {"lblLogin", {3840, 960, 1215, 255}, "Login:", "", true, true},
      {"txtLogin",
       {5160, 960, 2175, 285},
       "",
       "Type the Login to use for SQL Server Authentication mode.",
       true,
       false},
      {"lblPassword", {3840, 1320, 1215, 255}, "Password:", "", true, true},
      {"txtPassword",
       {5160, 1320, 2175, 285},
       "",
       "Type the password to use for SQL Server Authentication mode.",
       true,
       false},
      {"lblDatabases", {240, 1920, 2295, 255}, "Databases:", "", true, true},
      {"cmdFetchDBs",
       {2640, 1920, 4695, 375},
       "Connect && &Fetch Databases",
       "Connect to the server and fetch the list of available databases.",
       true,
       true},
      {"lstDatabases",
       {2640, 1920, 4695, 3435},
       nullptr,
       "Select (check) the databases that you want to create scripts for.",
       false,
       true},
      {"chkDelWeeks",
       {360, 2400, 1935, 375},
       "Delete files older then:",
       "Check to delete old script-files.",
       true,
       true},
      {"txtDelWeeks", {630, 2760, 375, 285}, "4", "Number of weeks to keep old script-files.", true, true},
      {"lblDelWeeks", {1080, 2805, 975, 255}, "weeks.", "", true, true},
      {"fraEntra",
       {240, 3240, 2295, 2115},
       "Microsoft Entra ID:",
       "Sign in to Azure SQL with Microsoft Entra ID (needs Microsoft ODBC Driver 18 for SQL Server).",
       true,
       true},
      {"lblAuthentication", {120, 300, 2055, 255}, "Sign-in:", "", true, true},
      {"cboAuthentication",
       {120, 555, 2055, 315},
       "Not used",
       "Not used: the authentication mode above. Password: an Entra user and password; Service principal: the "
       "application's client id and secret as login and password; Managed identity: this machine's (a user-assigned "
       "one's id as login); Integrated: the signed-in account; Access token: a token read from a file or a variable.",
       true,
       true},
      {"lblTokenSource", {120, 1005, 2055, 255}, "Access token from:", "", true, false},
      {"cboTokenSource",
       {120, 1260, 2055, 315},
       "a file",
       "Where the access token is read from, each time the window connects.",
       true,
       false},
      {"txtTokenSource",
       {120, 1665, 2055, 285},
       "",
       "The path of the file that holds the token (readable by you only), or the name of the environment variable. "
       "The token itself is never stored.",
       true,
       false},
      {"lblDirectory", {240, 5520, 2295, 255}, "Destination directory:", "", true, true},
      {"txtDirectory", {2640, 5520, 4335, 285}, "", "Destination directory for the script-files.", true, true},
      {"cmdBrowseDir",
       {6960, 5520, 375, 285},
       "...",
       "Browse for a destination directory for the script files.",
       true,
       true},
      {"chkDBOptionTables",
       {240, 360, 6015, 375},
       "Script the Tables (including indexes, triggers and bindings)",
       "",
       true,
       true},
      {"chkDBOptionViews", {240, 720, 6015, 375}, "Script the Views", "", true, true},
      {"chkDBOptionSPs", {240, 1080, 6015, 375}, "Script the Stored Procedures", "", true, true},
      {"chkDBOptionRules", {240, 1440, 6015, 375}, "Script the Rules", "", true, true},
      {"chkDBOptionDefaults", {240, 1800, 6015, 375}, "Script the Defaults", "", true, true},
      {"chkDBOptionRoles", {240, 2160, 6015, 375}, "Script the Database Roles", "", true, true},
      {"chkDBOptionUsers", {240, 2520, 6015, 375}, "Script the Database Users", "", true, true},
      {"chkDBOptionUDT", {240, 2880, 6015, 375}, "Script the User Defined Datatypes", "", true, true},
      {"chkDBOptionFullText",
       {240, 3240, 6015, 375},
       "Include Full Text Catalogs and Indexes with DB and Table scripts",
       "",
       true,
       true},
      {"chkOptionDTS",
       {240, 360, 3135, 375},
       "Save DTS Packages",
       "Save DTS Packages as Structured Storage File.",
       true,
       true},
      {"chkOptionAlerts",
       {3960, 360, 3135, 375},
       "Script Operators/Alerts",
       "Script the Operators and Alerts.",
       true,
       true},
      {"chkOptionJobs",
       {240, 720, 3135, 375},
       "Script SQL Agent Jobs",
       "Script the MS SQL Server Agent Jobs.",
       true,
       true},
      {"chkOptionBackup", {3960, 720, 3135, 375}, "Script Backup Devices", "Script the Backup Devices.", true, true},
      {"chkOptionLogins", {240, 1080, 3135, 375}, "Script Server Logins", "Script the Server Logins.", true, true},
      {"chkOptionInstance",
       {3960, 1080, 3135, 375},
       "Script Whole Instance",
       "Script the rest of the instance: configuration, messages, credentials and proxies, ...",
       true,
       true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* c = w.findChild<QWidget*>(r.name);
    ASSERT_NE(c, nullptr);
    const QRect want(r.twips.x() / 15, r.twips.y() / 15, r.twips.width() / 15, r.twips.height() / 15);
    EXPECT_EQ(c->pos(), want.topLeft());
    EXPECT_EQ(c->height(), want.height());
    // A control whose caption would be clipped in this platform's font is widened just
    // enough; every other keeps its width.
    if (c->width() != want.width()) {
      EXPECT_GT(c->width(), want.width());
      EXPECT_EQ(c->width(), c->sizeHint().width());
    }
    EXPECT_EQ(c->toolTip(), r.tip);
    EXPECT_EQ(c->isVisibleTo(c->parentWidget()), r.visible);
    EXPECT_EQ(c->isEnabled(), r.enabled);
    if (r.text == nullptr) continue;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(c))
      text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(c))
      text = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(c))
      text = e->text();
    else if (auto* g = qobject_cast<QGroupBox*>(c))
      text = g->title();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(c))
      text = p->toPlainText();
    else if (auto* cb = qobject_cast<QComboBox*>(c))
      text = cb->currentText();
    EXPECT_EQ(text, r.text);
  }
  // Widened captions never run into a neighbour on their row.
  for (auto* c : w.findChildren<QAbstractButton*>()) {
    for (QObject* o : c->parentWidget()->children()) {
      auto* s = qobject_cast<QWidget*>(o);
      if (s == nullptr || s == c || s->x() <= c->x()) continue;
      const int mid = c->y() + c->height() / 2;
      if (s->y() <= mid && mid < s->y() + s->height()) {
        EXPECT_LE(c->geometry().right(), s->x())
            << c->objectName().toStdString() << " / " << s->objectName().toStdString();
      }
    }
  }
  // The tabs, their keys and tooltips.
  ASSERT_EQ(w.tsPage->count(), 3);
  const char* tabs[] = {"Scripting", "Options", "Log"};
  const char* tips[] = {"On this tab you select what you want to script.",
                        "On this tab you can select the scripting options.",
                        "This tab contains the log of the scripting actions."};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.tsPage->tabText(i), tabs[i]);
    EXPECT_EQ(w.tsPage->tabBar()->tabData(i).toString(), tabs[i]);
    EXPECT_EQ(w.tsPage->tabToolTip(i), tips[i]);
  }
  EXPECT_EQ(w.tsPage->currentIndex(), 0);
  // Values of the option buttons and check boxes.
  EXPECT_TRUE(w.optAuthMode[0]->isChecked());
  EXPECT_FALSE(w.optAuthMode[1]->isChecked());
  EXPECT_EQ(w.chkDelWeeks->Value(), 1);
  for (TriStateCheckBox* b :
       {w.chkDBOptionTables, w.chkDBOptionViews, w.chkDBOptionSPs, w.chkDBOptionRules, w.chkDBOptionDefaults,
        w.chkDBOptionRoles, w.chkDBOptionUsers, w.chkDBOptionUDT, w.chkDBOptionFullText})
    EXPECT_EQ(b->Value(), 1) << b->objectName().toStdString();
  for (TriStateCheckBox* b : {w.chkOptionDTS, w.chkOptionAlerts, w.chkOptionJobs, w.chkOptionBackup, w.chkOptionLogins})
    EXPECT_EQ(b->Value(), 0) << b->objectName().toStdString();
  // Colours: disabled boxes have the button face, enabled ones the window background.
  const QPalette app = QApplication::palette();
  EXPECT_EQ(w.txtLogin->palette().color(QPalette::Base), app.color(QPalette::Button));
  EXPECT_EQ(w.txtPassword->palette().color(QPalette::Base), app.color(QPalette::Button));
  EXPECT_EQ(w.txtDelWeeks->palette().color(QPalette::Base), app.color(QPalette::Base));
  EXPECT_TRUE(w.txtDelWeeks->alignment() & Qt::AlignRight);
  // The password box masks with "*"; the log box is read-only with both scroll bars.
  EXPECT_EQ(w.txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.txtPassword), '*');
  EXPECT_TRUE(w.txtLog->isReadOnly());
  EXPECT_EQ(w.txtLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(w.txtLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(w.cboServers->isEditable());
  EXPECT_EQ(w.cmdBrowseDir->font().family(), "Arial Black");
  EXPECT_TRUE(w.cmdGenerate->isDefault());
  EXPECT_TRUE(LogText().empty());
}

TEST_F(LayoutTest, PageSwitchingShowsOnePageAtATime) {
  FrmMain& w = Open();
  struct Case {
    const char* key;
    bool scripting, db_options, server_options, log;
  };
  const Case cases[] = {
      {"Options", false, true, true, false},    {"Log", false, false, false, true},
      {"Log", false, false, false, true},  // the selected tab again
      {"Scripting", true, false, false, false}, {"Scripting", true, false, false, false},
      {"Options", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    w.SelectTab(c.key);
    EXPECT_EQ(w.tsPage->tabText(w.tsPage->currentIndex()), c.key);
    EXPECT_EQ(w.fraScripting->isVisibleTo(&w), c.scripting);
    EXPECT_EQ(w.fraDBOptions->isVisibleTo(&w), c.db_options);
    EXPECT_EQ(w.fraServerOptions->isVisibleTo(&w), c.server_options);
    EXPECT_EQ(w.txtLog->isVisibleTo(&w), c.log);
  }
  // The user's click on a tab runs the same handling.
  w.show();
  const QRect log_tab = w.tsPage->tabBar()->tabRect(2);
  QTest::mouseClick(w.tsPage->tabBar(), Qt::LeftButton, {}, log_tab.center());
  EXPECT_TRUE(w.txtLog->isVisibleTo(&w));
  EXPECT_FALSE(w.fraDBOptions->isVisibleTo(&w));
}

TEST_F(LayoutTest, AuthenticationToggleKeepsTexts) {
  FrmMain& w = Open();
  const QColor face = QApplication::palette().color(QPalette::Button);
  const QColor window_bg = QApplication::palette().color(QPalette::Base);
  w.SelectAuthMode(1);
  EXPECT_TRUE(w.txtLogin->isEnabled());
  EXPECT_TRUE(w.txtPassword->isEnabled());
  EXPECT_EQ(w.txtLogin->palette().color(QPalette::Base), window_bg);
  w.txtLogin->setText("scott");
  w.txtPassword->setText("tiger");
  w.SelectAuthMode(0);
  EXPECT_FALSE(w.txtLogin->isEnabled());
  EXPECT_FALSE(w.txtPassword->isEnabled());
  EXPECT_EQ(w.txtPassword->palette().color(QPalette::Base), face);
  EXPECT_EQ(w.txtLogin->text(), "scott");
  EXPECT_EQ(w.txtPassword->text(), "tiger");
  // A click on the option button does the same.
  w.show();
  QTest::mouseClick(w.optAuthMode[1], Qt::LeftButton);
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());
  EXPECT_TRUE(w.txtLogin->isEnabled());
}

TEST_F(LayoutTest, DeletionBoxEnablesWeeksForTickedAndGreyed) {
  FrmMain& w = Open();
  const QColor face = QApplication::palette().color(QPalette::Button);
  struct Case {
    int value;
    bool enabled;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{0, false}, Case{2, true}}) {
    w.chkDelWeeks->SetValue(c.value);
    EXPECT_EQ(w.txtDelWeeks->isEnabled(), c.enabled) << c.value;
    EXPECT_EQ(w.txtDelWeeks->palette().color(QPalette::Base) == face, !c.enabled) << c.value;
    EXPECT_EQ(w.txtDelWeeks->text(), "4");
  }
  // A click on a ticked box unticks it; a click never makes it greyed.
  w.chkDelWeeks->SetValue(1);
  w.chkDelWeeks->click();
  EXPECT_EQ(w.chkDelWeeks->Value(), 0);
  EXPECT_FALSE(w.txtDelWeeks->isEnabled());
  w.chkDelWeeks->click();
  EXPECT_EQ(w.chkDelWeeks->Value(), 1);
  w.chkDelWeeks->SetValue(2);
  w.chkDelWeeks->click();
  EXPECT_EQ(w.chkDelWeeks->Value(), 1);
}

TEST_F(LayoutTest, BrowseFillsTheDirectoryEvenWithNothing) {
  FrmMain& w = Open();
  browse_result = "/data/scripts";
  w.cmdBrowseDir->click();
  EXPECT_EQ(w.txtDirectory->text(), "/data/scripts");
  browse_result = "";
  w.CmdBrowseDirClick();
  EXPECT_EQ(w.txtDirectory->text(), "");
  EXPECT_EQ(browse_titles, (std::vector<std::string>{"Select a directory", "Select a directory"}));
}

TEST_F(LayoutTest, SaveLogWritesTheFileAndConfirmsClearLogEmpties) {
  FrmMain& w = Open();
  LogMessage("first");
  LogMessage("second");
  const std::string path = Path("run_Log.txt");
  SetLogFilePath(path);
  w.cmdSaveLog->click();
  EXPECT_EQ(ReadFile(path), LogText() + "\r\n");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Information.");
  EXPECT_EQ(boxes.shown[0].text, "Log saved as:\r\n" + path);
  EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Information);
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::Ok);

  const QString status = w.lblStatus->text();
  w.cmdClearLog->click();
  EXPECT_TRUE(LogText().empty());
  EXPECT_TRUE(w.txtLog->toPlainText().isEmpty());
  EXPECT_EQ(w.lblStatus->text(), status);
  EXPECT_EQ(LogFilePath(), path);
  w.CmdSaveLogClick();
  EXPECT_EQ(ReadFile(path), "\r\n");
}

TEST_F(LayoutTest, SaveLogWithoutAPathStillConfirms) {
  FrmMain& w = Open();
  LogMessage("x");
  w.CmdSaveLogClick();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Log saved as:\r\n");
}

TEST_F(LayoutTest, EnterPressesGenerateOrTheFocusedButtonEscExits) {
  FrmMain& w = Open();
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Enter in a text box: the default button, Generate, whose first check refuses.
  w.txtDelWeeks->setFocus();
  QTest::keyClick(w.txtDelWeeks, Qt::Key_Return);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Choose an output directory for the scripts first.");
  // Enter on another command button presses that one.
  LogMessage("something");
  w.cmdClearLog->setFocus();
  QTest::keyClick(w.cmdClearLog, Qt::Key_Return);
  EXPECT_TRUE(LogText().empty());
  EXPECT_EQ(boxes.shown.size(), 1u);
  // The access keys of the captions ("&&" is a literal ampersand).
  struct Key {
    QAbstractButton* button;
    int key;
  };
  for (const Key& k : {Key{w.cmdDisconnect, Qt::Key_D}, Key{w.cmdGenerate, Qt::Key_G}, Key{w.cmdClearLog, Qt::Key_C},
                       Key{w.cmdSaveLog, Qt::Key_S}, Key{w.cmdExit, Qt::Key_X}, Key{w.cmdFetchDBs, Qt::Key_F}})
    EXPECT_EQ(k.button->shortcut(), QKeySequence(Qt::ALT | k.key)) << k.button->objectName().toStdString();
  // Esc: Exit, which unloads the window.
  w.txtDirectory->setFocus();
  QTest::keyClick(w.txtDirectory, Qt::Key_Escape);
  EXPECT_TRUE(w.unloaded());
  EXPECT_FALSE(w.isVisible());
}

TEST_F(LayoutTest, UnloadWithoutAConnectionSucceedsAndReleasesTheServer) {
  FrmMain& w = Open();
  std::weak_ptr<SQLServer> before = connection;
  w.cmdExit->click();
  EXPECT_TRUE(w.unloaded());
  EXPECT_EQ(connection, nullptr);  // released: a later use makes a new object
  EXPECT_TRUE(before.expired());
  EXPECT_EQ(w.server_logins().size(), 0u);
}

}  // namespace
}  // namespace vantorel::testing

// The window's Microsoft Entra sign-in: the controls each choice enables, what reaches
// the server, what the settings keep (the choice, never a secret) and how picking the
// server again, "Clean up" and the command line bring it back.
#include <fstream>
#include <sstream>

#include "ui/saved_server_list.h"
#include "ui/scramble_login.h"
#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

using SignInTest = WindowTest;
using Kind = TokenSource::Kind;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SignInTest, EachChoiceEnablesTheBoxesItTakes) {
  FrmMain& w = Open();
  struct Case {
    SignIn sign_in;
    int auth_mode;  // the option button ticked beforehand
    bool options, login, password, token;
  };
  const Case cases[] = {
      {{}, 0, true, false, false, false},
      {{}, 1, true, true, true, false},
      {{EntraMethod::kPassword, {}}, 0, false, true, true, false},
      {{EntraMethod::kServicePrincipal, {}}, 0, false, true, true, false},
      {{EntraMethod::kManagedIdentity, {}}, 1, false, true, false, false},
      {{EntraMethod::kIntegrated, {}}, 1, false, false, false, false},
      {{EntraMethod::kNone, {Kind::kFile, "/run/token"}}, 1, false, false, false, true},
      {{EntraMethod::kNone, {Kind::kEnvironment, "AZ_TOKEN"}}, 0, false, false, false, true},
      {{}, 1, true, true, true, false},  // back to the option buttons
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SignInSetting(c.sign_in) + " / option " + std::to_string(c.auth_mode));
    w.SelectAuthMode(c.auth_mode);
    w.SelectSignIn(c.sign_in);
    EXPECT_EQ(w.ChosenSignIn(), c.sign_in);
    EXPECT_EQ(w.fraAuthentication->isEnabled(), c.options);
    EXPECT_EQ(w.txtLogin->isEnabled(), c.login);
    EXPECT_EQ(w.txtPassword->isEnabled(), c.password);
    EXPECT_EQ(w.cboTokenSource->isEnabled(), c.token);
    EXPECT_EQ(w.txtTokenSource->isEnabled(), c.token);
    // An option chosen from code does not undo the Entra choice's boxes.
    w.SelectAuthMode(1 - c.auth_mode);
    EXPECT_EQ(w.txtPassword->isEnabled(), c.sign_in.Entra() ? c.password : c.auth_mode == 0);
    w.SelectAuthMode(c.auth_mode);
  }
  // The user's choice in the drop-down runs the same handling.
  w.cboAuthentication->setCurrentIndex(w.cboAuthentication->findText("Access token"));
  EXPECT_TRUE(w.txtTokenSource->isEnabled());
  EXPECT_FALSE(w.fraAuthentication->isEnabled());
}

// What the server is given and what is stored: the login the method takes (typed, not the
// name the server reports), the password only where it takes one, and beside the login
// the choice alone. No password, secret or token is in the settings file.
TEST_F(SignInTest, ConnectingPassesTheChoiceAndStoresNoSecret) {
  StandardServer();
  struct Case {
    SignIn sign_in;
    std::string login, password;  // typed (a box the method does not take keeps its text)
    std::string sent_login, sent_password, log_line;
  };
  const Case cases[] = {
      {{EntraMethod::kPassword, {}},
       "dba@contoso.com",
       "entra-pw",
       "dba@contoso.com",
       "entra-pw",
       "Using Microsoft Entra sign-in: ActiveDirectoryPassword as dba@contoso.com"},
      {{EntraMethod::kServicePrincipal, {}},
       "app-client-id",
       "app-secret",
       "app-client-id",
       "app-secret",
       "Using Microsoft Entra sign-in: ActiveDirectoryServicePrincipal as app-client-id"},
      {{EntraMethod::kManagedIdentity, {}},
       "",
       "left-over-pw",
       "",
       "",
       "Using Microsoft Entra sign-in: ActiveDirectoryMsi"},
      {{EntraMethod::kIntegrated, {}},
       "left-over",
       "left-over-pw",
       "",
       "",
       "Using Microsoft Entra sign-in: ActiveDirectoryIntegrated"},
      {{EntraMethod::kNone, {Kind::kFile, "/home/dba/.azure/sql.token"}},
       "left-over",
       "left-over-pw",
       "",
       "",
       "Using an access token from the file /home/dba/.azure/sql.token"},
      {{EntraMethod::kNone, {Kind::kEnvironment, "AZ_TOKEN"}},
       "",
       "",
       "",
       "",
       "Using an access token from the environment variable AZ_TOKEN"},
  };
  const std::string server = "sales.database.windows.net";
  for (const Case& c : cases) {
    SCOPED_TRACE(SignInSetting(c.sign_in));
    FrmMain& w = Open();
    ClearLogText();
    w.cboServers->setEditText(QString::fromStdString(server));
    w.SelectAuthMode(1);
    w.txtLogin->setText(QString::fromStdString(c.login));
    w.txtPassword->setText(QString::fromStdString(c.password));
    w.SelectSignIn(c.sign_in);
    w.CmdFetchDBsClick();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(state->connected_sign_in, c.sign_in);
    EXPECT_FALSE(state->connected_trusted);
    EXPECT_EQ(state->connected_login, c.sent_login);
    EXPECT_EQ(state->connected_password, c.sent_password);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().front(), c.log_line);
    EXPECT_TRUE(w.lstDatabases->isVisibleTo(w.fraScripting));
    // Stored: the login given, scrambled, and the choice.
    ServerListStore reread(Path("settings.ini"));
    EXPECT_EQ(ScrambleLogin(server, reread.ReadAll().at(0).value), c.sent_login);
    EXPECT_EQ(LoadSignIn(reread, server), c.sign_in);
    const std::string file = FileText(Path("settings.ini"));
    for (const std::string& secret : {c.password, std::string("entra-pw"), std::string("app-secret")})
      if (!secret.empty()) {
        EXPECT_EQ(file.find(secret), std::string::npos) << file;
      }
  }
  // A server then signed in to as before loses its Entra choice.
  FrmMain& w = Open();
  w.SelectSignIn({EntraMethod::kNone, {Kind::kFile, "/x"}});
  w.SelectSignIn(SignIn{});
  ConnectTrusted(server);
  EXPECT_EQ(state->connected_sign_in, SignIn{});
  EXPECT_TRUE(state->connected_trusted);
  EXPECT_EQ(LoadSignIn(ServerListStore(Path("settings.ini")), server), SignIn{});
}

TEST_F(SignInTest, AChoiceThatCannotConnectIsRefusedBeforeConnecting) {
  StandardServer();
  struct Case {
    SignIn sign_in;
    std::string login;
    std::string text;
  };
  const Case cases[] = {
      {{EntraMethod::kNone, {Kind::kFile, ""}}, "", "Type the path of the file that holds the access token first."},
      {{EntraMethod::kNone, {Kind::kEnvironment, "  "}},
       "",
       "Type the name of the environment variable that holds the access token first."},
      {{EntraMethod::kPassword, {}}, "", "Type the Microsoft Entra user's name into the Login box first."},
      {{EntraMethod::kServicePrincipal, {}}, "", "Type the application's client id into the Login box first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FrmMain& w = Open();
    boxes.shown.clear();
    w.cboServers->setEditText("AZ1");
    w.txtLogin->setText(QString::fromStdString(c.login));
    w.SelectSignIn(c.sign_in);
    if (c.sign_in.token.kind != Kind::kNone) w.txtTokenSource->setText(QString::fromStdString(c.sign_in.token.where));
    w.CmdFetchDBsClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Error!");
    EXPECT_EQ(boxes.shown[0].text, c.text);
    EXPECT_EQ(state->connects, 0);
    EXPECT_TRUE(w.cmdFetchDBs->isVisibleTo(w.fraScripting));
  }
}

// Picking a server brings back the choice it was last connected with; "Clean up" forgets
// it with the server.
TEST_F(SignInTest, PickingAServerBringsBackItsChoice) {
  StandardServer();
  SaveServerInfo(*store, "AZ1", "");
  SaveSignIn(*store, "AZ1", {EntraMethod::kManagedIdentity, {}});
  SaveServerInfo(*store, "AZ2", "");
  SaveSignIn(*store, "AZ2", {EntraMethod::kNone, {Kind::kEnvironment, "AZ_TOKEN"}});
  SaveServerInfo(*store, "AZ3", "dba@contoso.com");
  SaveSignIn(*store, "AZ3", {EntraMethod::kPassword, {}});
  SaveServerInfo(*store, "BOX", ServerLogins::kTrustedMarker);
  FrmMain& w = Open();
  auto pick = [&](const char* name) { w.PickServer(w.cboServers->findText(name)); };
  pick("AZ1");
  EXPECT_EQ(w.cboAuthentication->currentText(), "Managed identity");
  EXPECT_EQ(w.ChosenSignIn(), (SignIn{EntraMethod::kManagedIdentity, {}}));
  pick("AZ2");
  EXPECT_EQ(w.cboAuthentication->currentText(), "Access token");
  EXPECT_EQ(w.cboTokenSource->currentText(), "an environment variable");
  EXPECT_EQ(w.txtTokenSource->text(), "AZ_TOKEN");
  pick("AZ3");
  EXPECT_EQ(w.cboAuthentication->currentText(), "Password");
  EXPECT_EQ(w.txtLogin->text(), "dba@contoso.com");
  EXPECT_TRUE(w.txtLogin->isEnabled());
  pick("BOX");
  EXPECT_EQ(w.ChosenSignIn(), SignIn{});
  EXPECT_TRUE(w.optAuthMode[0]->isChecked());
  EXPECT_FALSE(w.txtLogin->isEnabled());
  EXPECT_EQ(state->connects, 0);
  w.CmdClearRegInfoClick();
  EXPECT_EQ(LoadSignIn(*store, "AZ1"), SignIn{});
  EXPECT_EQ(LoadSignIn(*store, "AZ2"), SignIn{});
}

// The command line's choice fills the window and connects at once.
TEST_F(SignInTest, TheCommandLinesChoiceIsPrefilledAndConnects) {
  StandardServer();
  StartupOptions& o = MutableStartupOptions();
  o.ServerName = "sales.database.windows.net";
  o.EntraSignIn = {EntraMethod::kNone, {Kind::kFile, "/run/secrets/sql-token"}};
  FrmMain& w = Open();
  EXPECT_EQ(w.cboAuthentication->currentText(), "Access token");
  EXPECT_EQ(w.cboTokenSource->currentText(), "a file");
  EXPECT_EQ(w.txtTokenSource->text(), "/run/secrets/sql-token");
  EXPECT_EQ(state->connects, 1);
  EXPECT_EQ(state->connected_sign_in, o.EntraSignIn);
  EXPECT_EQ(LoadSignIn(*store, o.ServerName), o.EntraSignIn);
}

}  // namespace
}  // namespace vantorel::testing

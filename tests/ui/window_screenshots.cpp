// Renders the main window in its main states to PNG files, against an in-memory
// server: the Scripting page connected, the Options page of a login that is not a
// sysadmin, and the Log page after a run.
//
//   vantorel_window_screenshots [--snapshot=FILE] OUTPUT_DIR [README_PNG]
//
// With a snapshot file (the sample server of examples/) the window works through the
// offline backend, as `vantorel --snapshot=FILE` does: the Scripting page connected
// with the trusted login, the Options page as the SQL login app_user. Writes OUTPUT_DIR/window-scripting.png,
// window-options.png, window-log.png and window-entra.png (signed in with an access token), and copies the
// first to README_PNG when given. Run it on the offscreen
// platform (QT_QPA_PLATFORM=offscreen) or under a virtual display.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "log/activity_log.h"
#include "support/test_env.h"
#include "ui/frm_main.h"
#include "ui/tri_state_check_box.h"
#include "window_fake_server.h"

namespace vantorel {
namespace {

class OkBoxes : public MessageBoxes {
 public:
  BoxAnswer Show(QWidget*, const BoxRequest& request) override { return request.default_button; }
};

std::shared_ptr<testing::FakeServerState> DemoServer() {
  auto s = std::make_shared<testing::FakeServerState>();
  s->trusted_login = "CORP\\dba";
  s->sysadmins = {s->trusted_login};
  s->passwords = {{"report", "report"}};
  using Db = testing::FakeServerState::Db;
  auto db = [](std::string name, bool system, std::set<std::string> users, int tables) {
    Db d{std::move(name), system, std::move(users), {}};
    for (int i = 1; i <= tables; ++i) d.objects["Tables"].push_back("dbo.table" + std::to_string(i));
    d.objects["Views"] = {"dbo.summary"};
    return d;
  };
  s->databases = {db("master", true, {}, 2),
                  db("model", true, {}, 0),
                  db("msdb", true, {}, 3),
                  db("tempdb", true, {}, 0),
                  db("Northwind", false, {"report"}, 4),
                  db("pubs", false, {"report"}, 3),
                  db("Sales & Marketing", false, {"report"}, 2),
                  db("Warehouse", false, {}, 5)};
  s->logins = {"sa", "report"};
  s->devices = {"NightlyBackup"};
  return s;
}

bool Save(QWidget& w, const std::filesystem::path& path) {
  QApplication::processEvents();
  const bool ok = w.grab().save(QString::fromStdString(path.string()), "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.string().c_str());
  return ok;
}

int Run(int argc, char** argv) {
  std::string snapshot;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--snapshot=", 0) == 0) {
      snapshot = a.substr(11);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: %s [--snapshot=FILE] OUTPUT_DIR [README_PNG]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = paths[0];
  std::filesystem::create_directories(out);
  QApplication app(argc, argv);
  QTemporaryDir temp;
  if (!temp.isValid()) return 1;

  auto state = DemoServer();
  std::shared_ptr<SQLServer> connection;
  testing::TestEnv env;  // the program's own unless the demo server stands in
  std::string trusted_server = "DBSRV01", sql_server = "REPORTING", sql_login = "report", sql_password = "report";
  if (snapshot.empty()) {
    env.server = [&] {
      if (!connection) connection = testing::MakeWindowFakeServer(state);
      return connection;
    };
    env.release = [&] { connection.reset(); };
  } else {
    ConfigureBackend(BackendSettings{snapshot});
    trusted_server = sql_server = "VANTOREL-DEMO";
    sql_login = "app_user";
    sql_password = "sample-app";
  }

  OkBoxes boxes;
  FrmMainServices services;
  services.boxes = &boxes;
  services.env = &env;
  services.store = std::make_shared<ServerListStore>(temp.filePath("settings.ini").toStdString());
  SaveServerInfo(*services.store, trusted_server, ServerLogins::kTrustedMarker);
  if (sql_server != trusted_server) SaveServerInfo(*services.store, sql_server, sql_login);
  services.create_application = [] { return std::unique_ptr<Application>(); };
  services.end_process = [](int) {};
  FrmMain w(services);
  w.Load();
  w.show();

  // The Scripting page, connected as a sysadmin, the first two user databases ticked.
  w.PickServer(0);
  w.CmdFetchDBsClick();
  int ticked = 0;
  for (int i = 0; i < w.lstDatabases->count() && ticked < 2; ++i) {
    const QString name = w.lstDatabases->item(i)->text();
    if (name == "master" || name == "model" || name == "msdb" || name == "tempdb") continue;
    w.lstDatabases->item(i)->setCheckState(Qt::Checked);
    ++ticked;
  }
  const std::filesystem::path scripts = std::filesystem::path(temp.path().toStdString()) / "scripts";
  std::filesystem::create_directories(scripts);
  // The picture shows a plain path; the run writes into a temporary directory.
  w.txtDirectory->setText("/srv/sqlscripts");
  bool ok = Save(w, out / "window-scripting.png");

  // The Log page after a run.
  w.txtDirectory->setText(QString::fromStdString(scripts.string()));
  w.CmdGenerateClick();
  ok = Save(w, out / "window-log.png") && ok;

  // The Scripting page signed in with an access token from a file (Microsoft Entra ID).
  w.SelectTab("Scripting");
  w.CmdDisconnectClick();
  w.SelectSignIn({EntraMethod::kNone, {TokenSource::Kind::kFile, "/home/dba/.azure/sql.token"}});
  w.CmdFetchDBsClick();
  w.txtDirectory->setText("/srv/sqlscripts");
  ok = Save(w, out / "window-entra.png") && ok;
  w.SelectSignIn(SignIn{});

  // The Options page of a login that is not a sysadmin.
  w.CmdDisconnectClick();
  w.cboServers->setEditText(QString::fromStdString(sql_server));
  w.SelectAuthMode(1);
  w.txtLogin->setText(QString::fromStdString(sql_login));
  w.txtPassword->setText(QString::fromStdString(sql_password));
  w.CmdFetchDBsClick();
  w.SelectTab("Options");
  ok = Save(w, out / "window-options.png") && ok;

  if (paths.size() >= 2 && ok) {
    std::error_code ec;
    std::filesystem::copy_file(out / "window-scripting.png", paths[1],
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::printf("%s %s\n", ec ? "could not write" : "wrote", paths[1].c_str());
    ok = !ec;
  }
  w.close();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vantorel

int main(int argc, char** argv) { return vantorel::Run(argc, argv); }

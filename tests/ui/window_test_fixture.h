// A main window wired to test doubles: message boxes answered from the test, a
// settings store in a temporary directory, an in-memory server, a scripted folder
// picker, and an end of the program that throws `ProgramEnded` instead of exiting.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "log/activity_log.h"
#include "qt_app.h"
#include "startup/startup_options.h"
#include "support/test_env.h"
#include "ui/frm_main.h"
#include "ui/message_boxes.h"
#include "ui/tri_state_check_box.h"
#include "window_fake_server.h"

namespace vantorel::testing {

// Thrown by the test's end of the program; not a std::exception, so the engine and
// the window let it through.
struct ProgramEnded {
  int status = 0;
};

// Answers every box with the next scripted answer; with none left, the box's default
// (Ok, Retry, Abort) is taken and `unexpected` counts it.
class ScriptedBoxes : public MessageBoxes {
 public:
  struct Answer {
    BoxAnswer answer;
    std::function<void()> before;  // runs while the box is "open"
  };
  BoxAnswer Show(QWidget*, const BoxRequest& request) override {
    shown.push_back(request);
    if (answers.empty()) {
      ++unexpected;
      return request.default_button;
    }
    Answer a = answers.front();
    answers.pop_front();
    if (a.before) a.before();
    return a.answer;
  }
  void Queue(BoxAnswer answer, std::function<void()> before = {}) { answers.push_back({answer, std::move(before)}); }
  std::vector<BoxRequest> shown;
  std::deque<Answer> answers;
  int unexpected = 0;
};

class FakeApplication : public Application {
 public:
  explicit FakeApplication(std::vector<ServerGroup> groups) : groups_(std::move(groups)) {}
  std::vector<ServerGroup> ServerGroups() override { return groups_; }

 private:
  std::vector<ServerGroup> groups_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(dir_.isValid());
    MutableStartupOptions() = StartupOptions{};
    ClearLogText();
    SetLogFilePath("");
    state = std::make_shared<FakeServerState>();
    env.server = [this] {
      if (!connection) connection = MakeWindowFakeServer(state);
      return connection;
    };
    env.release = [this] { connection.reset(); };
    store = std::make_shared<ServerListStore>(Path("settings.ini"));
  }

  void TearDown() override {
    window.reset();
    ClearLogText();
    MutableStartupOptions() = StartupOptions{};
  }

  // Makes the window (after the test set up the server, the store and the options).
  FrmMain& Open(bool load = true) {
    window.reset();
    FrmMainServices services;
    services.boxes = &boxes;
    services.env = &env;
    services.store = store;
    services.create_application = [this] { return std::make_unique<FakeApplication>(registered); };
    services.browse_for_folder = [this](const std::string& title) {
      browse_titles.push_back(title);
      return browse_result;
    };
    if (generate) services.generate_scripts = generate;
    services.home_directory = [this] { return home; };
    services.end_process = [](int status) { throw ProgramEnded{status}; };
    window = std::make_unique<FrmMain>(std::move(services));
    if (load) window->Load();
    return *window;
  }

  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  std::string Dir() const { return dir_.path().toStdString() + "/"; }

  // The messages of the log, without their timestamps.
  static std::vector<std::string> Messages() {
    std::vector<std::string> out;
    const std::string& log = LogText();
    size_t pos = 0;
    while (pos < log.size()) {
      const size_t end = log.find("\r\n", pos);
      std::string line = log.substr(pos, end - pos);
      const size_t tab = line.find('\t');
      out.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
      pos = end + 2;
    }
    return out;
  }

  // The standard server with the usual databases.
  void StandardServer() {
    state->passwords = {{"sa", "secret"}, {"scott", "tiger"}};
    state->sysadmins = {"sa", state->trusted_login};
    state->databases = {
        {"master", true, {"scott"}, {}},
        {"tempdb", true, {"scott"}, {}},
        {"pubs", false, {"scott"}, {{"Tables", {"dbo.authors", "dbo.titles"}}, {"Views", {"dbo.titleview"}}}},
        {"Sales, North", false, {}, {{"Tables", {"dbo.orders"}}}},
        {"hr", false, {"scott"}, {}},
    };
    state->logins = {"sa", "scott"};
    state->devices = {"backup1"};
  }

  void ConnectTrusted(const std::string& server = "SALES") {
    window->cboServers->setEditText(QString::fromStdString(server));
    window->SelectAuthMode(0);
    window->CmdFetchDBsClick();
  }
  void ConnectSql(const std::string& login, const std::string& password, const std::string& server = "SALES") {
    window->cboServers->setEditText(QString::fromStdString(server));
    window->SelectAuthMode(1);
    window->txtLogin->setText(QString::fromStdString(login));
    window->txtPassword->setText(QString::fromStdString(password));
    window->CmdFetchDBsClick();
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < window->lstDatabases->count(); ++i)
      out.push_back(window->lstDatabases->item(i)->text().toStdString());
    return out;
  }
  void Tick(const std::string& database) {
    for (int i = 0; i < window->lstDatabases->count(); ++i) {
      if (window->lstDatabases->item(i)->text().toStdString() == database)
        window->lstDatabases->item(i)->setCheckState(Qt::Checked);
    }
  }

  QTemporaryDir dir_;
  std::shared_ptr<FakeServerState> state;
  std::shared_ptr<SQLServer> connection;
  std::shared_ptr<ServerListStore> store;
  std::vector<ServerGroup> registered;
  ScriptedBoxes boxes;
  std::string browse_result;
  std::vector<std::string> browse_titles;
  std::function<RunResult(const ScriptRequest&)> generate;
  TestEnv env;                      // the server above, the machine's clock unless a test fixes it
  std::string home = Path("home");  // the user's home directory, as the window sees it
  std::unique_ptr<FrmMain> window;
};

}  // namespace vantorel::testing

// frmMain: the program's one window in interactive mode.
//
// Three pages chosen by the tab strip `tsPage` (Scripting: server, authentication,
// database list, old-file deletion, output directory; Options: what to script; Log:
// the activity log), five command buttons and the status label. The controls carry
// their classic names as object names, sit at their classic positions (twips / 15 =
// device-independent pixels) and run the handlers below, which are public so that the
// start-up prefill and the tests can run them as a click would.
//
// The window is also the interactive face of the script engine's recovery (the
// Abort/Retry/Ignore box and the "Critical Error!" box); when the recovery ends the
// program, the window unloads and ends the process. It shows the process's activity
// log through its `LogDisplay`, and its runs log there too.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "engine/process_env.h"
#include "engine/recovery_prompt.h"
#include "engine/run_env.h"
#include "engine/script_request.h"
#include "serveradmin/model/server_offering.h"
#include "ui/generate_request.h"
#include "ui/message_boxes.h"
#include "ui/saved_server_list.h"
#include "ui/saved_server_logins.h"
#include "ui/saved_sign_in.h"
#include "ui/server_combo_box.h"
#include "ui/server_list_store.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStyle;
class QTabWidget;

namespace vantorel {

struct ObjectKind;
class LogDisplay;
class TriStateCheckBox;

// What the window reaches outside itself; tests replace any of it.
struct FrmMainServices {
  MessageBoxes* boxes = nullptr;           // nullptr: real message boxes
  std::shared_ptr<ServerListStore> store;  // nullptr: the user's settings store
  ApplicationFactory create_application;   // empty: the server layer's Application
  RunEnv* env = nullptr;  // the server and the clock (nullptr: the program's own); must outlive the window
  std::function<RunResult(const ScriptRequest&)> generate_scripts;   // empty: the engine
  std::function<std::string(const std::string&)> browse_for_folder;  // empty: BrowseForFolder
  // Where the log goes when it cannot be saved where it belongs (empty: the user's home).
  std::function<std::string()> home_directory;
  // Ends the process after the window has unloaded (empty: exits at once with the
  // status). A test's replacement throws instead; it must not return normally.
  std::function<void(int)> end_process;
};

// The system's folder dialog: the chosen directory without a trailing separator, or
// empty when cancelled.
std::string BrowseForFolder(const std::string& title);

class FrmMain : public QWidget, public RecoveryPrompt {
 public:
  explicit FrmMain(FrmMainServices services = {}, QWidget* parent = nullptr);
  ~FrmMain() override;

  // The Load event: the saved server list and the prefill from the command line.
  void Load();

  // Event handlers (a call runs exactly what the click runs).
  void TsPageClick();
  void OptAuthModeClick(int index);
  void ChkDelWeeksClick();
  void CmdBrowseDirClick();
  void CmdClearLogClick();
  void CmdSaveLogClick();
  void CmdExitClick();
  void CboServersClick();
  void CmdClearRegInfoClick();
  void CmdFetchDBsClick();
  void CmdDisconnectClick();
  void CmdGenerateClick();

  // Setting from code, with the same handling as a click.
  void SelectTab(const std::string& key);
  void SelectAuthMode(int index);
  // The Microsoft Entra sign-in: the Change of `cboAuthentication` or `cboTokenSource`,
  // the choice the controls make, and setting them from code (with the same handling).
  void CboAuthenticationClick();
  SignIn ChosenSignIn() const;
  void SelectSignIn(const SignIn& sign_in);
  // Picks entry `index` of the server list as the user would (runs the selection).
  void PickServer(int index);

  // The saved server list (methods of the window).
  void SaveServerInfo(const std::string& server_name, const std::string& login);
  ServerLogins LoadServerInfo();
  const ServerLogins& server_logins() const { return server_logins_; }

  // RecoveryPrompt.
  RecoveryAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) override;
  void ShowCritical(const std::string& title, const std::string& text) override;
  // What a run that ended the program leaves to the window: unload, then end the
  // process (through `end_process`; it does not return normally).
  void EndProgram();

  LogDisplay& log_display() { return *log_display_; }
  bool run_in_progress() const { return run_in_progress_; }
  bool connecting() const { return connecting_; }
  bool unloaded() const { return unloaded_; }

  // The controls, under their classic names.
  QTabWidget* tsPage = nullptr;
  QGroupBox* fraScripting = nullptr;
  QGroupBox* fraDBOptions = nullptr;
  QGroupBox* fraServerOptions = nullptr;
  QPlainTextEdit* txtLog = nullptr;
  QPushButton* cmdDisconnect = nullptr;
  QPushButton* cmdGenerate = nullptr;
  QPushButton* cmdClearLog = nullptr;
  QPushButton* cmdSaveLog = nullptr;
  QPushButton* cmdExit = nullptr;
  QLabel* lblStatus = nullptr;

  QLabel* lblServer = nullptr;
  ServerComboBox* cboServers = nullptr;
  QPushButton* cmdClearRegInfo = nullptr;
  QGroupBox* fraAuthentication = nullptr;
  std::array<QRadioButton*, 2> optAuthMode{};
  QLabel* lblLogin = nullptr;
  QLineEdit* txtLogin = nullptr;
  QLabel* lblPassword = nullptr;
  QLineEdit* txtPassword = nullptr;
  // Microsoft Entra sign-in, in the free column below the deletion settings.
  QGroupBox* fraEntra = nullptr;
  QLabel* lblAuthentication = nullptr;
  QComboBox* cboAuthentication = nullptr;  // "Not used", the driver's methods, "Access token"
  QLabel* lblTokenSource = nullptr;
  QComboBox* cboTokenSource = nullptr;  // a file, or an environment variable
  QLineEdit* txtTokenSource = nullptr;  // the file's path or the variable's name
  QLabel* lblDatabases = nullptr;
  QPushButton* cmdFetchDBs = nullptr;
  QListWidget* lstDatabases = nullptr;
  TriStateCheckBox* chkDelWeeks = nullptr;
  QLineEdit* txtDelWeeks = nullptr;
  QLabel* lblDelWeeks = nullptr;
  QLabel* lblDirectory = nullptr;
  QLineEdit* txtDirectory = nullptr;
  QPushButton* cmdBrowseDir = nullptr;

  TriStateCheckBox* chkDBOptionTables = nullptr;
  TriStateCheckBox* chkDBOptionViews = nullptr;
  TriStateCheckBox* chkDBOptionSPs = nullptr;
  TriStateCheckBox* chkDBOptionRules = nullptr;
  TriStateCheckBox* chkDBOptionDefaults = nullptr;
  TriStateCheckBox* chkDBOptionRoles = nullptr;
  TriStateCheckBox* chkDBOptionUsers = nullptr;
  TriStateCheckBox* chkDBOptionUDT = nullptr;
  TriStateCheckBox* chkDBOptionFullText = nullptr;
  // The boxes above, top to bottom, with the kind each switches.
  const std::vector<std::pair<const ObjectKind*, TriStateCheckBox*>>& db_option_boxes() const {
    return db_option_boxes_;
  }

  TriStateCheckBox* chkOptionDTS = nullptr;
  TriStateCheckBox* chkOptionAlerts = nullptr;
  TriStateCheckBox* chkOptionJobs = nullptr;
  TriStateCheckBox* chkOptionBackup = nullptr;
  TriStateCheckBox* chkOptionLogins = nullptr;
  TriStateCheckBox* chkOptionInstance = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();  // frm_main_layout.cpp
  // An enabled text box has the window-background colour, a disabled one the button-face colour.
  static void SetBoxEnabled(QLineEdit* box, bool enabled);
  // Enables the login, password and token boxes for the authentication chosen.
  void EnableSignInBoxes();
  void ConnectOnce();
  void OfferServerOptions(const catalog::OfferingTraits& service, bool service_admin);
  void Unload();
  void EndProcess();
  BoxAnswer Box(const std::string& title, const std::string& text, BoxIcon icon, BoxButtons buttons = BoxButtons::Ok,
                BoxAnswer default_button = BoxAnswer::Ok);
  void SetBusy(bool busy);
  void Prefill();
  bool OutputDirectoryUsable(const std::string& dir, const std::string& shown);
  void KeepLogBeforeTheEnd();
  GenerateControls ControlValues() const;
  ServerListStore& Store();

  FrmMainServices services_;
  std::vector<std::pair<const ObjectKind*, TriStateCheckBox*>> db_option_boxes_;
  // The kinds of the whole instance the box stands for: every kind, or those the command
  // line named.
  InstanceKindSet instance_kinds_ = [] {
    InstanceKindSet all{};
    all.fill(true);
    return all;
  }();
  ProcessEnv process_env_;
  // The environment of the window and its runs: the given one (or the program's),
  // interactive with the window as the prompt, logging to the process log it shows.
  std::unique_ptr<RunEnv> env_;
  QtMessageBoxes qt_boxes_;
  std::unique_ptr<LogDisplay> log_display_;
  ServerLogins server_logins_;
  std::unique_ptr<Application> dmo_application_;
  bool unloaded_ = false;
  bool run_in_progress_ = false;
  bool connecting_ = false;
  bool ending_ = false;
  QStyle* password_style_ = nullptr;  // child of the window, deleted after the page
  // The server-level boxes' own tips, given back when a box greyed for a service is offered again.
  std::map<TriStateCheckBox*, QString> server_option_tips_;
};

}  // namespace vantorel

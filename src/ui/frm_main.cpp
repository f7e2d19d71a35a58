#include "ui/frm_main.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "base/clock.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/writable_directory.h"
#include "base/yield.h"
#include "engine/object_kinds.h"
#include "engine/output_naming.h"
#include "engine/script_run.h"
#include "log/activity_log.h"
#include "startup/startup_options.h"
#include "ui/database_listing.h"
#include "ui/generate_request.h"
#include "ui/ignored_failure.h"
#include "ui/log_display.h"
#include "ui/output_directory.h"
#include "ui/server_combo_box.h"
#include "ui/server_option_offer.h"
#include "ui/tri_state_check_box.h"
#include "ui/window_geometry.h"

namespace vantorel {
namespace {

constexpr const char* kTitle = "Vantorel";
constexpr const char* kErrorTitle = "Error!";

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

std::string BrowseForFolder(const std::string& title) {
  const QString dir = QFileDialog::getExistingDirectory(nullptr, Q(title), QString(), QFileDialog::ShowDirsOnly);
  return S(QDir::toNativeSeparators(dir).trimmed());
}

namespace {

// `target` in interactive mode with the window answering, logging to the process log.
class WindowEnv : public ModeEnv {
 public:
  WindowEnv(RunEnv* target, RecoveryPrompt* prompt) : ModeEnv(target, /*unattended=*/false, prompt) {}
  ActivityLog& Log() override { return ProcessLog(); }
};

}  // namespace

FrmMain::FrmMain(FrmMainServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      services_(std::move(services)),
      env_(std::make_unique<WindowEnv>(services_.env != nullptr ? services_.env : &process_env_, this)) {
  setObjectName("frmMain");
  setWindowTitle(kTitle);
  setFixedSize(TwipsToPixels(kWindowWidthTwips), TwipsToPixels(kWindowHeightTwips));
  // The fixed layout was made for the narrow dialog fonts of 8 points; where none of
  // them is installed a condensed face keeps the captions inside their controls.
  QFont f = font();
  QStringList families = {"Microsoft Sans Serif",   "MS Sans Serif",   "Tahoma",
                          "Liberation Sans Narrow", "Liberation Sans", "Arial",
                          "DejaVu Sans Condensed"};
  families.append(f.families().isEmpty() ? QStringList{f.family()} : f.families());
  f.setFamilies(families);
  f.setPointSizeF(8);
  setFont(f);
  BuildControls();
  log_display_ = std::make_unique<LogDisplay>(lblStatus, txtLog);
  log_display_->Refill();
  SetLogDisplaySink(log_display_.get());
  // The keyboard starts in the Server box, where the first thing is chosen or typed.
  cboServers->setFocus(Qt::OtherFocusReason);
}

FrmMain::~FrmMain() { SetLogDisplaySink(nullptr); }

// ---------------------------------------------------------------------------------------
// Navigation and the small commands.

void FrmMain::TsPageClick() {
  const QString key = tsPage->tabBar()->tabData(tsPage->currentIndex()).toString();
  if (key == "Scripting") {
    fraScripting->show();
    fraDBOptions->hide();
    fraServerOptions->hide();
    txtLog->hide();
  } else if (key == "Log") {
    fraScripting->hide();
    fraDBOptions->hide();
    fraServerOptions->hide();
    txtLog->show();
  } else if (key == "Options") {
    fraScripting->hide();
    fraDBOptions->show();
    fraServerOptions->show();
    txtLog->hide();
  }
}

void FrmMain::SelectTab(const std::string& key) {
  for (int i = 0; i < tsPage->count(); ++i) {
    if (tsPage->tabBar()->tabData(i).toString() != Q(key)) continue;
    if (tsPage->currentIndex() == i) {
      TsPageClick();
    } else {
      tsPage->setCurrentIndex(i);  // currentChanged runs the handling
    }
    return;
  }
}

void FrmMain::OptAuthModeClick(int index) {
  (void)index;  // the checked option is read again with the Entra choice
  EnableSignInBoxes();
}

// With no Entra sign-in the option buttons decide the login boxes, as they always have;
// an Entra method enables the boxes it takes and greys the options; an access token
// takes neither box, only its source.
void FrmMain::EnableSignInBoxes() {
  const SignIn s = ChosenSignIn();
  const bool token = s.token.kind != TokenSource::Kind::kNone;
  bool login = optAuthMode[1]->isChecked(), password = login;
  if (token) {
    login = password = false;
  } else if (s.method != EntraMethod::kNone) {
    login = LoginUse(s.method) != CredentialUse::kNotTaken;
    password = PasswordUse(s.method) != CredentialUse::kNotTaken;
  }
  fraAuthentication->setEnabled(!s.Entra());
  SetBoxEnabled(txtLogin, login);
  SetBoxEnabled(txtPassword, password);
  lblTokenSource->setEnabled(token);
  cboTokenSource->setEnabled(token);
  SetBoxEnabled(txtTokenSource, token);
}

void FrmMain::CboAuthenticationClick() { EnableSignInBoxes(); }

SignIn FrmMain::ChosenSignIn() const {
  SignIn s;
  const std::string word = S(cboAuthentication->currentData().toString());
  if (word == "AccessToken") {
    s.token.kind = cboTokenSource->currentData().toString() == "Environment" ? TokenSource::Kind::kEnvironment
                                                                             : TokenSource::Kind::kFile;
    s.token.where = S(txtTokenSource->text().trimmed());
  } else if (const auto method = EntraMethodFromWord(word)) {
    s.method = *method;
  }
  return s;
}

void FrmMain::SelectSignIn(const SignIn& s) {
  QString key;
  if (s.token.kind != TokenSource::Kind::kNone) {
    key = "AccessToken";
    cboTokenSource->setCurrentIndex(
        cboTokenSource->findData(s.token.kind == TokenSource::Kind::kEnvironment ? "Environment" : "File"));
    txtTokenSource->setText(Q(s.token.where));
  } else if (s.method != EntraMethod::kNone) {
    key = Q(std::string(EntraMethodWord(s.method)));
  }
  const int index = cboAuthentication->findData(key);
  cboAuthentication->setCurrentIndex(index < 0 ? 0 : index);
  EnableSignInBoxes();  // also when nothing changed
}

void FrmMain::SelectAuthMode(int index) {
  if (optAuthMode[index]->isChecked()) {
    OptAuthModeClick(index);
  } else {
    optAuthMode[index]->setChecked(true);  // toggled runs the handling
  }
}

void FrmMain::ChkDelWeeksClick() { SetBoxEnabled(txtDelWeeks, chkDelWeeks->Value() != TriStateCheckBox::kUnticked); }

void FrmMain::CmdBrowseDirClick() {
  const std::string path = services_.browse_for_folder ? services_.browse_for_folder("Select a directory")
                                                       : BrowseForFolder("Select a directory");
  txtDirectory->setText(Q(path));
}

void FrmMain::CmdClearLogClick() {
  txtLog->clear();
  ClearLogText();
}

void FrmMain::CmdSaveLogClick() {
  SaveLog(LogFilePath());
  Box("Information.", "Log saved as:\r\n" + LogFilePath(), BoxIcon::Information);
}

void FrmMain::CmdExitClick() { close(); }

void FrmMain::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter presses the focused command button, or else the default button.
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* target = focused != nullptr && isAncestorOf(focused) ? focused : cmdGenerate;
    if (target->isEnabled() && target->isVisible()) target->click();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    if (cmdExit->isEnabled()) cmdExit->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FrmMain::closeEvent(QCloseEvent* event) {
  Unload();
  event->accept();
  // A run or a connection still working below this event would go on with the
  // connection released and the window gone: closing then ends the program, as the
  // recovery's end does.
  if (run_in_progress_ || connecting_) EndProcess();
}

void FrmMain::Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // Every step runs, whatever the one before it did.
  IgnoreFailure("closing the connection", [&] { env_->Server()->Close(); });
  IgnoreFailure("releasing the connection", [&] { env_->ReleaseServer(); });
  dmo_application_.reset();
  server_logins_ = ServerLogins();
}

void FrmMain::EndProcess() {
  if (services_.end_process) {
    services_.end_process(0);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

BoxAnswer FrmMain::Box(const std::string& title, const std::string& text, BoxIcon icon, BoxButtons buttons,
                       BoxAnswer default_button) {
  log_display_->Flush();  // the lines that led to the box are on the screen behind it
  MessageBoxes* boxes = services_.boxes != nullptr ? services_.boxes : &qt_boxes_;
  return boxes->Show(this, BoxRequest{title, text, icon, buttons, default_button});
}

void FrmMain::SetBusy(bool busy) {
  if (busy) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

// ---------------------------------------------------------------------------------------
// The saved server list.

ServerListStore& FrmMain::Store() {
  if (!services_.store) services_.store = std::make_shared<ServerListStore>();
  return *services_.store;
}

void FrmMain::SaveServerInfo(const std::string& server_name, const std::string& login) {
  vantorel::SaveServerInfo(Store(), server_name, login);
}

ServerLogins FrmMain::LoadServerInfo() {
  cboServers->clear();
  cboServers->clearEditText();
  ApplicationFactory factory =
      services_.create_application ? services_.create_application : ApplicationFactory(CreateApplication);
  ServerListLoad load = LoadServerList(Store(), dmo_application_, factory);
  for (const std::string& name : load.combo_entries) cboServers->addItem(Q(name));
  // Filling the list selects nothing and leaves the text empty.
  cboServers->setCurrentIndex(-1);
  cboServers->clearEditText();
  return std::move(load.logins);
}

void FrmMain::CmdClearRegInfoClick() {
  if (connecting_) return;
  Store().RemoveAll();
  server_logins_ = LoadServerInfo();
}

// ---------------------------------------------------------------------------------------
// Connect and Disconnect.

void FrmMain::CmdFetchDBsClick() {
  // A second command while the first is still listing would interleave with it.
  if (connecting_ || run_in_progress_) return;
  if (cboServers->currentText().isEmpty()) {
    Box(kErrorTitle, "You'll have to choose or enter a servername first.", BoxIcon::Exclamation);
    cboServers->setFocus();
    return;
  }
  if (const std::string refusal = SignInRefusal(ChosenSignIn(), S(txtLogin->text())); !refusal.empty()) {
    Box(kErrorTitle, refusal, BoxIcon::Exclamation);
    (ChosenSignIn().token.kind != TokenSource::Kind::kNone ? static_cast<QWidget*>(txtTokenSource) : txtLogin)
        ->setFocus();
    return;
  }
  connecting_ = true;
  SetBusy(true);
  for (;;) {
    lstDatabases->clear();
    try {
      ConnectOnce();
      break;
    } catch (const std::exception& e) {
      const std::string line = ErrorLine(ErrorNumberOf(e));
      LogMessage(line);
      if (Box(kErrorTitle, line, BoxIcon::None, BoxButtons::RetryCancel, BoxAnswer::Retry) == BoxAnswer::Retry)
        continue;
      lstDatabases->clear();
      SetBusy(false);
      connecting_ = false;
      return;
    }
  }
  SetBusy(false);
  cmdFetchDBs->hide();
  lstDatabases->show();
  LogMessage("Ready.");
  log_display_->Flush();
  connecting_ = false;
}

// One attempt, from the retry point to the count line; any failure outside the
// per-database user test leaves it for the failure handling.
void FrmMain::ConnectOnce() {
  std::shared_ptr<SQLServer> server = env_->Server();
  server->SetName(S(cboServers->currentText()));
  server->SetApplicationName(kTitle);
  const SignIn sign_in = ChosenSignIn();
  std::string entra_login;  // the login the Entra method was given, as typed
  server->SetSignIn(sign_in);
  if (sign_in.Entra()) {
    // What the method does not take is not passed on, whatever its greyed box holds.
    const bool token = sign_in.token.kind != TokenSource::Kind::kNone;
    const bool login = !token && LoginUse(sign_in.method) != CredentialUse::kNotTaken;
    const bool password = !token && PasswordUse(sign_in.method) != CredentialUse::kNotTaken;
    entra_login = login ? S(txtLogin->text()) : "";
    server->SetLoginSecure(false);
    server->SetLogin(entra_login);
    server->SetPassword(password ? S(txtPassword->text()) : "");
    LogMessage(SignInLogLine(sign_in, entra_login));
  } else if (optAuthMode[1]->isChecked()) {
    server->SetLoginSecure(false);
    server->SetLogin(S(txtLogin->text()));
    server->SetPassword(S(txtPassword->text()));
    LogMessage("Using Login " + S(txtLogin->text()));
  } else {
    server->SetLogin("");
    server->SetPassword("");
    server->SetLoginSecure(true);
    LogMessage("Using Trusted Connection");
  }
  LogMessage("Connecting to " + server->Name());
  server->Connect();
  const catalog::ServerIdentity identity = server->Identity();
  if (const std::string line = catalog::OfferingLogLine(identity); !line.empty()) LogMessage(line);
  YieldEvents();
  // With Entra sign-in the login given is kept (the name the server reports for an
  // identity is not what is typed for it); the choice is kept beside it, without secrets.
  SaveServerInfo(server->Name(), server->LoginSecure() ? ServerLogins::kTrustedMarker
                                 : sign_in.Entra()     ? entra_login
                                                       : server->Login());
  vantorel::SaveSignIn(Store(), server->Name(), sign_in);
  const bool sysadmin = server->IsSysadmin();
  // A managed service may have no sysadmin at all (Azure SQL Database): its administrator
  // scripts the server-level objects there, as an unattended run lets it.
  const bool administers =
      sysadmin || (identity.offering != catalog::Offering::kBoxServer && server->MayScriptServerObjects());
  if (administers) {
    LogMessage(sysadmin ? "User is sysadmin" : "User is not a sysadmin");
    fraServerOptions->setEnabled(true);
    OfferServerOptions(catalog::TraitsOf(identity.offering), !sysadmin);
    // The whole instance adds files a run has not written before: it is ticked by hand.
    chkOptionInstance->SetValue(TriStateCheckBox::kUnticked);
  } else {
    LogMessage("User is not a sysadmin");
    fraServerOptions->setEnabled(false);
    for (TriStateCheckBox* box :
         {chkOptionDTS, chkOptionAlerts, chkOptionJobs, chkOptionLogins, chkOptionBackup, chkOptionInstance})
      box->SetValue(TriStateCheckBox::kGreyed);
  }
  ListDatabases(*server, env_->Log(), [this](const std::string& name) {
    auto* item = new QListWidgetItem(Q(name), lstDatabases);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  });
}

// The server-level boxes for a login that may script those objects: each kind the server
// has is ticked with its own tip; one the service has none of is greyed, its tip and a
// line of the log saying why.
void FrmMain::OfferServerOptions(const catalog::OfferingTraits& service, bool service_admin) {
  if (service_admin)
    LogMessage(fmt::format("The login administers {}: it may script its server-level objects.", service.name));
  const std::pair<TriStateCheckBox*, ServerOptionBox> boxes[] = {
      {chkOptionDTS, ServerOptionBox::kDtsPackages},
      {chkOptionAlerts, ServerOptionBox::kOperatorsAndAlerts},
      {chkOptionJobs, ServerOptionBox::kJobs},
      {chkOptionLogins, ServerOptionBox::kLogins},
      {chkOptionBackup, ServerOptionBox::kBackupDevices}};
  for (const auto& [box, kind] : boxes) {
    const QString own_tip = server_option_tips_.try_emplace(box, box->toolTip()).first->second;
    const std::string why = WhyNotOffered(kind, service);
    box->setEnabled(why.empty());
    box->setToolTip(why.empty() ? own_tip : Q(why));
    box->SetValue(why.empty() ? TriStateCheckBox::kTicked : TriStateCheckBox::kGreyed);
    if (!why.empty()) LogMessage(why + " Its option is greyed.");
  }
}

void FrmMain::CmdDisconnectClick() {
  if (connecting_) return;
  std::shared_ptr<SQLServer> server;
  IgnoreFailure("disconnecting", [&] { server = env_->Server(); });
  if (server) {
    // A check that fails counts as connected: the disconnect is tried all the same.
    bool connected = true;
    IgnoreFailure("checking the connection", [&] { connected = server->VerifyConnection(2); });
    if (connected) {
      IgnoreFailure("logging the disconnection", [&] { LogMessage("Disconnecting from server " + server->Name()); });
      IgnoreFailure("disconnecting", [&] { server->DisConnect(); });
    }
  }
  lstDatabases->hide();
  lstDatabases->clear();
  fraServerOptions->hide();
  cmdFetchDBs->show();
}

// ---------------------------------------------------------------------------------------
// Generate.

GenerateControls FrmMain::ControlValues() const {
  GenerateControls c;
  c.directory = S(txtDirectory->text());
  for (int i = 0; i < lstDatabases->count(); ++i) {
    if (lstDatabases->item(i)->checkState() == Qt::Checked)
      c.ticked_databases.push_back(S(lstDatabases->item(i)->text()));
  }
  c.trusted = optAuthMode[0]->isChecked() && !ChosenSignIn().Entra();
  c.login = S(txtLogin->text());
  c.password = S(txtPassword->text());
  c.delete_old = chkDelWeeks->Chosen();
  c.weeks = S(txtDelWeeks->text());
  for (const auto& [kind, box] : db_option_boxes_) c.database_options.emplace_back(kind->flag, box->Chosen());
  c.dts = chkOptionDTS->Chosen();
  c.alerts = chkOptionAlerts->Chosen();
  c.jobs = chkOptionJobs->Chosen();
  c.logins = chkOptionLogins->Chosen();
  c.backup_devices = chkOptionBackup->Chosen();
  c.instance = chkOptionInstance->Chosen();
  c.instance_kinds = instance_kinds_;
  return c;
}

void FrmMain::CmdGenerateClick() {
  if (run_in_progress_ || connecting_) return;
  const GenerateControls controls = ControlValues();
  const GenerateCheck check = CheckBeforeGenerate(controls, [this] {
    bool connected = false;
    IgnoreFailure("checking the connection", [&] { connected = env_->Server()->VerifyConnection(2); });
    return connected;
  });
  if (check.refusal != GenerateRefusal::kNone) {
    Box(kErrorTitle, RefusalText(check.refusal), BoxIcon::Exclamation);
    if (check.refusal == GenerateRefusal::kNoDirectory) txtDirectory->setFocus();
    if (check.refusal == GenerateRefusal::kBadWeeks) txtDelWeeks->setFocus();
    if (check.refusal == GenerateRefusal::kNotConnected && cmdFetchDBs->isVisible()) cmdFetchDBs->setFocus();
    return;
  }
  const std::string typed_dir = TrimSpaces(controls.directory);
  const std::string dir = NormalizedOutputDir(controls.directory);
  if (!OutputDirectoryUsable(dir, typed_dir.empty() ? dir : typed_dir)) {
    txtDirectory->setFocus();
    return;
  }

  // Lock the window.
  run_in_progress_ = true;
  SetBusy(true);
  const bool server_options_enabled = fraServerOptions->isEnabled();
  fraScripting->setEnabled(false);
  fraServerOptions->setEnabled(false);
  fraDBOptions->setEnabled(false);
  cmdExit->setEnabled(false);
  cmdDisconnect->setEnabled(false);
  cmdGenerate->setEnabled(false);
  SelectTab("Log");

  txtDirectory->setText(Q(dir));
  std::string server_name;
  IgnoreFailure("reading the server's name", [&] { server_name = env_->Server()->Name(); });
  SetLogFilePath(OutputFilePath(dir, FormatDateStamp(ToLocal(env_->Now())), server_name, "_Log.txt"));
  const ScriptRequest request = BuildScriptRequest(controls, server_name, dir, check.keep_weeks);

  auto unlock = [&] {
    fraScripting->setEnabled(true);
    fraDBOptions->setEnabled(true);
    fraServerOptions->setEnabled(server_options_enabled);
    SetBusy(false);
    cmdExit->setEnabled(true);
    cmdDisconnect->setEnabled(true);
    cmdGenerate->setEnabled(true);
    run_in_progress_ = false;
  };
  bool returned = false;
  RunResult result = RunResult::kReady;
  try {
    result = services_.generate_scripts ? services_.generate_scripts(request) : GenerateScripts(request, *env_);
    returned = true;
  } catch (const std::exception& e) {
    // Not expected (the run hands its failures to its recovery); logged, and the run
    // is not reported as done.
    LogMessage(ErrorLine(ErrorNumberOf(e)));
  } catch (...) {
    // Not a failure (a test's end of the process): passed on with the window locked.
    run_in_progress_ = false;
    throw;
  }
  log_display_->Flush();
  if (result == RunResult::kProgramEnded) {
    // The recovery has logged why and saved the log; the window stays locked.
    run_in_progress_ = false;
    EndProgram();
    return;
  }
  if (!returned) {
    unlock();
    return;
  }
  YieldEvents();
  unlock();
  Box("Information", "Scripting done.", BoxIcon::Information);
}

// A missing directory is created when the user agrees; one that cannot take the scripts
// is refused. Either way nothing is locked yet. The boxes name the directory as it was
// typed (`shown`).
bool FrmMain::OutputDirectoryUsable(const std::string& dir, const std::string& shown) {
  switch (CheckDirectory(dir).state) {
    case DirectoryState::kWritable:
      return true;
    case DirectoryState::kMissing: {
      if (Box("Destination directory", "The directory " + shown + " does not exist. Create it?", BoxIcon::Question,
              BoxButtons::YesNo, BoxAnswer::Yes) != BoxAnswer::Yes)
        return false;
      const std::string failure = CreateDirectoryWithParents(dir);
      if (failure.empty()) return true;
      Box(kErrorTitle, "The directory " + shown + " could not be created: " + failure, BoxIcon::Exclamation);
      return false;
    }
    case DirectoryState::kNotDirectory:
      Box(kErrorTitle, shown + " is not a directory. Choose another destination directory for the scripts.",
          BoxIcon::Exclamation);
      return false;
    case DirectoryState::kUnreadable:
    case DirectoryState::kNotWritable:
      Box(kErrorTitle,
          "The directory " + shown + " cannot be written to. Choose another destination directory for the scripts.",
          BoxIcon::Exclamation);
      return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// The recovery's questions.

RecoveryAnswer FrmMain::AskAbortRetryIgnore(const std::string& title, const std::string& text) {
  switch (Box(title, text, BoxIcon::Exclamation, BoxButtons::AbortRetryIgnore, BoxAnswer::Abort)) {
    case BoxAnswer::Retry:
      return RecoveryAnswer::Retry;
    case BoxAnswer::Ignore:
      return RecoveryAnswer::Ignore;
    default:
      return RecoveryAnswer::Abort;
  }
}

void FrmMain::ShowCritical(const std::string& title, const std::string& text) { Box(title, text, BoxIcon::Critical); }

// The recovery has just saved the log where the run's log belongs; saving it once more
// (nothing was logged since) tells whether it got there. When it did not (the directory
// went missing or read-only), it goes into the user's home directory under the same
// name, and the user is told where: the log is never lost without a word.
void FrmMain::KeepLogBeforeTheEnd() {
  const std::string path = LogFilePath();
  if (SaveLog(path)) return;
  std::string name = FromPath(ToPath(path).filename());
  if (name.empty()) name = std::string(kTitle) + "_Log.txt";
  std::string home =
      services_.home_directory ? services_.home_directory() : S(QDir::toNativeSeparators(QDir::homePath()));
  if (!EndsWithDirSeparator(home)) home += kDirSeparator;
  const std::string fallback = home + name;
  if (SaveLog(fallback)) {
    Box("Information", "The log could not be saved as:\r\n" + path + "\r\nIt was saved as:\r\n" + fallback,
        BoxIcon::Information);
  } else {
    Box(kErrorTitle, "The log could not be saved as:\r\n" + path + "\r\nnor as:\r\n" + fallback, BoxIcon::Exclamation);
  }
}

void FrmMain::EndProgram() {
  ending_ = true;
  KeepLogBeforeTheEnd();
  Unload();
  hide();
  EndProcess();
}

// ---------------------------------------------------------------------------------------
// Server selection and the load-time prefill.

void FrmMain::CboServersClick() {
  if (connecting_ || run_in_progress_) return;
  CmdDisconnectClick();
  const int index = cboServers->currentIndex();
  if (index < 0) return;
  const std::string name = S(cboServers->itemText(index));
  IgnoreFailure("setting the server's name", [&] { env_->Server()->SetName(name); });
  const std::string login = server_logins_.Find(name).value_or("");
  if (login != ServerLogins::kTrustedMarker) {
    SelectAuthMode(1);
    txtLogin->setText(Q(login));
  } else {
    SelectAuthMode(0);
  }
  SignIn sign_in;
  IgnoreFailure("reading the saved sign-in", [&] { sign_in = LoadSignIn(Store(), name); });
  SelectSignIn(sign_in);
}

void FrmMain::PickServer(int index) {
  cboServers->setCurrentIndex(index);
  CboServersClick();
}

void FrmMain::Load() {
  server_logins_ = LoadServerInfo();
  Prefill();
}

void FrmMain::Prefill() {
  const StartupOptions& o = Options();
  if (o.ServerName.empty()) return;
  cboServers->setEditText(Q(o.ServerName));
  if (o.EntraSignIn.Entra()) {
    // The command line said how to sign in: the choice, its login and password, and the
    // connection at once.
    SelectSignIn(o.EntraSignIn);
    txtLogin->setText(Q(o.Login));
    txtPassword->setText(Q(o.Password));
    SaveServerInfo(o.ServerName, o.Login);
    CmdFetchDBsClick();
  } else if (!o.Login.empty()) {
    SelectAuthMode(1);
    txtLogin->setText(Q(o.Login));
    txtPassword->setText(Q(o.Password));
    SaveServerInfo(o.ServerName, o.Login);
    CmdFetchDBsClick();
  } else {
    const std::string stored = server_logins_.Find(o.ServerName).value_or("");
    if (stored == ServerLogins::kTrustedMarker) {
      SelectAuthMode(0);
      CmdFetchDBsClick();
    } else {
      SelectAuthMode(1);
      txtLogin->setText(Q(stored));
    }
  }
  if (o.DeleteOld) {
    chkDelWeeks->SetValue(TriStateCheckBox::kTicked);
    txtDelWeeks->setText(QString::number(o.KeepWeeks));
  } else {
    chkDelWeeks->SetValue(TriStateCheckBox::kUnticked);
  }
  txtDirectory->setText(Q(o.OutputDir));

  try {
    std::shared_ptr<SQLServer> server = env_->Server();
    if (server->Name().empty()) return;
    if (server->IsSysadmin()) {
      // A box the server has no kind of stays greyed.
      auto prefill = [](TriStateCheckBox* box, bool on) {
        if (box->isEnabled()) box->SetValue(on ? 1 : 0);
      };
      prefill(chkOptionDTS, o.ScriptDTS);
      prefill(chkOptionAlerts, o.ScriptAlerts);
      prefill(chkOptionJobs, o.ScriptJobs);
      prefill(chkOptionLogins, o.ScriptLogins);
      prefill(chkOptionBackup, o.ScriptBackupDevices);
      // The box stands for the kinds the command line named, or every kind.
      bool any = false;
      for (bool k : o.ScriptInstance) any = any || k;
      if (any) instance_kinds_ = o.ScriptInstance;
      chkOptionInstance->SetValue(any ? 1 : 0);
    }
    if (!o.DatabaseList) return;
    for (int i = 0; i < lstDatabases->count(); ++i) {
      QListWidgetItem* item = lstDatabases->item(i);
      const std::string entry = S(item->text());
      for (const std::string& wanted : *o.DatabaseList) {
        if (wanted == entry) {
          item->setCheckState(Qt::Checked);
          break;
        }
      }
    }
  } catch (const std::exception&) {
    Box(kErrorTitle, "Cannot connect to server " + S(cboServers->currentText()), BoxIcon::Exclamation);
  }
}

}  // namespace vantorel

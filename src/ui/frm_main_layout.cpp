// The window's controls: made, named, captioned and placed (frm_main.cpp has their
// handling). Kept apart from the handlers because it is long and only lays out.
#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "engine/object_kinds.h"
#include "ui/frm_main.h"
#include "ui/server_combo_box.h"
#include "ui/tri_state_check_box.h"
#include "ui/window_geometry.h"

namespace vantorel {
namespace {

// Puts the control where the geometry table has it (by its object name).
void Place(QWidget* w) {
  const TwipsRect& r = ControlPlaceOf(w->objectName().toStdString());
  w->setGeometry(TwipsToPixels(r.x), TwipsToPixels(r.y), TwipsToPixels(r.width), TwipsToPixels(r.height));
}

// The password box shows every character as "*".
class AsteriskPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// A caption wider than its control (fonts differ from platform to platform) would be
// clipped: the control grows to the right, as far as the free space beside it allows
// (up to the next control on its row, or the edge of its container). Positions, heights
// and every control that fits stay as they are.
void FitCaptions(QWidget* root) {
  const auto widgets = root->findChildren<QWidget*>();
  for (QWidget* c : widgets) {
    // Check boxes, option buttons and labels (a command button's size hint is a
    // minimum width, not its caption's).
    if (qobject_cast<QCheckBox*>(c) == nullptr && qobject_cast<QRadioButton*>(c) == nullptr &&
        qobject_cast<QLabel*>(c) == nullptr)
      continue;
    const int need = c->sizeHint().width();
    if (need <= c->width() || c->parentWidget() == nullptr) continue;
    QWidget* parent = c->parentWidget();
    int limit = parent->width() - 4;
    for (QObject* o : parent->children()) {
      auto* s = qobject_cast<QWidget*>(o);
      if (s == nullptr || s == c || s->isWindow()) continue;
      // On the same row: either one's vertical middle lies within the other.
      const int c_mid = c->y() + c->height() / 2, s_mid = s->y() + s->height() / 2;
      const bool same_row =
          (s->y() <= c_mid && c_mid < s->y() + s->height()) || (c->y() <= s_mid && s_mid < c->y() + c->height());
      if (same_row && s->x() > c->x()) limit = std::min(limit, s->x() - 4);
    }
    const int width = std::min(need, limit - c->x());
    if (width > c->width()) c->resize(width, c->height());
  }
}

}  // namespace

// An enabled text box has the window-background colour, a disabled one the
// button-face colour.
void FrmMain::SetBoxEnabled(QLineEdit* box, bool enabled) {
  box->setEnabled(enabled);
  QPalette p = box->palette();
  const QColor c = QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Base, c);
  box->setPalette(p);
}

void FrmMain::BuildControls() {
  // The tab strip; the pages are the frames and the log box laid over its page area.
  tsPage = new QTabWidget(this);
  tsPage->setObjectName("tsPage");
  Place(tsPage);
  const char* keys[] = {"Scripting", "Options", "Log"};
  const char* tips[] = {"On this tab you select what you want to script.",
                        "On this tab you can select the scripting options.",
                        "This tab contains the log of the scripting actions."};
  for (int i = 0; i < 3; ++i) {
    tsPage->addTab(new QWidget(), keys[i]);
    tsPage->tabBar()->setTabData(i, QString(keys[i]));
    tsPage->setTabToolTip(i, tips[i]);
  }
  tsPage->setCurrentIndex(0);
  connect(tsPage, &QTabWidget::currentChanged, this, [this](int) { TsPageClick(); });
  connect(tsPage, &QTabWidget::tabBarClicked, this, [this](int index) {
    if (index == tsPage->currentIndex()) TsPageClick();
  });

  auto button = [this](QWidget* parent, const char* name, const char* caption, const char* tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (tip != nullptr) b->setToolTip(tip);
    return b;
  };
  auto label = [](QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
  };
  auto check = [](QWidget* parent, const char* name, const char* caption, const char* tip) {
    auto* c = new TriStateCheckBox(caption, parent);
    c->setObjectName(name);
    if (tip != nullptr) c->setToolTip(tip);
    return c;
  };
  auto text_box = [](QWidget* parent, const char* name, const char* tip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setToolTip(tip);
    return t;
  };

  // The Scripting page.
  fraScripting = new QGroupBox(this);
  fraScripting->setObjectName("fraScripting");
  Place(fraScripting);

  lblServer = label(fraScripting, "lblServer", "Server:");
  Place(lblServer);
  cboServers = new ServerComboBox(fraScripting);
  cboServers->setObjectName("cboServers");
  cboServers->setEditable(true);
  // Typing a name (and Enter, or leaving the box) never adds it to the list nor selects
  // an entry: only picking from the list is a selection.
  cboServers->setInsertPolicy(QComboBox::NoInsert);
  cboServers->setDuplicatesEnabled(true);
  cboServers->setToolTip("Choose a server from the list or type the server-name in the box.");
  Place(cboServers);
  connect(cboServers, &ServerComboBox::picked, this, [this](int) { CboServersClick(); });
  cmdClearRegInfo = button(fraScripting, "cmdClearRegInfo", "Clean up", nullptr);
  Place(cmdClearRegInfo);
  connect(cmdClearRegInfo, &QPushButton::clicked, this, [this] { CmdClearRegInfoClick(); });

  fraAuthentication = new QGroupBox("Authentication mode:", fraScripting);
  fraAuthentication->setObjectName("fraAuthentication");
  fraAuthentication->setToolTip("Choose your authentication mode.");
  Place(fraAuthentication);
  optAuthMode[0] = new QRadioButton("NT (Trusted)", fraAuthentication);
  optAuthMode[0]->setObjectName("optAuthMode0");
  optAuthMode[0]->setToolTip("NT Authentication.");
  Place(optAuthMode[0]);
  optAuthMode[1] = new QRadioButton("SQL Server", fraAuthentication);
  optAuthMode[1]->setObjectName("optAuthMode1");
  optAuthMode[1]->setToolTip("MS SQL Server Authentication.");
  Place(optAuthMode[1]);
  optAuthMode[0]->setChecked(true);
  for (int i = 0; i < 2; ++i) {
    connect(optAuthMode[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) OptAuthModeClick(i);
    });
  }

  lblLogin = label(fraScripting, "lblLogin", "Login:");
  Place(lblLogin);
  txtLogin = text_box(fraScripting, "txtLogin", "Type the Login to use for SQL Server Authentication mode.");
  Place(txtLogin);
  lblPassword = label(fraScripting, "lblPassword", "Password:");
  Place(lblPassword);
  txtPassword = text_box(fraScripting, "txtPassword", "Type the password to use for SQL Server Authentication mode.");
  password_style_ = new AsteriskPasswordStyle();
  password_style_->setParent(this);
  txtPassword->setStyle(password_style_);
  txtPassword->setEchoMode(QLineEdit::Password);
  Place(txtPassword);
  SetBoxEnabled(txtLogin, false);
  SetBoxEnabled(txtPassword, false);

  lblDatabases = label(fraScripting, "lblDatabases", "Databases:");
  Place(lblDatabases);
  cmdFetchDBs = button(fraScripting, "cmdFetchDBs", "Connect && &Fetch Databases",
                       "Connect to the server and fetch the list of available databases.");
  Place(cmdFetchDBs);
  connect(cmdFetchDBs, &QPushButton::clicked, this, [this] { CmdFetchDBsClick(); });
  lstDatabases = new QListWidget(fraScripting);
  lstDatabases->setObjectName("lstDatabases");
  lstDatabases->setToolTip("Select (check) the databases that you want to create scripts for.");
  lstDatabases->setSortingEnabled(false);
  Place(lstDatabases);
  lstDatabases->hide();

  chkDelWeeks = check(fraScripting, "chkDelWeeks", "Delete files older then:", "Check to delete old script-files.");
  Place(chkDelWeeks);
  chkDelWeeks->SetValue(TriStateCheckBox::kTicked);
  connect(chkDelWeeks, &QCheckBox::stateChanged, this, [this](int) { ChkDelWeeksClick(); });
  txtDelWeeks = text_box(fraScripting, "txtDelWeeks", "Number of weeks to keep old script-files.");
  txtDelWeeks->setAlignment(Qt::AlignRight);
  txtDelWeeks->setText("4");
  Place(txtDelWeeks);
  SetBoxEnabled(txtDelWeeks, true);
  lblDelWeeks = label(fraScripting, "lblDelWeeks", "weeks.");
  Place(lblDelWeeks);

  // Microsoft Entra sign-in: the driver's methods by a short caption (the driver's word
  // in the entry's tooltip), or an access token and where it is read from.
  fraEntra = new QGroupBox("Microsoft Entra ID:", fraScripting);
  fraEntra->setObjectName("fraEntra");
  fraEntra->setToolTip("Sign in to Azure SQL with Microsoft Entra ID (needs Microsoft ODBC Driver 18 for SQL Server).");
  Place(fraEntra);
  lblAuthentication = label(fraEntra, "lblAuthentication", "Sign-in:");
  Place(lblAuthentication);
  cboAuthentication = new QComboBox(fraEntra);
  cboAuthentication->setObjectName("cboAuthentication");
  cboAuthentication->setToolTip(
      "Not used: the authentication mode above. Password: an Entra user and password; Service principal: the "
      "application's client id and secret as login and password; Managed identity: this machine's (a user-assigned "
      "one's id as login); Integrated: the signed-in account; Access token: a token read from a file or a variable.");
  cboAuthentication->addItem("Not used", QString());
  for (EntraMethod m : OfferedEntraMethods()) {
    const char* caption = m == EntraMethod::kPassword           ? "Password"
                          : m == EntraMethod::kServicePrincipal ? "Service principal"
                          : m == EntraMethod::kManagedIdentity  ? "Managed identity"
                          : m == EntraMethod::kIntegrated       ? "Integrated"
                                                                : "Interactive";
    const QString word =
        QString::fromUtf8(EntraMethodWord(m).data(), static_cast<qsizetype>(EntraMethodWord(m).size()));
    cboAuthentication->addItem(caption, word);
    cboAuthentication->setItemData(cboAuthentication->count() - 1, word, Qt::ToolTipRole);
  }
  cboAuthentication->addItem("Access token", QString("AccessToken"));
  Place(cboAuthentication);
  lblTokenSource = label(fraEntra, "lblTokenSource", "Access token from:");
  Place(lblTokenSource);
  cboTokenSource = new QComboBox(fraEntra);
  cboTokenSource->setObjectName("cboTokenSource");
  cboTokenSource->setToolTip("Where the access token is read from, each time the window connects.");
  cboTokenSource->addItem("a file", QString("File"));
  cboTokenSource->addItem("an environment variable", QString("Environment"));
  Place(cboTokenSource);
  txtTokenSource = text_box(fraEntra, "txtTokenSource",
                            "The path of the file that holds the token (readable by you only), or the name of the "
                            "environment variable. The token itself is never stored.");
  Place(txtTokenSource);
  connect(cboAuthentication, &QComboBox::currentIndexChanged, this, [this](int) { CboAuthenticationClick(); });
  connect(cboTokenSource, &QComboBox::currentIndexChanged, this, [this](int) { CboAuthenticationClick(); });
  EnableSignInBoxes();

  lblDirectory = label(fraScripting, "lblDirectory", "Destination directory:");
  Place(lblDirectory);
  txtDirectory = text_box(fraScripting, "txtDirectory", "Destination directory for the script-files.");
  Place(txtDirectory);
  cmdBrowseDir =
      button(fraScripting, "cmdBrowseDir", "...", "Browse for a destination directory for the script files.");
  QFont browse_font("Arial Black");
  browse_font.setPointSizeF(8.25);
  browse_font.setWeight(QFont::Black);
  cmdBrowseDir->setFont(browse_font);
  Place(cmdBrowseDir);
  connect(cmdBrowseDir, &QPushButton::clicked, this, [this] { CmdBrowseDirClick(); });

  // The Options page.
  fraDBOptions = new QGroupBox("Database Scripting options:", this);
  fraDBOptions->setObjectName("fraDBOptions");
  Place(fraDBOptions);
  // The boxes are the page's rows, top to bottom; each takes its name, its caption
  // and its row from the kind it switches. They are made top to bottom, which is also
  // the order the Tab key moves through them.
  TriStateCheckBox** const db_rows[] = {&chkDBOptionTables, &chkDBOptionViews,    &chkDBOptionSPs,
                                        &chkDBOptionRules,  &chkDBOptionDefaults, &chkDBOptionRoles,
                                        &chkDBOptionUsers,  &chkDBOptionUDT,      &chkDBOptionFullText};
  static_assert(std::size(db_rows) == kDatabaseKindCount);
  std::array<const ObjectKind*, kDatabaseKindCount> kind_in_row{};
  for (const ObjectKind& kind : AllDatabaseKinds()) kind_in_row.at(kind.option_row) = &kind;
  for (size_t row = 0; row < kind_in_row.size(); ++row) {
    const ObjectKind& kind = *kind_in_row[row];
    TriStateCheckBox*& box = *db_rows[row];
    box = check(fraDBOptions, kind.control, kind.caption, nullptr);
    Place(box);
    box->SetValue(TriStateCheckBox::kTicked);
    db_option_boxes_.push_back({&kind, box});
  }
  fraDBOptions->hide();

  fraServerOptions = new QGroupBox("Server Scripting options (sysadmins only):", this);
  fraServerOptions->setObjectName("fraServerOptions");
  Place(fraServerOptions);
  struct ServerOption {
    TriStateCheckBox** box;
    const char* name;
    const char* caption;
    const char* tip;
  };
  const ServerOption server_options[] = {
      {&chkOptionDTS, "chkOptionDTS", "Save DTS Packages", "Save DTS Packages as Structured Storage File."},
      {&chkOptionAlerts, "chkOptionAlerts", "Script Operators/Alerts", "Script the Operators and Alerts."},
      {&chkOptionJobs, "chkOptionJobs", "Script SQL Agent Jobs", "Script the MS SQL Server Agent Jobs."},
      {&chkOptionBackup, "chkOptionBackup", "Script Backup Devices", "Script the Backup Devices."},
      {&chkOptionLogins, "chkOptionLogins", "Script Server Logins", "Script the Server Logins."},
      {&chkOptionInstance, "chkOptionInstance", "Script Whole Instance",
       "Script the rest of the instance: configuration, messages, credentials and proxies, ..."},
  };
  for (const ServerOption& o : server_options) {
    *o.box = check(fraServerOptions, o.name, o.caption, o.tip);
    Place(*o.box);
  }
  fraServerOptions->hide();

  // The Log page.
  txtLog = new QPlainTextEdit(this);
  txtLog->setObjectName("txtLog");
  txtLog->setReadOnly(true);
  txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtLog->setUndoRedoEnabled(false);
  txtLog->setTabStopDistance(8 * txtLog->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  Place(txtLog);
  txtLog->hide();

  // The command row and the status label.
  cmdDisconnect = button(this, "cmdDisconnect", "&Disconnect", "Disconnect from the currently selected server.");
  Place(cmdDisconnect);
  connect(cmdDisconnect, &QPushButton::clicked, this, [this] { CmdDisconnectClick(); });
  cmdGenerate = button(this, "cmdGenerate", "&Generate", "Start generating the scripts.");
  cmdGenerate->setDefault(true);
  Place(cmdGenerate);
  connect(cmdGenerate, &QPushButton::clicked, this, [this] { CmdGenerateClick(); });
  cmdClearLog = button(this, "cmdClearLog", "&Clear Log", "Clear the Log.");
  Place(cmdClearLog);
  connect(cmdClearLog, &QPushButton::clicked, this, [this] { CmdClearLogClick(); });
  cmdSaveLog = button(this, "cmdSaveLog", "&Save Log", "Save the Log.");
  Place(cmdSaveLog);
  connect(cmdSaveLog, &QPushButton::clicked, this, [this] { CmdSaveLogClick(); });
  cmdExit = button(this, "cmdExit", "E&xit", "Exit the program (by special request :)");
  Place(cmdExit);
  connect(cmdExit, &QPushButton::clicked, this, [this] { CmdExitClick(); });

  lblStatus = label(this, "lblStatus", "");
  lblStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  lblStatus->setToolTip("Current activity of Vantorel.");
  Place(lblStatus);

  // The pages lie over the tab strip.
  fraScripting->raise();
  fraDBOptions->raise();
  fraServerOptions->raise();
  txtLog->raise();
  FitCaptions(this);
}

}  // namespace vantorel

// The connection object (SQLServer), its server-level collections and the job server.
#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "base/error.h"
#include "base/secret_memory.h"
#include "serveradmin/objects/front_objects.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/objects/list_collection.h"
#include "serveradmin/objects/minimal_script.h"

namespace vantorel::serveradmin {

// --- Session -----------------------------------------------------------------------------

void Session::RequireConnected() const {
  if (!connected) throw VError(kNotConnected);
}

void Session::RequireCurrent(const std::shared_ptr<ServerView>& v) const {
  if (!connected || view != v) throw VError(kNotConnected, "the connection this object came from has ended");
}

std::shared_ptr<ServerView> Session::View() {
  RequireConnected();
  if (view) return view;
  auto v = std::make_shared<ServerView>();
  catalog::TaggedResults server_rows = source->ReadServerScope();
  catalog::TaggedResults msdb_rows = source->ReadMsdbScope();
  v->model = builder.build_server(server_rows, msdb_rows);
  v->scripter = std::make_unique<tsql::ServerScripter>(v->model);

  // Logins: the scripter's order, then any login it leaves out, by id.
  // The service's own principals are left out, as they are on every instance of it.
  std::set<int32_t> seen;
  const catalog::Offering offering = v->model.info.offering;
  for (const auto& [id, p] : v->model.principals)
    if (catalog::IsServiceOwnPrincipal(offering, p.name)) seen.insert(id);
  for (int32_t id : v->scripter->LoginOrder()) {
    if (v->model.principals.count(id) && seen.insert(id).second) v->login_order.push_back(id);
  }
  for (const auto& [id, p] : v->model.principals) {
    if ((p.type == "S" || p.type == "U" || p.type == "G") && !seen.count(id)) v->login_order.push_back(id);
  }
  std::set<size_t> seen_devices;
  for (size_t i : v->scripter->BackupDeviceOrder()) {
    if (i < v->model.backup_devices.size() && seen_devices.insert(i).second) v->device_order.push_back(i);
  }
  for (size_t i = 0; i < v->model.backup_devices.size(); ++i)
    if (!seen_devices.count(i)) v->device_order.push_back(i);
  view = v;
  return v;
}

DatabaseView& Session::LoadDatabase(ServerView& v, int32_t database_id) {
  auto db = v.model.databases.find(database_id);
  if (db == v.model.databases.end()) throw VError(err::kObjectNotFound, "database id " + std::to_string(database_id));
  auto it = v.databases.find(database_id);
  if (it != v.databases.end() && it->second.scripter) return it->second;
  Fault(db->second.name + ".Read");
  // A database that cannot be opened fails with why, before a USE fails with the raw error.
  switch (catalog::WhyUnreadable(db->second)) {
    case catalog::Unreadable::kReadable:
      break;
    case catalog::Unreadable::kRestoring:
      throw VError(kDatabaseRestoring, db->second.name);
    case catalog::Unreadable::kMirror:
      throw VError(kDatabaseMirror, db->second.name);
    case catalog::Unreadable::kNotReadableSecondary:
      throw VError(kDatabaseNotReadableSecondary, db->second.name);
    case catalog::Unreadable::kNotOnline:
      throw VError(kDatabaseNotOnline, db->second.name);
  }
  catalog::TaggedResults rows = source->ReadDatabaseScope(db->second.name);
  db->second.contents = builder.build_contents(v.model, db->second, std::move(rows));
  DatabaseView& dv = v.databases[database_id];
  dv.scripter = std::make_unique<tsql::DatabaseScripter>(v.model, db->second);
  return dv;
}

void Session::EndConnection() {
  if (source) source->Close();
  connected = false;
  if (view && view_left_to_process_end) {
    // Never destroyed: the process's end takes the memory back all at once. Objects that
    // still hold the view find it disconnected, as they would a freed one.
    static std::mutex mutex;
    static auto* left = new std::vector<std::shared_ptr<ServerView>>;
    std::lock_guard<std::mutex> lock(mutex);
    left->push_back(std::move(view));
  }
  view.reset();
}

namespace {

// --- Server-level elements ---------------------------------------------------------------

// A server-level element: scripted through the connection that read it, its fault named
// "<collection>.<name>.Script", a minimal CREATE where the scripter gives nothing.
class ServerElementObject : public ScriptObject {
 public:
  using ScriptFn = std::function<std::string(const ServerView&, int32_t, int32_t)>;
  ServerElementObject(std::shared_ptr<Session> s, std::shared_ptr<ServerView> v, std::string collection,
                      std::string name, ScriptFn script, std::string noun = {})
      : session_(std::move(s)),
        view_(std::move(v)),
        fault_(std::move(collection) + "." + name + ".Script"),
        name_(std::move(name)),
        noun_(std::move(noun)),
        script_(std::move(script)) {}
  std::string Name() override { return name_; }
  std::string Noun() override { return noun_; }
  std::string Script(int32_t script_type, int32_t option2) override {
    session_->RequireCurrent(view_);
    session_->Fault(fault_);
    return script_(*view_, script_type, option2);
  }
  bool SystemObject() override { return false; }
  bool IsFixedRole() override { return false; }
  bool AppRole() override { return false; }

 private:
  std::shared_ptr<Session> session_;
  std::shared_ptr<ServerView> view_;
  std::string fault_;
  std::string name_;
  std::string noun_;
  ScriptFn script_;
};

// --- Job server ----------------------------------------------------------------------------

enum class AgentKind { kOperators, kAlerts, kJobs };

class AgentCollection : public ScriptCollection {
 public:
  AgentCollection(std::shared_ptr<Session> s, AgentKind kind) : session_(std::move(s)), kind_(kind) {}

  std::string Script(int32_t script_type, int32_t option2) override {
    session_->Fault(Name() + ".Script");
    auto v = session_->View();
    const auto& agent = v->model.agent;
    std::string text;
    switch (kind_) {
      case AgentKind::kOperators:
        text = v->scripter->ScriptOperators(script_type, option2);
        if (text.empty() && !agent.operators.empty()) text = MinimalOperatorsScript(agent, script_type);
        break;
      case AgentKind::kAlerts:
        text = v->scripter->ScriptAlerts(script_type, option2);
        if (text.empty() && !agent.alerts.empty()) text = MinimalAlertsScript(agent, script_type);
        break;
      case AgentKind::kJobs:
        text = v->scripter->ScriptJobs(script_type, option2);
        if (text.empty() && !agent.jobs.empty()) text = MinimalJobsScript(agent, script_type);
        break;
    }
    return text;
  }

  std::vector<std::string> Unread() override {
    session_->Fault(Name() + ".Unread");
    const catalog::Agent::Unread& unread = session_->View()->model.agent.unread;
    switch (kind_) {
      case AgentKind::kOperators:
        return unread.operators;
      case AgentKind::kAlerts:
        return unread.alerts;
      case AgentKind::kJobs:
        return unread.jobs;
    }
    return {};
  }

  int32_t Count() override {
    session_->Fault(Name() + ".Count");
    auto v = session_->View();
    switch (kind_) {
      case AgentKind::kOperators:
        return v->scripter->OperatorCount();
      case AgentKind::kAlerts:
        return v->scripter->AlertCount();
      case AgentKind::kJobs:
        return v->scripter->JobCount();
    }
    return 0;
  }

 private:
  std::string Name() const {
    switch (kind_) {
      case AgentKind::kOperators:
        return "Operators";
      case AgentKind::kAlerts:
        return "Alerts";
      case AgentKind::kJobs:
        return "Jobs";
    }
    return {};
  }
  std::shared_ptr<Session> session_;
  AgentKind kind_;
};

class JobServerObject : public JobServer {
 public:
  explicit JobServerObject(const std::shared_ptr<Session>& s)
      : operators_(s, AgentKind::kOperators), alerts_(s, AgentKind::kAlerts), jobs_(s, AgentKind::kJobs) {}
  ScriptCollection& Operators() override { return operators_; }
  ScriptCollection& Alerts() override { return alerts_; }
  ScriptCollection& Jobs() override { return jobs_; }

 private:
  AgentCollection operators_, alerts_, jobs_;
};

// --- The connection object -------------------------------------------------------------

template <class T, class Key>
typename ListCollection<T, Key>::Hooks MakeHooks(
    const std::shared_ptr<Session>& s, std::string name, std::function<std::vector<Key>(ServerView&)> keys,
    std::function<std::shared_ptr<T>(const std::shared_ptr<ServerView>&, const Key&)> make) {
  typename ListCollection<T, Key>::Hooks h;
  h.list = [s, keys, make] {
    std::shared_ptr<ServerView> v = s->View();
    typename ListCollection<T, Key>::Listing listing;
    listing.keys = keys(*v);
    listing.make = [v, make](const Key& key) { return make(v, key); };
    return listing;
  };
  h.fault = [s](const std::string& op) { s->Fault(op); };
  h.name = std::move(name);
  return h;
}

class ServerObject : public SQLServer {
 public:
  explicit ServerObject(std::shared_ptr<Session> s)
      : session_(std::move(s)),
        databases_(MakeHooks<Database, int32_t>(
            session_, "Databases",
            [](ServerView& v) {
              std::vector<int32_t> ids;
              for (const auto& [id, db] : v.model.databases)
                if (!catalog::IsServiceOwnDatabase(v.model.info.offering, db.name)) ids.push_back(id);
              return ids;
            },
            [s = session_](const std::shared_ptr<ServerView>& v, const int32_t& id) {
              return MakeDatabaseObject(s, v, id);
            })),
        logins_(MakeHooks<ScriptObject, int32_t>(
            session_, "Logins", [](ServerView& v) { return v.login_order; },
            [s = session_](const std::shared_ptr<ServerView>& v, const int32_t& id) {
              return MakeLoginObject(s, v, id);
            })),
        devices_(MakeHooks<ScriptObject, size_t>(
            session_, "BackupDevices", [](ServerView& v) { return v.device_order; },
            [s = session_](const std::shared_ptr<ServerView>& v, const size_t& i) {
              return MakeBackupDeviceObject(s, v, i);
            })),
        job_server_(session_) {
    for (InstanceKind kind : kAllInstanceKinds)
      instance_.push_back(std::make_unique<ListCollection<ScriptObject, size_t>>(MakeHooks<ScriptObject, size_t>(
          session_, InstanceKindName(kind),
          [kind](ServerView& v) {
            std::vector<size_t> keys(v.scripter->InstanceObjects(kind).size());
            for (size_t i = 0; i < keys.size(); ++i) keys[i] = i;
            return keys;
          },
          [s = session_, kind](const std::shared_ptr<ServerView>& v, const size_t& i) {
            return MakeInstanceObject(s, v, kind, i);
          })));
  }

  ~ServerObject() override {
    session_->EndConnection();
    WipeSecret(settings_.password);
  }

  void SetName(const std::string& name) override { settings_.server_name = name; }
  std::string Name() override { return settings_.server_name; }
  void SetApplicationName(const std::string& name) override { settings_.application_name = name; }
  void SetLoginSecure(bool trusted) override { settings_.trusted = trusted; }
  bool LoginSecure() override { return settings_.trusted; }
  void SetLogin(const std::string& login) override { settings_.login = login; }
  std::string Login() override {
    if (session_->connected) return session_->source->LoginName();
    return settings_.login;
  }
  void SetPassword(const std::string& password) override {
    WipeSecret(settings_.password);
    settings_.password = password;
  }
  void SetSignIn(const SignIn& sign_in) override { settings_.sign_in = sign_in; }

  void Connect() override {
    session_->Fault("Connect");
    // Connecting while connected connects afresh with the values set now (a retry after a
    // failure that came after the connection was made, or with a corrected password);
    // objects of the earlier connection then fail as disconnected.
    if (session_->connected) session_->EndConnection();
    session_->view.reset();
    session_->source->Connect(settings_);
    session_->connected = true;
  }
  bool VerifyConnection(int mode) override {
    (void)mode;  // every mode asks the same question here: is the connection up
    return session_->connected && session_->source->IsConnected();
  }
  void Close() override { session_->EndConnection(); }
  void DisConnect() override { session_->EndConnection(); }

  bool IsSysadmin() override {
    session_->Fault("IsSysadmin");
    session_->RequireConnected();
    return session_->source->IsSysadmin();
  }

  catalog::ServerIdentity Identity() override {
    session_->RequireConnected();
    return session_->source->Identity();
  }

  bool MayScriptServerObjects() override {
    session_->Fault("IsSysadmin");
    session_->RequireConnected();
    if (catalog::TraitsOf(session_->source->Identity().offering).sysadmin_available)
      return session_->source->IsSysadmin();
    return session_->source->IsServiceAdministrator();
  }

  QueryResults ExecuteWithResults(const std::string& batch) override {
    session_->Fault("ExecuteWithResults");
    // The package section's two queries can also be failed one by one.
    if (batch == PackageQueries::kProbe) session_->Fault("ExecuteWithResults:probe");
    if (batch == PackageQueries::kList) session_->Fault("ExecuteWithResults:list");
    session_->RequireConnected();
    return session_->source->ExecuteWithResults(batch);
  }

  Collection<Database>& Databases() override { return databases_; }
  Collection<ScriptObject>& Logins() override { return logins_; }
  Collection<ScriptObject>& BackupDevices() override { return devices_; }
  vantorel::JobServer& JobServer() override { return job_server_; }
  Collection<ScriptObject>& InstanceObjects(InstanceKind kind) override { return *instance_.at(Index(kind)); }
  std::string InstanceOpening(InstanceKind kind, int32_t script_type, int32_t option2) override {
    session_->Fault(std::string(InstanceKindName(kind)) + ".Opening");
    return session_->View()->scripter->InstanceOpening(kind, script_type, option2);
  }
  std::string InstanceClosing(InstanceKind kind, int32_t script_type, int32_t option2) override {
    session_->Fault(std::string(InstanceKindName(kind)) + ".Closing");
    return session_->View()->scripter->InstanceClosing(kind, script_type, option2);
  }
  std::vector<std::string> InstanceUnread(InstanceKind kind) override {
    session_->Fault(std::string(InstanceKindName(kind)) + ".Unread");
    const catalog::Server& model = session_->View()->model;
    if (kind == InstanceKind::kCredentials) return model.agent.unread.proxies;
    if (kind == InstanceKind::kMail) return model.instance.mail_unread;
    return {};
  }

 private:
  std::shared_ptr<Session> session_;
  ConnectSettings settings_;
  ListCollection<Database, int32_t> databases_;
  ListCollection<ScriptObject, int32_t> logins_;
  ListCollection<ScriptObject, size_t> devices_;
  JobServerObject job_server_;
  std::vector<std::unique_ptr<ListCollection<ScriptObject, size_t>>> instance_;  // by InstanceKind
};

}  // namespace

std::shared_ptr<ScriptObject> MakeLoginObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                              int32_t principal_id) {
  std::string name = view->model.principals.at(principal_id).name;
  return std::make_shared<ServerElementObject>(
      std::move(session), std::move(view), "Logins", std::move(name),
      [principal_id](const ServerView& v, int32_t script_type, int32_t option2) {
        const catalog::ServerPrincipal& p = v.model.principals.at(principal_id);
        std::string text = v.scripter->ScriptLogin(p, script_type, option2);
        return text.empty() ? MinimalLoginScript(p, script_type) : text;
      });
}

std::shared_ptr<ScriptObject> MakeBackupDeviceObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                                     size_t index) {
  std::string name = view->model.backup_devices.at(index).name;
  return std::make_shared<ServerElementObject>(std::move(session), std::move(view), "BackupDevices", std::move(name),
                                               [index](const ServerView& v, int32_t script_type, int32_t option2) {
                                                 const catalog::BackupDevice& d = v.model.backup_devices.at(index);
                                                 std::string text =
                                                     v.scripter->ScriptBackupDevice(d, script_type, option2);
                                                 return text.empty() ? MinimalBackupDeviceScript(d, script_type) : text;
                                               });
}

std::shared_ptr<ScriptObject> MakeInstanceObject(std::shared_ptr<Session> session, std::shared_ptr<ServerView> view,
                                                 InstanceKind kind, size_t index) {
  const tsql::ServerScripter::InstanceObject& o = view->scripter->InstanceObjects(kind).at(index);
  std::string name = o.name;
  std::string noun = o.noun;
  return std::make_shared<ServerElementObject>(
      std::move(session), std::move(view), InstanceKindName(kind), std::move(name),
      [kind, index](const ServerView& v, int32_t script_type, int32_t option2) {
        return v.scripter->ScriptInstanceObject(kind, index, script_type, option2);
      },
      std::move(noun));
}

std::shared_ptr<SQLServer> MakeServerObject(std::unique_ptr<CatalogSource> source, ModelBuilder builder,
                                            int script_threads, bool view_left_to_process_end) {
  RegisterLayerMessages();
  auto session = std::make_shared<Session>();
  session->source = std::move(source);
  session->builder = std::move(builder);
  session->script_threads = script_threads;
  session->view_left_to_process_end = view_left_to_process_end;
  return std::make_shared<ServerObject>(std::move(session));
}

}  // namespace vantorel::serveradmin

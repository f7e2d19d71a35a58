#include "window_fake_server.h"

#include "base/error.h"
#include "engine/object_kinds.h"

namespace vantorel::testing {

void FakeServerState::Fail(const std::string& op, int32_t number, int times) { faults[op] = {number, times}; }

void FakeServerState::Check(const std::string& op) {
  calls.push_back(op);
  auto it = faults.find(op);
  if (it == faults.end() || it->second.second <= 0) return;
  --it->second.second;
  throw VError(it->second.first, "injected at " + op);
}

int FakeServerState::Count(const std::string& op) const {
  int n = 0;
  for (const auto& c : calls) n += c == op ? 1 : 0;
  return n;
}

namespace {

using State = std::shared_ptr<FakeServerState>;

template <class T>
class VectorEnumerator : public Enumerator<T> {
 public:
  VectorEnumerator(State s, std::string op, std::vector<std::shared_ptr<T>> items)
      : s_(std::move(s)), op_(std::move(op)), items_(std::move(items)) {}
  std::shared_ptr<T> Next() override {
    s_->Check(op_ + ".Next");
    return pos_ < items_.size() ? items_[pos_++] : nullptr;
  }

 private:
  State s_;
  std::string op_;
  std::vector<std::shared_ptr<T>> items_;
  size_t pos_ = 0;
};

class Object : public ScriptObject {
 public:
  Object(State s, std::string op, std::string kind, std::string name)
      : s_(std::move(s)), op_(std::move(op)), kind_(std::move(kind)), name_(std::move(name)) {}
  std::string Name() override { return name_; }
  std::string Script(int32_t, int32_t) override {
    s_->Check(op_ + ".Script");
    return "-- " + kind_ + " " + name_ + "\r\nCREATE " + kind_ + " " + name_ + "\r\nGO";
  }
  bool SystemObject() override { return false; }
  bool IsFixedRole() override { return false; }
  bool AppRole() override { return false; }

 private:
  State s_;
  std::string op_, kind_, name_;
};

class ObjectCollection : public Collection<ScriptObject> {
 public:
  ObjectCollection(State s, std::string op, std::string kind, std::vector<std::string> names)
      : s_(std::move(s)), op_(std::move(op)) {
    for (auto& n : names) items_.push_back(std::make_shared<Object>(s_, op_ + "." + n, kind, n));
  }
  int32_t Count() override { return static_cast<int32_t>(items_.size()); }
  std::unique_ptr<Enumerator<ScriptObject>> Enumerate() override {
    s_->Check(op_ + ".Enumerate");
    return std::make_unique<VectorEnumerator<ScriptObject>>(s_, op_, items_);
  }

 private:
  State s_;
  std::string op_;
  std::vector<std::shared_ptr<ScriptObject>> items_;
};

class Agent : public ScriptCollection {
 public:
  Agent(State s, std::string kind) : s_(std::move(s)), kind_(std::move(kind)) {}
  std::string Script(int32_t, int32_t) override {
    s_->Check(kind_ + ".Script");
    return "-- " + kind_;
  }
  int32_t Count() override { return 0; }

 private:
  State s_;
  std::string kind_;
};

class AgentServer : public JobServer {
 public:
  explicit AgentServer(const State& s) : operators_(s, "Operators"), alerts_(s, "Alerts"), jobs_(s, "Jobs") {}
  ScriptCollection& Operators() override { return operators_; }
  ScriptCollection& Alerts() override { return alerts_; }
  ScriptCollection& Jobs() override { return jobs_; }

 private:
  Agent operators_, alerts_, jobs_;
};

class FakeDb : public Database {
 public:
  FakeDb(State s, const FakeServerState::Db& db) : s_(std::move(s)), db_(db) {
    for (const ObjectKind& kind : AllDatabaseKinds()) {
      const char* c = kind.name;
      auto it = db.objects.find(c);
      collections_[c] = std::make_unique<ObjectCollection>(
          s_, db.name + "." + c, c, it == db.objects.end() ? std::vector<std::string>{} : it->second);
    }
  }
  std::string Name() override {
    s_->Check(db_.name + ".Name");
    return db_.name;
  }
  bool SystemObject() override { return db_.system; }
  bool IsUser(const std::string& login) override {
    s_->Check(db_.name + ".IsUser");
    return db_.users.count(login) != 0;
  }
  std::string Script(int32_t, int32_t) override {
    s_->Check(db_.name + ".Script");
    return "CREATE DATABASE " + db_.name + "\r\nGO";
  }
  Collection<ScriptObject>& Tables() override { return *collections_["Tables"]; }
  Collection<ScriptObject>& Views() override { return *collections_["Views"]; }
  Collection<ScriptObject>& StoredProcedures() override { return *collections_["StoredProcedures"]; }
  Collection<ScriptObject>& Rules() override { return *collections_["Rules"]; }
  Collection<ScriptObject>& Defaults() override { return *collections_["Defaults"]; }
  Collection<ScriptObject>& Users() override { return *collections_["Users"]; }
  Collection<ScriptObject>& DatabaseRoles() override { return *collections_["DatabaseRoles"]; }
  Collection<ScriptObject>& UserDefinedDatatypes() override { return *collections_["UserDefinedDatatypes"]; }
  Collection<ScriptObject>& FullTextCatalogs() override { return *collections_["FullTextCatalogs"]; }

 private:
  State s_;
  FakeServerState::Db db_;
  std::map<std::string, std::unique_ptr<ObjectCollection>> collections_;
};

class DbCollection : public Collection<Database> {
 public:
  explicit DbCollection(State s) : s_(std::move(s)) {}
  int32_t Count() override { return static_cast<int32_t>(s_->databases.size()); }
  std::unique_ptr<Enumerator<Database>> Enumerate() override {
    s_->Check("Databases.Enumerate");
    std::vector<std::shared_ptr<Database>> items;
    for (const auto& db : s_->databases) items.push_back(std::make_shared<FakeDb>(s_, db));
    return std::make_unique<VectorEnumerator<Database>>(s_, "Databases", std::move(items));
  }

 private:
  State s_;
};

class Server : public SQLServer {
 public:
  explicit Server(State s)
      : s_(std::move(s)),
        databases_(s_),
        logins_(s_, "Logins", "LOGIN", s_->logins),
        devices_(s_, "BackupDevices", "DEVICE", s_->devices),
        jobs_(s_) {}
  void SetName(const std::string& name) override { name_ = name; }
  std::string Name() override { return name_; }
  void SetApplicationName(const std::string& name) override { app_ = name; }
  void SetLoginSecure(bool trusted) override { trusted_ = trusted; }
  bool LoginSecure() override { return trusted_; }
  void SetLogin(const std::string& login) override { login_ = login; }
  std::string Login() override { return connected_ && (trusted_ || sign_in_.Entra()) ? s_->trusted_login : login_; }
  void SetPassword(const std::string& password) override { password_ = password; }
  void SetSignIn(const SignIn& sign_in) override { sign_in_ = sign_in; }
  void Connect() override {
    s_->Check("Connect");
    ++s_->connects;
    s_->connected_name = name_;
    s_->connected_login = login_;
    s_->connected_password = password_;
    s_->connected_trusted = trusted_;
    s_->application_name = app_;
    s_->connected_sign_in = sign_in_;
    if (!trusted_ && !sign_in_.Entra()) {
      auto it = s_->passwords.find(login_);
      if (it == s_->passwords.end() || it->second != password_)
        throw VError(err::FromServerNative(18456), "login failed");
    }
    connected_ = true;
  }
  bool VerifyConnection(int) override {
    s_->Check("VerifyConnection");
    return connected_;
  }
  void Close() override {
    s_->Check("Close");
    if (!connected_) throw VError(err::kInvalidCall, "not connected");
    connected_ = false;
  }
  void DisConnect() override {
    s_->Check("DisConnect");
    connected_ = false;
  }
  bool IsSysadmin() override {
    s_->Check("IsSysadmin");
    if (!connected_) throw VError(err::kInvalidCall, "not connected");
    return s_->sysadmins.count(Login()) != 0;
  }
  catalog::ServerIdentity Identity() override { return s_->identity; }
  bool MayScriptServerObjects() override {
    s_->Check("MayScriptServerObjects");
    if (!connected_) throw VError(err::kInvalidCall, "not connected");
    return s_->sysadmins.count(Login()) != 0 || s_->service_admins.count(Login()) != 0;
  }
  QueryResults ExecuteWithResults(const std::string&) override {
    s_->Check("ExecuteWithResults");
    return QueryResults({"x"}, {{std::optional<std::string>("0")}});
  }
  Collection<Database>& Databases() override { return databases_; }
  Collection<ScriptObject>& Logins() override { return logins_; }
  Collection<ScriptObject>& BackupDevices() override { return devices_; }
  vantorel::JobServer& JobServer() override { return jobs_; }
  // The window's tests hold no object of the whole instance.
  Collection<ScriptObject>& InstanceObjects(InstanceKind) override { return none_; }
  std::string InstanceOpening(InstanceKind, int32_t, int32_t) override { return {}; }
  std::string InstanceClosing(InstanceKind, int32_t, int32_t) override { return {}; }

 private:
  State s_;
  std::string name_, app_, login_, password_;
  SignIn sign_in_;
  bool trusted_ = false;
  bool connected_ = false;
  DbCollection databases_;
  ObjectCollection logins_, devices_;
  ObjectCollection none_{s_, "Instance", "INSTANCE", {}};
  AgentServer jobs_;
};

}  // namespace

std::shared_ptr<SQLServer> MakeWindowFakeServer(std::shared_ptr<FakeServerState> state) {
  return std::make_shared<Server>(std::move(state));
}

std::shared_ptr<FakeServerState> BigServerState(int tables) {
  auto s = std::make_shared<FakeServerState>();
  s->sysadmins.insert(s->trusted_login);
  FakeServerState::Db big;
  big.name = "big";
  auto& t = big.objects["Tables"];
  t.reserve(static_cast<size_t>(tables));
  for (int i = 1; i <= tables; ++i) t.push_back("dbo.table_" + std::to_string(i));
  s->databases.push_back(big);
  return s;
}

}  // namespace vantorel::testing

#include "fake_server.h"

#include <fstream>

#include "base/error.h"
#include "base/platform.h"
#include "engine/object_kinds.h"

namespace vantorel::testing {

void Faults::Fail(const std::string& op, int32_t number, int times, int after) {
  plans_[op].push_back(Plan{after, times, number});
}

void Faults::Check(const std::string& op) {
  calls.push_back(op);
  auto it = plans_.find(op);
  if (it == plans_.end() || it->second.empty()) return;
  Plan& plan = it->second.front();
  if (plan.after > 0) {
    --plan.after;
    return;
  }
  const int32_t number = plan.number;
  if (--plan.times <= 0) it->second.pop_front();
  throw VError(number, "injected at " + op);
}

int Faults::Count(const std::string& op) const {
  int n = 0;
  for (const auto& c : calls) n += c == op ? 1 : 0;
  return n;
}

std::string FakeScript(const std::string& kind, const std::string& name, int32_t type, int32_t option2) {
  return kind + " " + name + " t=" + std::to_string(type) + " o=" + std::to_string(option2);
}

FakeObject::FakeObject(std::shared_ptr<Faults> f, std::string op_prefix, std::string kind_, std::string name_,
                       bool system_, bool fixed_role_, bool app_role_)
    : faults(std::move(f)),
      prefix(std::move(op_prefix)),
      kind(std::move(kind_)),
      name(std::move(name_)),
      system(system_),
      fixed_role(fixed_role_),
      app_role(app_role_) {}

std::string FakeObject::Name() {
  faults->Check(prefix + ".Name");
  return name;
}
std::string FakeObject::Script(int32_t script_type, int32_t option2) {
  faults->Check(prefix + ".Script");
  return FakeScript(kind, name, script_type, option2);
}
bool FakeObject::SystemObject() {
  faults->Check(prefix + ".SystemObject");
  return system;
}
bool FakeObject::IsFixedRole() {
  faults->Check(prefix + ".IsFixedRole");
  return fixed_role;
}
bool FakeObject::AppRole() {
  faults->Check(prefix + ".AppRole");
  return app_role;
}

namespace {
template <class T>
class FakeEnumerator : public Enumerator<T> {
 public:
  FakeEnumerator(std::shared_ptr<Faults> f, std::string op, std::vector<std::shared_ptr<T>> items)
      : faults_(std::move(f)), op_(std::move(op)), items_(std::move(items)) {}
  std::shared_ptr<T> Next() override {
    faults_->Check(op_ + ".Next");
    if (pos_ >= items_.size()) return nullptr;
    return items_[pos_++];
  }

 private:
  std::shared_ptr<Faults> faults_;
  std::string op_;
  std::vector<std::shared_ptr<T>> items_;
  size_t pos_ = 0;
};
}  // namespace

template <class T>
std::unique_ptr<Enumerator<T>> FakeCollection<T>::Enumerate() {
  faults_->Check(op_ + ".Enumerate");
  return std::make_unique<FakeEnumerator<T>>(faults_, op_, items);
}
template class FakeCollection<ScriptObject>;
template class FakeCollection<Database>;

std::string FakeScriptCollection::Script(int32_t script_type, int32_t option2) {
  faults->Check(op + ".Script");
  return FakeScript(kind, "all", script_type, option2);
}
int32_t FakeScriptCollection::Count() {
  faults->Check(op + ".Count");
  return count;
}
std::vector<std::string> FakeScriptCollection::Unread() {
  faults->Check(op + ".Unread");
  return unread;
}

FakeDatabase::FakeDatabase(std::shared_ptr<Faults> f, std::string name_, bool system_)
    : name(std::move(name_)), system(system_), faults_(std::move(f)) {
  for (const ObjectKind& kind : AllDatabaseKinds()) {
    collections_[kind.name] = std::make_unique<FakeCollection<ScriptObject>>(faults_, name + "." + kind.name);
  }
}
std::string FakeDatabase::Name() {
  faults_->Check(name + ".Name");
  return name;
}
bool FakeDatabase::SystemObject() {
  faults_->Check(name + ".SystemObject");
  return system;
}
std::string FakeDatabase::Script(int32_t script_type, int32_t option2) {
  faults_->Check(name + ".Script");
  return FakeScript("DATABASE", name, script_type, option2);
}
FakeDatabase& FakeDatabase::Add(const std::string& collection, const std::string& element, bool system_,
                                bool fixed_role, bool app_role) {
  FakeCollection<ScriptObject>& c = Get(collection);
  c.items.push_back(std::make_shared<FakeObject>(faults_, c.Op() + "." + element, collection, element, system_,
                                                 fixed_role, app_role));
  return *this;
}
FakeCollection<ScriptObject>& FakeDatabase::Get(const std::string& collection) { return *collections_.at(collection); }

FakeServer::FakeServer(std::shared_ptr<Faults> f)
    : faults(f), databases(f, "Databases"), logins(f, "Logins"), devices(f, "BackupDevices"), job_server(f) {
  for (InstanceKind kind : kAllInstanceKinds)
    instance.push_back(std::make_unique<FakeCollection<ScriptObject>>(f, InstanceKindName(kind)));
}

std::string FakeServer::InstanceOpening(InstanceKind kind, int32_t script_type, int32_t option2) {
  faults->Check(std::string(InstanceKindName(kind)) + ".Opening");
  return FakeScript(std::string(InstanceKindName(kind)) + " opening", "all", script_type, option2);
}
std::vector<std::string> FakeServer::InstanceUnread(InstanceKind kind) {
  faults->Check(std::string(InstanceKindName(kind)) + ".Unread");
  const auto it = instance_unread.find(kind);
  return it == instance_unread.end() ? std::vector<std::string>{} : it->second;
}

std::string FakeServer::InstanceClosing(InstanceKind kind, int32_t script_type, int32_t option2) {
  faults->Check(std::string(InstanceKindName(kind)) + ".Closing");
  return FakeScript(std::string(InstanceKindName(kind)) + " closing", "all", script_type, option2);
}

void FakeServer::SetName(const std::string& n) {
  faults->Check("SetName");
  name = n;
}
std::string FakeServer::Name() {
  faults->Check("Name");
  return name;
}
void FakeServer::SetApplicationName(const std::string& n) {
  faults->Check("SetApplicationName");
  application_name = n;
}
void FakeServer::SetLoginSecure(bool trusted) {
  faults->Check(trusted ? "SetLoginSecure(true)" : "SetLoginSecure(false)");
  login_secure = trusted;
}
bool FakeServer::LoginSecure() {
  faults->Check("LoginSecure");
  return login_secure;
}
void FakeServer::SetLogin(const std::string& l) {
  faults->Check("SetLogin(" + l + ")");
  login = l;
}
std::string FakeServer::Login() {
  faults->Check("Login");
  return login;
}
void FakeServer::SetPassword(const std::string& p) {
  faults->Check("SetPassword");
  password = p;
}
void FakeServer::Connect() {
  faults->Check("Connect");
  if (refuse_connect) throw VError(err::FromServerNative(17), "server not found");
  connected = true;
}
void FakeServer::Close() {
  faults->Check("Close");
  connected = false;
}
bool FakeServer::IsSysadmin() {
  faults->Check("IsSysadmin");
  if (!connected) throw VError(err::FromServerNative(10054), "not connected");
  return sysadmin;
}
QueryResults FakeServer::ExecuteWithResults(const std::string& batch) {
  if (batch == PackageQueries::kProbe) {
    faults->Check("Execute:probe");
    return QueryResults({"has"}, {{std::string(package_table ? "1" : "0")}});
  }
  if (batch == PackageQueries::kList) {
    faults->Check("Execute:list");
    if (!package_table) throw VError(err::FromServerNative(208), "Invalid object name 'sysdtspackages'");
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (const auto& p : packages) rows.push_back({p});
    return QueryResults({"name"}, std::move(rows));
  }
  faults->Check("Execute:other");
  throw VError(err::FromServerNative(102), "unexpected batch");
}
FakeDatabase& FakeServer::AddDatabase(const std::string& n, bool system) {
  auto db = std::make_shared<FakeDatabase>(faults, n, system);
  databases.items.push_back(db);
  return *db;
}
FakeServer& FakeServer::AddLogin(const std::string& n) {
  logins.items.push_back(std::make_shared<FakeObject>(faults, "Logins." + n, "LOGIN", n));
  return *this;
}
FakeServer& FakeServer::AddInstanceObject(InstanceKind kind, const std::string& n) {
  const std::string kind_name = InstanceKindName(kind);
  instance.at(Index(kind))->items.push_back(std::make_shared<FakeObject>(faults, kind_name + "." + n, kind_name, n));
  return *this;
}
FakeServer& FakeServer::AddDevice(const std::string& n) {
  devices.items.push_back(std::make_shared<FakeObject>(faults, "BackupDevices." + n, "DEVICE", n));
  return *this;
}

void FakePackage::LoadFromSQLServer(const std::string&, const std::string& login, const std::string&, int32_t flags,
                                    const std::string&, const std::string&, const std::string&,
                                    const std::string& package_name) {
  faults_->Check("Package.Load:" + package_name);
  name_ = package_name;
  login_ = login;
  flags_ = flags;
}
void FakePackage::SaveToStorageFile(const std::string& path, const std::string&, const std::string&, bool) {
  faults_->Check("Package.Save:" + name_);
  std::ofstream out(ToPath(path), std::ios::binary);
  if (!out) throw VError(err::kPathNotFound, "cannot write " + path);
  out << "DTS " << name_ << " flags=" << flags_ << " login=" << login_;
}
void FakePackage::UnInitialize() { faults_->Check("Package.UnInitialize:" + name_); }

}  // namespace vantorel::testing

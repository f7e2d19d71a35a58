// The server-level scripter: the orders of its collections, the lookups the kinds share,
// and the test for the server's own logins.
#include <algorithm>
#include <stdexcept>
#include <tuple>

#include <fmt/format.h>

#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    char b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// Names compare as bytes (binary), ties by id, so the order never depends on a collation.
template <class Id, class NameOf>
void SortByName(std::vector<Id>& ids, NameOf name_of) {
  std::sort(ids.begin(), ids.end(), [&](const Id& a, const Id& b) {
    const std::string& na = name_of(a);
    const std::string& nb = name_of(b);
    if (na != nb) return na < nb;
    return a < b;
  });
}

}  // namespace

bool IsBuiltInLogin(const catalog::ServerPrincipal& login) {
  if (login.sid.size() == 1 && login.sid[0] == 0x01) return true;  // sa, even when renamed
  const std::string& n = login.name;
  if (n.size() >= 4 && n.compare(0, 2, "##") == 0 && n.compare(n.size() - 2, 2, "##") == 0) return true;
  if (StartsWithNoCase(n, "NT SERVICE\\") || StartsWithNoCase(n, "NT AUTHORITY\\") || StartsWithNoCase(n, "BUILTIN\\"))
    return true;
  if (login.type == "R") {
    // public and the fixed roles exist on every server.
    if (login.is_fixed_role || login.principal_id == catalog::kPublicServerRoleId ||
        (login.principal_id >= catalog::kFirstFixedServerRoleId &&
         login.principal_id <= catalog::kLastFixedServerRoleId))
      return true;
  }
  return false;
}

ServerOptions::ServerOptions(int32_t st, int32_t o2)
    : drops((st & ScriptType::Drops) != 0),
      object_permissions((st & ScriptType::ObjectPermissions) != 0),
      primary((st & ScriptType::PrimaryObject) != 0),
      headers((st & ScriptType::IncludeHeaders) != 0),
      agent_notify((o2 & Script2Type::AgentNotify) != 0),
      login_sid((o2 & Script2Type::LoginSID) != 0) {}

void Header(ScriptBuilder& b, const ServerOptions& o, std::string_view kind, std::string_view name) {
  if (!o.headers) return;
  std::string text(kind);
  text += ": ";
  text += Q(name);
  b.Comment(text);
}

bool IsPlainPermissionName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '_')) return false;
  return true;
}

std::string Int(int64_t v) { return fmt::format("{}", v); }

void ExecLines(ScriptBuilder& b, std::string_view indent, std::string_view call, const ProcParams& params) {
  // One statement of several lines, handed over whole (the builder puts a text that L had
  // to write as an expression into a variable first).
  std::string statement(indent);
  statement += call;
  for (size_t i = 0; i < params.size(); ++i) {
    if (i == 0) {
      statement += ' ';
    } else {
      statement += ',';
      statement += kNewline;
      statement += indent;
      statement += "    ";
    }
    statement += params[i].first;
    statement += " = ";
    statement += params[i].second;
  }
  statement += ';';
  b.Line(statement);
}

void AddCategoryIfMissing(ScriptBuilder& b, const catalog::AgentCategory* c, std::string_view indent,
                          bool with_return_code) {
  if (c == nullptr) return;
  using catalog::AgentCategoryClass;
  const char* cls = Is(c->category_class, AgentCategoryClass::kAlert)      ? "ALERT"
                    : Is(c->category_class, AgentCategoryClass::kOperator) ? "OPERATOR"
                                                                           : "JOB";
  // sp_add_category knows LOCAL and MULTI-SERVER for jobs only; other classes take NONE.
  const char* type = !Is(c->category_class, AgentCategoryClass::kJob)                 ? "NONE"
                     : Is(c->category_type, catalog::AgentCategoryType::kMultiServer) ? "MULTI-SERVER"
                                                                                      : "LOCAL";
  b.Line(
      fmt::format("{}IF NOT EXISTS (SELECT * FROM msdb.dbo.syscategories WHERE name = {} AND "
                  "category_class = {})",
                  indent, L(c->name), c->category_class));
  if (with_return_code) {
    b.Line(fmt::format("{}BEGIN", indent));
    b.Line(
        fmt::format("{}    EXEC @ReturnCode = msdb.dbo.sp_add_category @class = N'{}', @type = "
                    "N'{}', @name = {};",
                    indent, cls, type, L(c->name)));
    b.Line(fmt::format("{}    IF (@@ERROR <> 0 OR @ReturnCode <> 0) GOTO QuitWithRollback;", indent));
    b.Line(fmt::format("{}END", indent));
  } else {
    b.Line(fmt::format("{}    EXEC msdb.dbo.sp_add_category @class = N'{}', @type = N'{}', @name = {};", indent, cls,
                       type, L(c->name)));
  }
}

ServerScripter::Context::Context(const catalog::Server& s) : server(s), major(s.info.major_version) {
  // Logins: user-defined server roles first (memberships need them), then everything that
  // can log in, each group by name.
  std::vector<int32_t> roles, others;
  for (const auto& [id, p] : s.principals) {
    if (p.type == "R") {
      if (!IsBuiltInLogin(p)) roles.push_back(id);
    } else {
      others.push_back(id);
    }
  }
  auto principal_name = [&s](int32_t id) -> const std::string& { return s.principals.at(id).name; };
  SortByName(roles, principal_name);
  SortByName(others, principal_name);
  logins = roles;
  logins.insert(logins.end(), others.begin(), others.end());
  for (size_t i = 0; i < logins.size(); ++i)
    if (!IsBuiltInLogin(s.principals.at(logins[i]))) position.emplace(logins[i], i);

  for (size_t i = 0; i < s.backup_devices.size(); ++i) devices.push_back(i);
  std::sort(devices.begin(), devices.end(), [&s](size_t a, size_t b) {
    const auto& na = s.backup_devices[a].name;
    const auto& nb = s.backup_devices[b].name;
    return na != nb ? na < nb : a < b;
  });

  // Role memberships and owners: with the later of the two principals.
  for (const auto& m : s.role_members) {
    const long long pr = Position(m.role_principal_id);
    const long long pm = Position(m.member_principal_id);
    if (pr < 0 && pm < 0) {  // between built-in principals: nothing to re-create
      builtin_memberships[m.member_principal_id].push_back({m.role_principal_id, m.member_principal_id});
      continue;
    }
    memberships[pr > pm ? m.role_principal_id : m.member_principal_id].push_back(
        {m.role_principal_id, m.member_principal_id});
  }
  auto by_names = [this](const ServerRoleMembership& a, const ServerRoleMembership& b) {
    return std::make_tuple(PrincipalName(a.role_id), a.role_id, PrincipalName(a.member_id), a.member_id) <
           std::make_tuple(PrincipalName(b.role_id), b.role_id, PrincipalName(b.member_id), b.member_id);
  };
  for (auto& [id, list] : memberships) std::sort(list.begin(), list.end(), by_names);
  for (auto& [id, list] : builtin_memberships) std::sort(list.begin(), list.end(), by_names);
  for (int32_t r : roles) {
    const auto& role = s.principals.at(r);
    if (!role.owning_principal_id) continue;
    const int32_t owner = *role.owning_principal_id;
    if (Principal(owner) != nullptr && Position(owner) > Position(r)) owned_roles[owner].push_back(r);
  }

  for (const auto& e : s.instance.endpoints) endpoints.emplace(e.endpoint_id, &e);
  // Server permissions: with the grantee, or for a permission on a login or role, with the
  // later of grantee and target.
  for (const auto& p : s.permissions) {
    if (Is(p.class_, SecurableClass::kEndpoint) && p.major_id >= catalog::kFirstUserEndpointId &&
        endpoints.count(p.major_id))
      endpoint_permissions[p.major_id].push_back(&p);
    const int32_t g = p.grantee_principal_id;
    if (Is(p.class_, SecurableClass::kServer) && p.permission_name == "CONNECT SQL") {
      has_connect_rows = true;
      has_connect_sql[g] = true;
      if (p.state == "G") continue;  // every login gets it when it is created
    }
    int32_t holder = g;
    if (Is(p.class_, SecurableClass::kServerPrincipal)) {
      const long long pt = Position(p.major_id);
      if (pt > Position(g)) holder = p.major_id;
    }
    if (Position(holder) < 0) {  // between built-in principals
      builtin_permissions[g].push_back(&p);
      continue;
    }
    permissions[holder].push_back(&p);
  }
  auto permission_order = [this](const catalog::Permission* a, const catalog::Permission* b) {
    return std::make_tuple(a->class_, PrincipalName(a->major_id), a->major_id, std::string_view(a->permission_name),
                           std::string_view(a->state), PrincipalName(a->grantee_principal_id),
                           a->grantee_principal_id) <
           std::make_tuple(b->class_, PrincipalName(b->major_id), b->major_id, std::string_view(b->permission_name),
                           std::string_view(b->state), PrincipalName(b->grantee_principal_id), b->grantee_principal_id);
  };
  for (auto& [id, list] : permissions) std::stable_sort(list.begin(), list.end(), permission_order);
  for (auto& [id, list] : builtin_permissions) std::stable_sort(list.begin(), list.end(), permission_order);
  for (int32_t id : logins) {
    const auto& sid = s.principals.at(id).sid;
    if (sid.size() == 1 && sid[0] == 0x01) {
      public_carrier = id;
      break;
    }
  }
  if (public_carrier < 0 && !logins.empty()) public_carrier = logins.front();

  // Agent.
  for (const auto& [id, op] : s.agent.operators) operators.push_back(id);
  SortByName(operators, [&s](int32_t id) -> const std::string& { return s.agent.operators.at(id).name; });
  for (const auto& [id, a] : s.agent.alerts) alerts.push_back(id);
  SortByName(alerts, [&s](int32_t id) -> const std::string& { return s.agent.alerts.at(id).name; });
  for (const auto& [id, j] : s.agent.jobs) jobs.push_back(&j);
  std::sort(jobs.begin(), jobs.end(), [](const catalog::AgentJob* a, const catalog::AgentJob* b) {
    return a->name != b->name ? a->name < b->name : a->job_id < b->job_id;
  });
  for (const auto* j : jobs) {
    std::vector<int32_t> ids = j->schedule_ids;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int32_t sid : ids) ++schedule_users[sid];
  }
  for (int32_t id : alerts) {
    const auto& a = s.agent.alerts.at(id);
    if (a.job_id && s.agent.jobs.count(*a.job_id)) alerts_of_job[*a.job_id].push_back(id);
  }
}

const catalog::ServerPrincipal* ServerScripter::Context::Principal(int32_t id) const {
  auto it = server.principals.find(id);
  return it == server.principals.end() ? nullptr : &it->second;
}

std::string ServerScripter::Context::PrincipalName(int32_t id) const {
  const auto* p = Principal(id);
  return p ? p->name : std::string();
}

long long ServerScripter::Context::Position(int32_t principal_id) const {
  auto it = position.find(principal_id);
  return it == position.end() ? -1 : static_cast<long long>(it->second);
}

const catalog::AgentCategory* ServerScripter::Context::Category(ScriptBuilder& b, int32_t id,
                                                                catalog::AgentCategoryClass category_class,
                                                                bool zero_is_none) const {
  auto it = server.agent.categories.find(id);
  if (it != server.agent.categories.end() && Is(it->second.category_class, category_class)) return &it->second;
  if (id != 0 || !zero_is_none)
    b.Comment(fmt::format("Category id {} is not in the catalog: the default category is used.", id));
  return nullptr;
}

const catalog::Endpoint* ServerScripter::Context::EndpointOf(int32_t id) const {
  auto it = endpoints.find(id);
  return it == endpoints.end() ? nullptr : it->second;
}

std::string ServerScripter::Context::OperatorName(int32_t id) const {
  auto it = server.agent.operators.find(id);
  return it == server.agent.operators.end() ? std::string() : it->second.name;
}

ServerScripter::ServerScripter(const catalog::Server& server) : ctx_(new Context(server)) {
  ctx_->instance[Index(InstanceKind::kConfiguration)] = ConfigurationKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kMessages)] = MessagesKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kCredentials)] = CredentialsKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kEndpoints)] = EndpointsKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kLinkedServers)] = LinkedServersKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kServerTriggers)] = ServerTriggersKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kMail)] = MailKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kResourceGovernor)] = ResourceGovernorKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kAudits)] = AuditsKind(*ctx_);
  ctx_->instance[Index(InstanceKind::kEventSessions)] = EventSessionsKind(*ctx_);
}

const std::vector<ServerScripter::InstanceObject>& ServerScripter::InstanceObjects(InstanceKind kind) const {
  return ctx_->instance.at(Index(kind)).objects;
}

std::string ServerScripter::ScriptInstanceObject(InstanceKind kind, size_t index, int32_t script_type,
                                                 int32_t option2) const {
  const InstanceKindScript& k = ctx_->instance.at(Index(kind));
  if (index >= k.objects.size()) throw std::out_of_range("no instance object at that place");
  return k.script(index, ServerOptions(script_type, option2));
}

std::string ServerScripter::InstanceOpening(InstanceKind kind, int32_t script_type, int32_t option2) const {
  const InstanceKindScript& k = ctx_->instance.at(Index(kind));
  return k.opening ? k.opening(ServerOptions(script_type, option2)) : std::string();
}

std::string ServerScripter::InstanceClosing(InstanceKind kind, int32_t script_type, int32_t option2) const {
  const InstanceKindScript& k = ctx_->instance.at(Index(kind));
  return k.closing ? k.closing(ServerOptions(script_type, option2)) : std::string();
}
ServerScripter::~ServerScripter() = default;

const std::vector<int32_t>& ServerScripter::LoginOrder() const { return ctx_->logins; }
const std::vector<size_t>& ServerScripter::BackupDeviceOrder() const { return ctx_->devices; }

int32_t ServerScripter::OperatorCount() const { return static_cast<int32_t>(ctx_->operators.size()); }
int32_t ServerScripter::AlertCount() const { return static_cast<int32_t>(ctx_->alerts.size()); }
int32_t ServerScripter::JobCount() const { return static_cast<int32_t>(ctx_->jobs.size()); }

std::string RunOrderNote(const ServerOptions& o, std::string_view what, std::string_view after, std::string_view why) {
  if (!o.headers) return {};
  ScriptBuilder b;
  b.Comment(fmt::format("{}. Run after {}:", what, after));
  b.Comment(why);
  return b.FinishWithoutGo();
}

namespace {

constexpr std::string_view kAlertsOrder = "the Logins file and after every database's files";
constexpr std::string_view kAlertsWhy =
    "an alert on a database is made only once the database exists (run the file again then).";

}  // namespace

std::string ServerScripter::ScriptOperators(int32_t script_type, int32_t option2) const {
  std::string out;
  if (!ctx_->operators.empty())
    out = RunOrderNote(ServerOptions(script_type, option2), "Operators and alerts of SQL Server Agent", kAlertsOrder,
                       kAlertsWhy);
  for (int32_t id : ctx_->operators) out += ScriptOperator(ctx_->server.agent.operators.at(id), script_type, option2);
  return out;
}

std::string ServerScripter::ScriptAlerts(int32_t script_type, int32_t option2) const {
  std::string out;
  // The operators' script, which comes first in the file, carries the note when there are any.
  if (ctx_->operators.empty() && !ctx_->alerts.empty())
    out = RunOrderNote(ServerOptions(script_type, option2), "Alerts of SQL Server Agent", kAlertsOrder, kAlertsWhy);
  for (int32_t id : ctx_->alerts) out += ScriptAlert(ctx_->server.agent.alerts.at(id), script_type, option2);
  return out;
}

std::string ServerScripter::ScriptJobs(int32_t script_type, int32_t option2) const {
  std::string out;
  if (!ctx_->jobs.empty())
    out = RunOrderNote(ServerOptions(script_type, option2), "Jobs of SQL Server Agent",
                       "every database's files and after the Alerts file",
                       "a job is made only once the databases of its steps and the operators it notifies exist.");
  for (const auto* j : ctx_->jobs) out += ScriptJob(*j, script_type, option2);
  return out;
}

}  // namespace vantorel::tsql

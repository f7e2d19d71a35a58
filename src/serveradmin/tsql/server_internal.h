// What the server-level scripts (logins, backup devices, the Agent's operators, alerts and
// jobs) share: the option bits they read, the orders of their collections, and the
// lookups worked out once per server. Internal to the scripter.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "serveradmin/model/catalog_codes.h"
#include "serveradmin/model/catalog_model.h"
#include "serveradmin/tsql/quoting.h"
#include "serveradmin/tsql/script_builder.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {

using catalog::Is;
using catalog::SecurableClass;

// The option bits the server-level kinds act on.
struct ServerOptions {
  bool drops = false;
  bool object_permissions = false;
  bool primary = false;
  bool headers = false;
  bool agent_notify = false;
  bool login_sid = false;
  ServerOptions(int32_t script_type, int32_t option2);
};

// A statement about two server principals (a membership, a permission on a login or a
// role, an ownership) goes with the script of whichever of the two runs later, so that
// both exist when it runs.
struct ServerRoleMembership {
  int32_t role_id = 0;
  int32_t member_id = 0;
};

// One kind of the whole instance as its file is written: the objects in order, the script
// of each, and what the file begins and ends with (either function may be empty).
struct InstanceKindScript {
  std::vector<ServerScripter::InstanceObject> objects;
  std::function<std::string(size_t index, const ServerOptions& o)> script;
  std::function<std::string(const ServerOptions&o)> opening, closing;
};

struct ServerScripter::Context {
  const catalog::Server& server;
  int major = 0;

  std::vector<int32_t> logins;  // user-defined server roles first, then logins; by name
  std::vector<size_t> devices;
  std::vector<int32_t> operators, alerts;
  std::vector<const catalog::AgentJob*> jobs;

  // Position of each scripted principal in `logins`; built-in ones are absent (they exist
  // on every server already).
  std::unordered_map<int32_t, size_t> position;
  // What goes with each principal's script.
  std::unordered_map<int32_t, std::vector<ServerRoleMembership>> memberships;
  std::unordered_map<int32_t, std::vector<const catalog::Permission*>> permissions;
  std::unordered_map<int32_t, std::vector<int32_t>> owned_roles;  // owner -> roles
  // Permissions held by built-in principals (by grantee) and memberships of built-in
  // logins in built-in roles (by member): the server's own, never re-created, but public's
  // server permissions are written (public is on every server) and the rest is named in
  // a comment with the login.
  std::unordered_map<int32_t, std::vector<const catalog::Permission*>> builtin_permissions;
  std::unordered_map<int32_t, std::vector<ServerRoleMembership>> builtin_memberships;
  // The entry of `logins` whose script carries public's permissions: the login with SID
  // 0x01 (sa, under any name), else the first entry; -1 when there is none.
  int32_t public_carrier = -1;
  // Logins holding a CONNECT SQL row; `has_connect_rows` tells whether the permission list
  // holds any at all (without them a missing grant says nothing).
  std::unordered_map<int32_t, bool> has_connect_sql;
  bool has_connect_rows = false;

  // Endpoints by id (every endpoint, for the names of permissions of class 105), and the
  // permissions on the endpoints a user made, by endpoint: the Endpoints file grants them
  // once the endpoint is there.
  std::unordered_map<int32_t, const catalog::Endpoint*> endpoints;
  std::unordered_map<int32_t, std::vector<const catalog::Permission*>> endpoint_permissions;

  // Agent lookups.
  std::unordered_map<int32_t, int> schedule_users;                      // schedule -> number of jobs
  std::unordered_map<std::string, std::vector<int32_t>> alerts_of_job;  // job_id -> alerts

  // The kinds of the whole instance, by InstanceKind (made by the ServerScripter, whose
  // functions read this context).
  std::array<InstanceKindScript, kInstanceKindCount> instance;

  explicit Context(const catalog::Server& s);

  const catalog::ServerPrincipal* Principal(int32_t id) const;
  // The principal's name, or empty text when it is not in the catalog.
  std::string PrincipalName(int32_t id) const;
  // The index in `logins` after which a statement naming both principals can run:
  // the later of the two; a built-in principal counts as always there.
  long long Position(int32_t principal_id) const;

  // The category of that id and class, or nullptr; writes a comment when the object names
  // one that is not there.
  const catalog::AgentCategory* Category(ScriptBuilder& b, int32_t id, catalog::AgentCategoryClass category_class,
                                         bool zero_is_none) const;
  std::string OperatorName(int32_t id) const;             // empty when unknown
  const catalog::Endpoint* EndpointOf(int32_t id) const;  // nullptr when unknown
};

// The kinds of the whole instance, one file of the scripter each (server_configuration.cpp,
// server_messages.cpp, server_credentials.cpp).
InstanceKindScript ConfigurationKind(const ServerScripter::Context& ctx);
InstanceKindScript MessagesKind(const ServerScripter::Context& ctx);
InstanceKindScript CredentialsKind(const ServerScripter::Context& ctx);
InstanceKindScript EndpointsKind(const ServerScripter::Context& ctx);
InstanceKindScript LinkedServersKind(const ServerScripter::Context& ctx);
InstanceKindScript ServerTriggersKind(const ServerScripter::Context& ctx);
InstanceKindScript MailKind(const ServerScripter::Context& ctx);
InstanceKindScript ResourceGovernorKind(const ServerScripter::Context& ctx);
InstanceKindScript AuditsKind(const ServerScripter::Context& ctx);
InstanceKindScript EventSessionsKind(const ServerScripter::Context& ctx);

// The statement of one server permission row (GRANT, DENY, REVOKE ... ON ...), or a
// comment when it cannot be written (server_login_scripter.cpp).
std::string ServerPermissionLine(const ServerScripter::Context& ctx, const catalog::Permission& p);

// The first lines of a server-level file that say where in the run it belongs: "<what>.
// Run after <after>:" and why; empty without headers.
std::string RunOrderNote(const ServerOptions& o, std::string_view what, std::string_view after, std::string_view why);

// The header comment naming the kind and the object ("-- Login: [x]").
void Header(ScriptBuilder& b, const ServerOptions& o, std::string_view kind, std::string_view name);

// Whether a permission name is only upper-case words (as the catalog gives them), so it
// can be written into a statement as it stands.
bool IsPlainPermissionName(std::string_view name);

// `IF NOT EXISTS (…category…) EXEC msdb.dbo.sp_add_category …;` for a category the object
// uses, one statement of lines; nothing for an unknown category.
void AddCategoryIfMissing(ScriptBuilder& b, const catalog::AgentCategory* c, std::string_view indent,
                          bool with_return_code);

// A procedure's parameters, each `@name` with its T-SQL value, in call order.
using ProcParams = std::vector<std::pair<std::string, std::string>>;

// Writes `<indent><call> @a = x,` then each further parameter on a line of its own,
// indented four more, the last ended by `;` (`call` is e.g. "EXEC msdb.dbo.sp_add_alert").
void ExecLines(ScriptBuilder& b, std::string_view indent, std::string_view call, const ProcParams& params);

// An int as T-SQL text.
std::string Int(int64_t v);

}  // namespace vantorel::tsql

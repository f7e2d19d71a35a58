// Logins and user-defined server roles: the CREATE with the password hash and SID, the
// login's state (disabled, denied), its server-role memberships and server permissions.
#include <fmt/format.h>

#include "serveradmin/tsql/secret_placeholder.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

constexpr int32_t kPublicId = 2;  // the public server role, on every server

// The databases every server has, which a CREATE LOGIN can name as its default.
bool IsSystemDatabase(std::string_view name) {
  return name == "master" || name == "tempdb" || name == "model" || name == "msdb";
}

std::string ExistsPrincipal(std::string_view name) {
  return fmt::format("SELECT * FROM sys.server_principals WHERE name = {}", L(name));
}

}  // namespace

std::string ServerPermissionLine(const ServerScripter::Context& ctx, const catalog::Permission& p) {
  const std::string grantee = ctx.PrincipalName(p.grantee_principal_id);
  if (grantee.empty())
    return fmt::format("-- {} {} for principal id {}, which is not in the catalog, is passed over.",
                       p.state == "D" ? "DENY" : "GRANT", CommentText(p.permission_name), p.grantee_principal_id);
  if (!IsPlainPermissionName(p.permission_name))
    return fmt::format("-- A permission of {} with an unexpected name ({}) is passed over.", CommentText(Q(grantee)),
                       CommentText(p.permission_name));
  std::string on;
  if (Is(p.class_, SecurableClass::kServerPrincipal)) {
    const auto* target = ctx.Principal(p.major_id);
    if (target == nullptr)
      return fmt::format("-- {} on principal id {} (not in the catalog) to {} is passed over.", p.permission_name,
                         p.major_id, CommentText(Q(grantee)));
    on = fmt::format(" ON {}::{}", target->type == "R" ? "SERVER ROLE" : "LOGIN", Q(target->name));
  } else if (const catalog::Endpoint* e =
                 Is(p.class_, SecurableClass::kEndpoint) ? ctx.EndpointOf(p.major_id) : nullptr;
             e != nullptr) {
    on = fmt::format(" ON ENDPOINT::{}", Q(e->name));
  } else if (!Is(p.class_, SecurableClass::kServer)) {
    const char* what = Is(p.class_, SecurableClass::kEndpoint)            ? "endpoint"
                       : Is(p.class_, SecurableClass::kAvailabilityGroup) ? "availability group"
                                                                          : "securable";
    return fmt::format(
        "-- {} on {} id {} to {} is not scripted: the names of these securables are "
        "not read. Grant it by hand.",
        p.permission_name, what, p.major_id, CommentText(Q(grantee)));
  }
  if (p.state == "D") return fmt::format("DENY {}{} TO {};", p.permission_name, on, Q(grantee));
  if (p.state == "R") return fmt::format("REVOKE {}{} FROM {};", p.permission_name, on, Q(grantee));
  // A service that names the grantor of every server-level GRANT refuses one without it.
  const char* grantor = catalog::TraitsOf(ctx.server.info.offering).server_grantor;
  return fmt::format("GRANT {}{} TO {}{}{};", p.permission_name, on, Q(grantee),
                     p.state == "W" ? " WITH GRANT OPTION" : "", *grantor ? " AS " + Q(grantor) : std::string());
}

namespace {

// The statement for one server permission row in a login's script: a permission on an
// endpoint a user made is granted by the Endpoints file, which makes the endpoint first.
std::string PermissionLine(const ServerScripter::Context& ctx, const catalog::Permission& p) {
  const std::string line = ServerPermissionLine(ctx, p);
  if (Is(p.class_, SecurableClass::kEndpoint) && p.major_id >= catalog::kFirstUserEndpointId &&
      ctx.EndpointOf(p.major_id) != nullptr && line.rfind("--", 0) != 0)
    return "-- " + CommentText(line) + " is made by the Endpoints file (--instance=endpoints), after the endpoint.";
  return line;
}

std::string MembershipLine(const ServerScripter::Context& ctx, const ServerRoleMembership& m) {
  const std::string role = ctx.PrincipalName(m.role_id);
  const std::string member = ctx.PrincipalName(m.member_id);
  if (role.empty() || member.empty())
    return fmt::format(
        "-- A membership of principal id {} in role id {} is passed over: one of them "
        "is not in the catalog.",
        m.member_id, m.role_id);
  if (ctx.major >= 11) return fmt::format("ALTER SERVER ROLE {} ADD MEMBER {};", Q(role), Q(member));
  return fmt::format("EXEC sys.sp_addsrvrolemember @loginame = {}, @rolename = {};", L(member), L(role));
}

// A statement of one or more lines.
using Statement = std::vector<std::string>;

// The statements that follow the CREATE: state, memberships, ownerships, permissions.
std::vector<Statement> TailLines(const ServerScripter::Context& ctx, const ServerOptions& o,
                                 const catalog::ServerPrincipal& p) {
  std::vector<Statement> lines;
  const bool is_login = p.type != "R";
  const auto perms_it = ctx.permissions.find(p.principal_id);
  static const std::vector<const catalog::Permission*> kNone;
  const auto& perms = perms_it == ctx.permissions.end() ? kNone : perms_it->second;
  auto is_connect = [&p](const catalog::Permission* r) {
    return Is(r->class_, SecurableClass::kServer) && r->permission_name == "CONNECT SQL" &&
           r->grantee_principal_id == p.principal_id;
  };
  if (o.primary) {
    if (is_login && p.default_database_name && !IsSystemDatabase(*p.default_database_name)) {
      // CREATE LOGIN fails when the default database does not exist, and logins are
      // created before the databases are: the default is set once the database is there,
      // here on a later run or at the end of that database's own script.
      const std::string& db = *p.default_database_name;
      lines.push_back({fmt::format("IF DB_ID({}) IS NOT NULL", L(db)),
                       fmt::format("    ALTER LOGIN {} WITH DEFAULT_DATABASE = {};", Q(p.name), Q(db)), "ELSE",
                       fmt::format("    PRINT {};", L("Database " + Q(db) +
                                                      " does not exist yet: its own script "
                                                      "makes it the default database of login " +
                                                      Q(p.name) + "."))});
    }
    // CREATE LOGIN ... FROM EXTERNAL PROVIDER takes no default language on SQL Server 2022:
    // a Microsoft Entra login is given its own afterwards.
    if ((p.type == "E" || p.type == "X") && p.default_language_name)
      lines.push_back(
          {fmt::format("ALTER LOGIN {} WITH DEFAULT_LANGUAGE = {};", Q(p.name), Q(*p.default_language_name))});
    if (is_login && p.credential_name && !p.credential_name->empty()) {
      // A credential holds a secret and is not scripted; the mapping is made again once it
      // exists (a drop and re-create of the login loses it).
      const std::string& c = *p.credential_name;
      lines.push_back({fmt::format("IF EXISTS (SELECT * FROM sys.credentials WHERE name = {})", L(c)),
                       fmt::format("    ALTER LOGIN {} WITH CREDENTIAL = {};", Q(p.name), Q(c)), "ELSE",
                       fmt::format("    PRINT {};", L("Credential " + Q(c) +
                                                      " (its secret is not scripted) is not "
                                                      "there: create it, then ALTER LOGIN " +
                                                      Q(p.name) + " WITH CREDENTIAL = " + Q(c) + "."))});
    }
    if (is_login) {
      if (p.is_disabled) lines.push_back({fmt::format("ALTER LOGIN {} DISABLE;", Q(p.name))});
      for (const auto* r : perms)
        if (is_connect(r)) lines.push_back({PermissionLine(ctx, *r)});
      // A login without any CONNECT SQL row had it revoked; that can only be told when the
      // list shows such rows at all.
      const bool connects = p.type == "S" || p.type == "U" || p.type == "G" || p.type == "E" || p.type == "X";
      if (connects && ctx.has_connect_rows && !ctx.has_connect_sql.count(p.principal_id))
        lines.push_back({fmt::format("REVOKE CONNECT SQL FROM {};", Q(p.name))});
    }
    if (auto it = ctx.memberships.find(p.principal_id); it != ctx.memberships.end())
      for (const auto& m : it->second) lines.push_back({MembershipLine(ctx, m)});
    if (auto it = ctx.owned_roles.find(p.principal_id); it != ctx.owned_roles.end())
      for (int32_t r : it->second)
        lines.push_back(
            {fmt::format("ALTER AUTHORIZATION ON SERVER ROLE::{} TO {};", Q(ctx.PrincipalName(r)), Q(p.name))});
  }
  if (o.object_permissions)
    for (const auto* r : perms)
      if (!is_connect(r)) lines.push_back({PermissionLine(ctx, *r)});
  return lines;
}

// Writes the statements, inside an existence check when the script does not create the
// principal itself.
// Notes (statements that are only a comment) come first, outside the check: a BEGIN … END
// holding nothing but comments does not parse.
void WriteTail(ScriptBuilder& b, const std::vector<Statement>& statements, bool guarded, std::string_view name) {
  if (statements.empty()) return;
  auto is_note = [](const Statement& st) { return st.size() == 1 && st[0].rfind("--", 0) == 0; };
  std::vector<const Statement*> code;
  for (const auto& st : statements) {
    if (guarded && is_note(st))
      b.Line(st[0]);
    else
      code.push_back(&st);
  }
  if (guarded && !code.empty()) {
    b.Line(fmt::format("IF EXISTS ({})", ExistsPrincipal(name)));
    b.Line("BEGIN");
  }
  const std::string indent = guarded ? "    " : "";
  for (const auto* st : code)
    for (const auto& line : *st) b.Line(indent + line);
  if (guarded && !code.empty()) b.Line("END");
  b.Go();
}

// The guarded DROP LOGIN. A login that DROP LOGIN refuses, or that the script must not
// drop, is kept and the log says why: the login that runs the script (or a Windows or
// Microsoft Entra group that lets it in), the owner of a database, an Agent job, a server role or an endpoint,
// and a login that is connected. The CREATE that follows then keeps it as it is.
void WriteDrop(ScriptBuilder& b, const ServerScripter::Context& ctx, const catalog::ServerPrincipal& login) {
  const std::string name = L(login.name);
  auto when = [&b](std::string_view condition, std::string_view why) {
    std::string line = "        WHEN ";
    line += condition;
    line += " THEN N'";
    line += why;
    line += '\'';
    b.Line(line);
  };
  auto owns = [&](std::string_view what, std::string_view where, std::string_view why) {
    when(fmt::format("EXISTS (SELECT * FROM {} WHERE {}({}))", what, where, name), why);
  };
  b.Line(fmt::format("IF EXISTS ({})", ExistsPrincipal(login.name)));
  b.Line("BEGIN");
  b.Line("    DECLARE @kept nvarchar(60);");
  b.Line("    SET @kept = CASE");
  if (login.type == "G" || login.type == "X")  // a Windows or Microsoft Entra group
    when(fmt::format("ORIGINAL_LOGIN() = {} OR ISNULL(IS_MEMBER({}), 0) = 1", name, name),
         "lets in the login that runs this script");
  else
    when(fmt::format("ORIGINAL_LOGIN() = {}", name), "runs this script");
  owns("sys.databases", "owner_sid = SUSER_SID", "owns a database");
  owns("msdb.dbo.sysjobs", "owner_sid = SUSER_SID", "owns an Agent job");
  if (ctx.major >= 11)  // server roles, and their owners, from 2012 on
    owns("sys.server_principals", "owning_principal_id = SUSER_ID", "owns a server role");
  owns("sys.endpoints", "principal_id = SUSER_ID", "owns an endpoint");
  when(fmt::format("EXISTS (SELECT * FROM sys.dm_exec_sessions WHERE login_name = {} OR original_login_name = {})",
                   name, name),
       "is connected");
  b.Line("    END;");
  b.Line("    IF @kept IS NULL");
  b.Line(fmt::format("        DROP LOGIN {};", Q(login.name)));
  b.Line("    ELSE");
  b.Line(fmt::format("        PRINT {} + @kept + N' and is kept.';", L("Login " + Q(login.name) + " ")));
  b.Line("END");
  b.Go();
}

std::string ScriptServerRole(const ServerScripter::Context& ctx, const ServerOptions& o,
                             const catalog::ServerPrincipal& r) {
  ScriptBuilder b;
  Header(b, o, "Server role", r.name);
  if (o.drops)
    b.Comment(fmt::format("An existing server role {} is kept: it cannot be dropped while it has members.", Q(r.name)));
  if (o.primary) {
    std::string auth;
    if (r.owning_principal_id) {
      const auto* owner = ctx.Principal(*r.owning_principal_id);
      if (owner == nullptr)
        b.Comment(
            fmt::format("The owner of {} (principal id {}) is not in the catalog: the role is "
                        "owned by whoever runs this script.",
                        Q(r.name), *r.owning_principal_id));
      else if (ctx.Position(owner->principal_id) < ctx.Position(r.principal_id))
        auth = " AUTHORIZATION " + Q(owner->name);
      // else: the owner's script hands the role over once the owner exists.
    }
    b.Line(fmt::format("IF NOT EXISTS ({} AND type = N'R')", ExistsPrincipal(r.name)));
    b.Line(fmt::format("    CREATE SERVER ROLE {}{};", Q(r.name), auth));
    b.Go();
  }
  WriteTail(b, TailLines(ctx, o, r), false, r.name);
  return b.Finish();
}

// What a built-in login holds that its script passes over, as comments: the server's
// own grants and memberships, named so that a reader sees them.
void BuiltInNotes(ScriptBuilder& b, const ServerScripter::Context& ctx, const ServerOptions& o,
                  const catalog::ServerPrincipal& login) {
  auto note = [&b](std::string line) {
    if (line.rfind("-- ", 0) == 0) line.erase(0, 3);
    b.Comment("  not scripted with it: " + line);
  };
  if (o.primary)
    if (auto it = ctx.builtin_memberships.find(login.principal_id); it != ctx.builtin_memberships.end())
      for (const auto& m : it->second) note(MembershipLine(ctx, m));
  if (o.object_permissions)
    if (auto it = ctx.builtin_permissions.find(login.principal_id); it != ctx.builtin_permissions.end())
      for (const auto* r : it->second) note(PermissionLine(ctx, *r));
}

// public is on every server, so its server permissions (a DENY VIEW ANY DATABASE, grants
// every login holds through it) are written although the role itself is not; one on a
// login or role is written with that principal's script, and one on a securable whose
// name is not read stays a comment. The permissions of the fixed roles cannot be changed
// and are not written.
void PublicPermissions(ScriptBuilder& b, const ServerScripter::Context& ctx, const ServerOptions& o) {
  if (!o.object_permissions) return;
  auto it = ctx.builtin_permissions.find(kPublicId);
  if (it == ctx.builtin_permissions.end() || it->second.empty()) return;
  b.Comment("Server permissions of [public], which every login holds:");
  for (const auto* r : it->second) {
    const std::string line = PermissionLine(ctx, *r);
    const catalog::Endpoint* e = Is(r->class_, SecurableClass::kEndpoint) ? ctx.EndpointOf(r->major_id) : nullptr;
    if (e != nullptr && e->endpoint_id < catalog::kFirstUserEndpointId && r->state == "G" &&
        r->permission_name == "CONNECT") {
      // Every server grants it: it stays as it is.
      b.Comment(fmt::format("[public] holds CONNECT on endpoint {}, as on every server.", CommentText(Q(e->name))));
      continue;
    }
    if (Is(r->class_, SecurableClass::kServer) || e != nullptr || line.rfind("--", 0) == 0)
      b.Line(line);
    else
      b.Comment("not scripted (it names a built-in login): " + line);
  }
  b.Go();
}

// The CREATE LOGIN of a login, or why there is none.
struct LoginCreation {
  std::string create;               // empty: this script cannot create the login
  std::string note;                 // a comment before the CREATE
  std::vector<std::string> cannot;  // why there is no CREATE, a comment line each
};

std::string JoinOptions(const std::vector<std::string>& opts) {
  std::string s;
  for (const auto& opt : opts) {
    if (!s.empty()) s += ", ";
    s += opt;
  }
  return s;
}

// DEFAULT_DATABASE (a system database only: the others do not exist yet) and DEFAULT_LANGUAGE.
void AddDefaults(const catalog::ServerPrincipal& login, std::vector<std::string>& opts) {
  if (login.default_database_name && IsSystemDatabase(*login.default_database_name))
    opts.push_back("DEFAULT_DATABASE = " + Q(*login.default_database_name));
  if (login.default_language_name) opts.push_back("DEFAULT_LANGUAGE = " + Q(*login.default_language_name));
}

LoginCreation SqlLoginCreation(const catalog::ServerPrincipal& login, const ServerOptions& o) {
  LoginCreation out;
  if (!login.password_hash || login.password_hash->empty()) {
    out.cannot.push_back(
        fmt::format("The password hash of SQL login {} could not be read (reading it "
                    "needs CONTROL SERVER),",
                    Q(login.name)));
    out.cannot.push_back(
        "so this script neither drops nor creates the login. Create it by hand with "
        "its password;");
    out.cannot.push_back("the statements below apply once it exists.");
    return out;
  }
  const catalog::Bytes& hash = *login.password_hash;
  // Hash versions: 0x0100 SHA-1 (to 2008 R2), 0x0200 SHA-512 (2012 on; 2008 cannot
  // import it). Both are written as they are.
  const bool known = hash.size() >= 2 && (hash[0] == 0x01 || hash[0] == 0x02) && hash[1] == 0x00;
  if (!known)
    out.note = fmt::format(
        "The password hash of {} has a version this script does not know: CREATE LOGIN may "
        "refuse it.",
        Q(login.name));
  std::vector<std::string> opts;
  opts.push_back("PASSWORD = " + Hex(hash) + " HASHED");
  if (o.login_sid && !login.sid.empty()) opts.push_back("SID = " + Hex(login.sid));
  AddDefaults(login, opts);
  opts.push_back(std::string("CHECK_POLICY = ") + (login.is_policy_checked ? "ON" : "OFF"));
  opts.push_back(std::string("CHECK_EXPIRATION = ") + (login.is_expiration_checked ? "ON" : "OFF"));
  out.create = fmt::format("CREATE LOGIN {} WITH {};", Q(login.name), JoinOptions(opts));
  return out;
}

LoginCreation CreationOf(const catalog::ServerPrincipal& login, const ServerOptions& o) {
  if (login.type == "S") return SqlLoginCreation(login, o);
  LoginCreation out;
  if (login.type == "U" || login.type == "G") {
    std::vector<std::string> opts;
    AddDefaults(login, opts);
    out.create = fmt::format("CREATE LOGIN {} FROM WINDOWS{}{};", Q(login.name), opts.empty() ? "" : " WITH ",
                             JoinOptions(opts));
  } else if (login.type == "E" || login.type == "X") {
    out.create = fmt::format("CREATE LOGIN {} FROM EXTERNAL PROVIDER;", Q(login.name));
  } else if (login.type == "C" && login.certificate_name) {
    out.note = fmt::format("The certificate {} must exist in master before this runs.", Q(*login.certificate_name));
    out.create = fmt::format("CREATE LOGIN {} FROM CERTIFICATE {};", Q(login.name), Q(*login.certificate_name));
  } else if (login.type == "K" && login.asymmetric_key_name) {
    out.note =
        fmt::format("The asymmetric key {} must exist in master before this runs.", Q(*login.asymmetric_key_name));
    out.create = fmt::format("CREATE LOGIN {} FROM ASYMMETRIC KEY {};", Q(login.name), Q(*login.asymmetric_key_name));
  } else {
    const char* what = login.type == "C" ? "a certificate" : login.type == "K" ? "an asymmetric key" : nullptr;
    if (what)
      out.cannot.push_back(
          fmt::format("Login {} is mapped to {} in master whose name could not be read:", Q(login.name), what));
    else
      out.cannot.push_back(fmt::format("Login {} is of a kind ({}) this script cannot re-create:", Q(login.name),
                                       CommentText(login.type)));
    out.cannot.push_back(
        "this script neither drops nor creates it. Create it by hand; the statements below "
        "apply once it exists.");
  }
  return out;
}

// The first login of the file that ServiceLogin writes, which carries the file's note.
int32_t FirstServiceLogin(const ServerScripter::Context& ctx) {
  for (int32_t id : ctx.logins)
    if (const catalog::ServerPrincipal* p = ctx.Principal(id); p && p->type == "S" && !IsBuiltInLogin(*p)) return id;
  return -1;
}

// Azure SQL Database: a SQL login as the service takes it, in master. The service gives no
// hash, so the password is a placeholder the DBA fills in (the batch refuses an empty one);
// the login is looked up in sys.sql_logins, where the service keeps its logins, and no
// DEFAULT_DATABASE is set (the service's ALTER LOGIN has none).
std::string ServiceLogin(const ServerScripter::Context& ctx, const ServerOptions& o,
                         const catalog::ServerPrincipal& login, bool first) {
  const catalog::OfferingTraits& service = catalog::TraitsOf(ctx.server.info.offering);
  ScriptBuilder b;
  if (first && o.headers) {
    b.Comment(fmt::format("Logins of {}: run this file connected to master (sqlcmd -d master).", service.name));
    b.Comment("The service gives no password hash: each login's batch below holds an empty password to fill in,");
    b.Comment("and refuses to create the login until it is filled in.");
    b.Go();
  }
  Header(b, o, "Login", login.name);
  const std::string exists = fmt::format("SELECT * FROM sys.sql_logins WHERE name = {}", L(login.name));
  if (o.primary) {
    SecretPlaceholder secret;
    secret.variable = "@password";
    secret.what = "the password of login " + Q(login.name);
    secret.object = "login " + Q(login.name);
    secret.exists = exists;
    // The service takes a login's SID as the box product does: kept, the users of a database
    // copied or restored onto the new server still belong to their logins.
    const std::string sid = o.login_sid && !login.sid.empty() ? ", SID = " + Hex(login.sid) : std::string();
    WriteWithSecret(
        b, secret, RunWithSecret(fmt::format("CREATE LOGIN {} WITH PASSWORD = ", Q(login.name)), secret.variable, sid));
  }
  std::vector<std::string> tail;
  if (o.primary) {
    if (login.default_database_name && !IsSystemDatabase(*login.default_database_name))
      b.Comment(fmt::format("Its default database on the source is {}: the service's logins have none to set.",
                            CommentText(Q(*login.default_database_name))));
    if (login.is_disabled) tail.push_back(fmt::format("ALTER LOGIN {} DISABLE;", Q(login.name)));
    if (auto it = ctx.memberships.find(login.principal_id); it != ctx.memberships.end())
      for (const auto& m : it->second)
        tail.push_back(
            fmt::format("ALTER SERVER ROLE {} ADD MEMBER {};", Q(ctx.PrincipalName(m.role_id)), Q(login.name)));
  }
  if (!tail.empty()) {
    b.Line(fmt::format("IF EXISTS ({})", exists));
    b.Line("BEGIN");
    for (const auto& line : tail) b.Line("    " + line);
    b.Line("END");
    b.Go();
  }
  return b.Finish();
}

// A SQL login of a service that runs a box engine for its customers (Amazon RDS, Google
// Cloud SQL), read by its administrator, who is no sysadmin and may not read the hash: the
// password is a placeholder the DBA fills in. An existing login is kept (a login dropped
// here could not be made again without its password); the rest is as on a box server.
std::string HostedLogin(const ServerScripter::Context& ctx, const ServerOptions& o,
                        const catalog::ServerPrincipal& login) {
  const catalog::OfferingTraits& service = catalog::TraitsOf(ctx.server.info.offering);
  ScriptBuilder b;
  Header(b, o, "Login", login.name);
  if (o.primary) {
    b.Comment(fmt::format("{} does not let its administrator read the password hash (CONTROL SERVER).", service.name));
    std::vector<std::string> opts;
    if (o.login_sid && !login.sid.empty()) opts.push_back("SID = " + Hex(login.sid));
    AddDefaults(login, opts);
    opts.push_back(std::string("CHECK_POLICY = ") + (login.is_policy_checked ? "ON" : "OFF"));
    opts.push_back(std::string("CHECK_EXPIRATION = ") + (login.is_expiration_checked ? "ON" : "OFF"));
    SecretPlaceholder secret;
    secret.variable = "@password";
    secret.what = "the password of login " + Q(login.name);
    secret.object = "login " + Q(login.name);
    secret.exists = ExistsPrincipal(login.name);
    WriteWithSecret(b, secret,
                    RunWithSecret(fmt::format("CREATE LOGIN {} WITH PASSWORD = ", Q(login.name)), secret.variable,
                                  ", " + JoinOptions(opts) + ";"));
  }
  WriteTail(b, TailLines(ctx, o, login), true, login.name);
  return b.Finish();
}

}  // namespace

std::string ServerScripter::ScriptLogin(const catalog::ServerPrincipal& login, int32_t script_type,
                                        int32_t option2) const {
  const ServerOptions o(script_type, option2);
  // public's server permissions go with one entry's script, after it.
  auto with_public = [&](std::string out) {
    if (login.principal_id != ctx_->public_carrier) return out;
    ScriptBuilder pub;
    PublicPermissions(pub, *ctx_, o);
    return out + pub.Finish();
  };
  if (IsBuiltInLogin(login)) {
    ScriptBuilder b;
    b.Comment(Q(login.name) + ": built-in login, passed over.");
    BuiltInNotes(b, *ctx_, o, login);
    return with_public(b.FinishWithoutGo());
  }
  if (login.type == "R") return with_public(ScriptServerRole(*ctx_, o, login));
  if (!catalog::TraitsOf(ctx_->server.info.offering).has_server_logins_view && login.type == "S")
    return ServiceLogin(*ctx_, o, login, FirstServiceLogin(*ctx_) == login.principal_id);
  if (!catalog::TraitsOf(ctx_->server.info.offering).sysadmin_available && login.type == "S" &&
      (!login.password_hash || login.password_hash->empty()))
    return with_public(HostedLogin(*ctx_, o, login));

  ScriptBuilder b;
  Header(b, o, "Login", login.name);
  const LoginCreation made = CreationOf(login, o);
  if (made.create.empty()) {
    for (const auto& c : made.cannot) b.Comment(c);
  } else if (o.drops) {
    WriteDrop(b, *ctx_, login);
  }
  if (o.primary && !made.create.empty()) {
    if (!made.note.empty()) b.Comment(made.note);
    b.Line(fmt::format("IF NOT EXISTS ({})", ExistsPrincipal(login.name)));
    b.Line("    " + made.create);
    b.Go();
  }
  WriteTail(b, TailLines(*ctx_, o, login), made.create.empty(), login.name);
  if (login.principal_id == ctx_->public_carrier) PublicPermissions(b, *ctx_, o);
  // A login that cannot be created and has nothing else leaves its comment alone.
  return b.Finish();
}

}  // namespace vantorel::tsql

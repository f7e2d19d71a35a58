// Credentials and the Agent's proxies. A credential's secret cannot be read from the
// server: its batch holds an empty placeholder the DBA fills in (secret_placeholder.h) and
// makes nothing while it is empty. A credential that exists already is kept, since its
// secret could not be made again; the logins mapped to it are mapped again. Each proxy
// follows with its credential, its subsystems and the logins and roles that may use it;
// the job steps that run as a proxy (the Jobs file) then find it.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/secret_placeholder.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

std::string CredentialExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.credentials WHERE name = {}", L(name));
}

std::string ProxyExists(std::string_view name) {
  return fmt::format("SELECT * FROM msdb.dbo.sysproxies WHERE name = {}", L(name));
}

std::string LoginExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.server_principals WHERE name = {}", L(name));
}

std::string ScriptCredential(const ServerScripter::Context& ctx, const catalog::Credential& c, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Credential", c.name);
  if (!o.primary) return b.Finish();
  const bool provider = c.target_type && *c.target_type == "CRYPTOGRAPHIC PROVIDER";
  if (provider && !c.provider_name) {
    b.Comment(fmt::format("Credential {} belongs to a cryptographic provider whose name could not be read:",
                          CommentText(Q(c.name))));
    b.Comment("create it by hand with CREATE CREDENTIAL ... FOR CRYPTOGRAPHIC PROVIDER.");
    return b.Finish();
  }
  // CREATE CREDENTIAL takes its secret as a literal only: the statement is made around the
  // variable and run.
  const std::string create = fmt::format("CREATE CREDENTIAL {} WITH IDENTITY = {}, SECRET = ", Q(c.name),
                                         L(c.credential_identity.value_or("")));
  const std::string tail = provider ? fmt::format(" FOR CRYPTOGRAPHIC PROVIDER {};", Q(*c.provider_name)) : ";";
  SecretPlaceholder secret;
  secret.what = "the secret of credential " + Q(c.name);
  secret.object = "credential " + Q(c.name);
  secret.exists = CredentialExists(c.name);
  WriteWithSecret(
      b, secret,
      {fmt::format("DECLARE @create nvarchar(max) = {} + {} + {};", L(create), SecretAsLiteral("@secret"), L(tail)),
       "EXEC sys.sp_executesql @create;"});
  // The logins mapped to it, once both exist (the Logins file runs first).
  std::vector<const catalog::ServerPrincipal*> mapped;
  for (const auto& [id, p] : ctx.server.principals)
    if (p.credential_name && *p.credential_name == c.name && p.type != "R") mapped.push_back(&p);
  std::sort(mapped.begin(), mapped.end(),
            [](const catalog::ServerPrincipal* x, const catalog::ServerPrincipal* y) { return x->name < y->name; });
  for (const auto* p : mapped) {
    b.Line(fmt::format("IF EXISTS ({}) AND EXISTS ({})", CredentialExists(c.name), LoginExists(p->name)));
    b.Line(fmt::format("    ALTER LOGIN {} WITH CREDENTIAL = {};", Q(p->name), Q(c.name)));
  }
  b.Go();
  return b.Finish();
}

std::string ScriptProxy(const catalog::AgentProxy& p, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Proxy", p.name);
  if (!o.primary) return b.Finish();
  const std::string exists = ProxyExists(p.name);
  if (!p.credential_name) {
    b.Comment(
        fmt::format("Proxy {} runs as a credential that could not be read: create it by hand with "
                    "msdb.dbo.sp_add_proxy.",
                    CommentText(Q(p.name))));
    return b.Finish();
  }
  ProcParams params;
  params.emplace_back("@proxy_name", L(p.name));
  params.emplace_back("@credential_name", L(*p.credential_name));
  params.emplace_back("@enabled", p.enabled.value_or(true) ? "1" : "0");
  if (p.description) params.emplace_back("@description", L(*p.description));
  b.Line(fmt::format("IF NOT EXISTS ({})", exists));
  b.Line("BEGIN");
  b.Line(fmt::format("    IF NOT EXISTS ({})", CredentialExists(*p.credential_name)));
  b.Line(fmt::format("        RAISERROR({}, 16, 1);",
                     L(RaiseErrorText("Proxy " + Q(p.name) + " is not created: its credential " +
                                      Q(*p.credential_name) + " does not exist (its batch above made nothing)."))));
  b.Line("    ELSE");
  ExecLines(b, "        ", "EXEC msdb.dbo.sp_add_proxy", params);
  b.Line("END");
  b.Go();
  for (const std::string& subsystem : p.subsystems) {
    b.Line(
        fmt::format("IF EXISTS ({}) AND NOT EXISTS (SELECT * FROM msdb.dbo.sysproxysubsystem AS ps"
                    " JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = ps.proxy_id"
                    " JOIN msdb.dbo.syssubsystems AS s ON s.subsystem_id = ps.subsystem_id"
                    " WHERE p.name = {} AND s.subsystem = {})",
                    exists, L(p.name), L(subsystem)));
    b.Line(fmt::format("    EXEC msdb.dbo.sp_grant_proxy_to_subsystem @proxy_name = {}, @subsystem_name = {};",
                       L(p.name), L(subsystem)));
  }
  if (!p.subsystems.empty()) b.Go();
  for (const auto& g : p.grantees) {
    if (!g.name) {
      b.Comment(fmt::format("A {} that may use proxy {} is not in the catalog: it is passed over.",
                            g.flags == 2 ? "role of msdb" : "login", CommentText(Q(p.name))));
      continue;
    }
    const std::string& who = *g.name;
    std::string granted, present, param;
    if (g.flags == 2) {
      present = fmt::format("SELECT * FROM msdb.sys.database_principals WHERE name = {} AND type = 'R'", L(who));
      granted = fmt::format(
          "SELECT * FROM msdb.dbo.sysproxylogin AS pl JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = pl.proxy_id"
          " JOIN msdb.sys.database_principals AS dp ON dp.principal_id = pl.principal_id"
          " WHERE p.name = {} AND pl.flags = 2 AND dp.name = {}",
          L(p.name), L(who));
      param = "@msdb_role";
    } else {
      present = LoginExists(who);
      granted = fmt::format(
          "SELECT * FROM msdb.dbo.sysproxylogin AS pl JOIN msdb.dbo.sysproxies AS p ON p.proxy_id = pl.proxy_id"
          " WHERE p.name = {} AND pl.sid = SUSER_SID({})",
          L(p.name), L(who));
      param = g.flags == 1 ? "@fixed_server_role" : "@login_name";
    }
    b.Line(fmt::format("IF EXISTS ({}) AND EXISTS ({}) AND NOT EXISTS ({})", exists, present, granted));
    b.Line(
        fmt::format("    EXEC msdb.dbo.sp_grant_login_to_proxy @proxy_name = {}, {} = {};", L(p.name), param, L(who)));
  }
  b.Go();
  return b.Finish();
}

}  // namespace

InstanceKindScript CredentialsKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  std::vector<const catalog::Credential*> credentials;
  for (const auto& c : ctx.server.instance.credentials) credentials.push_back(&c);
  std::stable_sort(credentials.begin(), credentials.end(),
                   [](const catalog::Credential* a, const catalog::Credential* b) { return a->name < b->name; });
  std::vector<const catalog::AgentProxy*> proxies;
  for (const auto& [id, p] : ctx.server.agent.proxies) proxies.push_back(&p);
  std::stable_sort(proxies.begin(), proxies.end(),
                   [](const catalog::AgentProxy* a, const catalog::AgentProxy* b) { return a->name < b->name; });
  for (const auto* c : credentials) k.objects.push_back({"Credential", c->name});
  for (const auto* p : proxies) k.objects.push_back({"Proxy", p->name});
  const bool any = !k.objects.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "Credentials and the proxies of SQL Server Agent",
                        "the Logins file and before the Jobs file",
                        "a secret cannot be read from a server: fill in each empty @secret before running a batch; "
                        "a batch left empty makes nothing and says so.");
  };
  k.script = [&ctx, credentials, proxies](size_t i, const ServerOptions& o) {
    if (i < credentials.size()) return ScriptCredential(ctx, *credentials[i], o);
    return ScriptProxy(*proxies.at(i - credentials.size()), o);
  };
  return k;
}

}  // namespace vantorel::tsql

// Linked servers (sys.servers where is_linked = 1): sp_addlinkedserver with product,
// provider, data source, location, provider string and catalog; each option of
// sp_serveroption as the catalog shows it; the login mappings (sys.linked_logins): to the
// login itself, or to a remote login whose password cannot be read and is an empty
// placeholder (secret_placeholder.h). A linked server that exists already is kept, with
// its mappings; its options are set again.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/secret_placeholder.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

std::string ServerExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.servers WHERE name = {}", L(name));
}

std::string TrueFalse(bool v) { return v ? "N'true'" : "N'false'"; }

bool IsSqlServerProduct(const catalog::LinkedServer& s) { return s.product && *s.product == "SQL Server"; }

// The mapping of one local login (or of every login, local_principal_id 0) in its batch.
void WriteLogin(ScriptBuilder& b, const catalog::LinkedServer& s, const catalog::LinkedServer::Login& l) {
  const bool everyone = l.local_principal_id == 0;
  if (!everyone && !l.local_name) {
    b.Comment(fmt::format("A login mapping of {} for principal id {}, which is not in the catalog, is passed over.",
                          CommentText(Q(s.name)), l.local_principal_id));
    return;
  }
  const std::string local = everyone ? "NULL" : L(*l.local_name);
  const std::string who = everyone ? "every login without a mapping of its own" : "login " + Q(*l.local_name);
  const std::string mapped = fmt::format(
      "SELECT * FROM sys.linked_logins AS ll JOIN sys.servers AS s ON s.server_id = ll.server_id WHERE s.name = {} "
      "AND ll.local_principal_id = {}",
      L(s.name), everyone ? std::string("0") : fmt::format("ISNULL(SUSER_ID({}), -1)", L(*l.local_name)));
  if (l.uses_self_credential || !l.remote_name) {
    b.Line(fmt::format("IF EXISTS ({}) AND NOT EXISTS ({})", ServerExists(s.name), mapped));
    b.Line(fmt::format("    EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = {}, @useself = {}, @locallogin = {}{};",
                       L(s.name), l.uses_self_credential ? "N'True'" : "N'False'", local,
                       l.uses_self_credential ? "" : ", @rmtuser = NULL, @rmtpassword = NULL"));
    b.Go();
    return;
  }
  SecretPlaceholder secret;
  secret.variable = "@rmtpassword";
  secret.what = fmt::format("the password of remote login {} on linked server {}", Q(*l.remote_name), Q(s.name));
  secret.object = fmt::format("the mapping of {} to linked server {}", who, Q(s.name));
  secret.exists = mapped;
  WriteWithSecret(b, secret,
                  {fmt::format("EXEC master.dbo.sp_addlinkedsrvlogin @rmtsrvname = {}, @useself = N'False', "
                               "@locallogin = {}, @rmtuser = {}, @rmtpassword = @rmtpassword;",
                               L(s.name), local, L(*l.remote_name))});
}

std::string ScriptLinkedServer(const catalog::LinkedServer& s, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Linked server", s.name);
  if (!o.primary) return b.Finish();
  ProcParams p;
  p.emplace_back("@server", L(s.name));
  p.emplace_back("@srvproduct", L(s.product.value_or("")));
  // A server of product "SQL Server" is named by its network name and takes nothing else.
  if (!IsSqlServerProduct(s)) {
    if (s.provider) p.emplace_back("@provider", L(*s.provider));
    if (s.data_source) p.emplace_back("@datasrc", L(*s.data_source));
    if (s.location) p.emplace_back("@location", L(*s.location));
    if (s.provider_string) p.emplace_back("@provstr", L(*s.provider_string));
    if (s.catalog) p.emplace_back("@catalog", L(*s.catalog));
  }
  if (!IsSqlServerProduct(s) && !s.provider_string)
    b.Comment(
        "The provider string could not be read (it needs ALTER ANY LINKED SERVER): add it by hand if there is "
        "one.");
  const bool maps_everyone = std::any_of(s.logins.begin(), s.logins.end(), [](const catalog::LinkedServer::Login& l) {
    return l.local_principal_id == 0;
  });
  b.Line(fmt::format("IF NOT EXISTS ({})", ServerExists(s.name)));
  b.Line("BEGIN");
  ExecLines(b, "    ", "EXEC master.dbo.sp_addlinkedserver", p);
  // sp_addlinkedserver maps every login to itself; the source server has no such mapping.
  if (!maps_everyone)
    b.Line(fmt::format("    EXEC master.dbo.sp_droplinkedsrvlogin @rmtsrvname = {}, @locallogin = NULL;", L(s.name)));
  b.Line("END");
  b.Line("ELSE");
  b.Line(fmt::format("    PRINT {};", L("Linked server " + Q(s.name) +
                                        " exists already: it is kept, its options set "
                                        "again below.")));
  b.Go();
  // The options, every one as the source has it.
  std::vector<std::pair<const char*, std::string>> options = {
      {"collation compatible", TrueFalse(s.is_collation_compatible)},
      {"data access", TrueFalse(s.is_data_access_enabled)},
      {"rpc", TrueFalse(s.is_remote_login_enabled)},
      {"rpc out", TrueFalse(s.is_rpc_out_enabled)},
      {"use remote collation", TrueFalse(s.uses_remote_collation)},
      {"collation name", s.collation_name ? L(*s.collation_name) : "NULL"},
      {"lazy schema validation", TrueFalse(s.lazy_schema_validation)},
      {"connect timeout", fmt::format("N'{}'", s.connect_timeout.value_or(0))},
      {"query timeout", fmt::format("N'{}'", s.query_timeout.value_or(0))},
  };
  if (s.is_remote_proc_transaction_promotion_enabled)
    options.emplace_back("remote proc transaction promotion",
                         TrueFalse(*s.is_remote_proc_transaction_promotion_enabled));
  b.Line(fmt::format("IF EXISTS ({})", ServerExists(s.name)));
  b.Line("BEGIN");
  for (const auto& [name, value] : options)
    b.Line(fmt::format("    EXEC master.dbo.sp_serveroption @server = {}, @optname = N'{}', @optvalue = {};", L(s.name),
                       name, value));
  b.Line("END");
  b.Go();
  std::vector<const catalog::LinkedServer::Login*> logins;
  for (const auto& l : s.logins) logins.push_back(&l);
  std::stable_sort(logins.begin(), logins.end(),
                   [](const catalog::LinkedServer::Login* x, const catalog::LinkedServer::Login* y) {
                     return std::make_pair(x->local_principal_id != 0, x->local_name.value_or("")) <
                            std::make_pair(y->local_principal_id != 0, y->local_name.value_or(""));
                   });
  for (const auto* l : logins) WriteLogin(b, s, *l);
  return b.Finish();
}

}  // namespace

InstanceKindScript LinkedServersKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  std::vector<const catalog::LinkedServer*> servers;
  for (const auto& s : ctx.server.instance.linked_servers) servers.push_back(&s);
  std::stable_sort(servers.begin(), servers.end(),
                   [](const catalog::LinkedServer* x, const catalog::LinkedServer* y) { return x->name < y->name; });
  for (const auto* s : servers) k.objects.push_back({"Linked Server", s->name});
  const bool any = !servers.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "Linked servers", "the Logins file",
                        "a login mapping names a local login; a remote login's password cannot be read from a server: "
                        "fill in each empty @rmtpassword before running its batch.");
  };
  k.script = [servers](size_t i, const ServerOptions& o) { return ScriptLinkedServer(*servers.at(i), o); };
  return k;
}

}  // namespace vantorel::tsql

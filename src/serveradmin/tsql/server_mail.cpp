// Database Mail (msdb, read through its documented help procedures): the accounts with
// their SMTP server, port, SSL and authentication, whose password cannot be read and is an
// empty placeholder (secret_placeholder.h); the profiles with their accounts in sequence;
// the principals that may use a profile (public, or a user or role of msdb) and the default
// profiles; the configuration parameters. Database Mail itself is switched on by the
// Configuration file ('Database Mail XPs'). What exists already is kept; the parameters are
// set again.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/secret_placeholder.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

// Gives a bare SELECT with no IF and no semicolon, because callers embed it: in an IF NOT EXISTS,
// in the two-part guard for a profile's accounts, and as the exists query of a secret placeholder.
std::string AccountExists(std::string_view name) {
  return fmt::format("SELECT * FROM msdb.dbo.sysmail_account WHERE name = {}", L(name));
}

std::string ProfileExists(std::string_view name) {
  return fmt::format("SELECT * FROM msdb.dbo.sysmail_profile WHERE name = {}", L(name));
}

// Ends in one of four ways: the header alone when o.primary is false, a comment when a required
// value is missing, a call with a password variable, or a plain guarded call. The guards test only
// the name, so an account already on the target keeps its settings even where they differ.
std::string ScriptAccount(const catalog::MailAccount& a, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Mail account", a.name);
  if (!o.primary) return b.Finish();
  // Has to come before params, which dereferences both optionals without testing them.
  if (!a.email_address || !a.servername) {
    b.Comment(
        fmt::format("Mail account {} has no e-mail address or mail server that could be read: create it by "
                    "hand with msdb.dbo.sysmail_add_account_sp.",
                    CommentText(Q(a.name))));
    return b.Finish();
  }
  // Collects the arguments for both forms of the call. An optional value that is absent is left
  // out altogether, so the procedure applies its own default instead of receiving an empty string.
  auto params = [&](bool with_password) {
    ProcParams p;
    p.emplace_back("@account_name", L(a.name));
    p.emplace_back("@email_address", L(*a.email_address));
    if (a.display_name) p.emplace_back("@display_name", L(*a.display_name));
    if (a.replyto_address) p.emplace_back("@replyto_address", L(*a.replyto_address));
    if (a.description) p.emplace_back("@description", L(*a.description));
    p.emplace_back("@mailserver_name", L(*a.servername));
    if (a.servertype) p.emplace_back("@mailserver_type", L(*a.servertype));
    if (a.port) p.emplace_back("@port", Int(*a.port));
    if (a.username) p.emplace_back("@username", L(*a.username));
    // Written without L() because it names a T-SQL variable, not a literal. The name must stay
    // equal to secret.variable below.
    if (with_password) p.emplace_back("@password", "@password");
    // Both flags are always sent, and one that was not read counts as 0.
    p.emplace_back("@use_default_credentials", a.use_default_credentials.value_or(false) ? "1" : "0");
    p.emplace_back("@enable_ssl", a.enable_ssl.value_or(false) ? "1" : "0");
    return p;
  };
  // An account that signs in with a user name of its own has a password the catalog does
  // not give.
  if (a.username && !a.username->empty() && !a.use_default_credentials.value_or(false)) {
    // The call gets a builder of its own because WriteWithSecret takes the statement as separate
    // lines. No batch separator may fall inside it, since a T-SQL variable does not outlive its
    // batch.
    ScriptBuilder call;
    ExecLines(call, "", "EXEC msdb.dbo.sysmail_add_account_sp", params(true));
    std::string text = call.FinishWithoutGo();
    std::vector<std::string> lines;
    // Splits at kNewline and drops empty pieces. With a one-character newline, "a", two newlines
    // and "b" give just "a" and "b". A last piece without a newline ends at text.size(), and start
    // then moves past the end and stops the loop.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find(kNewline, start);
      if (end == std::string::npos) end = text.size();
      if (end > start) lines.push_back(text.substr(start, end - start));
      start = end + kNewline.size();
    }
    SecretPlaceholder secret;
    secret.variable = "@password";
    secret.what = fmt::format("the password of {} on mail server {}", Q(*a.username), Q(*a.servername));
    secret.object = "mail account " + Q(a.name);
    secret.exists = AccountExists(a.name);
    WriteWithSecret(b, secret, lines);
    return b.Finish();
  }
  b.Line(fmt::format("IF NOT EXISTS ({})", AccountExists(a.name)));
  ExecLines(b, "    ", "EXEC msdb.dbo.sysmail_add_account_sp", params(false));
  b.Go();
  return b.Finish();
}

// Writes up to three steps in order: the profile, its accounts, its principals. The later steps
// test again that the profile exists, so they add nothing for a profile that could not be created.
std::string ScriptProfile(const catalog::MailProfile& p, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Mail profile", p.name);
  if (!o.primary) return b.Finish();
  ProcParams params;
  params.emplace_back("@profile_name", L(p.name));
  if (p.description) params.emplace_back("@description", L(*p.description));
  b.Line(fmt::format("IF NOT EXISTS ({})", ProfileExists(p.name)));
  ExecLines(b, "    ", "EXEC msdb.dbo.sysmail_add_profile_sp", params);
  b.Go();
  // Sorts pointers, leaving the catalog's own list untouched. Accounts with equal sequence numbers
  // keep their catalog order.
  std::vector<const catalog::MailProfile::Account*> accounts;
  for (const auto& a : p.accounts) accounts.push_back(&a);
  std::stable_sort(accounts.begin(), accounts.end(),
                   [](const catalog::MailProfile::Account* x, const catalog::MailProfile::Account* y) {
                     return x->sequence_number < y->sequence_number;
                   });
  for (const auto* a : accounts) {
    if (!a->account_name) continue;
    // Both sides must exist, so an account that ScriptAccount could only mention in a comment is
    // passed over here. A link already present is kept along with its sequence number.
    b.Line(fmt::format(
        "IF EXISTS ({}) AND EXISTS ({}) AND NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_profileaccount AS pa"
        " JOIN msdb.dbo.sysmail_profile AS p ON p.profile_id = pa.profile_id"
        " JOIN msdb.dbo.sysmail_account AS a ON a.account_id = pa.account_id WHERE p.name = {} AND a.name = {})",
        ProfileExists(p.name), AccountExists(*a->account_name), L(p.name), L(*a->account_name)));
    b.Line(
        fmt::format("    EXEC msdb.dbo.sysmail_add_profileaccount_sp @profile_name = {}, @account_name = {}, "
                    "@sequence_number = {};",
                    L(p.name), L(*a->account_name), a->sequence_number));
  }
  if (!accounts.empty()) b.Go();
  for (const auto& pr : p.principals) {
    if (!pr.principal_name) continue;
    // public is every user of msdb; another principal must be a user or role there.
    const std::string present =
        *pr.principal_name == "public"
            ? std::string()
            : fmt::format(" AND EXISTS (SELECT * FROM msdb.sys.database_principals WHERE name = {})",
                          L(*pr.principal_name));
    // For public, present is empty and the profile is the only condition.
    b.Line(fmt::format("IF EXISTS ({}){}", ProfileExists(p.name), present));
    b.Line("BEGIN");
    // public is matched by the fixed sid 0x00, while other principals have their sid looked up by
    // name in msdb on the target, where it may differ from the source's.
    b.Line(
        fmt::format("    IF NOT EXISTS (SELECT * FROM msdb.dbo.sysmail_principalprofile AS pp"
                    " JOIN msdb.dbo.sysmail_profile AS p ON p.profile_id = pp.profile_id"
                    " WHERE p.name = {} AND pp.principal_sid = {})",
                    L(p.name),
                    *pr.principal_name == "public"
                        ? std::string("0x00")
                        : fmt::format("(SELECT dp.sid FROM msdb.sys.database_principals AS dp WHERE dp.name = {})",
                                      L(*pr.principal_name))));
    b.Line(
        fmt::format("        EXEC msdb.dbo.sysmail_add_principalprofile_sp @profile_name = {}, "
                    "@principal_name = {}, @is_default = {};",
                    L(p.name), L(*pr.principal_name), pr.is_default ? 1 : 0));
    // Pairs with the inner IF NOT EXISTS. Unlike accounts and links, an existing grant is not left
    // alone: its default flag is set to the scripted value.
    b.Line("    ELSE");
    b.Line(
        fmt::format("        EXEC msdb.dbo.sysmail_update_principalprofile_sp @profile_name = {}, "
                    "@principal_name = {}, @is_default = {};",
                    L(p.name), L(*pr.principal_name), pr.is_default ? 1 : 0));
    b.Line("END");
  }
  if (!p.principals.empty()) b.Go();
  return b.Finish();
}

}  // namespace

// The lists hold pointers into ctx.server.instance, and the script callback copies only those
// pointers, so the instance must outlive the returned object.
InstanceKindScript MailKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  const catalog::Instance& in = ctx.server.instance;
  std::vector<const catalog::MailAccount*> accounts;
  for (const auto& a : in.mail_accounts) accounts.push_back(&a);
  std::stable_sort(accounts.begin(), accounts.end(),
                   [](const catalog::MailAccount* x, const catalog::MailAccount* y) { return x->name < y->name; });
  std::vector<const catalog::MailProfile*> profiles;
  for (const auto& p : in.mail_profiles) profiles.push_back(&p);
  std::stable_sort(profiles.begin(), profiles.end(),
                   [](const catalog::MailProfile* x, const catalog::MailProfile* y) { return x->name < y->name; });
  // Accounts go before profiles, so they exist by the time a profile links to them. The script
  // callback relies on this same order to turn an index into an object.
  for (const auto* a : accounts) k.objects.push_back({"Mail Account", a->name});
  for (const auto* p : profiles) k.objects.push_back({"Mail Profile", p->name});
  // Copied by value, so the opening and closing callbacks own what they use.
  const std::vector<catalog::MailParameter> parameters = in.mail_configuration;
  const std::vector<std::string> unread = in.mail_unread;
  // Unread items alone are enough to produce the opening, even with nothing to script.
  const bool any = !k.objects.empty() || !parameters.empty() || !unread.empty();
  k.opening = [any, unread](const ServerOptions& o) {
    if (!any) return std::string();
    std::string out = RunOrderNote(o, "Database Mail", "the Configuration file (Database Mail XPs) and the Logins file",
                                   "an account's password cannot be read from a server: fill in each empty @password "
                                   "before running its batch.");
    if (!unread.empty()) {
      ScriptBuilder b;
      for (const std::string& u : unread) b.Comment(CommentText(u));
      out += b.FinishWithoutGo();
    }
    return out;
  };
  // With 2 accounts and 3 profiles, index 1 is the second account and index 4 is profiles.at(2).
  // Index 5 would make at() throw.
  k.script = [accounts, profiles](size_t i, const ServerOptions& o) {
    if (i < accounts.size()) return ScriptAccount(*accounts[i], o);
    return ScriptProfile(*profiles.at(i - accounts.size()), o);
  };
  // These calls have no existence test, so each run overwrites the target's values.
  k.closing = [parameters](const ServerOptions& o) {
    if (parameters.empty() || !o.primary) return std::string();
    ScriptBuilder b;
    b.Comment("The Database Mail parameters, as on the source server.");
    for (const auto& p : parameters) {
      // A parameter without a value is skipped and keeps whatever the target has.
      if (!p.paramvalue) continue;
      b.Line(fmt::format("EXEC msdb.dbo.sysmail_configure_sp @parameter_name = {}, @parameter_value = {};",
                         L(p.paramname), L(*p.paramvalue)));
    }
    b.Go();
    return b.Finish();
  };
  return k;
}

}  // namespace vantorel::tsql

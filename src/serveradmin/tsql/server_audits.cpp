// Audits: each server audit with its target (files with their path, size, rollover or
// file count and reserved space; the security or application log), its options (queue
// delay, what a failure to write does, its GUID, which the audit specifications of
// restored databases find it by) and its filter, then turned on where it is on; then the
// server audit specifications with their action groups and state, each after the audits.
// An audit or specification that exists already is kept as it is. A target this script
// cannot make (a URL, an external monitor) is a comment.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/secret_placeholder.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

std::string AuditExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.server_audits WHERE name = {}", L(name));
}

bool IsGuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// TO ... of the audit; empty when this script cannot write it.
std::string Target(const catalog::ServerAudit& a) {
  if (a.type == "SL") return "TO SECURITY_LOG";
  if (a.type == "AL") return "TO APPLICATION_LOG";
  if (a.type != "FL" || !a.log_file_path || !a.max_file_size) return {};
  std::vector<std::string> parts;
  parts.push_back("FILEPATH = " + L(*a.log_file_path));
  parts.push_back(*a.max_file_size == 0 ? std::string("MAXSIZE = UNLIMITED")
                                        : fmt::format("MAXSIZE = {} MB", *a.max_file_size));
  // MAX_FILES and MAX_ROLLOVER_FILES exclude each other: the catalog gives 0 for the one
  // not used.
  if (a.max_files.value_or(0) > 0)
    parts.push_back(fmt::format("MAX_FILES = {}", *a.max_files));
  else if (a.max_rollover_files)
    parts.push_back(fmt::format("MAX_ROLLOVER_FILES = {}", *a.max_rollover_files));
  // The catalog gives the reservation as a number, 0 for none; the space reserved is the
  // file's maximum size, so RESERVE_DISK_SPACE applies only beside a MAXSIZE: an unlimited
  // file is written without a reservation.
  if (a.reserved_disk_space)
    parts.push_back(std::string("RESERVE_DISK_SPACE = ") +
                    (*a.reserved_disk_space != 0 && *a.max_file_size != 0 ? "ON" : "OFF"));
  std::string list;
  for (const auto& p : parts) list += (list.empty() ? "" : ", ") + p;
  return "TO FILE (" + list + ")";
}

std::string OnFailure(int32_t v) {
  switch (v) {
    case 0:
      return "CONTINUE";
    case 1:
      return "SHUTDOWN";
    case 2:
      return "FAIL_OPERATION";
  }
  return {};
}

std::string ScriptAudit(const catalog::ServerAudit& a, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Server Audit", a.name);
  if (!o.primary) return b.Finish();
  const std::string target = Target(a);
  const std::string on_failure = OnFailure(a.on_failure);
  if (target.empty() || on_failure.empty()) {
    b.Comment(
        fmt::format("Server audit {} has a {} that this script cannot write: create it by hand with "
                    "CREATE SERVER AUDIT.",
                    CommentText(Q(a.name)), target.empty() ? "target" : "failure action"));
    return b.Finish();
  }
  std::string options = fmt::format("QUEUE_DELAY = {}, ON_FAILURE = {}", a.queue_delay, on_failure);
  if (a.audit_guid && IsGuid(*a.audit_guid)) options += ", AUDIT_GUID = '" + *a.audit_guid + "'";
  if (a.type == "FL") b.Comment("The folder must exist on the new server and its service account may write to it.");
  b.Line(fmt::format("IF NOT EXISTS ({})", AuditExists(a.name)));
  b.Line(fmt::format("    CREATE SERVER AUDIT {}", Q(a.name)));
  b.Line("        " + target);
  const bool filtered = a.predicate && !a.predicate->empty();
  b.Line(fmt::format("        WITH ({}){}", options, filtered ? "" : ";"));
  if (filtered) b.Line("        WHERE " + *a.predicate + ";");
  b.Line("ELSE");
  b.Line(fmt::format("    PRINT {};", L("Server audit " + Q(a.name) + " exists already: it is kept as it is.")));
  b.Go();
  if (a.is_state_enabled) {
    b.Line(fmt::format("IF EXISTS ({} AND is_state_enabled = 0)", AuditExists(a.name)));
    b.Line(fmt::format("    ALTER SERVER AUDIT {} WITH (STATE = ON);", Q(a.name)));
    b.Go();
  }
  return b.Finish();
}

std::string ScriptSpecification(const ServerScripter::Context& ctx, const catalog::ServerAuditSpecification& s,
                                const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Server Audit Specification", s.name);
  if (!o.primary) return b.Finish();
  const catalog::ServerAudit* audit = nullptr;
  for (const auto& a : ctx.server.instance.audits)
    if (s.audit_guid && a.audit_guid && *a.audit_guid == *s.audit_guid) audit = &a;
  if (audit == nullptr) {
    b.Comment(
        fmt::format("Server audit specification {} feeds an audit that is not in the catalog: create it by hand "
                    "with CREATE SERVER AUDIT SPECIFICATION.",
                    CommentText(Q(s.name))));
    return b.Finish();
  }
  std::vector<std::string> groups;
  for (const auto& d : ctx.server.instance.audit_specification_details) {
    if (d.server_specification_id != s.server_specification_id) continue;
    if (!d.is_group || !IsKeywordWord(d.audit_action_name)) {
      b.Comment(fmt::format("The action {} of server audit specification {} cannot be written: it is passed over.",
                            CommentText(d.audit_action_name), CommentText(Q(s.name))));
      continue;
    }
    groups.push_back(d.audit_action_name);
  }
  std::sort(groups.begin(), groups.end());
  b.Line(fmt::format("IF EXISTS (SELECT * FROM sys.server_audit_specifications WHERE name = {})", L(s.name)));
  b.Line(fmt::format("    PRINT {};",
                     L("Server audit specification " + Q(s.name) + " exists already: it is kept as it is.")));
  b.Line(fmt::format("ELSE IF NOT EXISTS ({})", AuditExists(audit->name)));
  b.Line(fmt::format("    RAISERROR({}, 16, 1);",
                     L(RaiseErrorText("Server audit specification " + Q(s.name) + " is not created: its audit " +
                                      Q(audit->name) + " does not exist."))));
  b.Line("ELSE");
  b.Line(fmt::format("    CREATE SERVER AUDIT SPECIFICATION {}", Q(s.name)));
  b.Line(fmt::format("        FOR SERVER AUDIT {}", Q(audit->name)));
  for (size_t i = 0; i < groups.size(); ++i)
    b.Line(fmt::format("        ADD ({}){}", groups[i], i + 1 < groups.size() ? "," : ""));
  b.Line(fmt::format("        WITH (STATE = {});", s.is_state_enabled ? "ON" : "OFF"));
  b.Go();
  return b.Finish();
}

}  // namespace

InstanceKindScript AuditsKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  auto by_name = [](const auto* a, const auto* b) { return a->name < b->name; };
  std::vector<const catalog::ServerAudit*> audits;
  for (const auto& a : ctx.server.instance.audits) audits.push_back(&a);
  std::stable_sort(audits.begin(), audits.end(), by_name);
  std::vector<const catalog::ServerAuditSpecification*> specifications;
  for (const auto& s : ctx.server.instance.audit_specifications) specifications.push_back(&s);
  std::stable_sort(specifications.begin(), specifications.end(), by_name);
  for (const auto* a : audits) k.objects.push_back({"Server Audit", a->name});
  for (const auto* s : specifications) k.objects.push_back({"Server Audit Specification", s->name});
  const bool any = !k.objects.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "Server audits and their specifications", "the Configuration file",
                        "each specification follows the audits it feeds.");
  };
  k.script = [&ctx, audits, specifications](size_t i, const ServerOptions& o) {
    if (i < audits.size()) return ScriptAudit(*audits[i], o);
    return ScriptSpecification(ctx, *specifications.at(i - audits.size()), o);
  };
  return k;
}

}  // namespace vantorel::tsql

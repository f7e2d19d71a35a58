// Server triggers (sys.server_triggers a user made): the full text ON ALL SERVER as stored,
// after a guarded DROP TRIGGER ... ON ALL SERVER, with the SET options it was created
// under; then its disabled state and its first or last place among the triggers of an
// event (sp_settriggerorder). A trigger whose text cannot be read is a comment and is kept
// on the server. The file runs after the other files: a trigger fires for the statements
// of the files run after it, and its EXECUTE AS names a login.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

std::string TriggerExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.server_triggers WHERE name = {}", L(name));
}

bool FiresOnLogon(const catalog::ServerTrigger& t) {
  return std::any_of(t.events.begin(), t.events.end(),
                     [](const catalog::ServerTrigger::Event& e) { return e.type_desc == "LOGON"; });
}

std::string ScriptTrigger(const ServerScripter::Context& ctx, const catalog::ServerTrigger& t, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Server trigger", t.name);
  const bool readable = t.definition && !t.definition->empty() && t.type == "TR";
  if (!readable) {
    if (t.type == "TA")
      b.Comment(fmt::format("Server trigger {} runs CLR code (an assembly in master): it is not scripted.",
                            CommentText(Q(t.name))));
    else
      b.Comment(
          fmt::format("The text of server trigger {} cannot be read (created WITH ENCRYPTION, or the login "
                      "lacks VIEW DEFINITION):",
                      CommentText(Q(t.name))));
    b.Comment("this script neither drops nor creates it. Create it from its source.");
    return b.Finish();
  }
  if (o.drops) {
    b.Line(fmt::format("IF EXISTS ({})", TriggerExists(t.name)));
    b.Line(fmt::format("    DROP TRIGGER {} ON ALL SERVER;", Q(t.name)));
    b.Go();
  }
  if (!o.primary) return b.Finish();
  if (FiresOnLogon(t))
    b.Comment(
        "A logon trigger that fails refuses every login but the dedicated admin connection: check that what it "
        "uses exists first.");
  else
    b.Comment("A trigger that fails rolls back the statement that fired it: check that what it uses exists first.");
  if (t.execute_as_principal_id && ctx.Principal(*t.execute_as_principal_id) == nullptr)
    b.Comment(fmt::format("It runs as principal id {}, which is not in the catalog.", *t.execute_as_principal_id));
  b.Line(t.uses_ansi_nulls.value_or(true) ? "SET ANSI_NULLS ON" : "SET ANSI_NULLS OFF");
  b.Go();
  b.Line(t.uses_quoted_identifier.value_or(true) ? "SET QUOTED_IDENTIFIER ON" : "SET QUOTED_IDENTIFIER OFF");
  b.Go();
  b.Definition(*t.definition);
  b.Go();
  if (t.is_disabled) {
    b.Line(fmt::format("DISABLE TRIGGER {} ON ALL SERVER;", Q(t.name)));
    b.Go();
  }
  bool ordered = false;
  for (const auto& e : t.events) {
    if (!e.is_first && !e.is_last) continue;
    b.Line(
        fmt::format("EXEC sys.sp_settriggerorder @triggername = {}, @order = N'{}', @stmttype = {}, "
                    "@namespace = N'SERVER';",
                    L(t.name), e.is_first ? "First" : "Last", L(e.type_desc)));
    ordered = true;
  }
  if (ordered) b.Go();
  return b.Finish();
}

}  // namespace

InstanceKindScript ServerTriggersKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  std::vector<const catalog::ServerTrigger*> triggers;
  for (const auto& t : ctx.server.instance.server_triggers) triggers.push_back(&t);
  std::stable_sort(triggers.begin(), triggers.end(),
                   [](const catalog::ServerTrigger* x, const catalog::ServerTrigger* y) { return x->name < y->name; });
  for (const auto* t : triggers) k.objects.push_back({"Server Trigger", t->name});
  const bool any = !triggers.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "Server triggers", "every other server file and every database's files",
                        "a trigger fires for the statements of the files run after it, and its EXECUTE AS names a "
                        "login.");
  };
  k.script = [&ctx, triggers](size_t i, const ServerOptions& o) { return ScriptTrigger(ctx, *triggers.at(i), o); };
  return k;
}

}  // namespace vantorel::tsql

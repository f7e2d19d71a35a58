// A database's audit specifications. Each names a server audit, which the server's Audits
// file makes, and may name the database's objects, schemas and principals, which its other
// files make: so the specifications are made once every file of the database has run, by
// the last script of its procedures file (which also enables the database triggers again),
// and the database's own script says so. Each is made only where it is missing; where its
// server audit is not there (a database's files may run before the server's Audits file)
// or something it names is missing, an error names what, nothing is made, and the rest of
// the file runs on. A database without a procedure or function, whose procedures file has
// no script to carry them, gets them at the end of its own script, under the same checks.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "serveradmin/tsql/scripter_internal.h"
#include "serveradmin/tsql/secret_placeholder.h"

namespace vantorel::tsql {

namespace {

using Action = catalog::DatabaseAuditSpecification::Action;

// A securable or principal an action names: as the statement writes it, and the condition
// that holds when it is missing (empty when it always exists).
struct Named {
  std::string text;
  std::string missing;
  std::string shown;  // in the error
};

const catalog::SchemaObject* FindObject(const catalog::DatabaseContents& c, int32_t id) {
  if (auto t = c.tables.find(id); t != c.tables.end()) return &t->second.object;
  if (auto v = c.views.find(id); v != c.views.end()) return &v->second.object;
  if (auto p = c.procedures.find(id); p != c.procedures.end()) return &p->second.object;
  if (auto f = c.functions.find(id); f != c.functions.end()) return &f->second.object;
  if (auto s = c.sequences.find(id); s != c.sequences.end()) return &s->second.object;
  if (auto s = c.synonyms.find(id); s != c.synonyms.end()) return &s->second.object;
  return nullptr;
}

std::optional<Named> Securable(const DatabaseScripter::Context& x, const Action& a) {
  switch (CodeOf<SecurableClass>(a.class_)) {
    case SecurableClass::kDatabase:
      return Named{"DATABASE::" + Q(x.db.name), {}, {}};
    case SecurableClass::kObjectOrColumn: {
      const catalog::SchemaObject* o = a.minor_id == 0 ? FindObject(x.c, a.major_id) : nullptr;
      if (o == nullptr) break;
      const std::string name = x.FullName(o->schema_id, o->name);
      return Named{"OBJECT::" + name, fmt::format("OBJECT_ID({}) IS NULL", L(name)), name};
    }
    case SecurableClass::kSchema:
      if (!x.schema_names.count(a.major_id)) break;
      return Named{"SCHEMA::" + Q(x.SchemaOf(a.major_id)),
                   fmt::format("SCHEMA_ID({}) IS NULL", L(x.SchemaOf(a.major_id))),
                   "schema " + Q(x.SchemaOf(a.major_id))};
    default:
      break;
  }
  return std::nullopt;
}

std::optional<Named> Principal(const DatabaseScripter::Context& x, int32_t id) {
  const catalog::DatabasePrincipal* p = x.Principal(id);
  if (p == nullptr) return std::nullopt;
  if (IsFixedPrincipal(*p)) return Named{Q(p->name), {}, {}};
  return Named{Q(p->name), fmt::format("DATABASE_PRINCIPAL_ID({}) IS NULL", L(p->name)), Q(p->name)};
}

std::string SpecificationExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.database_audit_specifications WHERE name = {}", L(name));
}

void WriteSpecification(const DatabaseScripter::Context& x, ScriptBuilder& b,
                        const catalog::DatabaseAuditSpecification& s) {
  const std::string name = Q(s.name);
  b.Comment(
      fmt::format("Database audit specification {}, now that this database's files have run:", CommentText(name)));
  if (!s.audit_name) {
    b.Comment(fmt::format(
        "It feeds a server audit that could not be read (GUID {}): create it by hand with CREATE DATABASE AUDIT "
        "SPECIFICATION once that audit exists.",
        CommentText(s.audit_guid.value_or("unknown"))));
    return;
  }
  std::vector<std::string> adds;
  std::vector<std::string> missing;  // conditions
  std::vector<std::string> shown;
  auto need = [&](const Named& n) {
    if (n.missing.empty()) return;
    for (const std::string& m : missing)
      if (m == n.missing) return;
    missing.push_back(n.missing);
    shown.push_back(n.shown);
  };
  for (const Action& a : s.actions) {
    if (!IsKeywordWord(a.audit_action_name)) {
      b.Comment(fmt::format("The action {} of database audit specification {} cannot be written: it is passed over.",
                            CommentText(a.audit_action_name), CommentText(name)));
      continue;
    }
    if (a.is_group) {
      adds.push_back(a.audit_action_name);
      continue;
    }
    const std::optional<Named> on = Securable(x, a);
    const std::optional<Named> by = Principal(x, a.audited_principal_id);
    if (!on || !by) {
      b.Comment(fmt::format(
          "The action {} of database audit specification {} names a {} that is not in the catalog read (class {}, "
          "id {}, principal {}): it is passed over.",
          a.audit_action_name, CommentText(name), on ? "principal" : "securable", a.class_, a.major_id,
          a.audited_principal_id));
      continue;
    }
    need(*on);
    need(*by);
    adds.push_back(fmt::format("{} ON {} BY {}", a.audit_action_name, on->text, by->text));
  }
  b.Line(fmt::format("IF EXISTS ({})", SpecificationExists(s.name)));
  b.Line(fmt::format("    PRINT {};",
                     L("Database audit specification " + name + " exists already: it is kept as it is.")));
  b.Line(fmt::format("ELSE IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = {})", L(*s.audit_name)));
  b.Line(fmt::format("    RAISERROR({}, 16, 1);",
                     L(RaiseErrorText("Database audit specification " + name + " is not created: its server audit " +
                                      Q(*s.audit_name) +
                                      " does not exist (the server's Audits file makes it; run this batch again "
                                      "after that file)."))));
  if (!missing.empty()) {
    std::string any;
    for (const std::string& m : missing) any += (any.empty() ? "" : " OR ") + m;
    std::string list;
    for (size_t i = 0; i < shown.size(); ++i) list += (i == 0 ? "" : ", ") + shown[i];
    b.Line("ELSE IF " + any);
    b.Line(fmt::format("    RAISERROR({}, 16, 1);",
                       L(RaiseErrorText("Database audit specification " + name + " is not created: it names " + list +
                                        ", which must exist first (one of them does not)."))));
  }
  b.Line("ELSE");
  b.Line(fmt::format("    CREATE DATABASE AUDIT SPECIFICATION {}", name));
  b.Line(fmt::format("        FOR SERVER AUDIT {}", Q(*s.audit_name)));
  for (size_t i = 0; i < adds.size(); ++i)
    b.Line(fmt::format("        ADD ({}){}", adds[i], i + 1 < adds.size() ? "," : ""));
  b.Line(fmt::format("        WITH (STATE = {});", s.is_state_enabled ? "ON" : "OFF"));
  b.Go();
}

// By name, as the catalog does not keep them in an order of their own.
std::vector<const catalog::DatabaseAuditSpecification*> ByName(const catalog::DatabaseContents& c) {
  std::vector<const catalog::DatabaseAuditSpecification*> out;
  for (const auto& s : c.audit_specifications) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(), [](auto* lhs, auto* rhs) { return lhs->name < rhs->name; });
  return out;
}

}  // namespace

void DatabaseScripter::Context::AuditSpecifications(ScriptBuilder& b, int32_t object_id) const {
  if (c.audit_specifications.empty()) return;
  const int32_t last = LastOfProceduresFile();
  if (object_id != last) return;
  if (!b.BatchEmpty()) b.Go();
  if (object_id == 0) {
    b.Comment("This database has no procedure or function, whose file would make its audit specifications once");
    b.Comment("the other files have run: they are made here, and each is made only where what it names exists.");
  }
  for (const auto* s : ByName(c)) WriteSpecification(*this, b, *s);
}

void DatabaseScripter::Context::AuditSpecificationNotes(ScriptBuilder& b) const {
  if (c.audit_specifications.empty() || LastOfProceduresFile() == 0) return;
  if (!b.BatchEmpty()) b.Go();
  for (const auto* s : ByName(c))
    b.Comment(fmt::format(
        "Database audit specification {}: made by the last script of the procedures file, once the objects and "
        "principals it names exist{}.",
        CommentText(Q(s->name)),
        s->audit_name
            ? " and after the server's Audits file, which makes its server audit " + CommentText(Q(*s->audit_name))
            : std::string()));
  b.Go();
}

}  // namespace vantorel::tsql

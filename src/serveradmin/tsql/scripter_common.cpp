// The shared pieces: option flags, permissions, the database context and its lookups,
// module bodies.
#include <algorithm>
#include <optional>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter_internal.h"
#include "serveradmin/tsql/secret_placeholder.h"

namespace vantorel::tsql {

Options::Options(int32_t st, int32_t o2) {
  auto on = [st](int32_t bit) { return (st & bit) != 0; };
  drops = on(ScriptType::Drops);
  object_permissions = on(ScriptType::ObjectPermissions);
  primary = on(ScriptType::PrimaryObject);
  clustered_indexes = on(ScriptType::ClusteredIndexes);
  triggers = on(ScriptType::Triggers);
  database_permissions = on(ScriptType::DatabasePermissions);
  bindings = on(ScriptType::Bindings);
  nonclustered_indexes = on(ScriptType::NonClusteredIndexes);
  dri_indexes = on(ScriptType::DRIIndexes);
  headers = on(ScriptType::IncludeHeaders);
  owner_qualify = on(ScriptType::OwnerQualify);
  dri_primary_key = on(ScriptType::DRI_PrimaryKey);
  dri_unique_keys = on(ScriptType::DRI_UniqueKeys);
  dri_foreign_keys = on(ScriptType::DRI_ForeignKeys);
  dri_checks = on(ScriptType::DRI_Checks);
  dri_defaults = on(ScriptType::DRI_Defaults);
  dri_clustered = on(ScriptType::DRI_Clustered);
  dri_nonclustered = on(ScriptType::DRI_NonClustered);
  agent_notify = (o2 & Script2Type::AgentNotify) != 0;
  fulltext_index = (o2 & Script2Type::FullTextIndex) != 0;
  login_sid = (o2 & Script2Type::LoginSID) != 0;
  fulltext_catalog = (o2 & Script2Type::FullTextCat) != 0;
}

std::string PermissionStatement(const catalog::Permission& p, std::string_view on, std::string_view column,
                                std::string_view grantee) {
  std::string out;
  const bool revoke = p.state == "R";
  out += p.state == "D" ? "DENY " : revoke ? "REVOKE " : "GRANT ";
  out += p.permission_name;
  if (!on.empty()) {
    out += " ON ";
    out += on;
  }
  if (!column.empty()) {
    out += " (";
    out += column;
    out += ')';
  }
  out += revoke ? " FROM " : " TO ";
  out += grantee;
  if (p.state == "W") out += " WITH GRANT OPTION";
  out += ';';
  return out;
}

void SortPermissions(std::vector<const catalog::Permission*>& rows,
                     const std::unordered_map<int32_t, std::string>* names) {
  auto name = [names](int32_t id) -> std::string_view {
    if (names) {
      auto it = names->find(id);
      if (it != names->end()) return it->second;
    }
    return {};
  };
  // Table-level rows (minor 0) before column rows, so a column DENY follows the GRANT
  // on its table.
  std::stable_sort(rows.begin(), rows.end(), [&](const catalog::Permission* a, const catalog::Permission* b) {
    return std::make_tuple(a->class_, a->major_id, a->minor_id, name(a->grantee_principal_id), a->grantee_principal_id,
                           std::string_view(a->permission_name), std::string_view(a->state)) <
           std::make_tuple(b->class_, b->major_id, b->minor_id, name(b->grantee_principal_id), b->grantee_principal_id,
                           std::string_view(b->permission_name), std::string_view(b->state));
  });
}

bool HasText(const catalog::Module& m) {
  if (!m.definition) return false;
  for (char ch : *m.definition)
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return true;
  return false;
}

std::string RaiseError(std::string message) { return fmt::format("RAISERROR({}, 16, 1);", L(RaiseErrorText(message))); }

void KeptInPlaceNote(ScriptBuilder& b, std::string_view kind, std::string_view name) {
  b.Comment(
      fmt::format("{} {} is not dropped: this script cannot create it again, so one that exists is kept.", kind, name));
  b.Go();
}

void DatabaseScripter::Context::UseDatabase(ScriptBuilder& b) const {
  if (!catalog::TraitsOf(server.info.offering).switches_databases) {
    ConnectedToDatabase(b);
    return;
  }
  if (HasSplitterHazard(db.name)) {
    UseHazardousName(b);
    return;
  }
  b.Line(fmt::format("USE {};", Q(db.name)));
  b.Go();
  // A failed USE leaves the session where it was (master, mostly): nothing after it may run.
  b.Line(fmt::format("IF DB_NAME() <> {}", L(db.name)));
  b.Line("BEGIN");
  b.Line("    " + RaiseError(fmt::format("Database {} is not there: the rest of this script is not run.", Q(db.name))));
  b.Line("    SET NOEXEC ON;");
  b.Line("END");
  b.Go();
}

void DatabaseScripter::Context::ConnectedToDatabase(ScriptBuilder& b) const {
  // Azure SQL Database: USE cannot switch to another database, so what follows runs only
  // in a session opened on this one; in any other the check stops it.
  if (!b.BatchEmpty()) b.Go();
  b.Comment(fmt::format("{}: run what follows connected to database {} (sqlcmd -d), since USE cannot switch",
                        catalog::TraitsOf(server.info.offering).name, Q(db.name)));
  b.Comment("databases there; in a session connected to any other database the check below stops it.");
  StopUnlessInDatabase(
      b, fmt::format("This session is not connected to database {}: the rest of this script is not run.", Q(db.name)));
}

void DatabaseScripter::Context::UseHazardousName(ScriptBuilder& b) const {
  // Neither the USE nor the guard may run from a variable (EXEC): a change of database, and
  // SET NOEXEC, last only until the EXEC returns. So the guard is a plain batch that spells
  // the name in pieces.
  if (HasCommandLine(db.name)) {
    // Written as it stands, the USE would be cut by its GO line, and what follows would run
    // as a batch of its own (or as a command of sqlcmd).
    b.Comment("This database's name holds a line that sqlcmd or a batch splitter would take as a command of its own,");
    b.Comment("so no USE can name it here: this file runs only in a session that is already in that database;");
    b.Comment("in any other the check below stops it.");
  } else {
    if (!b.BatchEmpty()) b.Go();
    b.Comment("This database's name holds a $ before a ( which sqlcmd would take for a scripting variable:");
    b.Comment("run this file with sqlcmd -x (no variable substitution) or outside SQLCMD mode. Where the");
    b.Comment("name is rewritten, the check below stops the file.");
    b.Line(fmt::format("USE {};", Q(db.name)));
    b.GoAsWritten();
  }
  b.Go();
  StopUnlessInDatabase(b, fmt::format("Database {} is not there: the rest of this script is not run.", Q(db.name)));
}

void DatabaseScripter::Context::StopUnlessInDatabase(ScriptBuilder& b, std::string_view message) const {
  b.Line(fmt::format("IF DB_NAME() <> {}", SafeLiteral(db.name)));
  b.Line("BEGIN");
  b.Line("    DECLARE @message nvarchar(2048);");
  b.Line(fmt::format("    SET @message = {};", SafeLiteral(RaiseErrorText(message))));
  b.Line("    RAISERROR(@message, 16, 1);");
  b.Line("    SET NOEXEC ON;");
  b.Line("END");
  b.Go();
}

void DatabaseScripter::Context::FirstOfFileNote(ScriptBuilder& b, const std::vector<int32_t>& order, int32_t id,
                                                std::string_view file) const {
  if (order.empty() || order.front() != id) return;
  b.Comment(fmt::format("The {} file of {}. The files of a database run in this order, after the server's Logins file:",
                        file, Q(db.name)));
  b.Comment("Database, Users, DBRoles, Rules, Defaults, UDTs, Tables, Views, Procs.");
  if (!c.dependencies_read && (file == "Views" || file == "Procs"))
    b.Comment(
        "The login that read this database could not read sys.sql_expression_dependencies: the scripts of this "
        "file are in the order the server made them, not ordered by what they use.");
  if (file == "Users" && std::any_of(users.begin(), users.end(), [&](int32_t user) {
        const auto it = c.principals.find(user);
        return it != c.principals.end() && UserAwaitsPassword(it->second);
      })) {
    b.Comment("The catalog gives no password of a contained user: each one's batch below holds an empty password");
    b.Comment("to fill in, and refuses to create the user until it is filled in.");
  }
}

int32_t DatabaseScripter::Context::LastOfProceduresFile() const {
  if (!procs.empty()) return procs.back();
  return functions.empty() ? 0 : functions.back();
}

void DatabaseScripter::Context::EnableDatabaseTriggers(ScriptBuilder& b, int32_t object_id) const {
  if (object_id == 0 || object_id != LastOfProceduresFile()) return;
  std::vector<const catalog::Trigger*> enabled;
  for (const auto& [id, tr] : c.triggers)
    if (Is(tr.parent_class, TriggerParent::kDatabase) && !tr.object.is_ms_shipped && !tr.is_disabled &&
        HasText(tr.module))
      enabled.push_back(&tr);
  std::sort(enabled.begin(), enabled.end(), [](auto* lhs, auto* rhs) {
    return std::tie(lhs->object.name, lhs->object.object_id) < std::tie(rhs->object.name, rhs->object.object_id);
  });
  if (!b.BatchEmpty()) b.Go();
  for (const catalog::Trigger* tr : enabled) {
    if (b.BatchEmpty()) b.Comment("Database triggers enabled on the source, now that this database's files have run:");
    b.Line(
        fmt::format("IF EXISTS (SELECT 1 FROM sys.triggers WHERE parent_class = 0 AND name = {} AND is_disabled = 1)",
                    L(tr->object.name)));
    b.Line(fmt::format("    ENABLE TRIGGER {} ON DATABASE;", Q(tr->object.name)));
  }
  if (!b.BatchEmpty()) b.Go();
}

std::string DatabaseScripter::Context::InDatabase(std::string script) const {
  if (script.empty()) return script;
  std::string out;
  out.reserve(use_database.size() + script.size() + 24);
  out += use_database;
  out += script;
  out += "SET NOEXEC OFF;";
  out += kNewline;
  out += "GO";
  out += kNewline;
  return out;
}

void DropBoundViews(ScriptBuilder& b, std::string_view object) {
  // Views, functions and natively compiled procedures bound to the object (WITH SCHEMABINDING,
  // directly or through others) would block its drop: they are dropped, last-built first,
  // and the views and procedures files make them again. An encrypted one cannot be made again: it stays, and the drop
  // fails on it (so does one that a table's computed column or check still uses).
  b.Line("    DECLARE @drop_view nvarchar(max), @last_view nvarchar(max);");
  b.Line("    WHILE 1 = 1");
  b.Line("    BEGIN");
  b.Line("        SET @drop_view = NULL;");
  b.Line("        WITH bound AS (");
  b.Line("            SELECT d.referencing_id AS id, 1 AS depth FROM sys.sql_expression_dependencies AS d");
  b.Line(
      fmt::format("            WHERE d.referenced_id = OBJECT_ID({}) AND d.is_schema_bound_reference = 1", L(object)));
  b.Line("            UNION ALL");
  b.Line("            SELECT d.referencing_id, b.depth + 1 FROM sys.sql_expression_dependencies AS d");
  b.Line("            JOIN bound AS b ON d.referenced_id = b.id");
  b.Line("            WHERE d.is_schema_bound_reference = 1 AND d.referencing_id <> b.id AND b.depth < 32)");
  b.Line("        SELECT TOP (1) @drop_view = N'DROP '");
  b.Line("            + CASE o.type WHEN N'V' THEN N'VIEW ' WHEN N'P' THEN N'PROCEDURE ' ELSE N'FUNCTION ' END");
  b.Line("            + QUOTENAME(SCHEMA_NAME(o.schema_id)) + N'.' + QUOTENAME(o.name)");
  b.Line("        FROM sys.objects AS o");
  b.Line("        WHERE o.type IN (N'V', N'FN', N'IF', N'TF', N'P') AND o.object_id IN (SELECT id FROM bound)");
  b.Line("            AND OBJECTPROPERTY(o.object_id, N'IsEncrypted') = 0");
  b.Line("            AND NOT EXISTS (SELECT 1 FROM sys.sql_expression_dependencies AS u");
  b.Line("                WHERE u.referenced_id = o.object_id AND u.is_schema_bound_reference = 1");
  b.Line("                    AND u.referencing_id <> o.object_id)");
  b.Line("        ORDER BY o.object_id;");
  b.Line("        IF @drop_view IS NULL OR @drop_view = @last_view BREAK;  -- none left, or it could not go");
  b.Line("        SET @last_view = @drop_view;");
  b.Line("        EXEC (@drop_view);");
  b.Line("    END");
}

bool IsRoleType(const catalog::DatabasePrincipal& p) { return p.type == "R" || p.type == "A"; }

bool IsUserType(const catalog::DatabasePrincipal& p) {
  return p.type == "S" || p.type == "U" || p.type == "G" || p.type == "C" || p.type == "K" || p.type == "E" ||
         p.type == "X";
}

bool IsFixedPrincipal(const catalog::DatabasePrincipal& p) {
  return (p.principal_id >= static_cast<int32_t>(FixedPrincipal::kPublic) &&
          p.principal_id <= static_cast<int32_t>(FixedPrincipal::kSys)) ||
         p.is_fixed_role ||
         (p.principal_id >= catalog::kFirstFixedRoleId && p.principal_id <= catalog::kLastFixedRoleId);
}

namespace {
const std::string kEmpty;
}  // namespace

DatabaseScripter::Context::Context(const catalog::Server& s, const catalog::Database& d)
    : server(s), db(d), c(*d.contents), major(s.info.major_version) {
  is_system_database = d.is_system || d.name == "master" || d.name == "msdb" || d.name == "tempdb" || d.name == "model";
  for (const auto& [id, sc] : c.schemas) schema_names.emplace(id, sc.name);
  for (const auto& [id, p] : c.principals) principal_names.emplace(id, p.name);
  for (const auto& [id, t] : c.tables) {
    for (const auto& fk : t.foreign_keys) fks_to[fk.referenced_object_id].push_back(&fk);
    for (const auto& ec : t.edge_constraints) {
      std::vector<int32_t> connected;
      for (const auto& [from, to] : ec.clauses)
        for (int32_t node : {from, to})
          if (node != id && std::find(connected.begin(), connected.end(), node) == connected.end())
            connected.push_back(node);
      for (int32_t node : connected) edges_connecting[node].emplace_back(&t, &ec);
    }
    if (Is(t.temporal_type, catalog::TemporalType::kSystemVersioned) && t.history_table_id)
      versioned_by_history[*t.history_table_id].push_back(&t);
  }
  for (const auto& [id, tr] : c.triggers)
    if (Is(tr.parent_class, TriggerParent::kObject)) triggers_on[tr.parent_id].push_back(&tr);
  // A security policy is dropped before what it is bound to, by the scripts that drop those.
  for (const auto& dep : c.dependencies)
    if (dep.is_schema_bound_reference && dep.referenced_id && !c.security_policies.count(dep.referencing_id))
      schema_bound_targets.insert(*dep.referenced_id);
  for (const auto& e : c.extended_properties) properties[{e.class_, e.major_id, e.minor_id}].push_back(&e);
  for (auto& [key, list] : properties)
    std::stable_sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const auto& m : c.role_members) {
    members_of[m.role_principal_id].push_back(m.member_principal_id);
    roles_of[m.member_principal_id].push_back(m.role_principal_id);
  }
  auto by_name = [this](int32_t a, int32_t b) {
    return std::make_pair(std::string_view(PrincipalName(a)), a) <
           std::make_pair(std::string_view(PrincipalName(b)), b);
  };
  for (auto* m : {&members_of, &roles_of})
    for (auto& [id, list] : *m) std::sort(list.begin(), list.end(), by_name);
  for (const auto& [id, sc] : c.schemas) schemas_owned_by[sc.principal_id].push_back(id);
  for (auto& [owner, list] : schemas_owned_by)
    std::sort(list.begin(), list.end(), [this](int32_t a, int32_t b) {
      return std::make_pair(std::string_view(SchemaOf(a)), a) < std::make_pair(std::string_view(SchemaOf(b)), b);
    });

  BuildOrders(*this);
  {
    ScriptBuilder use;
    UseDatabase(use);
    use_database = use.Finish();
  }

  FindFunctionsUsed();
  PlacePermissions();
  PlaceSecurityPolicies();
  PlaceProperties();
}

// Functions the tables call: the tables file comes before the file that makes functions.
void DatabaseScripter::Context::FindFunctionsUsed() {
  // A check or default constraint is its own referencing object: it counts for its table.
  std::unordered_map<int32_t, int32_t> constraint_table;
  for (const auto& [id, t] : c.tables) {
    for (const auto& ck : t.checks) constraint_table.emplace(ck.object_id, id);
    for (const auto& df : t.defaults) constraint_table.emplace(df.object_id, id);
  }
  std::unordered_map<int32_t, std::vector<int32_t>> calls;  // object -> functions it uses
  for (const auto& dep : c.dependencies)
    if (dep.referenced_id && Is(dep.referencing_class, SecurableClass::kObjectOrColumn) &&
        !dep.referenced_database_name && c.functions.count(*dep.referenced_id) &&
        *dep.referenced_id != dep.referencing_id) {
      auto owner = constraint_table.find(dep.referencing_id);
      calls[owner == constraint_table.end() ? dep.referencing_id : owner->second].push_back(*dep.referenced_id);
    }
  std::unordered_map<int32_t, size_t> fpos;
  for (size_t i = 0; i < functions.size(); ++i) fpos.emplace(functions[i], i);
  // The views file too comes before the functions: a view's script makes the functions it
  // calls (and those they call) when they are missing.
  std::vector<int32_t> callers;
  for (const auto& [id, t] : c.tables) callers.push_back(id);
  for (const auto& [id, v] : c.views) callers.push_back(id);
  for (int32_t id : callers) {
    auto it = calls.find(id);
    if (it == calls.end()) continue;
    std::unordered_set<int32_t> seen;
    std::vector<int32_t> todo = it->second;
    while (!todo.empty()) {
      const int32_t f = todo.back();
      todo.pop_back();
      if (!seen.insert(f).second) continue;
      auto more = calls.find(f);
      if (more != calls.end()) todo.insert(todo.end(), more->second.begin(), more->second.end());
    }
    std::vector<int32_t> list(seen.begin(), seen.end());
    std::sort(list.begin(), list.end(), [&](int32_t a, int32_t b) {
      auto pa = fpos.find(a), pb = fpos.find(b);
      const size_t ra = pa == fpos.end() ? SIZE_MAX : pa->second, rb = pb == fpos.end() ? SIZE_MAX : pb->second;
      return std::make_pair(ra, a) < std::make_pair(rb, b);
    });
    const bool table = c.tables.count(id) != 0;
    for (int32_t f : list) (table ? functions_used_by_tables : functions_used_by_views).insert(f);
    (table ? functions_for_table : functions_for_view)[id] = std::move(list);
  }
}

// Each permission goes where both sides exist when it runs: on objects and types with
// them; the rest with the grantee (its script comes after the database file), or with
// the database when the grantee always exists.
void DatabaseScripter::Context::PlacePermissions() {
  for (const auto& p : c.permissions) {
    if (Is(p.class_, SecurableClass::kDatabase) && p.permission_name == "CONNECT" && (p.state == "G" || p.state == "W"))
      connect_granted.insert(p.grantee_principal_id);
    const catalog::DatabasePrincipal* g = Principal(p.grantee_principal_id);
    const bool fixed_grantee = g == nullptr || IsFixedPrincipal(*g);
    // A schema or catalog handed to its owner by the owner's script loses the permissions
    // granted on it before: those go to the owner's script when it runs later.
    std::optional<int32_t> later_owner;
    if (Is(p.class_, SecurableClass::kSchema)) {
      auto sc = c.schemas.find(p.major_id);
      if (sc != c.schemas.end()) later_owner = sc->second.principal_id;
    } else if (Is(p.class_, SecurableClass::kFulltextCatalog)) {
      auto fc = c.fulltext_catalogs.find(p.major_id);
      if (fc != c.fulltext_catalogs.end()) later_owner = fc->second.principal_id;
    }
    if (later_owner) {
      // Only a hand-over that a script makes counts (an orphaned owner keeps none).
      const catalog::DatabasePrincipal* owner = Principal(*later_owner);
      if (!principal_pos.count(*later_owner) || !owner || (IsUserType(*owner) && !UserCreatable(*owner)))
        later_owner.reset();
    }
    if (later_owner && (fixed_grantee || !PrincipalExistsBefore(*later_owner, p.grantee_principal_id))) {
      perms_on_principal[*later_owner].push_back(&p);
    } else if (Is(p.class_, SecurableClass::kObjectOrColumn) && !fixed_grantee &&
               (c.sequences.count(p.major_id) || c.synonyms.count(p.major_id))) {
      // Sequences and synonyms are made with the database, before their grantees.
      grantee_perms[p.grantee_principal_id].push_back(&p);
    } else if (Is(p.class_, SecurableClass::kObjectOrColumn)) {
      object_perms[p.major_id].push_back(&p);
    } else if (Is(p.class_, SecurableClass::kType)) {
      type_perms[p.major_id].push_back(&p);
    } else if (Is(p.class_, SecurableClass::kFulltextCatalog) && fixed_grantee) {
      catalog_perms[p.major_id].push_back(&p);
    } else if (Is(p.class_, SecurableClass::kDatabasePrincipal)) {
      if (!fixed_grantee && PrincipalExistsBefore(p.major_id, p.grantee_principal_id))
        grantee_perms[p.grantee_principal_id].push_back(&p);
      else
        perms_on_principal[p.major_id].push_back(&p);
    } else if (fixed_grantee) {
      db_level_perms.push_back(&p);
    } else {
      grantee_perms[p.grantee_principal_id].push_back(&p);
    }
  }
  for (auto* m : {&object_perms, &type_perms, &grantee_perms, &catalog_perms, &perms_on_principal})
    for (auto& [id, rows] : *m) SortPermissions(rows, &principal_names);
  SortPermissions(db_level_perms, &principal_names);
}

const std::string& DatabaseScripter::Context::SchemaOf(int32_t schema_id) const {
  auto it = schema_names.find(schema_id);
  return it == schema_names.end() ? kEmpty : it->second;
}

const std::string& DatabaseScripter::Context::PrincipalName(int32_t id) const {
  auto it = principal_names.find(id);
  return it == principal_names.end() ? kEmpty : it->second;
}

const catalog::DatabasePrincipal* DatabaseScripter::Context::Principal(int32_t id) const {
  auto it = c.principals.find(id);
  return it == c.principals.end() ? nullptr : &it->second;
}

bool DatabaseScripter::Context::PrincipalExistsBefore(int32_t principal_id, int32_t id) const {
  const catalog::DatabasePrincipal* p = Principal(principal_id);
  if (p == nullptr) return false;
  if (IsFixedPrincipal(*p)) return true;
  if (IsUserType(*p) && !UserCreatable(*p)) return false;
  auto a = principal_pos.find(principal_id);
  auto b = principal_pos.find(id);
  if (a == principal_pos.end()) return false;
  if (b == principal_pos.end()) return true;
  return a->second < b->second;
}

std::string DatabaseScripter::Context::Name(const Options& o, int32_t schema_id, std::string_view name) const {
  return o.owner_qualify ? Q2(SchemaOf(schema_id), name) : Q(name);
}

std::string DatabaseScripter::Context::FullName(int32_t schema_id, std::string_view name) const {
  return Q2(SchemaOf(schema_id), name);
}

const catalog::Table* DatabaseScripter::Context::FindTable(int32_t object_id) const {
  auto it = c.tables.find(object_id);
  return it == c.tables.end() ? nullptr : &it->second;
}

std::string DatabaseScripter::Context::DataSpaceName(int32_t data_space_id) const {
  auto it = c.data_spaces.find(data_space_id);
  return it == c.data_spaces.end() ? std::string() : it->second.name;
}

void DatabaseScripter::Context::ObjectPermissions(ScriptBuilder& b, int32_t object_id, std::string_view on,
                                                  const catalog::Table* columns_of) const {
  auto it = object_perms.find(object_id);
  if (it == object_perms.end()) return;
  for (const catalog::Permission* p : it->second) {
    std::string column;
    if (p->minor_id != 0) {
      const catalog::Column* col = columns_of ? FindColumn(*columns_of, p->minor_id) : nullptr;
      if (col == nullptr) {
        b.Comment(fmt::format("{} {} on column {} of {} for {} is NOT scripted: {}.", p->state, p->permission_name,
                              p->minor_id, on, Q(PrincipalName(p->grantee_principal_id)),
                              columns_of ? "that column is not in the catalog read"
                                         : "the catalog read does not name the columns of views"));
        continue;
      }
      column = Q(col->name);
    }
    const std::string stmt = PermissionStatement(*p, std::string("OBJECT::") + std::string(on), column,
                                                 Q(PrincipalName(p->grantee_principal_id)));
    const catalog::DatabasePrincipal* g = Principal(p->grantee_principal_id);
    if (g == nullptr) {
      b.Comment(fmt::format("{} {} on {} for principal {} is NOT scripted: the grantee is not in the catalog read.",
                            p->state, p->permission_name, on, p->grantee_principal_id));
      continue;
    }
    if (!IsFixedPrincipal(*g) && IsUserType(*g) && !UserCreatable(*g)) {
      b.Comment("Not scripted, its grantee is not made by the users' script: " + stmt);
      continue;
    }
    b.Line(stmt);
  }
}

std::string DatabaseScripter::Context::PermissionTarget(const catalog::Permission& p, bool* known) const {
  *known = true;
  switch (CodeOf<SecurableClass>(p.class_)) {
    case SecurableClass::kDatabase:
      return {};
    case SecurableClass::kObjectOrColumn:
      if (auto sq = c.sequences.find(p.major_id); sq != c.sequences.end())
        return "OBJECT::" + FullName(sq->second.object.schema_id, sq->second.object.name);
      if (auto sn = c.synonyms.find(p.major_id); sn != c.synonyms.end())
        return "OBJECT::" + FullName(sn->second.object.schema_id, sn->second.object.name);
      break;
    case SecurableClass::kSchema:
      if (schema_names.count(p.major_id)) return "SCHEMA::" + Q(SchemaOf(p.major_id));
      break;
    case SecurableClass::kDatabasePrincipal:
      if (const catalog::DatabasePrincipal* t = Principal(p.major_id)) {
        const char* kind = t->type == "R" ? "ROLE::" : t->type == "A" ? "APPLICATION ROLE::" : "USER::";
        return kind + Q(t->name);
      }
      break;
    case SecurableClass::kType: {
      auto it = c.types.find(p.major_id);
      if (it != c.types.end()) return "TYPE::" + FullName(it->second.schema_id, it->second.name);
      break;
    }
    case SecurableClass::kXmlSchemaCollection: {
      auto it = c.xml_schema_collections.find(p.major_id);
      if (it != c.xml_schema_collections.end())
        return "XML SCHEMA COLLECTION::" + FullName(it->second.schema_id, it->second.name);
      break;
    }
    case SecurableClass::kFulltextCatalog: {
      auto it = c.fulltext_catalogs.find(p.major_id);
      if (it != c.fulltext_catalogs.end()) return "FULLTEXT CATALOG::" + Q(it->second.name);
      break;
    }
    default:
      break;
  }
  *known = false;
  return {};
}

std::string TypedPropertyValue(std::string_view type, std::string_view text) {
  // The type comes from the catalog read (or a snapshot file): only a known type name,
  // with at most two numbers in parentheses, goes into the script.
  static constexpr std::string_view kStyle121[] = {"datetime",  "smalldatetime", "date",
                                                   "datetime2", "time",          "datetimeoffset"};
  static constexpr std::string_view kStyle1[] = {"binary", "varbinary"};
  static constexpr std::string_view kPlain[] = {"bigint",  "int",     "smallint", "tinyint",          "bit",
                                                "decimal", "numeric", "money",    "smallmoney",       "float",
                                                "real",    "char",    "varchar",  "uniqueidentifier", "nchar"};
  const size_t open = type.find('(');
  const std::string_view name = type.substr(0, open);
  if (open != std::string_view::npos) {
    const std::string_view args = type.substr(open);
    if (args.size() < 3 || args.back() != ')') return {};
    int numbers = 0;
    bool digit = false;
    for (size_t i = 1; i + 1 < args.size(); ++i) {
      const char ch = args[i];
      if (ch >= '0' && ch <= '9') {
        if (!digit) ++numbers;
        digit = true;
      } else if (ch == ',' && digit) {
        digit = false;
      } else if (ch != ' ') {
        return {};
      }
    }
    if (!digit || numbers > 2) return {};
  }
  auto among = [&](const auto& list) { return std::find(std::begin(list), std::end(list), name) != std::end(list); };
  const std::string value = fmt::format("CONVERT({}, {}", type, L(text));
  if (among(kStyle121)) return value + ", 121)";
  if (among(kStyle1)) return value + ", 1)";
  if (among(kPlain)) return value + ")";
  return {};  // nvarchar (written as it is), or a type not known here
}

void DatabaseScripter::Context::ExtendedProperties(ScriptBuilder& b, SecurableClass class_, int32_t major_id,
                                                   int32_t minor_id, std::string_view l0type, std::string_view l0name,
                                                   std::string_view l1type, std::string_view l1name,
                                                   std::string_view l2type, std::string_view l2name) const {
  auto it = properties.find({static_cast<int32_t>(class_), major_id, minor_id});
  if (it == properties.end()) return;
  for (size_t k = 0; k < it->second.size(); ++k) {
    const catalog::ExtendedProperty* e = it->second[k];
    // Added only where missing, so a script run again over an object that was kept in
    // place does not fail on it.
    std::string list = "sys.fn_listextendedproperty(" + L(e->name);
    std::string s = "EXEC sys.sp_addextendedproperty @name = " + L(e->name);
    // A value of another type than nvarchar goes in with its type, through a variable (a
    // procedure's argument cannot be an expression), so the property made again equals
    // the original.
    std::string typed;
    std::string variable;
    if (e->value && e->value_type) {
      typed = TypedPropertyValue(*e->value_type, *e->value);
      if (!typed.empty())
        variable = fmt::format("@vantorel_value_{}_{}_{}_{}", static_cast<uint32_t>(class_),
                               static_cast<uint32_t>(major_id), static_cast<uint32_t>(minor_id), k + 1);
    }
    if (!variable.empty())
      s += ", @value = " + variable;
    else if (e->value)
      s += ", @value = " + L(*e->value);
    const std::pair<std::string_view, std::string_view> levels[] = {
        {l0type, l0name}, {l1type, l1name}, {l2type, l2name}};
    for (int i = 0; i < 3; ++i) {
      if (levels[i].first.empty()) {
        list += ", NULL, NULL";
        continue;
      }
      list += fmt::format(", N'{}', {}", levels[i].first, L(levels[i].second));
      s += fmt::format(", @level{0}type = N'{1}', @level{0}name = {2}", i, levels[i].first, L(levels[i].second));
    }
    b.Line("IF NOT EXISTS (SELECT 1 FROM " + list + "))");
    if (variable.empty()) {
      b.Line("    " + s + ";");
      continue;
    }
    b.Line("BEGIN");
    b.Line(fmt::format("    DECLARE {} sql_variant = {};", variable, typed));
    b.Line("    " + s + ";");
    b.Line("END");
  }
}

void DatabaseScripter::Context::ObjectOwner(ScriptBuilder& b, const catalog::SchemaObject& o,
                                            std::string_view kind) const {
  (void)kind;
  if (!o.principal_id) return;
  const std::string& owner = PrincipalName(*o.principal_id);
  if (owner.empty()) {
    b.Comment(fmt::format("The owner of {} (principal {}) is not in the catalog read; the owner is not set.",
                          FullName(o.schema_id, o.name), *o.principal_id));
    return;
  }
  b.Line(fmt::format("ALTER AUTHORIZATION ON OBJECT::{} TO {};", FullName(o.schema_id, o.name), Q(owner)));
}

void DatabaseScripter::Context::FunctionIfMissing(ScriptBuilder& b, const catalog::Function& f) const {
  const std::string full = FullName(f.object.schema_id, f.object.name);
  if (!HasText(f.module) || f.object.type == "FS" || f.object.type == "FT") {
    b.Comment("Function " + full + " cannot be made by this script (no readable T-SQL text): create it first.");
    b.Go();
    return;
  }
  b.Line(f.module.uses_ansi_nulls ? "SET ANSI_NULLS ON" : "SET ANSI_NULLS OFF");
  b.Go();
  b.Line(f.module.uses_quoted_identifier ? "SET QUOTED_IDENTIFIER ON" : "SET QUOTED_IDENTIFIER OFF");
  b.Go();
  b.Line(fmt::format("IF OBJECT_ID({}) IS NULL", L(full)));
  b.Line("    EXEC (" + L(RenameModuleHeader(*f.module.definition, full, "", nullptr)) + ");");
  b.Go();
}

void DatabaseScripter::Context::ModuleBody(ScriptBuilder& b, std::string_view name, const catalog::Module& m,
                                           std::string_view kind, std::string_view on_target) const {
  if (!HasText(m)) {
    if (m.is_encrypted)
      b.Comment(
          fmt::format("{} {} was created WITH ENCRYPTION: its text cannot be read from the catalog,", kind, name));
    else
      b.Comment(fmt::format(
          "{} {}: its text cannot be read (the reading login lacks VIEW DEFINITION, or it is a CLR module),", kind,
          name));
    b.Comment("so it is NOT re-created by this script. Create it from its source.");
    b.Go();
    return;
  }
  b.Line(m.uses_ansi_nulls ? "SET ANSI_NULLS ON" : "SET ANSI_NULLS OFF");
  b.Go();
  b.Line(m.uses_quoted_identifier ? "SET QUOTED_IDENTIFIER ON" : "SET QUOTED_IDENTIFIER OFF");
  b.Go();
  bool found = false;
  std::string text = RenameModuleHeader(*m.definition, name, on_target, &found);
  if (!found) {
    b.Comment(fmt::format("The CREATE header of {} {} was not recognised: its text is written as stored,", kind, name));
    b.Comment("check that it creates the object under this name.");
  }
  b.Definition(text);
  b.Go();
  if (m.has_signature)
    b.Comment(
        fmt::format("{} {} is signed on the source (ADD SIGNATURE): signatures are NOT scripted; sign it again "
                    "with its certificate or key.",
                    kind, name));
}

DatabaseScripter::DatabaseScripter(const catalog::Server& server, const catalog::Database& database)
    : ctx_(std::make_unique<Context>(server, database)) {}
DatabaseScripter::~DatabaseScripter() = default;
const std::vector<int32_t>& DatabaseScripter::TableOrder() const { return ctx_->tables; }
const std::vector<int32_t>& DatabaseScripter::ViewOrder() const { return ctx_->views; }
const std::vector<int32_t>& DatabaseScripter::ProcedureOrder() const { return ctx_->procs; }
const std::vector<int32_t>& DatabaseScripter::FunctionOrder() const { return ctx_->functions; }
const std::vector<int32_t>& DatabaseScripter::RuleOrder() const { return ctx_->rules; }
const std::vector<int32_t>& DatabaseScripter::DefaultOrder() const { return ctx_->defaults; }
const std::vector<int32_t>& DatabaseScripter::UserOrder() const { return ctx_->users; }
const std::vector<int32_t>& DatabaseScripter::RoleOrder() const { return ctx_->roles; }
const std::vector<int32_t>& DatabaseScripter::UserTypeOrder() const { return ctx_->types; }
const std::vector<int32_t>& DatabaseScripter::FulltextCatalogOrder() const { return ctx_->catalogs; }

}  // namespace vantorel::tsql

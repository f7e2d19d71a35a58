// Users, database roles and application roles: the principal, its memberships, the schemas
// and catalogs it owns, and the permissions granted to it.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"

namespace vantorel::tsql {

namespace {

bool StartsWith(const catalog::Bytes& b, std::initializer_list<uint8_t> prefix) {
  if (b.size() < prefix.size()) return false;
  size_t i = 0;
  for (uint8_t v : prefix)
    if (b[i++] != v) return false;
  return true;
}

// Before 2012 the catalog does not say that a user has no login: its SID shows it.
bool IsWithoutLogin(const catalog::DatabasePrincipal& u) {
  if (u.authentication_type) return *u.authentication_type == 0;
  return u.type == "S" && u.sid && u.sid->size() == 28 &&
         StartsWith(*u.sid, {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x03, 0x00, 0x00, 0x00});
}

}  // namespace

bool UserCreatable(const catalog::DatabasePrincipal& u) {
  if (u.type == "C") return u.certificate_name.has_value();
  if (u.type == "K") return u.asymmetric_key_name.has_value();
  return u.type == "E" || u.type == "X" || (u.authentication_type && *u.authentication_type == 2) ||
         u.login_name.has_value() || IsWithoutLogin(u) || u.type == "U" || u.type == "G";
}

namespace {

// The server's own users (##MS_…##) are never scripted, so nothing adds them to a role.
bool IsBuiltInName(const std::string& name) {
  return name.size() > 4 && name.compare(0, 2, "##") == 0 && name.compare(name.size() - 2, 2, "##") == 0;
}

}  // namespace

bool IsShippedRole(const DatabaseScripter::Context& x, const catalog::DatabasePrincipal& p) {
  if (!x.is_system_database || p.type != "R") return false;
  static const char* const kExact[] = {
      "SQLAgentUserRole",      "SQLAgentReaderRole",      "SQLAgentOperatorRole",
      "DatabaseMailUserRole",  "PolicyAdministratorRole", "ServerGroupAdministratorRole",
      "ServerGroupReaderRole", "TargetServersRole",       "UtilityCMRReader",
      "UtilityIMRReader",      "UtilityIMRWriter"};
  for (const char* n : kExact)
    if (p.name == n) return true;
  for (const char* prefix : {"db_ssis", "db_dts", "dc_"})
    if (p.name.rfind(prefix, 0) == 0) return true;
  return false;
}

namespace {

struct PrincipalWriter {
  const DatabaseScripter::Context& x;
  const catalog::DatabasePrincipal& p;
  const Options& o;
  ScriptBuilder& b;

  void AddMember(const std::string& role, const std::string& member) {
    if (x.major >= 11)
      b.Line(fmt::format("ALTER ROLE {} ADD MEMBER {};", Q(role), Q(member)));
    else
      b.Line(fmt::format("EXEC sp_addrolemember {}, {};", L(role), L(member)));
  }

  // A drop that is skipped while the principal still owns something or has members: the
  // create below then finds it in place.
  void Drop(const char* types, const char* drop) {
    const std::string lit = L(p.name);
    b.Line(
        fmt::format("IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = {} AND type IN ({}))", lit, types));
    b.Line(fmt::format("    AND NOT EXISTS (SELECT 1 FROM sys.schemas WHERE principal_id = DATABASE_PRINCIPAL_ID({}))",
                       lit));
    b.Line(
        fmt::format("    AND NOT EXISTS (SELECT 1 FROM sys.database_principals WHERE owning_principal_id = "
                    "DATABASE_PRINCIPAL_ID({}))",
                    lit));
    b.Line(
        fmt::format("    AND NOT EXISTS (SELECT 1 FROM sys.database_role_members WHERE role_principal_id = "
                    "DATABASE_PRINCIPAL_ID({}))",
                    lit));
    // Other securables it owns would make the drop fail as well.
    for (const char* view : {"sys.objects", "sys.types", "sys.xml_schema_collections", "sys.fulltext_catalogs",
                             "sys.certificates", "sys.asymmetric_keys", "sys.symmetric_keys", "sys.assemblies"})
      b.Line(fmt::format("    AND NOT EXISTS (SELECT 1 FROM {} WHERE principal_id = DATABASE_PRINCIPAL_ID({}))", view,
                         lit));
    b.Line(fmt::format("    {} {};", drop, Q(p.name)));
    b.Go();
  }

  // Memberships in fixed roles (the other roles add their members themselves).
  void FixedRoleMemberships() {
    auto it = x.roles_of.find(p.principal_id);
    if (it == x.roles_of.end()) return;
    for (int32_t role : it->second) {
      const catalog::DatabasePrincipal* r = x.Principal(role);
      if (!r || !IsFixedPrincipal(*r)) continue;
      AddMember(r->name, p.name);
    }
  }

  void Ownerships() {
    auto it = x.schemas_owned_by.find(p.principal_id);
    if (it != x.schemas_owned_by.end())
      for (int32_t sid : it->second)
        if (!(sid >= 1 && sid <= 4) && !(sid >= 16384 && sid <= 16393))
          b.Line(fmt::format("ALTER AUTHORIZATION ON SCHEMA::{} TO {};", Q(x.SchemaOf(sid)), Q(p.name)));
    for (int32_t cid : x.catalogs) {
      const auto& cat = x.c.fulltext_catalogs.at(cid);
      if (cat.principal_id && *cat.principal_id == p.principal_id)
        b.Line(fmt::format("ALTER AUTHORIZATION ON FULLTEXT CATALOG::{} TO {};", Q(cat.name), Q(p.name)));
    }
  }

  // The permissions of a principal that is not made, so that none goes missing unsaid.
  void PermissionsAsNotes() {
    for (const auto* m : {&x.grantee_perms, &x.perms_on_principal}) {
      auto it = m->find(p.principal_id);
      if (it == m->end()) continue;
      for (const catalog::Permission* q : it->second) {
        if (q->class_ == 0 && q->permission_name == "CONNECT" && q->state != "D") continue;
        bool known = false;
        const std::string on = x.PermissionTarget(*q, &known);
        b.Comment("  " + PermissionStatement(*q, known ? on : fmt::format("class {} id {}", q->class_, q->major_id), "",
                                             Q(x.PrincipalName(q->grantee_principal_id))));
      }
    }
  }

  void Permissions() {
    if (!o.database_permissions && !o.object_permissions) return;
    auto write = [&](const catalog::Permission* q) {
      if (q->class_ == 0 && q->permission_name == "CONNECT" && q->state != "D") return;  // the state of the principal
      bool known = false;
      const std::string on = x.PermissionTarget(*q, &known);
      const std::string grantee = x.PrincipalName(q->grantee_principal_id);
      if (!known || grantee.empty()) {
        b.Comment(fmt::format("{} {} on a securable of class {} ({}) id {} for {} is NOT scripted.", q->state,
                              q->permission_name, q->class_, q->class_desc, q->major_id, Q(grantee)));
        return;
      }
      b.Line(PermissionStatement(*q, on, "", Q(grantee)));
    };
    auto g = x.grantee_perms.find(p.principal_id);
    if (g != x.grantee_perms.end())
      for (const catalog::Permission* q : g->second) write(q);
    auto t = x.perms_on_principal.find(p.principal_id);
    if (t != x.perms_on_principal.end())
      for (const catalog::Permission* q : t->second) write(q);
  }
};

// In a system database nothing is dropped: its principals may be the server's own.
void SystemDatabaseNoDrop(ScriptBuilder& b, std::string_view kind, std::string_view name) {
  b.Comment(fmt::format("{} {} is in a system database: it is not dropped; one that exists is kept.", kind, name));
  b.Go();
}

}  // namespace

std::string DatabaseScripter::ScriptUser(const catalog::DatabasePrincipal& u, int32_t script_type,
                                         int32_t option2) const {
  const Options o(script_type, option2);
  const Context& x = *ctx_;
  ScriptBuilder b;
  PrincipalWriter w{x, u, o, b};
  const std::string qu = Q(u.name);
  if (o.headers) x.FirstOfFileNote(b, x.users, u.principal_id, "Users");
  if (o.headers) b.Comment("User " + qu);
  const bool connect = x.connect_granted.count(u.principal_id) != 0;

  if (u.principal_id == 2) {  // guest: enabled exactly when it holds CONNECT
    if (o.primary) {
      b.Line(connect ? "GRANT CONNECT TO [guest];" : "REVOKE CONNECT FROM [guest];");
      b.Go();
    }
    w.Permissions();
    if (!b.BatchEmpty()) b.Go();
    return x.InDatabase(b.Finish());
  }

  // Users this script cannot make again are not dropped either.
  const bool creates = UserCreatable(u);
  if (o.drops && !creates)
    KeptInPlaceNote(b, "User", qu);
  else if (o.drops && x.is_system_database)
    SystemDatabaseNoDrop(b, "User", qu);
  else if (o.drops)
    w.Drop("N'S', N'U', N'G', N'C', N'K', N'E', N'X'", "DROP USER");
  if (o.primary) {
    std::string with;
    const bool schema_allowed = u.type != "C" && u.type != "K" && (u.type != "G" || x.major >= 11);
    if (u.default_schema_name && !u.default_schema_name->empty() && schema_allowed)
      with = " WITH DEFAULT_SCHEMA = " + Q(*u.default_schema_name);
    const std::string guard = fmt::format("IF DATABASE_PRINCIPAL_ID({}) IS NULL", L(u.name));
    if (o.login_sid && u.sid && !u.sid->empty()) b.Comment("SID " + Hex(*u.sid));
    const std::optional<std::string>& key = u.type == "C" ? u.certificate_name : u.asymmetric_key_name;
    if ((u.type == "C" || u.type == "K") && key) {
      // Certificates and keys are not scripted (their private keys cannot be read).
      b.Comment(fmt::format("{} {} must exist first: certificates and keys are not scripted.",
                            u.type == "C" ? "Certificate" : "Asymmetric key", Q(*key)));
      b.Line(guard);
      b.Line(
          fmt::format("    CREATE USER {} FOR {} {};", qu, u.type == "C" ? "CERTIFICATE" : "ASYMMETRIC KEY", Q(*key)));
    } else if (u.type == "C" || u.type == "K") {
      b.Comment(fmt::format("User {} is mapped to {} that is not in the catalog read: it is NOT re-created here.", qu,
                            u.type == "C" ? "a certificate" : "an asymmetric key"));
    } else if (u.type == "E" || u.type == "X") {
      b.Line(guard);
      b.Line(fmt::format("    CREATE USER {} FROM EXTERNAL PROVIDER{};", qu, with));
    } else if (u.authentication_type && *u.authentication_type == 2) {
      b.Comment("A contained user: its password cannot be read from the catalog. It is created with a random");
      b.Comment(fmt::format("password nobody knows; set the real one with ALTER USER {} WITH PASSWORD = N'...';", qu));
      b.Line(guard);
      b.Line("BEGIN");
      b.Line("    DECLARE @password nvarchar(128);");
      b.Line("    SET @password = CONVERT(nvarchar(36), NEWID()) + N'aA1!';");
      std::string schema_part;
      if (!with.empty()) schema_part = " + " + L(fmt::format(", DEFAULT_SCHEMA = {}", Q(*u.default_schema_name)));
      // With the SID the user keeps its identity (moved copies and secondaries match by it).
      if (o.login_sid && u.sid && !u.sid->empty()) schema_part += " + " + L(", SID = " + Hex(*u.sid));
      b.Line(fmt::format("    EXEC (N'CREATE USER ' + {} + N' WITH PASSWORD = N''' + @password + N''''{});", L(qu),
                         schema_part));
      b.Line("END");
    } else if (u.login_name) {
      b.Line(guard);
      b.Line(fmt::format("    CREATE USER {} FOR LOGIN {}{};", qu, Q(*u.login_name), with));
    } else if (IsWithoutLogin(u)) {
      b.Line(guard);
      b.Line(fmt::format("    CREATE USER {} WITHOUT LOGIN{};", qu, with));
    } else if (u.type == "U" || u.type == "G") {
      b.Comment("No login of this server has this user's SID: the user is made for the Windows account of its name.");
      b.Line(guard);
      b.Line(fmt::format("    CREATE USER {}{};", qu, with));
    } else {
      b.Comment(fmt::format("User {} is orphaned: no login of this server has its SID {}.", qu,
                            u.sid ? Hex(*u.sid) : std::string("(none)")));
      b.Comment("It is NOT created here. Create the login with that SID first, then:");
      b.Comment(fmt::format("  CREATE USER {} FOR LOGIN <that login>{};", qu, with));
    }
    if (!creates) {
      b.Comment("Its role memberships, the schemas it owns and these permissions are not scripted either:");
      w.PermissionsAsNotes();
      b.Go();
      return x.InDatabase(b.Finish());
    }
    if (!connect) b.Line(fmt::format("REVOKE CONNECT FROM {};", qu));
    w.FixedRoleMemberships();
    w.Ownerships();
    b.Go();
  }
  if (creates) w.Permissions();
  if (!b.BatchEmpty()) b.Go();
  return x.InDatabase(b.Finish());
}

std::string DatabaseScripter::ScriptRole(const catalog::DatabasePrincipal& r, int32_t script_type,
                                         int32_t option2) const {
  const Options o(script_type, option2);
  const Context& x = *ctx_;
  ScriptBuilder b;
  PrincipalWriter w{x, r, o, b};
  const std::string qr = Q(r.name);
  const std::string guard = fmt::format("IF DATABASE_PRINCIPAL_ID({}) IS NULL", L(r.name));
  if (r.type == "A") {
    if (o.headers) x.FirstOfFileNote(b, x.roles, r.principal_id, "DBRoles");
    if (o.headers) b.Comment("Application role " + qr);
    if (o.drops && x.is_system_database)
      SystemDatabaseNoDrop(b, "Application role", qr);
    else if (o.drops)
      w.Drop("N'A'", "DROP APPLICATION ROLE");
    if (o.primary) {
      std::string with;
      if (r.default_schema_name && !r.default_schema_name->empty())
        with = " + " + L(", DEFAULT_SCHEMA = " + Q(*r.default_schema_name));
      b.Comment("The password of an application role cannot be read from the catalog. The role is created");
      b.Comment("with a random password nobody knows: set the real one with");
      b.Comment(fmt::format("  ALTER APPLICATION ROLE {} WITH PASSWORD = N'...';", qr));
      b.Line(guard);
      b.Line("BEGIN");
      b.Line("    DECLARE @password nvarchar(128);");
      b.Line("    SET @password = CONVERT(nvarchar(36), NEWID()) + N'aA1!';");
      b.Line(fmt::format("    EXEC (N'CREATE APPLICATION ROLE ' + {} + N' WITH PASSWORD = N''' + @password + N''''{});",
                         L(qr), with));
      b.Line("END");
      w.FixedRoleMemberships();
      w.Ownerships();
      b.Go();
    }
    w.Permissions();
    if (!b.BatchEmpty()) b.Go();
    return x.InDatabase(b.Finish());
  }

  if (o.headers) x.FirstOfFileNote(b, x.roles, r.principal_id, "DBRoles");
  if (o.headers) b.Comment("Database role " + qr);
  const bool shipped = IsShippedRole(x, r);
  if (shipped) {
    b.Comment(fmt::format("Role {} comes with {} and holds its permissions there: it is neither dropped nor created;",
                          qr, Q(x.db.name)));
    b.Comment("only its members are added.");
  } else if (o.drops && x.is_system_database) {
    SystemDatabaseNoDrop(b, "Role", qr);
  } else if (o.drops) {
    w.Drop("N'R'", "DROP ROLE");
  }
  if (o.primary) {
    std::string auth;
    if (!shipped && r.owning_principal_id) {
      if (x.PrincipalExistsBefore(*r.owning_principal_id, r.principal_id))
        auth = " AUTHORIZATION " + Q(x.PrincipalName(*r.owning_principal_id));
      else
        b.Comment(
            fmt::format("The owner of this role (principal {}) is not created before it: the role is owned by dbo.",
                        *r.owning_principal_id));
    }
    if (!shipped) {
      b.Line(guard);
      b.Line(fmt::format("    CREATE ROLE {}{};", qr, auth));
    }
    auto m = x.members_of.find(r.principal_id);
    if (m != x.members_of.end())
      for (int32_t member : m->second) {
        const std::string& name = x.PrincipalName(member);
        if (name.empty() || member == r.principal_id || IsBuiltInName(name)) continue;
        const catalog::DatabasePrincipal* mp = x.Principal(member);
        if (mp && !IsFixedPrincipal(*mp) && IsUserType(*mp) && !UserCreatable(*mp)) {
          b.Comment(fmt::format("Member {} is not made by the users' script (see there): add it to this role by hand.",
                                Q(name)));
          continue;
        }
        w.AddMember(r.name, name);
      }
    w.FixedRoleMemberships();
    w.Ownerships();
    b.Go();
  }
  w.Permissions();
  if (!b.BatchEmpty()) b.Go();
  return x.InDatabase(b.Finish());
}

}  // namespace vantorel::tsql

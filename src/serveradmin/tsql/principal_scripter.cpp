// Users, database roles and application roles: the principal, its memberships, the schemas
// and catalogs it owns, and the permissions granted to it.
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "serveradmin/tsql/object_script.h"
#include "serveradmin/tsql/secret_placeholder.h"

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
  if (u.authentication_type) return Is(*u.authentication_type, catalog::AuthenticationType::kNone);
  return u.type == "S" && u.sid && u.sid->size() == 28 &&
         StartsWith(*u.sid, {0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x03, 0x00, 0x00, 0x00});
}

// CONNECT on the database, unless denied: the principal's enabled state, which its own
// script sets.
bool IsConnectState(const catalog::Permission& q) {
  return Is(q.class_, SecurableClass::kDatabase) && q.permission_name == "CONNECT" && q.state != "D";
}

}  // namespace

bool UserAwaitsPassword(const catalog::DatabasePrincipal& u) {
  return u.type == "S" && u.authentication_type && Is(*u.authentication_type, catalog::AuthenticationType::kDatabase);
}

bool UserCreatable(const catalog::DatabasePrincipal& u) {
  if (u.type == "C") return u.certificate_name.has_value();
  if (u.type == "K") return u.asymmetric_key_name.has_value();
  return u.type == "E" || u.type == "X" || UserAwaitsPassword(u) || u.login_name.has_value() || IsWithoutLogin(u) ||
         u.type == "U" || u.type == "G";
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

// What the scripts of users and roles share: the drop that waits while the principal owns
// something, its memberships in fixed roles, the schemas and catalogs handed to it, and the
// permissions it holds.
class PrincipalScript : public ObjectScript {
 protected:
  PrincipalScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                  const ObjectKind& kind, const std::vector<int32_t>& order,
                  const catalog::DatabasePrincipal& principal)
      : ObjectScript(context, script_type, option2, kind, order, principal.principal_id, Q(principal.name)),
        p(principal) {}

  // The principal's extended properties: a user's at the USER level; a role has no level
  // of its own in sp_addextendedproperty, so its are notes, as are those of a user not made.
  void PrincipalProperties(bool made) {
    if (made && IsUserType(p))
      x.ExtendedProperties(b, SecurableClass::kDatabasePrincipal, p.principal_id, 0, "USER", p.name);
    else
      x.PropertyNotes(b, SecurableClass::kDatabasePrincipal, p.principal_id, 0,
                      (IsUserType(p) ? "USER " : "ROLE ") + full,
                      made ? "sp_addextendedproperty names no role" : "the user is not created here");
  }

  // In a system database nothing is dropped: its principals may be the server's own.
  void DropUnlessSystem(const char* types, const char* drop) {
    if (!x.is_system_database) return DropUnlessOwning(types, drop);
    b.Comment(
        fmt::format("{} {} is in a system database: it is not dropped; one that exists is kept.", Kind().word, full));
    b.Go();
  }

  bool WritesPermissions() const override { return o.database_permissions || o.object_permissions; }

  // IF DATABASE_PRINCIPAL_ID(...) IS NULL: the test before each CREATE.
  std::string Missing() const { return fmt::format("IF DATABASE_PRINCIPAL_ID({}) IS NULL", L(p.name)); }

  void AddMember(const std::string& role, const std::string& member) {
    if (x.major >= 11)
      b.Line(fmt::format("ALTER ROLE {} ADD MEMBER {};", Q(role), Q(member)));
    else
      b.Line(fmt::format("EXEC sp_addrolemember {}, {};", L(role), L(member)));
  }

  // A drop that is skipped while the principal still owns something or has members: the
  // create below then finds it in place.
  void DropUnlessOwning(const char* types, const char* drop) {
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
        if (!catalog::IsBuiltInSchema(sid))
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
        if (IsConnectState(*q)) continue;
        bool known = false;
        const std::string on = x.PermissionTarget(*q, &known);
        b.Comment("  " + PermissionStatement(*q, known ? on : fmt::format("class {} id {}", q->class_, q->major_id), "",
                                             Q(x.PrincipalName(q->grantee_principal_id))));
      }
    }
  }

  void Permissions() override {
    auto write = [&](const catalog::Permission* q) {
      if (IsConnectState(*q)) return;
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

  const catalog::DatabasePrincipal& p;
};

}  // namespace

namespace {

constexpr ObjectKind kUser{"User", "User", "Users"};
constexpr ObjectKind kDatabaseRole{"Database role", "Role", "DBRoles"};
constexpr ObjectKind kApplicationRole{"Application role", "Application role", "DBRoles"};

class UserScript : public PrincipalScript {
 public:
  UserScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
             const catalog::DatabasePrincipal& user)
      : PrincipalScript(context, script_type, option2, kUser, context.users, user),
        connect(context.connect_granted.count(user.principal_id) != 0),
        creates(UserCreatable(user)),
        awaits_password(UserAwaitsPassword(user)) {}

 private:
  // guest: enabled exactly when it holds CONNECT.
  bool Notes() override {
    if (!Is(p.principal_id, FixedPrincipal::kGuest)) return true;
    if (o.primary) {
      b.Line(connect ? "GRANT CONNECT TO [guest];" : "REVOKE CONNECT FROM [guest];");
      b.Go();
    }
    if (PrincipalScript::WritesPermissions()) Permissions();
    return false;
  }

  // Users this script cannot make again are not dropped either.
  bool Creates() const override { return creates; }
  void Drop() override {
    if (awaits_password) {
      b.Comment(fmt::format("User {} is not dropped: its password cannot be read, so one that exists is kept.", full));
      b.Go();
      return;
    }
    DropUnlessSystem("N'S', N'U', N'G', N'C', N'K', N'E', N'X'", "DROP USER");
  }

  void Create() override {
    const catalog::DatabasePrincipal& u = p;
    std::string with;
    const bool schema_allowed = u.type != "C" && u.type != "K" && (u.type != "G" || x.major >= 11);
    if (u.default_schema_name && !u.default_schema_name->empty() && schema_allowed)
      with = " WITH DEFAULT_SCHEMA = " + Q(*u.default_schema_name);
    if (o.login_sid && u.sid && !u.sid->empty()) b.Comment("SID " + Hex(*u.sid));
    const std::optional<std::string>& key = u.type == "C" ? u.certificate_name : u.asymmetric_key_name;
    if ((u.type == "C" || u.type == "K") && key) {
      // Certificates and keys are not scripted (their private keys cannot be read).
      b.Comment(fmt::format("{} {} must exist first: certificates and keys are not scripted.",
                            u.type == "C" ? "Certificate" : "Asymmetric key", Q(*key)));
      b.Line(Missing());
      b.Line(fmt::format("    CREATE USER {} FOR {} {};", full, u.type == "C" ? "CERTIFICATE" : "ASYMMETRIC KEY",
                         Q(*key)));
    } else if (u.type == "C" || u.type == "K") {
      b.Comment(fmt::format("User {} is mapped to {} that is not in the catalog read: it is NOT re-created here.", full,
                            u.type == "C" ? "a certificate" : "an asymmetric key"));
    } else if ((u.type == "E" || u.type == "X") && u.login_name) {
      // A Microsoft Entra user of an Entra login of this server (the login's SID).
      b.Line(Missing());
      b.Line(fmt::format("    CREATE USER {} FROM LOGIN {}{};", full, Q(*u.login_name), with));
    } else if (u.type == "E" || u.type == "X") {
      // A contained Microsoft Entra user: the directory knows it, no login of this server does.
      b.Line(Missing());
      b.Line(fmt::format("    CREATE USER {} FROM EXTERNAL PROVIDER{};", full, with));
    } else if (u.authentication_type && Is(*u.authentication_type, catalog::AuthenticationType::kDatabase)) {
      ContainedUser(!with.empty());
    } else if (u.login_name) {
      b.Line(Missing());
      b.Line(fmt::format("    CREATE USER {} FOR LOGIN {}{};", full, Q(*u.login_name), with));
    } else if (IsWithoutLogin(u)) {
      b.Line(Missing());
      b.Line(fmt::format("    CREATE USER {} WITHOUT LOGIN{};", full, with));
    } else if (u.type == "U" || u.type == "G") {
      b.Comment("No login of this server has this user's SID: the user is made for the Windows account of its name.");
      b.Line(Missing());
      b.Line(fmt::format("    CREATE USER {}{};", full, with));
    } else {
      b.Comment(fmt::format("User {} is orphaned: no login of this server has its SID {}.", full,
                            u.sid ? Hex(*u.sid) : std::string("(none)")));
      b.Comment("It is NOT created here. Create the login with that SID first, then:");
      b.Comment(fmt::format("  CREATE USER {} FOR LOGIN <that login>{};", full, with));
    }
    if (!creates) {
      b.Comment("Its role memberships, the schemas it owns and these permissions are not scripted either:");
      PermissionsAsNotes();
      PrincipalProperties(false);
      return;
    }
    WhileUserExists([&] {
      if (!connect) b.Line(fmt::format("REVOKE CONNECT FROM {};", full));
      FixedRoleMemberships();
      Ownerships();
      PrincipalProperties(true);
    });
  }

  // A contained user's statements after its own batch run only where the user is there:
  // one whose password was left empty is not made, and they would each fail on it.
  template <class Write>
  void WhileUserExists(Write write) {
    if (!awaits_password) return write();
    ScriptBuilder outer = std::exchange(b, ScriptBuilder());
    write();
    const std::string tail = b.FinishWithoutGo();
    b = std::move(outer);
    if (tail.empty()) return;
    b.Line(fmt::format("IF DATABASE_PRINCIPAL_ID({}) IS NOT NULL", L(p.name)));
    b.Line("BEGIN");
    for (size_t at = 0; at < tail.size();) {
      size_t end = tail.find(kNewline, at);
      if (end == std::string::npos) end = tail.size();
      b.Line("    " + tail.substr(at, end - at));
      at = end + kNewline.size();
    }
    b.Line("END");
  }

  // A contained user: the catalog gives no password, so its batch holds an empty one that
  // the DBA fills in, and makes the user only then; its default schema and SID as on the
  // source. One that exists is kept as it is.
  void ContainedUser(bool with_schema) {
    std::string options;
    if (with_schema) options += fmt::format(", DEFAULT_SCHEMA = {}", Q(*p.default_schema_name));
    // With the SID the user keeps its identity (moved copies and secondaries match by it).
    if (o.login_sid && p.sid && !p.sid->empty()) options += ", SID = " + Hex(*p.sid);
    SecretPlaceholder secret;
    secret.variable = "@password";
    secret.what = "the password of user " + full;
    secret.object = "user " + full;
    secret.exists = fmt::format("SELECT * FROM sys.database_principals WHERE name = {}", L(p.name));
    WriteWithSecret(b, secret,
                    RunWithSecret(fmt::format("CREATE USER {} WITH PASSWORD = ", full), secret.variable, options));
  }

  // The permissions of a user that is not made are notes in its create.
  bool WritesPermissions() const override { return creates && PrincipalScript::WritesPermissions(); }
  void Permissions() override {
    WhileUserExists([&] { PrincipalScript::Permissions(); });
  }

  const bool connect;  // holds CONNECT
  const bool creates;
  const bool awaits_password;  // a contained user with a password, which the catalog does not give
};

class ApplicationRoleScript : public PrincipalScript {
 public:
  ApplicationRoleScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                        const catalog::DatabasePrincipal& role)
      : PrincipalScript(context, script_type, option2, kApplicationRole, context.roles, role) {}

 private:
  void Drop() override { DropUnlessSystem("N'A'", "DROP APPLICATION ROLE"); }

  void Create() override {
    std::string with;
    if (p.default_schema_name && !p.default_schema_name->empty())
      with = " + " + L(", DEFAULT_SCHEMA = " + Q(*p.default_schema_name));
    b.Comment("The password of an application role cannot be read from the catalog. The role is created");
    b.Comment("with a random password nobody knows: set the real one with");
    b.Comment(fmt::format("  ALTER APPLICATION ROLE {} WITH PASSWORD = N'...';", full));
    b.Line(Missing());
    b.Line("BEGIN");
    b.Line("    DECLARE @password nvarchar(128);");
    b.Line("    SET @password = CONVERT(nvarchar(36), NEWID()) + N'aA1!';");
    b.Line(fmt::format("    EXEC (N'CREATE APPLICATION ROLE ' + {} + N' WITH PASSWORD = N''' + @password + N''''{});",
                       L(full), with));
    b.Line("END");
    FixedRoleMemberships();
    Ownerships();
    PrincipalProperties(true);
  }
};

class DatabaseRoleScript : public PrincipalScript {
 public:
  DatabaseRoleScript(const DatabaseScripter::Context& context, int32_t script_type, int32_t option2,
                     const catalog::DatabasePrincipal& role)
      : PrincipalScript(context, script_type, option2, kDatabaseRole, context.roles, role),
        shipped(IsShippedRole(context, role)) {}

 private:
  bool Notes() override {
    if (!shipped) return true;
    b.Comment(fmt::format("Role {} comes with {} and holds its permissions there: it is neither dropped nor created;",
                          full, Q(x.db.name)));
    b.Comment("only its members are added.");
    return true;
  }

  void Drop() override {
    if (!shipped) DropUnlessSystem("N'R'", "DROP ROLE");
  }

  void Create() override {
    if (!shipped) {
      std::string auth;
      if (p.owning_principal_id) {
        if (x.PrincipalExistsBefore(*p.owning_principal_id, p.principal_id))
          auth = " AUTHORIZATION " + Q(x.PrincipalName(*p.owning_principal_id));
        else
          b.Comment(
              fmt::format("The owner of this role (principal {}) is not created before it: the role is owned by dbo.",
                          *p.owning_principal_id));
      }
      b.Line(Missing());
      b.Line(fmt::format("    CREATE ROLE {}{};", full, auth));
    }
    Members();
    FixedRoleMemberships();
    Ownerships();
    PrincipalProperties(true);
  }

  void Members() {
    auto m = x.members_of.find(p.principal_id);
    if (m == x.members_of.end()) return;
    for (int32_t member : m->second) {
      const std::string& name = x.PrincipalName(member);
      if (name.empty() || member == p.principal_id || IsBuiltInName(name)) continue;
      const catalog::DatabasePrincipal* mp = x.Principal(member);
      if (mp && !IsFixedPrincipal(*mp) && IsUserType(*mp) && !UserCreatable(*mp)) {
        b.Comment(fmt::format("Member {} is not made by the users' script (see there): add it to this role by hand.",
                              Q(name)));
        continue;
      }
      AddMember(p.name, name);
    }
  }

  const bool shipped;  // one msdb ships
};

}  // namespace

std::string DatabaseScripter::ScriptUser(const catalog::DatabasePrincipal& u, int32_t script_type,
                                         int32_t option2) const {
  return UserScript(*ctx_, script_type, option2, u).Write();
}

std::string DatabaseScripter::ScriptRole(const catalog::DatabasePrincipal& r, int32_t script_type,
                                         int32_t option2) const {
  if (r.type == "A") return ApplicationRoleScript(*ctx_, script_type, option2, r).Write();
  return DatabaseRoleScript(*ctx_, script_type, option2, r).Write();
}

}  // namespace vantorel::tsql

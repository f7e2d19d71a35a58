#include "serveradmin/objects/minimal_script.h"

#include "serveradmin/sql_server.h"
#include "serveradmin/tsql/quoting.h"

namespace vantorel::serveradmin {
namespace {

using tsql::L;
using tsql::Q;
using tsql::Q2;

constexpr const char* kEnd = "\r\n";
constexpr const char* kGo = "GO\r\n";

bool Has(int32_t script_type, int32_t bit) { return (script_type & bit) != 0; }

std::string Batch(const std::string& statement) { return statement + kEnd + kGo; }

// A drop guard on OBJECT_ID, which works on every server version.
std::string DropObject(const std::string& schema, const std::string& name, const char* type_code, const char* keyword) {
  return Batch("IF OBJECT_ID(" + L(Q2(schema, name)) + ", N'" + type_code + "') IS NOT NULL DROP " + keyword + " " +
               Q2(schema, name));
}

std::string Module(const std::optional<std::string>& definition, const std::string& what) {
  if (!definition) return "-- The definition of " + tsql::CommentText(what) + " is not readable (encrypted)." + kEnd;
  std::string text = *definition;
  if (text.empty() || text.back() != '\n') text += kEnd;
  return text + kGo;
}

std::string TypeText(const catalog::Column& c) {
  if (c.is_user_defined_type) return Q2(c.type_schema_name, c.type_name);
  const std::string& t = c.type_name;
  auto length = [&](int32_t divisor) {
    return c.max_length == -1 ? std::string("(max)") : "(" + std::to_string(c.max_length / divisor) + ")";
  };
  if (t == "varchar" || t == "char" || t == "varbinary" || t == "binary") return Q(t) + length(1);
  if (t == "nvarchar" || t == "nchar") return Q(t) + length(2);
  if (t == "decimal" || t == "numeric")
    return Q(t) + "(" + std::to_string(c.precision) + ", " + std::to_string(c.scale) + ")";
  if (t == "datetime2" || t == "time" || t == "datetimeoffset") return Q(t) + "(" + std::to_string(c.scale) + ")";
  return Q(t);
}

// `statement` + a password made from NEWID() when the script runs + `rest`, run through
// EXEC so the password is never written into the script.
std::string UnknownPasswordStatement(const std::string& statement, const std::string& rest = {}) {
  return std::string("DECLARE @password nvarchar(64);") + kEnd +
         "SET @password = CONVERT(nvarchar(36), NEWID()) + N'aA1!';" + kEnd + "EXEC (" + L(statement + "N'") +
         " + REPLACE(@password, N, N'') + " + L("'" + rest) + ");" + kEnd + kGo;
}

std::string Header(const std::string& kind, const std::string& name, int32_t script_type) {
  if (!Has(script_type, ScriptType::IncludeHeaders)) return {};
  return "/****** Object:  " + kind + " " + tsql::CommentText(name) + " ******/" + kEnd;
}

}  // namespace

std::string MinimalDatabaseScript(const catalog::Database& db, int32_t script_type) {
  std::string out = Header("Database", Q(db.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF DB_ID(" + L(db.name) + ") IS NOT NULL DROP DATABASE " + Q(db.name));
  if (Has(script_type, ScriptType::PrimaryObject)) out += Batch("CREATE DATABASE " + Q(db.name));
  return out;
}

std::string MinimalTableScript(const catalog::DatabaseContents& db, const catalog::Table& t, int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, t.object.schema_id);
  std::string out = Header("Table", Q2(schema, t.object.name), script_type);
  if (Has(script_type, ScriptType::Drops)) out += DropObject(schema, t.object.name, "U", "TABLE");
  if (!Has(script_type, ScriptType::PrimaryObject)) return out;
  out += "CREATE TABLE " + Q2(schema, t.object.name) + " (" + kEnd;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const catalog::Column& c = t.columns[i];
    out += '\t';
    out += Q(c.name);
    out += ' ';
    if (c.is_computed && c.computed_definition) {
      out += "AS " + *c.computed_definition;
    } else {
      out += TypeText(c);
      if (c.is_identity)
        out += " IDENTITY (" + c.identity_seed.value_or("1") + ", " + c.identity_increment.value_or("1") + ")";
      out += c.is_nullable ? " NULL" : " NOT NULL";
    }
    out += i + 1 < t.columns.size() ? "," : "";
    out += kEnd;
  }
  out += std::string(")") + kEnd + kGo;
  return out;
}

std::string MinimalViewScript(const catalog::DatabaseContents& db, const catalog::View& v, int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, v.object.schema_id);
  std::string out = Header("View", Q2(schema, v.object.name), script_type);
  if (Has(script_type, ScriptType::Drops)) out += DropObject(schema, v.object.name, "V", "VIEW");
  if (Has(script_type, ScriptType::PrimaryObject)) out += Module(v.module.definition, Q2(schema, v.object.name));
  return out;
}

std::string MinimalProcedureScript(const catalog::DatabaseContents& db, const catalog::Procedure& p,
                                   int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, p.object.schema_id);
  std::string out = Header("StoredProcedure", Q2(schema, p.object.name), script_type);
  if (Has(script_type, ScriptType::Drops)) out += DropObject(schema, p.object.name, "P", "PROCEDURE");
  if (Has(script_type, ScriptType::PrimaryObject)) out += Module(p.module.definition, Q2(schema, p.object.name));
  return out;
}

std::string MinimalFunctionScript(const catalog::DatabaseContents& db, const catalog::Function& f,
                                  int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, f.object.schema_id);
  std::string out = Header("UserDefinedFunction", Q2(schema, f.object.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF OBJECT_ID(" + L(Q2(schema, f.object.name)) + ") IS NOT NULL DROP FUNCTION " +
                 Q2(schema, f.object.name));
  if (Has(script_type, ScriptType::PrimaryObject)) out += Module(f.module.definition, Q2(schema, f.object.name));
  return out;
}

std::string MinimalRuleScript(const catalog::DatabaseContents& db, const catalog::RuleObject& r, int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, r.object.schema_id);
  std::string out = Header("Rule", Q2(schema, r.object.name), script_type);
  if (Has(script_type, ScriptType::Drops)) out += DropObject(schema, r.object.name, "R", "RULE");
  if (Has(script_type, ScriptType::PrimaryObject)) out += Module(r.module.definition, Q2(schema, r.object.name));
  return out;
}

std::string MinimalDefaultScript(const catalog::DatabaseContents& db, const catalog::DefaultObject& d,
                                 int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, d.object.schema_id);
  std::string out = Header("Default", Q2(schema, d.object.name), script_type);
  if (Has(script_type, ScriptType::Drops)) out += DropObject(schema, d.object.name, "D", "DEFAULT");
  if (Has(script_type, ScriptType::PrimaryObject)) out += Module(d.module.definition, Q2(schema, d.object.name));
  return out;
}

std::string MinimalUserScript(const catalog::DatabasePrincipal& u, int32_t script_type) {
  std::string out = Header("User", Q(u.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF DATABASE_PRINCIPAL_ID(" + L(u.name) + ") IS NOT NULL DROP USER " + Q(u.name));
  if (!Has(script_type, ScriptType::PrimaryObject)) return out;
  std::string create = "CREATE USER " + Q(u.name);
  if (u.login_name) {
    create += " FOR LOGIN " + Q(*u.login_name);
  } else if (u.type == "S") {
    create += " WITHOUT LOGIN";
  }
  if (u.default_schema_name) create += " WITH DEFAULT_SCHEMA = " + Q(*u.default_schema_name);
  return out + Batch(create);
}

std::string MinimalRoleScript(const catalog::DatabasePrincipal& r, int32_t script_type) {
  std::string out = Header(r.type == "A" ? "ApplicationRole" : "DatabaseRole", Q(r.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF DATABASE_PRINCIPAL_ID(" + L(r.name) + ") IS NOT NULL DROP " +
                 (r.type == "A" ? std::string("APPLICATION ROLE ") : std::string("ROLE ")) + Q(r.name));
  if (!Has(script_type, ScriptType::PrimaryObject)) return out;
  if (r.type == "A") {
    // The password of an application role cannot be read back: the role gets one that
    // nobody knows, made when the script runs, to be replaced with ALTER APPLICATION ROLE.
    return out + "-- The application role gets a password nobody knows; set it with ALTER APPLICATION ROLE." + kEnd +
           UnknownPasswordStatement("CREATE APPLICATION ROLE " + Q(r.name) + " WITH PASSWORD = ");
  }
  return out + Batch("CREATE ROLE " + Q(r.name));
}

std::string MinimalUserTypeScript(const catalog::DatabaseContents& db, const catalog::UserType& t,
                                  int32_t script_type) {
  const std::string schema = catalog::SchemaName(db, t.schema_id);
  std::string out = Header("UserDefinedDataType", Q2(schema, t.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF TYPE_ID(" + L(Q2(schema, t.name)) + ") IS NOT NULL DROP TYPE " + Q2(schema, t.name));
  if (!Has(script_type, ScriptType::PrimaryObject)) return out;
  if (t.is_table_type) {
    auto body = db.table_type_bodies.find(t.type_table_object_id.value_or(0));
    std::string create = "CREATE TYPE " + Q2(schema, t.name) + " AS TABLE (";
    if (body != db.table_type_bodies.end()) {
      for (size_t i = 0; i < body->second.columns.size(); ++i) {
        const auto& c = body->second.columns[i];
        create +=
            std::string(i == 0 ? "" : ", ") + Q(c.name) + " " + TypeText(c) + (c.is_nullable ? " NULL" : " NOT NULL");
      }
    }
    return out + Batch(create + ")");
  }
  catalog::Column shape;
  shape.type_name = t.base_type_name;
  shape.max_length = t.max_length;
  shape.precision = t.precision;
  shape.scale = t.scale;
  return out + Batch("CREATE TYPE " + Q2(schema, t.name) + " FROM " + TypeText(shape) +
                     (t.is_nullable ? " NULL" : " NOT NULL"));
}

std::string MinimalFulltextCatalogScript(const catalog::FulltextCatalog& c, int32_t script_type) {
  std::string out;
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF EXISTS (SELECT * FROM sys.fulltext_catalogs WHERE name = " + L(c.name) +
                 ") DROP FULLTEXT CATALOG " + Q(c.name));
  if (Has(script_type, ScriptType::PrimaryObject))
    out += "CREATE FULLTEXT CATALOG " + Q(c.name) + (c.is_default ? " AS DEFAULT" : "") + kEnd;
  return out;
}

std::string MinimalLoginScript(const catalog::ServerPrincipal& l, int32_t script_type) {
  std::string out = Header("Login", Q(l.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF SUSER_ID(" + L(l.name) + ") IS NOT NULL DROP LOGIN " + Q(l.name));
  if (!Has(script_type, ScriptType::PrimaryObject)) return out;
  if (l.type == "S") {
    std::string options;
    if (!l.sid.empty()) options += ", SID = " + tsql::Hex(l.sid);
    if (l.default_database_name) options += ", DEFAULT_DATABASE = " + Q(*l.default_database_name);
    if (l.password_hash)
      return out + Batch("CREATE LOGIN " + Q(l.name) + " WITH PASSWORD = " + tsql::Hex(*l.password_hash) + " HASHED" +
                         options);
    // Without the hash (not readable by the capturing login) the login gets a password
    // nobody knows, made when the script runs, and stays disabled until one is set.
    return out + "-- The password hash was not readable: the login gets a password nobody knows, disabled." + kEnd +
           UnknownPasswordStatement("CREATE LOGIN " + Q(l.name) + " WITH PASSWORD = ", options) +
           Batch("ALTER LOGIN " + Q(l.name) + " DISABLE");
  }
  return out + Batch("CREATE LOGIN " + Q(l.name) + " FROM WINDOWS");
}

std::string MinimalBackupDeviceScript(const catalog::BackupDevice& d, int32_t script_type) {
  std::string out = Header("BackupDevice", Q(d.name), script_type);
  if (Has(script_type, ScriptType::Drops))
    out += Batch("IF EXISTS (SELECT * FROM sys.backup_devices WHERE name = " + L(d.name) + ") EXEC sp_dropdevice " +
                 L(d.name));
  if (Has(script_type, ScriptType::PrimaryObject))
    out += Batch("EXEC sp_addumpdevice " + L(d.type == 5 ? "tape" : "disk") + ", " + L(d.name) + ", " +
                 L(d.physical_name.value_or("")));
  return out;
}

std::string MinimalOperatorsScript(const catalog::Agent& agent, int32_t script_type) {
  std::string out;
  for (const auto& [id, op] : agent.operators) {
    if (Has(script_type, ScriptType::PrimaryObject))
      out += Batch("EXEC msdb.dbo.sp_add_operator @name = " + L(op.name) + ", @enabled = " + (op.enabled ? "1" : "0") +
                   (op.email_address ? ", @email_address = " + L(*op.email_address) : std::string()));
  }
  return out;
}

std::string MinimalAlertsScript(const catalog::Agent& agent, int32_t script_type) {
  std::string out;
  for (const auto& [id, a] : agent.alerts) {
    if (Has(script_type, ScriptType::PrimaryObject))
      out +=
          Batch("EXEC msdb.dbo.sp_add_alert @name = " + L(a.name) + ", @message_id = " + std::to_string(a.message_id) +
                ", @severity = " + std::to_string(a.severity) + ", @enabled = " + (a.enabled ? "1" : "0"));
  }
  return out;
}

std::string MinimalJobsScript(const catalog::Agent& agent, int32_t script_type) {
  std::string out;
  for (const auto& [id, j] : agent.jobs) {
    if (!Has(script_type, ScriptType::PrimaryObject)) continue;
    out += Batch("EXEC msdb.dbo.sp_add_job @job_name = " + L(j.name) + ", @enabled = " + (j.enabled ? "1" : "0"));
    for (const auto& s : j.steps)
      out += Batch("EXEC msdb.dbo.sp_add_jobstep @job_name = " + L(j.name) +
                   ", @step_id = " + std::to_string(s.step_id) + ", @step_name = " + L(s.step_name) +
                   ", @subsystem = " + L(s.subsystem) + ", @command = " + L(s.command.value_or("")));
    out += Batch("EXEC msdb.dbo.sp_add_jobserver @job_name = " + L(j.name));
  }
  return out;
}

}  // namespace vantorel::serveradmin

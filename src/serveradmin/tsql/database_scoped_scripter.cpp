// What a database holds for itself from SQL Server 2016 on, written inside the database by
// its file: the database-scoped configuration that differs from the defaults, the
// database-scoped credentials (each secret an empty placeholder to fill in) and the
// external data sources, after the credentials they connect with.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "serveradmin/tsql/scripter_internal.h"
#include "serveradmin/tsql/secret_placeholder.h"

namespace vantorel::tsql {

namespace {

// SQL Server 2016's view does not say which value is the default (is_value_default came
// with 2017): these are the defaults ALTER DATABASE SCOPED CONFIGURATION's page gives for
// the settings 2016 has. A setting of a 2016 server not named here is written as it is.
struct KnownDefault {
  const char* name;
  const char* value;
};
constexpr KnownDefault k2016Defaults[] = {
    {"MAXDOP", "0"},
    {"LEGACY_CARDINALITY_ESTIMATION", "0"},
    {"PARAMETER_SNIFFING", "1"},
    {"QUERY_OPTIMIZER_HOTFIXES", "0"},
};

// The settings whose value is a number, not OFF or ON for 0 or 1.
bool TakesNumber(std::string_view name) {
  for (const char* n : {"MAXDOP", "PAUSED_RESUMABLE_INDEX_ABORT_DURATION_MINUTES", "DW_COMPATIBILITY_LEVEL"})
    if (name == n) return true;
  return false;
}

bool IsWord(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
  });
}

bool IsNumber(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && text.size() <= 10 &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool IsTextType(std::string_view type) {
  return type == "nvarchar" || type == "varchar" || type == "nchar" || type == "char";
}

// The value as ALTER DATABASE SCOPED CONFIGURATION takes it; empty where it cannot be said.
std::string ConfigurationValue(const catalog::ScopedConfiguration& c, const std::string& value) {
  const std::string type = c.value_type.value_or("");
  if (IsTextType(type)) return IsWord(value) ? value : L(value);  // WHEN_SUPPORTED; an endpoint's URL
  if (!IsNumber(value)) return "";
  if (TakesNumber(c.name)) return value;
  if (value == "0") return "OFF";
  if (value == "1") return "ON";
  return "";
}

// Whether a setting holds its default value; unknown (false) where the server does not say.
bool AtDefault(const DatabaseScripter::Context& x, const catalog::ScopedConfiguration& c) {
  if (c.is_value_default) return *c.is_value_default;
  if (x.major >= 14) return false;
  for (const KnownDefault& d : k2016Defaults)
    if (c.name == d.name) return c.value && *c.value == d.value;
  return false;
}

// Plain '...' (the form these statements' pages give) where the text is ASCII, N'...' where
// it is not, so that no character is lost.
std::string OptionText(std::string_view text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  if (!ascii) return L(text);
  std::string s = "'";
  for (char ch : text) {
    s += ch;
    if (ch == '\'') s += '\'';
  }
  return s + "'";
}

std::string CredentialExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.database_scoped_credentials WHERE name = {}", L(name));
}

constexpr const char* kMasterKeyMissing =
    "IF NOT EXISTS (SELECT * FROM sys.symmetric_keys WHERE name = N'##MS_DatabaseMasterKey##')";

// Whether a credential's identity is one that takes no secret: a managed identity of the
// Azure services.
bool TakesNoSecret(std::string_view identity) {
  if (identity.size() != std::strlen("Managed Identity")) return false;
  return std::equal(identity.begin(), identity.end(), "managed identity",
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

void Credential(const Options& o, ScriptBuilder& b, const catalog::ScopedCredential& c) {
  const std::string name = Q(c.name);
  if (o.headers) b.Comment("Database scoped credential " + CommentText(name));
  const std::string identity = c.credential_identity.value_or("");
  const std::string no_key = RaiseError(fmt::format(
      "Database scoped credential {} is not created: the database has no master key (CREATE MASTER KEY first).", name));
  if (TakesNoSecret(identity)) {
    b.Line(fmt::format("IF NOT EXISTS ({})", CredentialExists(c.name)));
    b.Line("BEGIN");
    b.Line(std::string("    ") + kMasterKeyMissing);
    b.Line("        " + no_key);
    b.Line("    ELSE");
    b.Line(fmt::format("        CREATE DATABASE SCOPED CREDENTIAL {} WITH IDENTITY = {};", name, L(identity)));
    b.Line("END");
    b.Go();
    return;
  }
  // CREATE DATABASE SCOPED CREDENTIAL takes its secret as a literal only: the statement is
  // made around the variable and run.
  SecretPlaceholder secret;
  secret.what = "the secret of database scoped credential " + name;
  secret.object = "database scoped credential " + name;
  secret.exists = CredentialExists(c.name);
  std::vector<std::string> statements = {kMasterKeyMissing, "    " + no_key, "ELSE", "BEGIN"};
  for (const std::string& line : RunWithSecret(
           fmt::format("CREATE DATABASE SCOPED CREDENTIAL {} WITH IDENTITY = {}, SECRET = ", name, L(identity)),
           secret.variable, ";"))
    statements.push_back("    " + line);
  statements.push_back("END");
  WriteWithSecret(b, secret, statements);
}

void DataSource(const Options& o, ScriptBuilder& b, const catalog::ExternalDataSource& d) {
  const std::string name = Q(d.name);
  if (o.headers) b.Comment("External data source " + CommentText(name));
  const std::string& type = d.type_desc;
  const bool typed = type == "HADOOP" || type == "BLOB_STORAGE" || type == "RDBMS" || type == "SHARD_MAP_MANAGER";
  if (!typed && type != "NONE") {
    b.Comment(fmt::format("External data source {} is of type {}, which the server makes itself: it is not scripted.",
                          CommentText(name), CommentText(type)));
    return;
  }
  const bool has_credential = d.credential_id && *d.credential_id != 0;
  if (has_credential && !d.credential_name) {
    b.Comment(
        fmt::format("External data source {} connects with a credential (id {}) that could not be read: it is "
                    "NOT scripted; create it by hand.",
                    CommentText(name), *d.credential_id));
    return;
  }
  std::vector<std::string> with;
  if (d.location) with.push_back("LOCATION = " + OptionText(*d.location));
  if (d.connection_options && !d.connection_options->empty())
    with.push_back("CONNECTION_OPTIONS = " + OptionText(*d.connection_options));
  if (has_credential) with.push_back("CREDENTIAL = " + Q(*d.credential_name));
  if (typed) with.push_back("TYPE = " + type);
  if (d.resource_manager_location)
    with.push_back("RESOURCE_MANAGER_LOCATION = " + OptionText(*d.resource_manager_location));
  if (d.database_name) with.push_back("DATABASE_NAME = " + OptionText(*d.database_name));
  if (d.shard_map_name) with.push_back("SHARD_MAP_NAME = " + OptionText(*d.shard_map_name));
  if (d.pushdown && *d.pushdown == "OFF") with.push_back("PUSHDOWN = OFF");  // ON is the default
  std::string options;
  for (const std::string& w : with) options += (options.empty() ? "" : ", ") + w;
  const std::string create = fmt::format("CREATE EXTERNAL DATA SOURCE {} WITH ({});", name, options);
  b.Line(fmt::format("IF NOT EXISTS (SELECT * FROM sys.external_data_sources WHERE name = {})", L(d.name)));
  if (!has_credential) {
    b.Line("    " + create);
    b.Go();
    return;
  }
  b.Line("BEGIN");
  b.Line(fmt::format("    IF NOT EXISTS ({})", CredentialExists(*d.credential_name)));
  b.Line("        " + RaiseError(fmt::format("External data source {} is not created: its credential {} does not exist "
                                             "(its batch above made nothing).",
                                             name, Q(*d.credential_name))));
  b.Line("    ELSE");
  b.Line("        " + create);
  b.Line("END");
  b.Go();
}

}  // namespace

void ScopedConfigurationSettings(const DatabaseScripter::Context& x, ScriptBuilder& b) {
  bool any = false;
  for (const catalog::ScopedConfiguration& c : x.c.scoped_configurations) {
    const bool primary = c.value && !AtDefault(x, c);
    if (!primary && !c.value_for_secondary) continue;
    if (!any && !b.BatchEmpty()) b.Go();
    if (!any)
      b.Comment("The database-scoped configuration that differs from the defaults (secondaries: where set apart):");
    any = true;
    if (!IsWord(c.name)) {
      b.Comment(fmt::format("The setting {} is not scripted: its name is not one a statement can hold.",
                            CommentText(L(c.name))));
      continue;
    }
    auto set = [&](const char* scope, const std::string& value) {
      const std::string shown = ConfigurationValue(c, value);
      if (shown.empty())
        b.Comment(fmt::format("{} = {} is not scripted: this program cannot tell how to write the value.", c.name,
                              CommentText(value)));
      else
        b.Line(fmt::format("ALTER DATABASE SCOPED CONFIGURATION {}SET {} = {};", scope, c.name, shown));
    };
    if (primary) set("", *c.value);
    if (c.value_for_secondary) set("FOR SECONDARY ", *c.value_for_secondary);
  }
  if (any) b.Go();
}

void ScopedCredentialsAndDataSources(const DatabaseScripter::Context& x, const Options& o, ScriptBuilder& b) {
  if (x.c.scoped_credentials.empty() && x.c.external_data_sources.empty()) return;
  if (!b.BatchEmpty()) b.Go();
  if (!x.c.scoped_credentials.empty()) {
    b.Comment("Database-scoped credentials are encrypted by the database master key, which no script can carry (its");
    b.Comment("password cannot be read): create it before this part runs, with");
    b.Comment("  CREATE MASTER KEY ENCRYPTION BY PASSWORD = N'...';");
    b.Go();
  }
  for (const catalog::ScopedCredential& c : x.c.scoped_credentials) Credential(o, b, c);
  for (const catalog::ExternalDataSource& d : x.c.external_data_sources) DataSource(o, b, d);
  if (!b.BatchEmpty()) b.Go();
}

}  // namespace vantorel::tsql

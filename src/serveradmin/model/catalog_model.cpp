#include "serveradmin/model/catalog_model.h"

namespace vantorel::catalog {

std::string SchemaName(const DatabaseContents& db, int32_t schema_id) {
  auto it = db.schemas.find(schema_id);
  return it == db.schemas.end() ? std::string() : it->second.name;
}

std::string DatabasePrincipalName(const DatabaseContents& db, int32_t principal_id) {
  auto it = db.principals.find(principal_id);
  return it == db.principals.end() ? std::string() : it->second.name;
}

const ServerPrincipal* FindLoginBySid(const Server& server, const Bytes& sid) {
  for (const auto& [id, p] : server.principals)
    if (p.type != "R" && p.sid == sid) return &p;
  return nullptr;
}

Unreadable WhyUnreadable(std::string_view state_desc, const std::optional<std::string>& mirroring_role_desc,
                         const std::optional<std::string>& ag_secondary_allow_connections_desc,
                         std::optional<bool> ag_is_primary) {
  if (mirroring_role_desc && *mirroring_role_desc == "MIRROR") return Unreadable::kMirror;
  if (state_desc == "RESTORING") return Unreadable::kRestoring;
  if (state_desc == "RECOVERING" || state_desc == "RECOVERY_PENDING" || state_desc == "EMERGENCY" ||
      state_desc == "COPYING" || state_desc == "OFFLINE_SECONDARY")
    return Unreadable::kNotOnline;
  // A secondary replica takes an ordinary connection only when it allows all of them.
  if (ag_secondary_allow_connections_desc && ag_is_primary && !*ag_is_primary &&
      *ag_secondary_allow_connections_desc != "ALL")
    return Unreadable::kNotReadableSecondary;
  return Unreadable::kReadable;
}

Unreadable WhyUnreadable(const Database& database) {
  return WhyUnreadable(database.state_desc, database.mirroring_role_desc, database.ag_secondary_allow_connections_desc,
                       database.ag_is_primary);
}

std::string UnreadableText(Unreadable why) {
  switch (why) {
    case Unreadable::kReadable:
      return "it can be read";
    case Unreadable::kRestoring:
      return "it is restoring";
    case Unreadable::kMirror:
      return "it is a database mirror";
    case Unreadable::kNotReadableSecondary:
      return "it is an availability group secondary that takes no ordinary connections";
    case Unreadable::kNotOnline:
      return "it is not online";
  }
  return "it cannot be opened";
}

const Database* FindDatabase(const Server& server, const std::string& name) {
  for (const auto& [id, db] : server.databases)
    if (db.name == name) return &db;
  return nullptr;
}

Database* FindDatabase(Server& server, const std::string& name) {
  for (auto& [id, db] : server.databases)
    if (db.name == name) return &db;
  return nullptr;
}

}  // namespace vantorel::catalog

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

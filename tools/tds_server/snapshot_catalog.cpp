#include "snapshot_catalog.h"

#include <algorithm>
#include <cctype>

#include "base/sha256.h"
#include "serveradmin/model/catalog_builder.h"

namespace vantorel::tds {

ServedCatalog CatalogFromSnapshot(const serveradmin::Snapshot& snapshot) {
  ServedCatalog c;
  c.server = snapshot.server;
  c.msdb = snapshot.msdb;
  c.databases = snapshot.databases;
  for (const auto& q : snapshot.queries) c.queries.emplace_back(q.sql, q.result);
  c.sysadmin = snapshot.connection.sysadmin;
  if (snapshot.connection.logins)
    for (const auto& l : *snapshot.connection.logins)
      if (l.sysadmin) {
        std::string key = l.login;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        c.login_sysadmin[key] = *l.sysadmin;
      }
  // Served like a server of its version: queries naming columns it lacks fail.
  c.documented = std::shared_ptr<const catalogdoc::DocumentedColumns>(&catalogdoc::DocumentedColumns::Default(),
                                                                      [](const catalogdoc::DocumentedColumns*) {});
  if (auto it = c.server.find("server_version"); it != c.server.end() && it->second.RowCount() == 1) {
    // Read as the program reads it: a service is checked against the newest release.
    const catalog::ServerIdentity id = catalog::ReadServerIdentity(c.server);
    c.major_version = id.feature_level;
    c.engine_edition = id.facts.engine_edition;
  }
  return c;
}

std::function<bool(const std::string&, const std::string&)> SnapshotLoginCheck(const serveradmin::Snapshot& snapshot) {
  if (!snapshot.connection.logins) return [](const std::string& user, const std::string&) { return !user.empty(); };
  auto logins = *snapshot.connection.logins;
  return [logins](const std::string& user, const std::string& password) {
    const std::string digest = Sha256Hex(password);
    auto lower = [](std::string s) {
      std::transform(s.begin(), s.end(), s.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      return s;
    };
    return std::any_of(logins.begin(), logins.end(), [&](const serveradmin::SnapshotLogin& l) {
      return lower(l.login) == lower(user) && l.password_sha256 == digest;
    });
  };
}

}  // namespace vantorel::tds

// The server's logins (not roles) by SID, made once for a build of the model: the builder
// names a database's owner, a user's login and a job's owner with it. Internal to the
// model.
#pragma once

#include <optional>
#include <string_view>
#include <unordered_map>

#include "serveradmin/model/catalog_model.h"

namespace vantorel::catalog {

struct SidHash {
  size_t operator()(const Bytes& b) const {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  }
};
using LoginsBySid = std::unordered_map<Bytes, const ServerPrincipal*, SidHash>;

inline LoginsBySid IndexLogins(const Server& server) {
  LoginsBySid index;
  for (const auto& [id, p] : server.principals)
    if (p.type != "R" && !p.sid.empty()) index.emplace(p.sid, &p);
  return index;
}

// The login with that SID, or nullptr (no SID, an empty one, or no such login).
inline const ServerPrincipal* LoginOf(const LoginsBySid& index, const std::optional<Bytes>& sid) {
  if (!sid || sid->empty()) return nullptr;
  auto it = index.find(*sid);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace vantorel::catalog

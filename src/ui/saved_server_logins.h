// The window's saved-server collection: server name -> the login stored for it.
//
// Keys are compared without regard to letter case, like the settings store they come
// from; adding a name that is already present (in any case) fails and leaves the first
// entry. The order of the entries is the order they were added in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel {

// Whether two server names are the same name regardless of letter case (Unicode case
// folding, so "SÖDER" and "söder" are one server).
bool SameServerName(std::string_view a, std::string_view b);

class ServerLogins {
 public:
  // The stored text of a trusted (Windows) connection.
  static constexpr const char* kTrustedMarker = "NTAuthentication";

  // False (and nothing changes) when the name is already present.
  bool Add(const std::string& server_name, const std::string& login);
  // The login stored for the name, if any.
  std::optional<std::string> Find(std::string_view server_name) const;
  bool Contains(std::string_view server_name) const { return Find(server_name).has_value(); }

  size_t size() const { return entries_.size(); }
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace vantorel

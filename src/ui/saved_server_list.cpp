#include "ui/saved_server_list.h"

#include "ui/scramble_login.h"

namespace vantorel {

void SaveServerInfo(ServerListStore& store, const std::string& server_name, const std::string& login) {
  store.Write(server_name, ScrambleLogin(server_name, login));
}

ServerListLoad LoadServerList(ServerListStore& store, std::unique_ptr<Application>& application,
                              const ApplicationFactory& create_application) {
  ServerListLoad result;
  try {
    for (const auto& entry : store.ReadAll()) {
      // Two keys naming one server (possible only in a store edited by hand): the
      // first one counts.
      if (!result.logins.Add(entry.server_name, ScrambleLogin(entry.server_name, entry.value))) continue;
      result.combo_entries.push_back(entry.server_name);
    }
  } catch (...) {
    // An unreadable store counts as a missing section.
  }
  try {
    if (!application && create_application) application = create_application();
    if (!application) return result;
    for (const ServerGroup& group : application->ServerGroups()) {
      for (const RegisteredServer& server : group.RegisteredServers) {
        const std::string login = server.UseTrustedConnection ? ServerLogins::kTrustedMarker : server.Login;
        // The stored entry wins over a registration of the same name in any case.
        if (!result.logins.Add(server.Name, login)) continue;
        try {
          SaveServerInfo(store, server.Name, login);
        } catch (...) {
        }
        result.combo_entries.push_back(server.Name);
      }
    }
  } catch (...) {
    // No Application object, or its groups cannot be read: the list holds what was read.
  }
  return result;
}

}  // namespace vantorel

#include "ui/saved_server_list.h"

#include "ui/ignored_failure.h"
#include "ui/saved_sign_in.h"
#include "ui/scramble_login.h"

namespace vantorel {

void SaveServerInfo(ServerListStore& store, const std::string& server_name, const std::string& login) {
  store.Write(server_name, ScrambleLogin(server_name, login));
}

void SaveSignIn(ServerListStore& store, const std::string& server_name, const SignIn& sign_in) {
  store.WriteSignIn(server_name, SignInSetting(sign_in));
}

SignIn LoadSignIn(const ServerListStore& store, const std::string& server_name) {
  return SignInFromSetting(store.ReadSignIn(server_name));
}

ServerListLoad LoadServerList(ServerListStore& store, std::unique_ptr<Application>& application,
                              const ApplicationFactory& create_application) {
  ServerListLoad result;
  // An unreadable store counts as a missing section.
  IgnoreFailure("reading the saved servers", [&] {
    for (const auto& entry : store.ReadAll()) {
      // Two keys naming one server (possible only in a store edited by hand): the
      // first one counts.
      if (!result.logins.Add(entry.server_name, ScrambleLogin(entry.server_name, entry.value))) continue;
      result.combo_entries.push_back(entry.server_name);
    }
  });
  // No Application object, or its groups cannot be read: the list holds what was read.
  IgnoreFailure("importing the registered servers", [&] {
    if (!application && create_application) application = create_application();
    if (!application) return;
    for (const ServerGroup& group : application->ServerGroups()) {
      for (const RegisteredServer& server : group.RegisteredServers) {
        const std::string login = server.UseTrustedConnection ? ServerLogins::kTrustedMarker : server.Login;
        // The stored entry wins over a registration of the same name in any case.
        if (!result.logins.Add(server.Name, login)) continue;
        IgnoreFailure("storing a registered server", [&] { SaveServerInfo(store, server.Name, login); });
        result.combo_entries.push_back(server.Name);
      }
    }
  });
  return result;
}

}  // namespace vantorel

// The saved server list: what `frmMain` remembers of the servers it connected to.
//
// `SaveServerInfo` stores a server with its scrambled login (never a password);
// `LoadServerList` rebuilds `ServerLogins` from the store and completes it with the
// servers registered in the server groups of the Application object, storing those
// it did not know yet. The window's `LoadServerInfo` and "Clean up" put the result
// into the server box; everything here is free of widgets.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serveradmin/sql_server.h"
#include "ui/saved_server_logins.h"
#include "ui/server_list_store.h"

namespace vantorel {

// Stores ScrambleLogin(server_name, login) under server_name.
void SaveServerInfo(ServerListStore& store, const std::string& server_name, const std::string& login);

// The Microsoft Entra sign-in the window last connected to the server with
// (ui/saved_sign_in.h): stored without any secret, or removed for a server signed in to
// otherwise; read back as no Entra sign-in when nothing (usable) is stored.
void SaveSignIn(ServerListStore& store, const std::string& server_name, const SignIn& sign_in);
SignIn LoadSignIn(const ServerListStore& store, const std::string& server_name);

struct ServerListLoad {
  ServerLogins logins;
  std::vector<std::string> combo_entries;  // the server box's list, in order
};

using ApplicationFactory = std::function<std::unique_ptr<Application>()>;

// The stored servers in the store's order, then the registered servers not stored yet
// (in group and registration order), each of which is stored with the login of its
// registration ("NTAuthentication" for a trusted one). `application` is created with
// `create_application` when it does not exist yet and kept for later calls. Failures of
// the Application object end the merge silently.
ServerListLoad LoadServerList(ServerListStore& store, std::unique_ptr<Application>& application,
                              const ApplicationFactory& create_application);

}  // namespace vantorel

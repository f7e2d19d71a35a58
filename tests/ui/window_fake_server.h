// An in-memory server for the window's tests and benchmark.
//
// Logins and their passwords, the sysadmin flag per login, databases with their kind,
// their users and their objects. `Fail(op, number, times)` makes the next `times`
// calls of an operation fail ("Connect", "IsSysadmin", "Databases.Next",
// "<db>.IsUser", "<db>.Name", "<db>.Script", "<db>.Tables.Next", "Logins.Next", ...);
// `calls` records them in order.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "serveradmin/sql_server.h"

namespace vantorel::testing {

class WindowFakeServer;

struct FakeServerState {
  // Login -> password. The trusted connection logs in as `trusted_login`.
  std::map<std::string, std::string> passwords;
  std::string trusted_login = "DOMAIN\\admin";
  std::set<std::string> sysadmins;
  // The offering the server reads as (a box server unless a test says otherwise), and the
  // logins that administer it where it is a service with no sysadmin.
  catalog::ServerIdentity identity;
  std::set<std::string> service_admins;
  struct Db {
    std::string name;
    bool system = false;
    std::set<std::string> users;                              // logins that are users of it
    std::map<std::string, std::vector<std::string>> objects;  // collection -> names
  };
  std::vector<Db> databases;
  std::vector<std::string> logins, devices;

  void Fail(const std::string& op, int32_t number, int times = 1);
  void Check(const std::string& op);
  int Count(const std::string& op) const;
  std::vector<std::string> calls;
  std::map<std::string, std::pair<int32_t, int>> faults;

  // What the last Connect was given.
  std::string connected_name, connected_login, connected_password, application_name;
  bool connected_trusted = false;
  SignIn connected_sign_in;  // a Microsoft Entra sign-in is accepted as `trusted_login`
  int connects = 0;
};

// A server object over shared state, so that a released and re-made connection
// object sees the same server.
std::shared_ptr<SQLServer> MakeWindowFakeServer(std::shared_ptr<FakeServerState> state);

// A server with `tables` tables in one user database "big" (the benchmark's database).
std::shared_ptr<FakeServerState> BigServerState(int tables);

}  // namespace vantorel::testing

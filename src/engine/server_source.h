// Where the engine and the unattended run take the server from.
//
// Normally the shared `ServerConnection()` and `CreatePackage2()` of the server
// administration layer; a test may put a server of its own in their place (an
// in-memory server with faults injected per operation).
#pragma once

#include <functional>
#include <memory>

#include "serveradmin/sql_server.h"

namespace vantorel {

std::shared_ptr<SQLServer> EngineServer();
void ReleaseEngineServer();
std::unique_ptr<Package2> NewPackage();

struct ServerSource {
  std::function<std::shared_ptr<SQLServer>()> connection;
  std::function<void()> release;
  std::function<std::unique_ptr<Package2>()> package;
};
// Tests: replaces the source (a default-constructed one: the server layer again).
void SetServerSourceForTesting(ServerSource source);

}  // namespace vantorel

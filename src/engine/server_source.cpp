#include "engine/server_source.h"

namespace vantorel {
namespace {
ServerSource& Source() {
  static ServerSource source;
  return source;
}
}  // namespace

std::shared_ptr<SQLServer> EngineServer() {
  if (Source().connection) return Source().connection();
  return ServerConnection();
}

void ReleaseEngineServer() {
  if (Source().release) {
    Source().release();
    return;
  }
  ReleaseServerConnection();
}

std::unique_ptr<Package2> NewPackage() {
  if (Source().package) return Source().package();
  return CreatePackage2();
}

void SetServerSourceForTesting(ServerSource source) { Source() = std::move(source); }

}  // namespace vantorel

// Placeholder until the backends land: every connection fails.
#include "base/error.h"
#include "serveradmin/sql_server.h"

namespace vantorel {
namespace {
BackendSettings& Settings() {
  static BackendSettings s;
  return s;
}
}  // namespace

std::shared_ptr<SQLServer> ServerConnection() { throw VError(err::kInvalidCall, "no backend"); }
void ReleaseServerConnection() {}
void ConfigureBackend(const BackendSettings& settings) { Settings() = settings; }
const BackendSettings& CurrentBackendSettings() { return Settings(); }
std::unique_ptr<Package2> CreatePackage2() { throw VError(err::kInvalidCall, "no backend"); }
std::unique_ptr<Application> CreateApplication() { throw VError(err::kInvalidCall, "no backend"); }

}  // namespace vantorel

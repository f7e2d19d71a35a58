// Application: the registered server groups of the machine, as the backend knows them.
#include "serveradmin/objects/backend.h"
#include "serveradmin/objects/layer_errors.h"

namespace vantorel {
namespace serveradmin {
namespace {

class ApplicationObject : public Application {
 public:
  std::vector<ServerGroup> ServerGroups() override {
    const BackendFactory& backend = CurrentBackend();
    if (!backend.server_groups) return {};
    return backend.server_groups();
  }
};

}  // namespace
}  // namespace serveradmin

std::unique_ptr<Application> CreateApplication() {
  serveradmin::RegisterLayerMessages();
  return std::make_unique<serveradmin::ApplicationObject>();
}

}  // namespace vantorel

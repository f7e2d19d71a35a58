// The server-level kinds: logins, backup devices and the Agent's operators, alerts and
// jobs. Placeholder bodies while the kinds are written: orders by id, empty texts.
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {

struct ServerScripter::Context {
  const catalog::Server& server;
  std::vector<int32_t> logins;
  std::vector<size_t> devices;
};
ServerScripter::ServerScripter(const catalog::Server& server) : ctx_(new Context{server, {}, {}}) {
  for (const auto& [id, p] : server.principals)
    if (p.type != "R") ctx_->logins.push_back(id);
  for (size_t i = 0; i < server.backup_devices.size(); ++i) ctx_->devices.push_back(i);
}
ServerScripter::~ServerScripter() = default;
const std::vector<int32_t>& ServerScripter::LoginOrder() const { return ctx_->logins; }
const std::vector<size_t>& ServerScripter::BackupDeviceOrder() const { return ctx_->devices; }
std::string ServerScripter::ScriptLogin(const catalog::ServerPrincipal&, int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptBackupDevice(const catalog::BackupDevice&, int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptOperators(int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptAlerts(int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptJobs(int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptOperator(const catalog::AgentOperator&, int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptAlert(const catalog::AgentAlert&, int32_t, int32_t) const { return {}; }
std::string ServerScripter::ScriptJob(const catalog::AgentJob&, int32_t, int32_t) const { return {}; }
int32_t ServerScripter::OperatorCount() const { return static_cast<int32_t>(ctx_->server.agent.operators.size()); }
int32_t ServerScripter::AlertCount() const { return static_cast<int32_t>(ctx_->server.agent.alerts.size()); }
int32_t ServerScripter::JobCount() const { return static_cast<int32_t>(ctx_->server.agent.jobs.size()); }

bool IsBuiltInLogin(const catalog::ServerPrincipal&) { return false; }

}  // namespace vantorel::tsql

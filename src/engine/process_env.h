// The program's own environment of a script run: the shared `ServerConnection` and
// `CreatePackage2` of the server layer, the process log, the machine's clock and file
// system. Unattended with no prompt; the window wraps it in its interactive mode.
#pragma once

#include "engine/run_env.h"

namespace vantorel {

class ProcessEnv : public RunEnv {
 public:
  std::shared_ptr<SQLServer> Server() override;
  void ReleaseServer() override;
  std::unique_ptr<Package2> NewPackage() override;
  ActivityLog& Log() override;
  SystemTime Now() override;
  std::error_code RemoveFile(const std::filesystem::path& path) override;
  bool Unattended() override { return true; }
  RecoveryPrompt* Prompt() override { return nullptr; }
};

}  // namespace vantorel

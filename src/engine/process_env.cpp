#include "engine/process_env.h"

#include "base/platform.h"

namespace vantorel {
namespace fs = std::filesystem;

std::shared_ptr<SQLServer> ProcessEnv::Server() { return ServerConnection(); }
void ProcessEnv::ReleaseServer() { ReleaseServerConnection(); }
std::unique_ptr<Package2> ProcessEnv::NewPackage() { return CreatePackage2(); }
ActivityLog& ProcessEnv::Log() { return ProcessLog(); }
SystemTime ProcessEnv::Now() { return SystemNow(); }

// Removes exactly this directory entry: no pattern, and a link is never followed.
std::error_code ProcessEnv::RemoveFile(const fs::path& path) { return RemoveFileEntry(path); }

}  // namespace vantorel

#include "engine/process_env.h"

namespace vantorel {
namespace fs = std::filesystem;

std::shared_ptr<SQLServer> ProcessEnv::Server() { return ServerConnection(); }
void ProcessEnv::ReleaseServer() { ReleaseServerConnection(); }
std::unique_ptr<Package2> ProcessEnv::NewPackage() { return CreatePackage2(); }
ActivityLog& ProcessEnv::Log() { return ProcessLog(); }
SystemTime ProcessEnv::Now() { return SystemNow(); }

std::error_code ProcessEnv::RemoveFile(const fs::path& path) {
  std::error_code ec;
  // Removes exactly this directory entry: no pattern, and a link is never followed.
  if (!fs::remove(path, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return ec;
}

}  // namespace vantorel

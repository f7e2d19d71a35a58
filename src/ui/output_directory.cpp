#include "ui/output_directory.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/platform.h"

namespace vantorel {
namespace {

// The directory without its trailing separator ("a/b/" names a, b; a root stays whole):
// with it, a file of that name would look like a missing directory.
std::filesystem::path WithoutTrailingSeparator(const std::string& dir) {
  std::filesystem::path path = ToPath(dir);
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

DirectoryState ProbeDirectory(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path path = WithoutTrailingSeparator(dir);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return DirectoryState::kMissing;
  if (ec) return DirectoryState::kNotWritable;  // cannot even be looked at
  if (!fs::is_directory(status)) return DirectoryState::kNotDirectory;
  // A subdirectory, unlike a file, is never opened over an existing one: a name that is
  // taken is simply tried again with another.
  std::mt19937_64 random(std::random_device{}() ^
                         static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path probe = path / ToPath(".vantorel-write-test-" + std::to_string(random()));
    if (fs::create_directory(probe, ec)) {
      fs::remove(probe, ec);
      return DirectoryState::kWritable;
    }
    if (ec) return DirectoryState::kNotWritable;
  }
  return DirectoryState::kNotWritable;
}

std::string CreateDirectoryWithParents(const std::string& dir) {
  const std::filesystem::path path = WithoutTrailingSeparator(dir);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return ec.message();
  // create_directories reports success for a path that exists, also when it is a file.
  if (!std::filesystem::is_directory(path, ec)) return "it is not a directory";
  return {};
}

}  // namespace vantorel

#include "ui/output_directory.h"

#include <filesystem>
#include <system_error>

#include "base/platform.h"

namespace vantorel {

std::string CreateDirectoryWithParents(const std::string& dir) {
  // Without its trailing separators ("a/b/" names a, b; a root stays whole).
  std::filesystem::path path = ToPath(dir);
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return ec.message();
  // create_directories reports success for a path that exists, also when it is a file.
  if (!std::filesystem::is_directory(path, ec)) return "it is not a directory";
  return {};
}

}  // namespace vantorel

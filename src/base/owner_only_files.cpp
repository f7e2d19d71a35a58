#include "base/owner_only_files.h"

#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace vantorel {

#if defined(_WIN32)
OwnerOnlyFileScope::OwnerOnlyFileScope() = default;
OwnerOnlyFileScope::~OwnerOnlyFileScope() = default;
void MakeOwnerOnlyDirectory(const std::filesystem::path&) {}
#else
OwnerOnlyFileScope::OwnerOnlyFileScope() : previous_(::umask(S_IRWXG | S_IRWXO)) {}
OwnerOnlyFileScope::~OwnerOnlyFileScope() { ::umask(static_cast<mode_t>(previous_)); }

void MakeOwnerOnlyDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.empty() || std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) return;
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  ::mkdir(dir.c_str(), S_IRWXU);
}
#endif

}  // namespace vantorel

#include "base/platform.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vantorel {

bool EndsWithDirSeparator(std::string_view path) {
  if (path.empty()) return false;
#if defined(_WIN32)
  return path.back() == '\\' || path.back() == '/';
#else
  return path.back() == '/';
#endif
}

std::filesystem::path ToPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string FromPath(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool IsHiddenOrSystemFile(const std::filesystem::path& path) {
#if defined(_WIN32)
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return false;
  return (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
#endif
}

void RestrictToOwner(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
}

}  // namespace vantorel

namespace vantorel {
std::string RawCommandLineArguments() {
#if defined(_WIN32)
  const wchar_t* p = GetCommandLineW();
  // Skip the program's name: quoted, or up to the first blank.
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  if (*p == L' ' || *p == L'\t') ++p;
  return FromPath(std::filesystem::path(p));
#else
  return {};
#endif
}
}  // namespace vantorel

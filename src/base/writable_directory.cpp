#include "base/writable_directory.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace vantorel {

std::string DirectoryProblem(std::string_view dir) { return CheckDirectory(dir).problem; }

DirectoryCheck CheckDirectory(std::string_view dir) {
  namespace fs = std::filesystem;
  auto problem = [](DirectoryState state, std::string text) { return DirectoryCheck{state, std::move(text)}; };
  if (dir.empty()) return problem(DirectoryState::kMissing, "no directory was given");
  // Without its trailing separators, so that a file named like the directory is told
  // apart from a directory that is not there.
  while (dir.size() > 1 && EndsWithDirSeparator(dir) && !(dir.size() == 3 && dir[1] == ':')) dir.remove_suffix(1);
  const fs::path path = ToPath(dir);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return problem(DirectoryState::kMissing, "it does not exist");
  if (ec) return problem(DirectoryState::kUnreadable, "it cannot be read (" + ec.message() + ")");
  if (!fs::is_directory(status)) return problem(DirectoryState::kNotDirectory, "it is not a directory");
#if defined(_WIN32)
  // Windows answers for its access lists only by trying: a file that is gone when its
  // handle closes.
  fs::path probe = path / L".vantorel-write-check";
  probe += std::to_wstring(GetCurrentProcessId());
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS)
      return problem(DirectoryState::kNotWritable,
                     "it is not writable (" + std::system_category().message(error) + ")");
    return {};
  }
  CloseHandle(h);
#else
  if (::access(path.c_str(), W_OK | X_OK) != 0)
    return problem(DirectoryState::kNotWritable, std::string("it is not writable (") + std::strerror(errno) + ")");
#endif
  return {};
}

}  // namespace vantorel

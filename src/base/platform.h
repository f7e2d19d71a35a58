// The small platform layer: paths, directory separators, file attributes.
//
// Paths travel through the program as UTF-8 text; `ToPath` and `FromPath` convert at
// the file system's edge. Everything that differs between Windows and POSIX in file
// handling lives here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vantorel {

#if defined(_WIN32)
inline constexpr char kDirSeparator = '\\';
#else
inline constexpr char kDirSeparator = '/';
#endif

// True when the text ends with a directory separator of this platform ("\" or "/" on
// Windows, "/" on POSIX).
bool EndsWithDirSeparator(std::string_view path);

std::filesystem::path ToPath(std::string_view utf8);
std::string FromPath(const std::filesystem::path& path);

// A file the removal of old files must not touch: dot-files on POSIX, files with the
// hidden or system attribute on Windows.
bool IsHiddenOrSystemFile(const std::filesystem::path& path);

// A symbolic link, or on Windows any reparse point (junction, mount point, link), which
// is never followed. Windows' C++ library reports the target's status for a link, so the
// attribute is checked there.
bool IsLinkOrReparsePoint(const std::filesystem::path& path);

// Deletes exactly this directory entry: a link itself, never its target. A read-only
// file is deleted as on POSIX (on Windows its read-only flag is cleared first, and set
// again when the deletion fails).
std::error_code RemoveFileEntry(const std::filesystem::path& path);

// Restricts a file to its owner: mode 0600 on POSIX; on Windows a protected access list
// that grants the current user and the operating system (SYSTEM) full access and no one
// else anything, nothing inherited from the directory. The error when it cannot be done
// (a file system without permissions, for one).
std::error_code RestrictToOwner(const std::filesystem::path& path);

// Whether users other than its owner may read the file (a link followed): on POSIX a read
// bit of its group or of others; on Windows an entry of its access list that grants
// reading to an account or group other than the process's user, SYSTEM and the
// Administrators (or no access list at all). nullopt when the file's status or access
// list cannot be read (it is missing, or its directory is closed).
std::optional<bool> OthersMayRead(const std::filesystem::path& path);

// The value of an environment variable as UTF-8, or nullopt when it is not set. On
// Windows it is read wide: the narrow C runtime would give it in the ANSI code page,
// losing what that cannot hold.
std::optional<std::string> EnvironmentText(const char* name);

// Sets (or, with nullopt, removes) an environment variable of this process, given as UTF-8.
void SetEnvironmentText(const char* name, const std::optional<std::string>& value);

}  // namespace vantorel

namespace vantorel {
// Windows: the process's whole raw command line, the program's own name included, as
// UTF-8. Elsewhere: empty (the arguments arrive one by one).
std::string RawCommandLine();
}  // namespace vantorel

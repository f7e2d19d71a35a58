#include "base/platform.h"

#include <cstdlib>
#include <optional>
#include <vector>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include "base/owner_only_acl.h"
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

bool IsLinkOrReparsePoint(const std::filesystem::path& path) {
#if defined(_WIN32)
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
#endif
}

#if defined(_WIN32)
namespace {
// The portable condition of a Windows error of a file operation.
std::error_code FileError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_PATH_NOT_FOUND:
      return std::make_error_code(std::errc::not_a_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_WRITE_PROTECT:
      return std::make_error_code(std::errc::read_only_file_system);
    default:
      return std::make_error_code(std::errc::io_error);
  }
}

// Whether an access list lets anyone but the process's user, the operating system
// (SYSTEM) and the machine's administrators (who may take any file anyway) read the
// file: an entry granting reading to another account or group (Users, Everyone,
// Authenticated Users, another user), or no list at all. Entries that only pass on to
// new files inside a directory do not count.
std::optional<bool> AclLetsOthersRead(const std::filesystem::path& path) {
  const std::wstring name = path.wstring();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<bool> result;
  HANDLE token = nullptr;
  DWORD size = 0;
  std::vector<unsigned char> user;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    CloseHandle(token);
  }
  BYTE system[SECURITY_MAX_SID_SIZE], admins[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof system, admins_size = sizeof admins;
  if (!user.empty() && CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size) &&
      CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &admins_size)) {
    PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    bool others = dacl == nullptr;
    constexpr DWORD kReading = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !others; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace)) continue;
      const auto* header = static_cast<ACE_HEADER*>(ace);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
      const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if ((allowed->Mask & kReading) == 0) continue;
      PSID sid = const_cast<DWORD*>(&allowed->SidStart);
      if (!EqualSid(sid, self) && !EqualSid(sid, system) && !EqualSid(sid, admins)) others = true;
    }
    result = others;
  }
  LocalFree(descriptor);
  return result;
}
}  // namespace
#endif

std::error_code RemoveFileEntry(const std::filesystem::path& path) {
#if defined(_WIN32)
  if (DeleteFileW(path.c_str())) return {};
  DWORD error = GetLastError();
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (error == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0) {
    if (SetFileAttributesW(path.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) {
      if (DeleteFileW(path.c_str())) return {};
      error = GetLastError();
      SetFileAttributesW(path.c_str(), attrs);
    }
  }
  return FileError(error);
#else
  std::error_code ec;
  if (!std::filesystem::remove(path, ec) && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return ec;
#endif
}

std::error_code RestrictToOwner(const std::filesystem::path& path) {
#if defined(_WIN32)
  OwnerOnlyAcl acl;
  if (!acl.Valid()) return FileError(GetLastError());
  std::wstring name = path.wstring();
  // Protected: the directory's inheritable entries (Users, Everyone) no longer apply.
  const DWORD error = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, acl.Acl(), nullptr);
  return error == ERROR_SUCCESS ? std::error_code() : FileError(error);
#else
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  return ec;
#endif
}

std::optional<bool> OthersMayRead(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) return std::nullopt;
#if defined(_WIN32)
  return AclLetsOthersRead(path);
#else
  using std::filesystem::perms;
  return (st.permissions() & (perms::group_read | perms::others_read)) != perms::none;
#endif
}

std::optional<std::string> EnvironmentText(const char* name) {
#if defined(_WIN32)
  const std::filesystem::path wide_name = ToPath(name);
  std::wstring value(64, L'\0');
  while (true) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return FromPath(std::filesystem::path(value));
    }
    value.assign(n, L'\0');  // n is the size needed, the terminator included
  }
#else
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
#endif
}

void SetEnvironmentText(const char* name, const std::optional<std::string>& value) {
#if defined(_WIN32)
  // Both the process's block (read above) and the C runtime's copy.
  const std::filesystem::path wide_name = ToPath(name);
  const std::filesystem::path wide_value = ToPath(value.value_or(""));
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
  _wputenv_s(wide_name.c_str(), value ? wide_value.c_str() : L"");
  if (value && value->empty()) SetEnvironmentVariableW(wide_name.c_str(), L"");
#else
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace vantorel

namespace vantorel {
std::string RawCommandLine() {
#if defined(_WIN32)
  return FromPath(std::filesystem::path(GetCommandLineW()));
#else
  return {};
#endif
}
}  // namespace vantorel

// Whether a file is readable by its owner only, as the program restricts the files that
// hold secrets: mode 0600 on POSIX, on Windows a protected access list granting only
// the current user and SYSTEM.
#pragma once

#include <filesystem>
#include <string>

#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on
#include <vector>
#endif

namespace vantorel::testing {

// False under wine, which accepts an access list and keeps none: there the checks of
// who may read a file cannot be made (they are made on Linux and on Windows itself).
inline bool AccessListsAreKept() {
#if defined(_WIN32)
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
#else
  return true;
#endif
}

// Empty when the file is its owner's only; otherwise what is wrong with it.
inline std::string WhyNotOwnerOnly(const std::filesystem::path& path) {
#if defined(_WIN32)
  const std::wstring name = path.wstring();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return "its security information cannot be read";
  std::string why;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  if ((control & SE_DACL_PROTECTED) == 0) why += "its access list inherits the directory's; ";
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  BYTE system[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof system;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size);
  if (dacl == nullptr) {
    why += "it has no access list (everyone may open it); ";
  } else {
    bool user_granted = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace)) continue;
      const auto* header = static_cast<ACE_HEADER*>(ace);
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
      if (EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)) {
        user_granted = true;
      } else if (!EqualSid(sid, system)) {
        why += "another account is granted access; ";
      }
    }
    if (!user_granted) why += "its user is not granted access; ";
  }
  LocalFree(descriptor);
  return why;
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::perms perms = fs::status(path, ec).permissions();
  if (ec) return "its status cannot be read";
  if ((perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) return "group or others may use it";
  return {};
#endif
}

}  // namespace vantorel::testing

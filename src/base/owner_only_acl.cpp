#include "base/owner_only_acl.h"

#if defined(_WIN32)
#include <aclapi.h>

namespace vantorel {

OwnerOnlyAcl::OwnerOnlyAcl() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) {
    CloseHandle(token);
    return;
  }
  token_user_.resize(size);
  const BOOL got = GetTokenInformation(token, TokenUser, token_user_.data(), size, &size);
  CloseHandle(token);
  if (!got) return;
  PSID user = reinterpret_cast<TOKEN_USER*>(token_user_.data())->User.Sid;
  if (!IsValidSid(user)) return;

  // The operating system (SYSTEM) keeps its access too: backups and the like run as it.
  BYTE system[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof system;
  if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size)) return;

  const DWORD acl_size =
      sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(user) + GetLengthSid(system);
  acl_.resize((acl_size + sizeof(DWORD) - 1) / sizeof(DWORD) * sizeof(DWORD));
  PACL acl = reinterpret_cast<PACL>(acl_.data());
  if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION)) return;
  if (!AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user)) return;
  if (!AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system)) return;
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION)) return;
  if (!SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) return;
  // Protected: the directory's inheritable entries do not widen it.
  if (!SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) return;
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  valid_ = true;
}

}  // namespace vantorel
#endif

// Windows: the access list that lets the current user alone reach a file.
//
// Every output file is made with it from its first moment (`CreateFileW` with its
// security attributes), and `RestrictToOwner` puts it on an existing file. The list grants
// full control to the user of the process token and to the operating system (SYSTEM) and
// to no one else, and is protected: nothing is inherited from the directory. POSIX has
// mode 0600 for the same and does not use this header.
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <vector>

namespace vantorel {

class OwnerOnlyAcl {
 public:
  // Built from the process token's user; `Valid` tells whether that worked.
  OwnerOnlyAcl();
  OwnerOnlyAcl(const OwnerOnlyAcl&) = delete;
  OwnerOnlyAcl& operator=(const OwnerOnlyAcl&) = delete;

  bool Valid() const { return valid_; }
  // For CreateFileW and CreateDirectoryW; not inheritable by child processes.
  SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }
  PACL Acl() { return valid_ ? reinterpret_cast<PACL>(acl_.data()) : nullptr; }

 private:
  bool valid_ = false;
  std::vector<unsigned char> token_user_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace vantorel
#endif

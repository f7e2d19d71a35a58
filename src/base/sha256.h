// SHA-256 (FIPS 180-4): the digest a snapshot file holds in place of a password.
#pragma once

#include <string>
#include <string_view>

namespace vantorel::serveradmin {

// The digest of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vantorel::serveradmin

// SHA-256: the digest a snapshot file holds in place of a password.
//
// A thin wrapper over the system's cryptographic library (OpenSSL's libcrypto on Linux,
// Windows' CNG on Windows), so that the rest of the program names one function.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// The digest of the bytes as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vantorel

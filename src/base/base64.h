// Base64 (RFC 4648, standard alphabet, padded): how a snapshot file holds binary values.
//
// A thin wrapper over the system's library (OpenSSL's libcrypto on Linux, CryptoAPI on
// Windows). Decoding is strict whatever the library would forgive: the text is checked to
// be whole groups of four characters of the standard alphabet, padded only at its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

std::string EncodeBase64(std::string_view bytes);

// The bytes, or nullopt for text that is not padded base64 (whitespace is not allowed).
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace vantorel

// Base64 (RFC 4648, standard alphabet, padded): how a snapshot file holds binary values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantorel::serveradmin {

std::string EncodeBase64(std::string_view bytes);
// The bytes, or nullopt for text that is not padded base64 (whitespace is not allowed).
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace vantorel::serveradmin

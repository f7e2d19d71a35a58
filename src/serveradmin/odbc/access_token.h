// An access token for Microsoft Entra sign-in: read from where its `TokenSource` says
// (serveradmin/sign_in.h), checked, and laid out as the driver's pre-connect attribute.
//
// Microsoft's ODBC driver takes the token through SQL_COPT_SS_ACCESS_TOKEN (1256), set
// before the connection is made, as an ACCESSTOKEN: a 4-byte length, then that many
// bytes, which are the token's bytes each followed by a zero byte (the token is ASCII, so
// this is its UCS-2 form), without any terminator. There is no connection-string keyword
// for it.
//
// The token is a secret, as a password is: a file that other users may read is refused
// (as ssh refuses such a key), it is read fresh on every connection and never kept, no
// error text holds any of it, and the caller wipes the bytes once connected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "serveradmin/sign_in.h"

namespace vantorel::odbc {

inline constexpr int32_t kAccessTokenAttribute = 1256;  // SQL_COPT_SS_ACCESS_TOKEN
// A token is one line of printable text, some hundreds to a few thousand characters; a
// file far longer is not a token. Shorter than the fewest is no token either (the
// driver is known to fail badly on such a value instead of refusing it).
inline constexpr size_t kMostTokenBytes = 64 * 1024;
inline constexpr size_t kFewestTokenBytes = 32;

// Reads an environment variable (nullopt: not set).
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The token, blanks and line ends around it removed. Fails with kAccessTokenMissing (no
// variable, an empty one, a missing or unreadable file), kAccessTokenNotPrivate (a file
// that others may read; it is not read) or kAccessTokenMalformed (not one line of
// printable characters without blanks, or not of a token's length).
std::string ReadAccessToken(const TokenSource& source, const EnvironmentReader& environment);

// The ACCESSTOKEN bytes for `token`: its length in bytes of the expanded form, in the
// machine's byte order, then each byte of the token and a zero.
std::string AccessTokenAttribute(std::string_view token);

}  // namespace vantorel::odbc

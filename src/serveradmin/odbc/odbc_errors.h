// ODBC diagnostics as the program's error numbers.
//
// The first diagnostic record with a native error n gives 0x80040000 | n: the server's
// own errors (18456 login failed, 208 invalid object) and the driver's connection-level
// failures (FreeTDS numbers them 20002 and up) alike. A failure without a native number
// (data source not found, the driver manager's own errors, a lost link reported by
// SQLSTATE alone) is reported as native 17 (server does not exist or access denied), the
// number DBAs know from the classic client libraries. The texts of the numbers the layer
// knows are the layer's (serveradmin/objects/layer_errors.h); this file adds the drivers' own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::odbc {

struct Diagnostic {
  std::string sqlstate;
  int32_t native = 0;
  std::string message;
};

// Reads every diagnostic record of a handle (`type` is SQL_HANDLE_ENV/DBC/STMT).
std::vector<Diagnostic> ReadDiagnostics(short type, void* handle);

// The error number for a failed call's diagnostics.
int32_t ErrorNumberFor(const std::vector<Diagnostic>& diagnostics);

// Throws the VError for a failed call on `handle`; `what` names the call for the detail.
[[noreturn]] void ThrowFor(short type, void* handle, const char* what);

// Registers the layer's texts and those of the drivers' own numbers (idempotent).
void RegisterOdbcMessages();

inline constexpr int32_t kNoNativeFallback = 17;
// The driver's own number for settings it cannot use (FreeTDS: "local configuration
// error"); also given when a value cannot be written into the connection string safely.
inline constexpr int32_t kNotExpressibleNative = 20214;

// What the live backend refuses before anything is sent, in the layer's range of numbers
// (serveradmin/objects/layer_errors.h). Their texts say what to do; none holds a secret.
// Microsoft Entra sign-in asked of FreeTDS, which cannot do it.
inline constexpr int32_t kEntraNeedsMicrosoftDriver = static_cast<int32_t>(0x80045020u);
// VANTOREL_ODBC_ENCRYPT=off for a cloud service's connection.
inline constexpr int32_t kCloudEncryptionOff = static_cast<int32_t>(0x80045021u);
// The access token's variable is not set or empty, or its file cannot be read.
inline constexpr int32_t kAccessTokenMissing = static_cast<int32_t>(0x80045022u);
// The access token's file may be read by other users of the machine.
inline constexpr int32_t kAccessTokenNotPrivate = static_cast<int32_t>(0x80045023u);
// What was read is no access token (not one line of printable text, or far too long).
inline constexpr int32_t kAccessTokenMalformed = static_cast<int32_t>(0x80045024u);

}  // namespace vantorel::odbc

#include "serveradmin/odbc/odbc_errors.h"

#include <mutex>
#include <utility>

#include "serveradmin/odbc/odbc_headers.h"

#include "base/encoding.h"
#include "base/error.h"
#include "serveradmin/objects/layer_errors.h"

namespace vantorel::odbc {

std::vector<Diagnostic> ReadDiagnostics(short type, void* handle) {
  std::vector<Diagnostic> out;
  if (handle == nullptr) return out;
  for (SQLSMALLINT i = 1; i < 32; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[1024] = {};
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text,
                                        static_cast<SQLSMALLINT>(sizeof text / sizeof text[0]), &len);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    Diagnostic d;
    d.sqlstate = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(state), 5));
    d.native = native;
    const size_t n = std::min<size_t>(static_cast<size_t>(len < 0 ? 0 : len), 1023);
    d.message = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), n));
    out.push_back(std::move(d));
  }
  return out;
}

int32_t ErrorNumberFor(const std::vector<Diagnostic>& diagnostics) {
  // The driver's own timeout (a request or the login that ran out of time) is one
  // number, whatever native number the driver puts beside it.
  for (const Diagnostic& d : diagnostics)
    if (d.sqlstate == "HYT00" || d.sqlstate == "HYT01") return err::FromServerNative(serveradmin::kNativeTimeout);
  // The server's message comes first in FreeTDS and Microsoft's drivers alike; a record
  // of the 01xxx class is a warning that came along.
  for (const Diagnostic& d : diagnostics)
    if (d.native != 0 && d.sqlstate.rfind("01", 0) != 0) return err::FromServerNative(d.native);
  for (const Diagnostic& d : diagnostics)
    if (d.native != 0) return err::FromServerNative(d.native);
  return err::FromServerNative(kNoNativeFallback);
}

void ThrowFor(short type, void* handle, const char* what) {
  const std::vector<Diagnostic> diags = ReadDiagnostics(type, handle);
  std::string detail = what;
  for (const Diagnostic& d : diags) detail += " [" + d.sqlstate + "] (" + std::to_string(d.native) + ") " + d.message;
  throw VError(ErrorNumberFor(diags), detail);
}

void RegisterOdbcMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The layer's texts first (login failed, cannot reach, timeout, ...); then the numbers
    // only the drivers give.
    serveradmin::RegisterLayerMessages();
    const std::pair<int32_t, const char*> texts[] = {
        {916, "The server principal is not able to access the database under the current security context."},
        {942, "The database cannot be opened because it is offline."},
        {1222, "Lock request time out period exceeded."},
        {2812, "Could not find stored procedure."},
        {20002, "The connection to the server failed."},
        {20004, "Reading from the server failed."},
        {20006, "Writing to the server failed."},
        {20009, "The server is unavailable or does not exist."},
        {20017, "The server closed the connection unexpectedly."},
        {20047, "The connection to the server is lost."},
        {kNotExpressibleNative, "The connection settings cannot be used by the ODBC driver."},
    };
    for (const auto& [native, text] : texts) RegisterStandardMessage(err::FromServerNative(native), text);
    RegisterStandardMessage(kEntraNeedsMicrosoftDriver,
                            "Microsoft Entra sign-in needs Microsoft ODBC Driver 18 for SQL Server: the FreeTDS driver "
                            "cannot sign in with Microsoft Entra ID. Install Microsoft ODBC Driver 18 for SQL Server "
                            "(VANTOREL_ODBC_DRIVER names the driver to use).");
    RegisterStandardMessage(kCloudEncryptionOff,
                            "A connection to a cloud service is always encrypted: VANTOREL_ODBC_ENCRYPT=off is refused "
                            "for it.");
    RegisterStandardMessage(kAccessTokenMissing,
                            "The access token cannot be read: its environment variable is not set or is empty, or "
                            "its file cannot be read.");
    RegisterStandardMessage(kAccessTokenNotPrivate,
                            "The access token's file can be read by other users: make it readable by its owner only "
                            "(chmod 600; on Windows, an access list of its owner alone).");
    RegisterStandardMessage(kAccessTokenMalformed,
                            "The access token is not one: it must be the token alone, one line of printable text "
                            "(the access_token of an OAuth 2.0 response).");
  });
}

}  // namespace vantorel::odbc

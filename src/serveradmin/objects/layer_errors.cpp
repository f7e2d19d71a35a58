#include "serveradmin/objects/layer_errors.h"

#include <mutex>

namespace vantorel::serveradmin {

void RegisterLayerMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStandardMessage(kNotConnected, "The server object is not connected.");
    RegisterStandardMessage(kNoBackend, "No server backend is available in this build; use --snapshot=FILE.");
    RegisterStandardMessage(kSnapshotDamaged, "The snapshot file is damaged or is not a snapshot file.");
    RegisterStandardMessage(kSnapshotVersion,
                            "The snapshot file was written in a format version this program cannot read.");
    RegisterStandardMessage(kPackageNotLoaded, "The package has not been loaded.");
    RegisterStandardMessage(kQueryNotAnswered, "The snapshot holds no answer to this query.");
    RegisterStandardMessage(kDatabaseRestoring, "The database is restoring and cannot be read; it is passed over.");
    RegisterStandardMessage(kDatabaseMirror,
                            "The database is a database mirror and cannot be read; it is passed over.");
    RegisterStandardMessage(kDatabaseNotReadableSecondary,
                            "The database is an availability group secondary that takes no ordinary connections "
                            "and cannot be read; it is passed over.");
    RegisterStandardMessage(kDatabaseNotOnline, "The database is not online and cannot be read; it is passed over.");
    using err::FromServerNative;
    RegisterStandardMessage(FromServerNative(kNativeCannotReach), "The server does not exist or access was denied.");
    RegisterStandardMessage(FromServerNative(kNativeLoginFailed), "Login failed.");
    RegisterStandardMessage(FromServerNative(kNativeUntrustedDomain),
                            "Login failed: the login is from an untrusted domain.");
    RegisterStandardMessage(FromServerNative(kNativeLoginDisabled), "Login failed: the account is disabled.");
    RegisterStandardMessage(FromServerNative(kNativeCannotOpenDatabase),
                            "Cannot open the database requested by the login.");
    RegisterStandardMessage(FromServerNative(kNativeDatabaseMissing), "The database does not exist.");
    RegisterStandardMessage(FromServerNative(kNativePermissionDenied), "The permission was denied.");
    RegisterStandardMessage(FromServerNative(kNativeInvalidObject), "Invalid object name.");
    RegisterStandardMessage(FromServerNative(kNativeTimeout), "The server did not answer in time.");
  });
}

}  // namespace vantorel::serveradmin

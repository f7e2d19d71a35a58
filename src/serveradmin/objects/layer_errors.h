// The error numbers of the server administration layer and their standard texts.
//
// The server's own errors are 0x80040000 | native number (err::FromServerNative); the
// layer's own conditions use numbers from 0x80045000 up, next to 0x80045510 (object not
// found). `RegisterLayerMessages` adds the texts to the program's table once; every entry
// point of the layer calls it, so a number the layer throws always has its text.
#pragma once

#include <cstdint>

#include "base/error.h"

namespace vantorel::serveradmin {

inline constexpr int32_t kNotConnected = static_cast<int32_t>(0x80045001u);
inline constexpr int32_t kNoBackend = static_cast<int32_t>(0x80045002u);
inline constexpr int32_t kSnapshotDamaged = static_cast<int32_t>(0x80045003u);
inline constexpr int32_t kSnapshotVersion = static_cast<int32_t>(0x80045004u);
inline constexpr int32_t kPackageNotLoaded = static_cast<int32_t>(0x80045006u);
inline constexpr int32_t kQueryNotAnswered = static_cast<int32_t>(0x80045007u);
// A database the server lists but that cannot be opened for reading, by why.
inline constexpr int32_t kDatabaseRestoring = static_cast<int32_t>(0x80045008u);
inline constexpr int32_t kDatabaseMirror = static_cast<int32_t>(0x80045009u);
inline constexpr int32_t kDatabaseNotReadableSecondary = static_cast<int32_t>(0x8004500Au);
inline constexpr int32_t kDatabaseNotOnline = static_cast<int32_t>(0x8004500Bu);

// Common server errors (native numbers).
inline constexpr int32_t kNativeCannotReach = 17;         // server does not exist or access denied
inline constexpr int32_t kNativeLoginFailed = 18456;      // 0x80044818
inline constexpr int32_t kNativeUntrustedDomain = 18452;  // Windows login refused
inline constexpr int32_t kNativeLoginDisabled = 18470;
inline constexpr int32_t kNativeCannotOpenDatabase = 4060;
inline constexpr int32_t kNativeDatabaseMissing = 911;
inline constexpr int32_t kNativePermissionDenied = 229;
inline constexpr int32_t kNativeInvalidObject = 208;
inline constexpr int32_t kNativeTimeout = 20003;  // client-side timeout

void RegisterLayerMessages();

}  // namespace vantorel::serveradmin

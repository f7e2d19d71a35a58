// The two option words of a Script call: which parts of an object's T-SQL are written.
//
// `ScriptType` is the first word (drop guard, permissions, indexes, keys, headers, ...),
// `Script2Type` the second (Agent notifications, full-text, login SIDs). The scripter reads
// them (ScriptOptions, ServerOptions); the engine passes the two words it asks for, and the
// interface objects (serveradmin/sql_server.h) hand them through unchanged.
#pragma once

#include <cstdint>

namespace vantorel {

// Script type bits.
namespace ScriptType {
inline constexpr int32_t Drops = 0x1;
inline constexpr int32_t ObjectPermissions = 0x2;
inline constexpr int32_t PrimaryObject = 0x4;
inline constexpr int32_t ClusteredIndexes = 0x8;
inline constexpr int32_t Triggers = 0x10;
inline constexpr int32_t DatabasePermissions = 0x20;
inline constexpr int32_t Bindings = 0x80;
inline constexpr int32_t NonClusteredIndexes = 0x2000;
inline constexpr int32_t DRIIndexes = 0x10000;
inline constexpr int32_t IncludeHeaders = 0x20000;
inline constexpr int32_t OwnerQualify = 0x40000;
inline constexpr int32_t DRI_PrimaryKey = 0x10000000;
inline constexpr int32_t DRI_UniqueKeys = 0x04000000;
inline constexpr int32_t DRI_ForeignKeys = 0x02000000;
inline constexpr int32_t DRI_Checks = 0x01000000;
inline constexpr int32_t DRI_Defaults = 0x00800000;
inline constexpr int32_t DRI_Clustered = 0x00400000;
inline constexpr int32_t DRI_NonClustered = 0x08000000;
inline constexpr int32_t DRI_All = 0x1FC00000;
// The two words the program asks for.
inline constexpr int32_t Common = 0x60027;     // 393255
inline constexpr int32_t Tables = 0x1FC720BF;  // 533143743
}  // namespace ScriptType

// Second option word bits.
namespace Script2Type {
inline constexpr int32_t AgentNotify = 0x400;
inline constexpr int32_t FullTextIndex = 0x80000;
inline constexpr int32_t LoginSID = 0x100000;
inline constexpr int32_t FullTextCat = 0x200000;
}  // namespace Script2Type

}  // namespace vantorel

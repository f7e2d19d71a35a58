// Names for the codes that the catalog views give as numbers: the type of an index, the class
// of a securable, the ids of the principals and schemas every database has, and the like.
//
// The model keeps each code as the number the catalog row holds (that is what the snapshot
// stores and what a newer server may extend); code that acts on one compares it by name:
// `Is(ix.type, IndexType::kClustered)`, or `switch (CodeOf<SecurableClass>(p.class_))`.
#pragma once

#include <cstdint>

namespace vantorel::catalog {

template <typename Code>
constexpr bool Is(int32_t value, Code code) {
  return value == static_cast<int32_t>(code);
}

template <typename Code>
constexpr Code CodeOf(int32_t value) {
  return static_cast<Code>(value);
}

// sys.indexes.type.
enum class IndexType : int32_t {
  kHeap = 0,
  kClustered = 1,
  kNonclustered = 2,
  kXml = 3,
  kSpatial = 4,
  kClusteredColumnstore = 5,
  kNonclusteredColumnstore = 6,
  kNonclusteredHash = 7,
};

// sys.xml_indexes.xml_index_type (11+).
enum class XmlIndexType : int32_t {
  kPrimary = 0,
  kSecondary = 1,
  kSelective = 2,
  kSecondarySelective = 3,
};

// sys.indexes.index_id: 0 the heap, 1 the clustered index; the others are above.
inline constexpr int32_t kHeapIndexId = 0;
inline constexpr int32_t kClusteredIndexId = 1;

// sys.data_spaces.data_space_id of the PRIMARY filegroup.
inline constexpr int32_t kPrimaryFilegroupId = 1;

// The class of what a row is about, in sys.database_permissions, sys.extended_properties,
// sys.server_permissions and the referenced class of sys.sql_expression_dependencies.
enum class SecurableClass : int32_t {
  kDatabase = 0,
  kObjectOrColumn = 1,
  kParameter = 2,
  kSchema = 3,
  kDatabasePrincipal = 4,
  kAssembly = 5,
  kType = 6,
  kIndex = 7,  // extended properties only
  kXmlSchemaCollection = 10,
  kMessageType = 15,
  kServiceContract = 16,
  kService = 17,
  kRemoteServiceBinding = 18,
  kRoute = 19,
  kDataSpace = 20,  // a filegroup or a partition scheme
  kPartitionFunction = 21,
  kDatabaseFile = 22,
  kFulltextCatalog = 23,
  kPlanGuide = 27,
  kServer = 100,
  kServerPrincipal = 101,
  kEndpoint = 105,
  kAvailabilityGroup = 108,
};

// The database principals every database has, by principal_id; the schemas of the first
// four have the same ids (dbo, guest, INFORMATION_SCHEMA, sys).
enum class FixedPrincipal : int32_t {
  kPublic = 0,
  kDbo = 1,
  kGuest = 2,
  kInformationSchema = 3,
  kSys = 4,
};

constexpr int32_t IdOf(FixedPrincipal p) { return static_cast<int32_t>(p); }

// The fixed database roles (db_owner ... db_denydatawriter) and the schemas named for them.
inline constexpr int32_t kFirstFixedRoleId = 16384;
inline constexpr int32_t kLastFixedRoleId = 16393;

// Whether a schema is one that every database has (dbo, guest, INFORMATION_SCHEMA, sys and
// those of the fixed roles).
constexpr bool IsBuiltInSchema(int32_t schema_id) {
  return (schema_id >= static_cast<int32_t>(FixedPrincipal::kDbo) &&
          schema_id <= static_cast<int32_t>(FixedPrincipal::kSys)) ||
         (schema_id >= kFirstFixedRoleId && schema_id <= kLastFixedRoleId);
}

// Server principals every server has: the public role and the fixed server roles (sysadmin 3
// ... bulkadmin 10), by principal_id in sys.server_principals.
inline constexpr int32_t kPublicServerRoleId = 2;
inline constexpr int32_t kFirstFixedServerRoleId = 3;
inline constexpr int32_t kLastFixedServerRoleId = 10;

// sys.triggers.parent_class.
enum class TriggerParent : int32_t {
  kDatabase = 0,  // DDL
  kObject = 1,    // DML, on a table or view
};

// sys.database_files.type.
enum class FileType : int32_t {
  kRows = 0,
  kLog = 1,
  kFilestream = 2,
  kFulltext = 4,  // a full-text catalog file of before 2008
};

// sys.tables.temporal_type.
enum class TemporalType : int32_t {
  kNone = 0,
  kHistory = 1,
  kSystemVersioned = 2,
};

// sys.columns.generated_always_type.
enum class GeneratedAlwaysType : int32_t {
  kNone = 0,
  kRowStart = 1,
  kRowEnd = 2,
  kTransactionIdStart = 7,
  kTransactionIdEnd = 8,
  kSequenceNumberStart = 9,
  kSequenceNumberEnd = 10,
};

// sys.columns.graph_type (14+): the hidden columns of a graph table, and the pseudo-columns
// ($node_id, $edge_id, $from_id, $to_id) the server computes from them.
enum class GraphType : int32_t {
  kNone = 0,
  kGraphId = 1,
  kGraphIdComputed = 2,
  kFromId = 3,
  kFromObjId = 4,
  kFromIdComputed = 5,
  kToId = 6,
  kToObjId = 7,
  kToIdComputed = 8,
};

// sys.tables.history_retention_period_unit.
enum class RetentionUnit : int32_t {
  kInfinite = -1,
  kDay = 3,
  kWeek = 4,
  kMonth = 5,
  kYear = 6,
};

// sys.tables.ledger_type.
enum class LedgerType : int32_t {
  kNone = 0,
  kHistory = 1,
  kUpdatable = 2,
  kAppendOnly = 3,
};

// sys.foreign_keys.delete_referential_action and update_referential_action.
enum class ReferentialAction : int32_t {
  kNoAction = 0,
  kCascade = 1,
  kSetNull = 2,
  kSetDefault = 3,
};

// sys.database_principals.authentication_type.
enum class AuthenticationType : int32_t {
  kNone = 0,
  kInstance = 1,
  kDatabase = 2,  // a contained user with a password
  kWindows = 3,
  kExternal = 4,  // Microsoft Entra
};

// sys.databases.snapshot_isolation_state.
enum class SnapshotIsolation : int32_t {
  kOff = 0,
  kOn = 1,
  kTurningOff = 2,
  kTurningOn = 3,
};

// sys.databases.containment.
enum class Containment : int32_t {
  kNone = 0,
  kPartial = 1,
};

// msdb.dbo.syscategories.category_class and category_type.
enum class AgentCategoryClass : int32_t {
  kJob = 1,
  kAlert = 2,
  kOperator = 3,
};
enum class AgentCategoryType : int32_t {
  kLocal = 1,
  kMultiServer = 2,
  kNone = 3,
};

// sys.backup_devices.type.
enum class BackupDeviceType : int32_t {
  kDisk = 2,
  kTape = 5,
  kVirtual = 7,
  kUrl = 9,
};

}  // namespace vantorel::catalog

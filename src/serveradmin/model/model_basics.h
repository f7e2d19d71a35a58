// The pieces every part of the catalog model shares: bytes, permissions, role members,
// extended properties, module text and the columns every schema object has. Part of the
// catalog model (catalog_model.h holds its conventions).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serveradmin/model/interned_string.h"
#include "serveradmin/model/out_of_line.h"

namespace vantorel::catalog {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------
// Shared pieces.

// sys.database_permissions / sys.server_permissions.
struct Permission {
  int32_t class_ = 0;  // column `class`: 0 database, 1 object/column, 3 schema,
                       // 4 principal, 6 type, 10 XML schema collection, 23 full-text
                       // catalog, 24-26 keys/certificates; server: 100 server,
                       // 101 server principal, 105 endpoint, 108 availability group
  std::string class_desc;
  int32_t major_id = 0;  // object_id, schema_id, principal_id, ... by class
  int32_t minor_id = 0;  // column_id for a column permission, else 0
  int32_t grantee_principal_id = 0;
  int32_t grantor_principal_id = 0;
  std::string type;             // permission code, e.g. "SL"
  std::string permission_name;  // e.g. "SELECT"
  std::string state;            // "G" grant, "W" grant with grant option, "D" deny, "R" revoke
};

// sys.database_role_members / sys.server_role_members.
struct RoleMember {
  int32_t role_principal_id = 0;
  int32_t member_principal_id = 0;
};

// sys.extended_properties.
struct ExtendedProperty {
  int32_t class_ = 0;  // 1 object/column, 3 schema, 4 principal, 6 type, 7 index, ...
  int32_t major_id = 0;
  int32_t minor_id = 0;
  std::string name;
  std::optional<std::string> value;  // sql_variant rendered as text that converts back exactly
  // The value's type as declared ("datetime", "decimal(9, 2)", "varbinary(16)"); unknown
  // for rows read before it was (the value then written back as text).
  std::optional<std::string> value_type;
};

// sys.sql_modules for one object (view, procedure, function, trigger, rule, default).
struct Module {
  std::optional<std::string> definition;  // NULL: encrypted, or no VIEW DEFINITION
  bool uses_ansi_nulls = true;
  bool uses_quoted_identifier = true;
  bool is_schema_bound = false;
  bool is_encrypted = false;  // OBJECTPROPERTY(object_id, 'IsEncrypted')
  bool is_recompiled = false;
  bool null_on_null_input = false;
  std::optional<int32_t> execute_as_principal_id;  // NULL = caller; -2 = OWNER
  bool has_signature = false;                      // signed (ADD SIGNATURE; sys.crypt_properties class 1)
};

// The sys.objects columns every schema-scoped object has.
struct SchemaObject {
  int32_t object_id = 0;
  int32_t schema_id = 0;
  std::string name;
  std::string type;                     // "U", "V", "P", "FN", "IF", "TF", "TR", "R", "D", ...
  std::optional<int32_t> principal_id;  // owner when it differs from the schema owner
  int32_t parent_object_id = 0;
  bool is_ms_shipped = false;
  std::string create_date;
  std::string modify_date;
};

}  // namespace vantorel::catalog

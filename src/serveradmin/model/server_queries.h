// The server-level queries: the server's properties, its databases and their files,
// logins and server roles with their members and permissions, change tracking per
// database, backup devices. Read once per connection.
//
// Each column is declared here once with the model field it fills (catalog_columns.h);
// catalog_queries.cpp writes the select lists from these declarations and
// server_builder.cpp copies the rows into the `Server`. Internal to the model.
#pragma once

#include <optional>
#include <vector>

#include "serveradmin/model/catalog_columns.h"

namespace vantorel::catalog {

// The row of server_version: the major version, NULL when PARSENAME could not read it, and
// the facts the offering is told from (server_offering.h).
struct ServerVersionRow {
  std::optional<int32_t> major_version;
  std::optional<int32_t> engine_edition;
  bool has_rdsadmin = false;
  bool has_cloud_sql_root_role = false;
  bool reader_is_sysadmin = false;
};

struct ServerQueryDefs {
  QueryDef version, info, databases, files, principals, role_members, permissions, change_tracking, backup_devices;
  // Every query of the scope, in run order.
  std::vector<const QueryDef*> All() const {
    return {&version,      &info,        &databases,       &files,         &principals,
            &role_members, &permissions, &change_tracking, &backup_devices};
  }
};

const ServerQueryDefs& ServerQueries();

// The columns of sys.server_role_members and sys.database_role_members (alias m, into
// `RoleMember`).
std::vector<ColumnDef> RoleMemberColumns();
// The columns of sys.server_permissions and sys.database_permissions (into `Permission`).
std::vector<ColumnDef> PermissionColumns();

}  // namespace vantorel::catalog

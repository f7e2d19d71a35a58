// A snapshot file's contents as what the TDS test server serves: its catalog rows for
// the catalog responder, and its logins for the login check.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog_responder.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::tds {

ServedCatalog CatalogFromSnapshot(const serveradmin::Snapshot& snapshot);

// One table's rows of a snapshot, as the server serves them.
ServedTable ServedTableRows(std::shared_ptr<const serveradmin::SnapshotTableRows> rows);

// Accepts the SQL logins the snapshot declares (by the SHA-256 of the password), or any
// login when it declares none.
std::function<bool(const std::string&, const std::string&)> SnapshotLoginCheck(const serveradmin::Snapshot& snapshot);

}  // namespace vantorel::tds

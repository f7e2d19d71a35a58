// Capture: a server's catalog read through a catalog source and kept as a snapshot file.
//
// `CaptureCatalog` connects through the source and reads what a run could read: the
// server-level rows, msdb's Agent and package rows with every stored package version's
// bytes, and the batch of every database the login may use. A capture is whole or it is
// nothing: any read that fails (a dropped connection, a query error, a package's bytes)
// fails the capture, naming what could not be read. The result, written with
// `WriteCaptureFile`, is a snapshot that `--snapshot` scripts offline to the same files a
// live run writes: this is how a user hands over a real server's catalog.
//
// A capture holds what the catalog holds, the SQL logins' password hashes among it, so
// the file is made readable and writable by its owner only before anything is written
// into it. The connecting login's password is never stored: the snapshot accepts any SQL
// login.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "serveradmin/objects/backend.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::serveradmin {

using CaptureProgress = std::function<void(const std::string& line)>;

// The reference data a capture keeps: the rows of the tables `chosen` names (database,
// schema, table), each read in the order a data script writes them; a table of more than
// `max_rows` rows, or one whose rows no script could give, is passed over with a line of
// progress. Without `chosen`, no rows are read.
struct CaptureData {
  std::function<bool(const std::string& database, const std::string& schema, const std::string& table)> chosen;
  int64_t max_rows = 100000;
};

// Fails with the source's error when connecting or any read fails (the detail names what
// could not be read); the source is closed again in every case.
Snapshot CaptureCatalog(CatalogSource& source, const ConnectSettings& settings, const CaptureProgress& progress = {},
                        const CaptureData& data = {});

// Writes the snapshot as an `OutputFile`: a new owner-only file beside `path`, moved over
// it when whole (a link at `path` is replaced, never followed). Fails with the file
// error's number; `path` then keeps what it held.
void WriteCaptureFile(const std::filesystem::path& path, const Snapshot& snapshot);

// The whole capture with the backend the settings choose (MakeCatalogSource).
void CaptureToFile(const ConnectSettings& settings, const std::filesystem::path& path,
                   const CaptureProgress& progress = {}, const CaptureData& data = {});

}  // namespace vantorel::serveradmin

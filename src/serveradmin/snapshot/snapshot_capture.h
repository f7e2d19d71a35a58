// Capture: a server's catalog read through a catalog source and kept as a snapshot file.
//
// `CaptureCatalog` connects through the source and reads what a run could read: the
// server-level rows, msdb's Agent and package rows with every stored package version's
// bytes, and the batch of every database the login may use (a database that cannot be
// read is passed over and reported through `progress`). The result, written with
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

// Fails with the source's error when connecting or a server-level read fails; the source
// is closed again in every case.
Snapshot CaptureCatalog(CatalogSource& source, const ConnectSettings& settings, const CaptureProgress& progress = {});

// Writes the snapshot through a temporary file next to `path` (owner-only from the
// start), then moves it into place. Fails with the file error's number.
void WriteCaptureFile(const std::filesystem::path& path, const Snapshot& snapshot);

// The whole capture with the backend the settings choose (MakeCatalogSource).
void CaptureToFile(const ConnectSettings& settings, const std::filesystem::path& path,
                   const CaptureProgress& progress = {});

}  // namespace vantorel::serveradmin

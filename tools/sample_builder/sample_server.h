// The sample server: a small but realistic server whose snapshot ships as
// examples/sample-server.json (the program's demonstration and the tests' fixture).
//
// It has the four system databases and two user databases (pubs and Sales) that between
// them use every kind the scripts cover and the hard cases: several schemas, identity and
// computed columns, defaults and checks, composite and descending keys, filtered and
// included-column indexes, a foreign-key cycle and a self-reference, cascades, a disabled
// trigger, views on views, a schema-bound view, an encrypted procedure, rules and defaults
// bound to columns and to an alias type, a table type, SQL, Windows and login-less users,
// roles with members and an owner, an application role, a full-text catalog and index,
// permissions with a column grant and a DENY; at server level SQL logins with hash and SID,
// Windows logins, a disabled login, server-role members, disk and tape devices, operators,
// alerts with notifications, jobs with steps, flow and schedules, and two DTS packages
// (one with two versions, one whose bytes are not a compound file). Names with a space, a
// quote and a `]` are among them.
#pragma once

#include "serveradmin/snapshot/snapshot_file.h"

namespace vantorel::samples {

serveradmin::Snapshot BuildSampleServer();

// The passwords the sample's SQL logins are accepted with (the snapshot holds only their
// digests): sa is a sysadmin, app_user is not.
inline constexpr const char* kSampleSaPassword = "sample-sa";
inline constexpr const char* kSampleAppPassword = "sample-app";

}  // namespace vantorel::samples

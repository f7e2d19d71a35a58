// Which databases the Connect command lists, and the listing itself, below the widgets.
//
// A database is listed when the login is a sysadmin, or when the login is a user of it and
// it is not a system database: a sysadmin sees every database, also one whose user test
// failed; anybody else sees the user databases of which the login is a user. The window
// adds each listed name to its list box as it comes (`on_listed`), so the list grows while
// the work yields to the event queue after every database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "log/activity_log.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

// The outcome of asking whether the login is a user of a database.
enum class UserTest { kUser, kNotUser, kFailed };

// The rule above. `is_system` is asked only when its answer decides (never for a
// sysadmin, nor for a login that is no user); it may throw.
bool IsDatabaseListed(bool sysadmin, UserTest user, const std::function<bool()>& is_system);

// Logs "Fetching databases:", then for every database of the connected `server` in the
// collection's order: the user test with the login as read back, the sysadmin test, and
// when the rule lists it "- Found Database n: name" and `on_listed(name)`; then
// "n Databases found.". Returns n. A user test that fails (also for a login that cannot
// be read back) counts as failed; a database whose kind or name cannot be read is passed
// over with its error line (so that it is never asked again and again); a failure of the
// collection itself or of the count overflowing is thrown.
int16_t ListDatabases(SQLServer& server, ActivityLog& log, const std::function<void(const std::string&)>& on_listed);

}  // namespace vantorel

#include "ui/database_listing.h"

#include <memory>

#include "base/error.h"
#include "base/yield.h"
#include "engine/script_run.h"

namespace vantorel {

bool IsDatabaseListed(bool sysadmin, UserTest user, const std::function<bool()>& is_system) {
  if (sysadmin) return true;
  return user == UserTest::kUser && !is_system();
}

int16_t ListDatabases(SQLServer& server, ActivityLog& log, const std::function<void(const std::string&)>& on_listed) {
  log.Message("Fetching databases:");
  int16_t n = 0;
  std::unique_ptr<Enumerator<Database>> databases = server.Databases().Enumerate();
  while (std::shared_ptr<Database> db = databases->Next()) {
    UserTest user = UserTest::kFailed;
    try {
      user = db->IsUser(server.Login()) ? UserTest::kUser : UserTest::kNotUser;
    } catch (const std::exception&) {
      user = UserTest::kFailed;  // decided by the sysadmin test below
    }
    try {
      if (IsDatabaseListed(server.IsSysadmin(), user, [&] { return db->SystemObject(); })) {
        const std::string name = db->Name();
        if (n == INT16_MAX) throw VError(err::kOverflow);
        ++n;
        log.Message("- Found Database " + std::to_string(n) + ": " + name);
        on_listed(name);
      }
    } catch (const std::exception& e) {
      const int32_t number = ErrorNumberOf(e);
      if (number == err::kOverflow) throw;
      log.Message(ErrorLine(number));
    }
    YieldEvents();
  }
  log.Message(std::to_string(n) + " Databases found.");
  return n;
}

}  // namespace vantorel

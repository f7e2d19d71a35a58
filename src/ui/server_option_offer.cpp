#include "ui/server_option_offer.h"

#include <fmt/format.h>

namespace vantorel {

namespace {

struct OptionKind {
  ServerOptionBox box;
  bool catalog::OfferingTraits::*has;
  const char* what;  // as the reason names it
};

constexpr OptionKind kKinds[] = {
    {ServerOptionBox::kDtsPackages, &catalog::OfferingTraits::has_dts_packages, "DTS packages"},
    {ServerOptionBox::kOperatorsAndAlerts, &catalog::OfferingTraits::has_operators_and_alerts, "operators and alerts"},
    {ServerOptionBox::kJobs, &catalog::OfferingTraits::has_msdb, "SQL Agent jobs"},
    {ServerOptionBox::kLogins, &catalog::OfferingTraits::has_logins, "logins"},
    {ServerOptionBox::kBackupDevices, &catalog::OfferingTraits::has_backup_devices, "backup devices"},
};

}  // namespace

std::string WhyNotOffered(ServerOptionBox box, const catalog::OfferingTraits& service) {
  for (const OptionKind& k : kKinds)
    if (k.box == box) return service.*k.has ? std::string() : fmt::format("{} has no {}.", service.name, k.what);
  return {};
}

}  // namespace vantorel

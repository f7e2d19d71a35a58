// Which of the window's server-level options a connection offers. A login that may not
// script the server's objects is offered none (the frame is greyed, as it has always been);
// on a managed service each kind the service has none of (Azure SQL Database has no DTS
// packages, operators and alerts, jobs or backup devices) is greyed with the reason, and
// the others are offered as on a box server. What each service has is server_offering.h's.
#pragma once

#include <string>

#include "serveradmin/model/server_offering.h"

namespace vantorel {

// The boxes of the frame's server-level kinds (the whole instance's box is not one of them).
enum class ServerOptionBox { kDtsPackages, kOperatorsAndAlerts, kJobs, kLogins, kBackupDevices };

// Empty where the server has the kind; else why its box is greyed, for the box's tip and
// the log: "Azure SQL Database has no SQL Agent jobs."
std::string WhyNotOffered(ServerOptionBox box, const catalog::OfferingTraits& service);

}  // namespace vantorel

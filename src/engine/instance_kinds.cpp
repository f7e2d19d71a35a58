#include "engine/instance_kinds.h"

#include <stdexcept>

namespace vantorel {

namespace {

using Has = catalog::OfferingTraits;

const InstanceKindRow kRows[kInstanceKindCount] = {
    {InstanceKind::kConfiguration, "Generating script for the Server Configuration:", "Configuration Option",
     " Configuration Options scripted.", "Server Configuration", &Has::has_server_objects},
    {InstanceKind::kMessages, "Generating script for User-defined Messages:", "Message",
     " User-defined Messages scripted.", "User-defined Messages", &Has::has_server_objects},
    {InstanceKind::kCredentials, "Generating script for Credentials and Proxies:", "Credential",
     " Credentials and Proxies scripted.", "Credentials and Proxies", &Has::has_server_objects},
    {InstanceKind::kEndpoints, "Generating script for Endpoints:", "Endpoint", " Endpoints scripted.", "Endpoints",
     &Has::has_user_endpoints},
    {InstanceKind::kLinkedServers, "Generating script for Linked Servers:", "Linked Server",
     " Linked Servers scripted.", "Linked Servers", &Has::has_server_objects},
    {InstanceKind::kServerTriggers, "Generating script for Server Triggers:", "Server Trigger",
     " Server Triggers scripted.", "Server Triggers", &Has::has_server_triggers},
    {InstanceKind::kMail, "Generating script for Database Mail:", "Mail Account",
     " Database Mail Accounts and Profiles scripted.", "Database Mail", &Has::has_msdb},
    {InstanceKind::kResourceGovernor, "Generating script for Resource Governor:", "Resource Governor Object",
     " Resource Governor Objects scripted.", "Resource Governor", &Has::has_server_objects},
    {InstanceKind::kAudits, "Generating script for Audits:", "Server Audit", " Audits scripted.", "Audits",
     &Has::has_server_objects},
    {InstanceKind::kEventSessions, "Generating script for Extended Events Sessions:", "Event Session",
     " Event Sessions scripted.", "Extended Events Sessions", &Has::has_server_objects},
};

}  // namespace

const InstanceKindRow (&AllInstanceKindRows())[kInstanceKindCount] { return kRows; }

const InstanceKindRow& RowOf(InstanceKind kind) {
  for (const InstanceKindRow& row : kRows)
    if (row.kind == kind) return row;
  throw std::logic_error("an instance kind without its row");
}

const char* InstanceKindCaption(InstanceKind kind) {
  switch (kind) {
    case InstanceKind::kLinkedServers:
      return "Linked servers";
    case InstanceKind::kServerTriggers:
      return "Server triggers";
    case InstanceKind::kResourceGovernor:
      return "Resource Governor";
    case InstanceKind::kEventSessions:
      return "Event sessions";
    default:
      return InstanceKindName(kind);  // one word: Configuration, Messages, Mail, ...
  }
}

std::string InstanceFileSuffix(InstanceKind kind) { return std::string("_") + InstanceKindName(kind) + ".sql"; }

}  // namespace vantorel

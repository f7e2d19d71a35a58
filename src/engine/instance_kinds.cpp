#include "engine/instance_kinds.h"

#include <stdexcept>

namespace vantorel {

namespace {

const InstanceKindRow kRows[kInstanceKindCount] = {
    {InstanceKind::kConfiguration, "Generating script for the Server Configuration:", "Configuration Option",
     " Configuration Options scripted."},
    {InstanceKind::kMessages, "Generating script for User-defined Messages:", "Message",
     " User-defined Messages scripted."},
    {InstanceKind::kCredentials, "Generating script for Credentials and Proxies:", "Credential",
     " Credentials and Proxies scripted."},
    {InstanceKind::kEndpoints, "Generating script for Endpoints:", "Endpoint", " Endpoints scripted."},
    {InstanceKind::kLinkedServers, "Generating script for Linked Servers:", "Linked Server",
     " Linked Servers scripted."},
    {InstanceKind::kServerTriggers, "Generating script for Server Triggers:", "Server Trigger",
     " Server Triggers scripted."},
    {InstanceKind::kMail, "Generating script for Database Mail:", "Mail Account",
     " Database Mail Accounts and Profiles scripted."},
    {InstanceKind::kResourceGovernor, "Generating script for Resource Governor:", "Resource Governor Object",
     " Resource Governor Objects scripted."},
    {InstanceKind::kAudits, "Generating script for Audits:", "Server Audit", " Audits scripted."},
    {InstanceKind::kEventSessions, "Generating script for Extended Events Sessions:", "Event Session",
     " Event Sessions scripted."},
};

}  // namespace

const InstanceKindRow (&AllInstanceKindRows())[kInstanceKindCount] { return kRows; }

const InstanceKindRow& RowOf(InstanceKind kind) {
  for (const InstanceKindRow& row : kRows)
    if (row.kind == kind) return row;
  throw std::logic_error("an instance kind without its row");
}

std::string InstanceFileSuffix(InstanceKind kind) { return std::string("_") + InstanceKindName(kind) + ".sql"; }

}  // namespace vantorel

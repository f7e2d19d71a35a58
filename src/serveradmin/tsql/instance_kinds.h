// The kinds of server-level objects of the whole instance beyond the five a run has always
// scripted (DTS packages, operators and alerts, jobs, logins, backup devices): each is a
// file of its own when asked for (--instance). The order is the order a run writes them.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vantorel {

enum class InstanceKind {
  kConfiguration,     // sys.configurations: the options that differ from a new installation's
  kMessages,          // sys.messages from 50000: the user-defined messages
  kCredentials,       // sys.credentials and the Agent's proxies
  kEndpoints,         // sys.endpoints a user made, with their owners and CONNECT grants
  kLinkedServers,     // sys.servers where is_linked = 1, with their options and login mappings
  kServerTriggers,    // sys.server_triggers a user made: text, state, order
  kMail,              // Database Mail: accounts, profiles, their principals, parameters
  kResourceGovernor,  // Resource Governor's pools, workload groups, classifier function, settings
  kAudits,            // server audits and server audit specifications
  kEventSessions,     // Extended Events sessions other than the server's own
};

inline constexpr size_t kInstanceKindCount = 10;

inline constexpr std::array<InstanceKind, kInstanceKindCount> kAllInstanceKinds = {
    InstanceKind::kConfiguration, InstanceKind::kMessages,         InstanceKind::kCredentials,
    InstanceKind::kEndpoints,     InstanceKind::kLinkedServers,    InstanceKind::kServerTriggers,
    InstanceKind::kMail,          InstanceKind::kResourceGovernor, InstanceKind::kAudits,
    InstanceKind::kEventSessions};

// A set of kinds, one flag per kind in the order above.
using InstanceKindSet = std::array<bool, kInstanceKindCount>;

inline constexpr size_t Index(InstanceKind kind) { return static_cast<size_t>(kind); }

// The kind's name: its collection's (also in the fault names of snapshot files) and its
// file's ("<date>.<server>_<name>.sql").
inline constexpr const char* InstanceKindName(InstanceKind kind) {
  switch (kind) {
    case InstanceKind::kConfiguration:
      return "Configuration";
    case InstanceKind::kMessages:
      return "Messages";
    case InstanceKind::kCredentials:
      return "Credentials";
    case InstanceKind::kEndpoints:
      return "Endpoints";
    case InstanceKind::kLinkedServers:
      return "LinkedServers";
    case InstanceKind::kServerTriggers:
      return "ServerTriggers";
    case InstanceKind::kMail:
      return "Mail";
    case InstanceKind::kResourceGovernor:
      return "ResourceGovernor";
    case InstanceKind::kAudits:
      return "Audits";
    case InstanceKind::kEventSessions:
      return "EventSessions";
  }
  return "";
}

}  // namespace vantorel

namespace vantorel {

// The kind's word on the command line (--instance=configuration,messages,...): its name in
// lower case.
inline std::string InstanceKindWord(InstanceKind kind) {
  std::string word = InstanceKindName(kind);
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word;
}

}  // namespace vantorel

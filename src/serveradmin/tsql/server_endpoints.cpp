// Endpoints a user made (sys.endpoints from id 65536): CREATE ENDPOINT with its owner,
// state, TCP listener (port, address) and payload (database mirroring: role,
// authentication, encryption; Service Broker: the same and message forwarding; TSQL), then
// the CONNECT grants and denials on it, each once its grantee exists. An endpoint that
// exists already is kept: an availability group or a mirroring session may be using it.
// What the endpoint serves (availability groups, mirroring sessions) needs the cluster and
// the partners and is not made here; the file says so.
#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

std::string EndpointExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.endpoints WHERE name = {}", L(name));
}

// AUTHENTICATION = ... from connection_auth_desc ("NEGOTIATE", "CERTIFICATE, NTLM", ...);
// empty when it cannot be written.
std::string Authentication(const catalog::Endpoint& e) {
  if (!e.connection_auth_desc) return {};
  const std::string& d = *e.connection_auth_desc;
  const std::string cert = e.certificate_name ? "CERTIFICATE " + Q(*e.certificate_name) : std::string();
  auto windows = [](std::string_view kind) { return "WINDOWS " + std::string(kind); };
  struct Form {
    const char* desc;
    int order;  // 0 Windows only, 1 certificate only, 2 Windows then certificate, 3 certificate then Windows
    const char* windows;
  };
  static const Form kForms[] = {
      {"NTLM", 0, "NTLM"},
      {"KERBEROS", 0, "KERBEROS"},
      {"NEGOTIATE", 0, "NEGOTIATE"},
      {"CERTIFICATE", 1, ""},
      {"NTLM, CERTIFICATE", 2, "NTLM"},
      {"KERBEROS, CERTIFICATE", 2, "KERBEROS"},
      {"NEGOTIATE, CERTIFICATE", 2, "NEGOTIATE"},
      {"CERTIFICATE, NTLM", 3, "NTLM"},
      {"CERTIFICATE, KERBEROS", 3, "KERBEROS"},
      {"CERTIFICATE, NEGOTIATE", 3, "NEGOTIATE"},
  };
  for (const Form& f : kForms) {
    if (d != f.desc) continue;
    if (f.order != 0 && cert.empty()) return {};
    switch (f.order) {
      case 0:
        return "AUTHENTICATION = " + windows(f.windows);
      case 1:
        return "AUTHENTICATION = " + cert;
      case 2:
        return "AUTHENTICATION = " + windows(f.windows) + " " + cert;
      default:
        return "AUTHENTICATION = " + cert + " " + windows(f.windows);
    }
  }
  return {};
}

// ENCRYPTION = ... from encryption_algorithm_desc; empty when it cannot be written.
std::string Encryption(const catalog::Endpoint& e) {
  if (!e.encryption_algorithm_desc) return {};
  struct Form {
    const char* desc;
    const char* text;
  };
  static const Form kForms[] = {
      {"NONE", "DISABLED"},
      {"RC4", "REQUIRED ALGORITHM RC4"},
      {"AES", "REQUIRED ALGORITHM AES"},
      {"NONE, RC4", "SUPPORTED ALGORITHM RC4"},
      {"NONE, AES", "SUPPORTED ALGORITHM AES"},
      {"RC4, AES", "REQUIRED ALGORITHM RC4 AES"},
      {"AES, RC4", "REQUIRED ALGORITHM AES RC4"},
      {"NONE, RC4, AES", "SUPPORTED ALGORITHM RC4 AES"},
      {"NONE, AES, RC4", "SUPPORTED ALGORITHM AES RC4"},
  };
  for (const Form& f : kForms)
    if (*e.encryption_algorithm_desc == f.desc) return std::string("ENCRYPTION = ") + f.text;
  return {};
}

bool IsPlainWord(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
  return true;
}

// The listener's address: every address, an IPv4 one as it stands, an IPv6 one quoted.
std::string ListenerIp(const catalog::Endpoint& e) {
  if (!e.ip_address || e.ip_address->empty()) return "ALL";
  for (char c : *e.ip_address)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':'))
      return {};
  if (e.ip_address->find(':') != std::string::npos) return "(\"" + *e.ip_address + "\")";
  return "(" + *e.ip_address + ")";
}

// The CREATE ENDPOINT, or a comment saying why there is none.
void WriteCreate(ScriptBuilder& b, const ServerScripter::Context& ctx, const catalog::Endpoint& e) {
  auto cannot = [&](const std::string& why) {
    b.Comment(fmt::format("Endpoint {} {}: create it by hand with CREATE ENDPOINT.", CommentText(Q(e.name)), why));
  };
  if (e.protocol_desc != "TCP") return cannot("listens on " + CommentText(e.protocol_desc) + ", not TCP");
  if (!e.port) return cannot("has no port that could be read");
  const std::string ip = ListenerIp(e);
  if (ip.empty()) return cannot("listens on an address that cannot be written");
  if (!IsPlainWord(e.state_desc)) return cannot("is in a state that cannot be written");
  std::string payload;
  std::vector<std::string> parts;
  if (e.type_desc == "TSQL") {
    payload = "TSQL";
  } else if (e.type_desc == "DATABASE_MIRRORING" || e.type_desc == "SERVICE_BROKER") {
    payload = e.type_desc;
    const std::string auth = Authentication(e);
    if (auth.empty()) return cannot("has an authentication that cannot be written");
    parts.push_back(auth);
    const std::string enc = Encryption(e);
    if (enc.empty()) return cannot("has an encryption that cannot be written");
    parts.push_back(enc);
    if (e.type_desc == "DATABASE_MIRRORING") {
      if (!e.role_desc || !IsPlainWord(*e.role_desc)) return cannot("has a role that cannot be read");
      parts.insert(parts.begin(), "ROLE = " + *e.role_desc);
    } else {
      if (e.is_message_forwarding_enabled)
        parts.push_back(std::string("MESSAGE_FORWARDING = ") +
                        (*e.is_message_forwarding_enabled ? "ENABLED" : "DISABLED"));
      if (e.message_forwarding_size)
        parts.push_back(fmt::format("MESSAGE_FORWARD_SIZE = {}", *e.message_forwarding_size));
    }
  } else {
    return cannot("serves " + CommentText(e.type_desc) + ", which this script cannot make");
  }
  if (e.certificate_name)
    b.Comment(fmt::format("Certificate {} must be in master first (with its private key, restored from a backup).",
                          CommentText(Q(*e.certificate_name))));
  if (e.type_desc == "DATABASE_MIRRORING")
    b.Comment(
        "The availability groups and mirroring sessions that use it need the cluster and their partners: "
        "they are not made here.");
  const std::string owner = e.principal_id ? ctx.PrincipalName(*e.principal_id) : std::string();
  b.Line(fmt::format("IF NOT EXISTS ({})", EndpointExists(e.name)));
  b.Line(fmt::format("    CREATE ENDPOINT {}", Q(e.name)));
  if (!owner.empty()) b.Line(fmt::format("        AUTHORIZATION {}", Q(owner)));
  b.Line(fmt::format("        STATE = {}", e.state_desc));
  b.Line(fmt::format("        AS TCP (LISTENER_PORT = {}, LISTENER_IP = {})", *e.port, ip));
  std::string list;
  for (const auto& p : parts) list += (list.empty() ? "" : ", ") + p;
  b.Line(fmt::format("        FOR {} ({});", payload, list));
  b.Line("ELSE");
  b.Line(fmt::format("    PRINT {};", L("Endpoint " + Q(e.name) + " exists already: it is kept as it is.")));
  b.Go();
}

std::string ScriptEndpoint(const ServerScripter::Context& ctx, const catalog::Endpoint& e, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Endpoint", e.name);
  if (o.primary) WriteCreate(b, ctx, e);
  if (o.object_permissions) {
    auto it = ctx.endpoint_permissions.find(e.endpoint_id);
    if (it != ctx.endpoint_permissions.end()) {
      std::vector<const catalog::Permission*> list = it->second;
      std::stable_sort(list.begin(), list.end(), [&ctx](const catalog::Permission* a, const catalog::Permission* c) {
        return std::make_tuple(std::string_view(a->permission_name), std::string_view(a->state),
                               ctx.PrincipalName(a->grantee_principal_id)) <
               std::make_tuple(std::string_view(c->permission_name), std::string_view(c->state),
                               ctx.PrincipalName(c->grantee_principal_id));
      });
      for (const auto* p : list) {
        const std::string line = ServerPermissionLine(ctx, *p);
        if (line.rfind("--", 0) == 0) {
          b.Line(line);
          continue;
        }
        const std::string grantee = ctx.PrincipalName(p->grantee_principal_id);
        b.Line(fmt::format("IF EXISTS ({}) AND EXISTS (SELECT * FROM sys.server_principals WHERE name = {})",
                           EndpointExists(e.name), L(grantee)));
        b.Line("    " + line);
      }
      b.Go();
    }
  }
  return b.Finish();
}

}  // namespace

InstanceKindScript EndpointsKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  std::vector<const catalog::Endpoint*> endpoints;
  for (const auto& e : ctx.server.instance.endpoints)
    if (e.endpoint_id >= catalog::kFirstUserEndpointId) endpoints.push_back(&e);
  std::stable_sort(endpoints.begin(), endpoints.end(),
                   [](const catalog::Endpoint* a, const catalog::Endpoint* b) { return a->name < b->name; });
  for (const auto* e : endpoints) k.objects.push_back({"Endpoint", e->name});
  const bool any = !endpoints.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "Endpoints", "the Logins file",
                        "an endpoint's owner and the logins granted CONNECT on it are made by the Logins file.");
  };
  k.script = [&ctx, endpoints](size_t i, const ServerOptions& o) { return ScriptEndpoint(ctx, *endpoints.at(i), o); };
  return k;
}

}  // namespace vantorel::tsql

// Extended Events sessions other than the server's own (system_health, AlwaysOn_health,
// telemetry_xevents): CREATE EVENT SESSION with every event (its fields, actions and
// filter), every target with its fields, and the session's options; a session that runs
// at startup is then started (STATE = START) where it is not running. A session that
// exists already is kept as it is. What cannot be written (a name or value of an unknown
// form) is a comment, and then the session is not created by this script.
#include <algorithm>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

bool IsBuiltInSession(std::string_view name) {
  return name == "system_health" || name == "AlwaysOn_health" || name == "telemetry_xevents";
}

bool IsPlainName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+')) return false;
  return true;
}

std::string SessionExists(std::string_view name) {
  return fmt::format("SELECT * FROM sys.server_event_sessions WHERE name = {}", L(name));
}

// "name = value" of a field, or empty when its value cannot be written.
std::string FieldText(const catalog::EventSessionField& f) {
  if (!IsPlainName(f.name) || !f.value || !f.base_type) return {};
  const std::string& t = *f.base_type;
  if (t == "nvarchar" || t == "varchar" || t == "nchar" || t == "char") return f.name + " = " + L(*f.value);
  static const char* const kNumbers[] = {"int",     "bigint",  "smallint", "tinyint", "bit",
                                         "decimal", "numeric", "float",    "real"};
  for (const char* n : kNumbers)
    if (t == n && IsNumber(*f.value)) return f.name + " = (" + *f.value + ")";
  return {};
}

struct SessionParts {
  std::vector<const catalog::EventSessionEvent*> events;
  std::vector<const catalog::EventSessionTarget*> targets;
  std::map<int32_t, std::vector<const catalog::EventSessionAction*>> actions;  // by event_id
  std::map<int32_t, std::vector<const catalog::EventSessionField*>> fields;    // by object_id
};

std::string Options(const catalog::EventSession& s) {
  std::vector<std::string> o;
  if (s.max_memory) o.push_back(fmt::format("MAX_MEMORY = {} KB", *s.max_memory));
  if (s.event_retention_mode_desc && IsPlainName(*s.event_retention_mode_desc))
    o.push_back("EVENT_RETENTION_MODE = " + *s.event_retention_mode_desc);
  // The catalog holds milliseconds, the statement takes whole seconds (a part of one
  // rounded up, never down to 0, which would mean INFINITE); -1 and 0 are INFINITE.
  if (s.max_dispatch_latency) {
    const int64_t ms = *s.max_dispatch_latency;
    o.push_back(ms <= 0 ? std::string("MAX_DISPATCH_LATENCY = INFINITE")
                        : fmt::format("MAX_DISPATCH_LATENCY = {} SECONDS", (ms + 999) / 1000));
  }
  if (s.max_event_size) o.push_back(fmt::format("MAX_EVENT_SIZE = {} KB", *s.max_event_size));
  if (s.memory_partition_mode_desc && IsPlainName(*s.memory_partition_mode_desc))
    o.push_back("MEMORY_PARTITION_MODE = " + *s.memory_partition_mode_desc);
  o.push_back(std::string("TRACK_CAUSALITY = ") + (s.track_causality ? "ON" : "OFF"));
  o.push_back(std::string("STARTUP_STATE = ") + (s.startup_state ? "ON" : "OFF"));
  std::string list;
  for (const auto& p : o) list += (list.empty() ? "" : ", ") + p;
  return list;
}

// The lines of the ADD EVENT and ADD TARGET clauses, or why they cannot be written.
bool Clauses(const SessionParts& p, std::vector<std::string>& lines, std::string& why) {
  auto set_list = [&](int32_t id, std::string& out) {
    auto it = p.fields.find(id);
    if (it == p.fields.end()) return true;
    for (const auto* f : it->second) {
      const std::string t = FieldText(*f);
      if (t.empty()) {
        why = "a field (" + CommentText(f->name) + ") whose value cannot be written";
        return false;
      }
      out += (out.empty() ? "" : ", ") + t;
    }
    return true;
  };
  std::vector<std::vector<std::string>> clauses;
  for (const auto* e : p.events) {
    if (!IsPlainName(e->package) || !IsPlainName(e->name)) {
      why = "an event whose name cannot be written";
      return false;
    }
    std::vector<std::string> c;
    std::string set;
    if (!set_list(e->event_id, set)) return false;
    std::string actions;
    if (auto it = p.actions.find(e->event_id); it != p.actions.end())
      for (const auto* a : it->second) {
        if (!IsPlainName(a->package) || !IsPlainName(a->name)) {
          why = "an action whose name cannot be written";
          return false;
        }
        actions += (actions.empty() ? "" : ", ") + a->package + "." + a->name;
      }
    const bool filtered = e->predicate && !e->predicate->empty();
    const std::string head = "ADD EVENT " + e->package + "." + e->name;
    if (set.empty() && actions.empty() && !filtered) {
      c.push_back(head);
    } else {
      c.push_back(head + " (");
      if (!set.empty()) c.push_back("    SET " + set);
      if (!actions.empty()) c.push_back("    ACTION (" + actions + ")");
      if (filtered) {
        // The filter as stored, its lines kept.
        std::string text = *e->predicate;
        std::string line;
        bool first = true;
        for (size_t i = 0; i <= text.size(); ++i) {
          if (i == text.size() || text[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            c.push_back((first ? "    WHERE " : "    ") + line);
            first = false;
            line.clear();
          } else {
            line += text[i];
          }
        }
      }
      c.back() += ")";
    }
    clauses.push_back(c);
  }
  for (const auto* t : p.targets) {
    if (!IsPlainName(t->package) || !IsPlainName(t->name)) {
      why = "a target whose name cannot be written";
      return false;
    }
    std::string set;
    if (!set_list(t->target_id, set)) return false;
    std::string head = "ADD TARGET " + t->package + "." + t->name;
    if (!set.empty()) head += " (SET " + set + ")";
    clauses.push_back({head});
  }
  if (p.events.empty()) {
    why = "no events";
    return false;
  }
  for (size_t i = 0; i < clauses.size(); ++i) {
    if (i + 1 < clauses.size()) clauses[i].back() += ",";
    for (const auto& l : clauses[i]) lines.push_back(l);
  }
  return true;
}

std::string ScriptSession(const catalog::EventSession& s, const SessionParts& p, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Event Session", s.name);
  if (!o.primary) return b.Finish();
  std::vector<std::string> lines;
  std::string why;
  if (!Clauses(p, lines, why)) {
    b.Comment(fmt::format("Event session {} has {}: create it by hand with CREATE EVENT SESSION.",
                          CommentText(Q(s.name)), why));
    return b.Finish();
  }
  b.Line(fmt::format("IF NOT EXISTS ({})", SessionExists(s.name)));
  b.Line(fmt::format("    CREATE EVENT SESSION {} ON SERVER", Q(s.name)));
  for (const auto& l : lines) b.Line("        " + l);
  b.Line(fmt::format("        WITH ({});", Options(s)));
  b.Line("ELSE");
  b.Line(fmt::format("    PRINT {};", L("Event session " + Q(s.name) + " exists already: it is kept as it is.")));
  b.Go();
  if (s.startup_state) {
    b.Comment("It runs from the server's start: it is started now.");
    b.Line(fmt::format("IF EXISTS ({})", SessionExists(s.name)));
    b.Line(fmt::format("    AND NOT EXISTS (SELECT * FROM sys.dm_xe_sessions WHERE name = {})", L(s.name)));
    b.Line(fmt::format("    ALTER EVENT SESSION {} ON SERVER STATE = START;", Q(s.name)));
    b.Go();
  }
  return b.Finish();
}

}  // namespace

InstanceKindScript EventSessionsKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  const catalog::Instance& in = ctx.server.instance;
  std::vector<const catalog::EventSession*> sessions;
  for (const auto& s : in.event_sessions)
    if (!IsBuiltInSession(s.name)) sessions.push_back(&s);
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const catalog::EventSession* a, const catalog::EventSession* b) { return a->name < b->name; });
  std::map<int32_t, SessionParts> parts;
  for (const auto& e : in.event_session_events) parts[e.event_session_id].events.push_back(&e);
  for (const auto& t : in.event_session_targets) parts[t.event_session_id].targets.push_back(&t);
  for (const auto& a : in.event_session_actions) parts[a.event_session_id].actions[a.event_id].push_back(&a);
  for (const auto& f : in.event_session_fields) parts[f.event_session_id].fields[f.object_id].push_back(&f);
  // In the catalog's order whatever order the rows came in: events and targets by id,
  // actions by package and name, fields by name.
  for (auto& [id, part] : parts) {
    std::stable_sort(part.events.begin(), part.events.end(),
                     [](const auto* x, const auto* y) { return x->event_id < y->event_id; });
    std::stable_sort(part.targets.begin(), part.targets.end(),
                     [](const auto* x, const auto* y) { return x->target_id < y->target_id; });
    for (auto& [event, list] : part.actions)
      std::stable_sort(list.begin(), list.end(), [](const auto* x, const auto* y) {
        return std::tie(x->package, x->name) < std::tie(y->package, y->name);
      });
    for (auto& [object, list] : part.fields)
      std::stable_sort(list.begin(), list.end(), [](const auto* x, const auto* y) { return x->name < y->name; });
  }
  std::vector<SessionParts> of_session;
  for (const auto* s : sessions) {
    k.objects.push_back({"Event Session", s->name});
    of_session.push_back(parts[s->event_session_id]);
  }
  const bool any = !sessions.empty();
  k.opening = [any](const ServerOptions& o) {
    if (!any) return std::string();
    return RunOrderNote(o, "Extended Events sessions", "the Configuration file",
                        "the folders of their file targets must exist on the new server; the server's own sessions "
                        "(system_health, AlwaysOn_health, telemetry_xevents) are left as they are.");
  };
  k.script = [sessions, of_session](size_t i, const ServerOptions& o) {
    return ScriptSession(*sessions.at(i), of_session.at(i), o);
  };
  return k;
}

}  // namespace vantorel::tsql

// The EventSessions file: the sessions a user made (never the server's own), each event
// with its fields, actions and filter, each target with its fields, the options, and the
// start of a session that runs at startup; what cannot be written is a comment.
#include <gtest/gtest.h>

#include <functional>

#include "server_test_support.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;

constexpr InstanceKind kXe = InstanceKind::kEventSessions;

std::string KindFile(const catalog::Server& server) {
  ServerScripter s(server);
  std::string out = s.InstanceOpening(kXe, ScriptType::Common, 0);
  for (size_t i = 0; i < s.InstanceObjects(kXe).size(); ++i)
    out += s.ScriptInstanceObject(kXe, i, ScriptType::Common, 0);
  return out + s.InstanceClosing(kXe, ScriptType::Common, 0);
}

catalog::EventSession Session(int32_t id, std::string name) {
  catalog::EventSession s;
  s.event_session_id = id;
  s.name = std::move(name);
  s.event_retention_mode_desc = "NO_EVENT_LOSS";
  s.max_dispatch_latency = 5000;
  s.max_memory = 2048;
  s.max_event_size = 0;
  s.memory_partition_mode_desc = "PER_CPU";
  return s;
}

// A session 10 "Waits" with two events (the first filtered, with actions and a field) and
// a ring buffer target with a field.
catalog::Server Sample() {
  catalog::Server s;
  s.info.major_version = 16;
  s.instance.event_sessions = {Session(10, "Waits"), Session(1, "system_health")};
  s.instance.event_session_events = {
      {10, 1, "wait_info", "sqlos", std::string("([duration]>(100))")},
      {10, 2, "lock_timeout", "sqlserver", std::nullopt},
      {1, 1, "error_reported", "sqlserver", std::nullopt},
  };
  s.instance.event_session_actions = {{10, 1, "session_id", "sqlserver"}, {10, 1, "sql_text", "sqlserver"}};
  s.instance.event_session_targets = {{10, 3, "ring_buffer", "package0"}};
  s.instance.event_session_fields = {
      {10, 1, "collect_wait_resource", std::string("1"), std::string("int")},
      {10, 3, "max_memory", std::string("1024"), std::string("bigint")},
      {10, 3, "occurrence_number", std::string("0"), std::string("int")},
  };
  return s;
}

TEST(EventSessionScriptTest, ASessionIsCreatedWithItsEventsTargetsAndOptions) {
  const std::string text = KindFile(Sample());
  EXPECT_NE(
      text.find(Crlf("IF NOT EXISTS (SELECT * FROM sys.server_event_sessions WHERE name = N'Waits')\n"
                     "    CREATE EVENT SESSION [Waits] ON SERVER\n"
                     "        ADD EVENT sqlos.wait_info (\n"
                     "            SET collect_wait_resource = (1)\n"
                     "            ACTION (sqlserver.session_id, sqlserver.sql_text)\n"
                     "            WHERE ([duration]>(100))),\n"
                     "        ADD EVENT sqlserver.lock_timeout,\n"
                     "        ADD TARGET package0.ring_buffer (SET max_memory = (1024), occurrence_number = (0))\n"
                     "        WITH (MAX_MEMORY = 2048 KB, EVENT_RETENTION_MODE = NO_EVENT_LOSS, "
                     "MAX_DISPATCH_LATENCY = 5 SECONDS, MAX_EVENT_SIZE = 0 KB, MEMORY_PARTITION_MODE = PER_CPU, "
                     "TRACK_CAUSALITY = OFF, STARTUP_STATE = OFF);\n"
                     "ELSE\n"
                     "    PRINT N'Event session [Waits] exists already: it is kept as it is.';\nGO\n")),
      std::string::npos)
      << text;
  // Not a startup session: not started. The server's own session is not written.
  EXPECT_EQ(text.find("STATE = START"), std::string::npos);
  EXPECT_EQ(text.find("system_health]"), std::string::npos) << text;
  EXPECT_EQ(text.find("error_reported"), std::string::npos);
}

TEST(EventSessionScriptTest, OnlyTheServersOwnSessionsNoFileText) {
  catalog::Server s = Sample();
  s.instance.event_sessions = {Session(1, "system_health"), Session(2, "AlwaysOn_health"),
                               Session(3, "telemetry_xevents")};
  EXPECT_EQ(KindFile(s), "");
}

TEST(EventSessionScriptTest, OptionsAndStartFollowTheCatalog) {
  struct Case {
    const char* what;
    std::function<void(catalog::EventSession&)> change;
    const char* present;
  };
  const Case cases[] = {
      {"infinite latency as -1", [](catalog::EventSession& x) { x.max_dispatch_latency = -1; },
       "MAX_DISPATCH_LATENCY = INFINITE,"},
      {"infinite latency as 0", [](catalog::EventSession& x) { x.max_dispatch_latency = 0; },
       "MAX_DISPATCH_LATENCY = INFINITE,"},
      // The catalog's milliseconds, written as whole seconds.
      {"a latency of a part of a second, rounded up", [](catalog::EventSession& x) { x.max_dispatch_latency = 1; },
       "MAX_DISPATCH_LATENCY = 1 SECONDS,"},
      {"the largest latency the catalog holds", [](catalog::EventSession& x) { x.max_dispatch_latency = 2147483647; },
       "MAX_DISPATCH_LATENCY = 2147484 SECONDS,"},
      {"causality tracked", [](catalog::EventSession& x) { x.track_causality = true; }, "TRACK_CAUSALITY = ON,"},
      {"a startup session, started where it is not running", [](catalog::EventSession& x) { x.startup_state = true; },
       "STARTUP_STATE = ON);\r\nELSE\r\n    PRINT N'Event session [Waits] exists already: it is kept as it is.';\r\n"
       "GO\r\n-- It runs from the server's start: it is started now.\r\n"
       "IF EXISTS (SELECT * FROM sys.server_event_sessions WHERE name = N'Waits')\r\n"
       "    AND NOT EXISTS (SELECT * FROM sys.dm_xe_sessions WHERE name = N'Waits')\r\n"
       "    ALTER EVENT SESSION [Waits] ON SERVER STATE = START;\r\nGO\r\n"},
  };
  for (const Case& c : cases) {
    catalog::Server s = Sample();
    c.change(s.instance.event_sessions[0]);
    const std::string text = KindFile(s);
    EXPECT_NE(text.find(c.present), std::string::npos) << c.what << "\n" << text;
  }
}

TEST(EventSessionScriptTest, WhatCannotBeWrittenIsACommentAndNoSession) {
  struct Case {
    const char* what;
    std::function<void(catalog::Server&)> change;
    const char* comment;
  };
  const Case cases[] = {
      {"a field of a type with no literal here",
       [](catalog::Server& s) { s.instance.event_session_fields[0].base_type = "uniqueidentifier"; },
       "has a field (collect_wait_resource) whose value cannot be written"},
      {"a number that is not one",
       [](catalog::Server& s) { s.instance.event_session_fields[1].value = "1); DROP EVENT SESSION x; --"; },
       "has a field (max_memory) whose value cannot be written"},
      {"an event name of an unknown form",
       [](catalog::Server& s) { s.instance.event_session_events[1].name = "lock timeout"; },
       "has an event whose name cannot be written"},
      {"an action name of an unknown form",
       [](catalog::Server& s) { s.instance.event_session_actions[0].package = "sql.server"; },
       "has an action whose name cannot be written"},
      {"no events",
       [](catalog::Server& s) {
         s.instance.event_session_events.clear();
         s.instance.event_session_actions.clear();
       },
       "has no events"},
  };
  for (const Case& c : cases) {
    catalog::Server s = Sample();
    c.change(s);
    const std::string text = KindFile(s);
    EXPECT_NE(text.find(std::string("-- Event session [Waits] ") + c.comment), std::string::npos) << c.what << "\n"
                                                                                                  << text;
    EXPECT_EQ(text.find("CREATE EVENT SESSION [Waits]"), std::string::npos) << c.what;
    EXPECT_EQ(text.find("DROP EVENT"), std::string::npos) << c.what;
  }
}

// A string field keeps its quotes doubled; a filter of several lines keeps its lines.
TEST(EventSessionScriptTest, StringFieldsAreLiteralsAndFiltersKeepTheirLines) {
  catalog::Server s = Sample();
  s.instance.event_session_fields.push_back({10, 3, "filename", std::string("D:\\XE\\O'Brien.xel"), "nvarchar"});
  s.instance.event_session_events[0].predicate = "([duration]>(100)\nAND [opcode]=(1))";
  const std::string text = KindFile(s);
  EXPECT_NE(text.find("(SET filename = N'D:\\XE\\O''Brien.xel', max_memory = (1024)"), std::string::npos) << text;
  EXPECT_NE(text.find(Crlf("            WHERE ([duration]>(100)\n            AND [opcode]=(1))),\n")),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace vantorel::tsql

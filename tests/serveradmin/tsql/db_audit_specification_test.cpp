// A database's audit specifications: made by the last script of the procedures file once
// the database's other files have run (the database's script says so), each only where
// its server audit and what it names exist, with an error naming what is missing; in the
// database's own script where the procedures file has no script to carry them.
#include <gtest/gtest.h>

#include <functional>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;
using testing::DbFixture;
using Action = catalog::DatabaseAuditSpecification::Action;

Action Group(const char* name) {
  Action a;
  a.audit_action_name = name;
  a.is_group = true;
  return a;
}

Action On(const char* name, int32_t class_, int32_t major_id, int32_t principal_id) {
  Action a;
  a.audit_action_name = name;
  a.class_ = class_;
  a.major_id = major_id;
  a.audited_principal_id = principal_id;
  return a;
}

// [Sales] with a table sales.orders, a user clerk, two procedures and a specification of
// a group, an action on the table by the user and one on the schema by public.
struct AuditFixture : DbFixture {
  int32_t orders = 0;
  int32_t clerk = 0;

  AuditFixture() {
    orders = AddTable("orders", {Col(1, "id", "int")}, 5).object.object_id;
    clerk = AddPrincipal("clerk", "S").principal_id;
    for (const char* name : {"a_first", "z_last"}) {
      catalog::Procedure p;
      p.object = Obj(next_id++, 1, name, "P");
      p.module.definition = std::string("CREATE PROCEDURE ") + name + " AS SELECT 1";
      c().procedures[p.object.object_id] = p;
    }
    catalog::DatabaseAuditSpecification s;
    s.database_specification_id = 65536;
    s.name = "Order access";
    s.audit_guid = "3f2a9c1d-7e6b-4d8a-b5c4-0a1b2c3d4e5f";
    s.audit_name = "Reads";
    s.is_state_enabled = true;
    s.actions = {Group("DATABASE_ROLE_MEMBER_CHANGE_GROUP"), On("SELECT", 1, orders, clerk), On("EXECUTE", 3, 5, 0)};
    c().audit_specifications.push_back(s);
  }

  catalog::DatabaseAuditSpecification& Spec() { return c().audit_specifications.front(); }

  // The scripts of the first and the last procedure.
  std::pair<std::string, std::string> Procedures() {
    const auto s = Scripter();
    std::string first, last;
    for (auto& [id, p] : c().procedures)
      (p.object.name == "z_last" ? last : first) = s->ScriptProcedure(p, ScriptType::Common, 0);
    return {first, last};
  }
};

TEST(DatabaseAuditSpecificationScript, TheLastProcedureMakesItOnceWhatItNamesExists) {
  AuditFixture f;
  const auto [first, last] = f.Procedures();
  EXPECT_EQ(first.find("AUDIT SPECIFICATION"), std::string::npos) << first;
  const std::string expected = Crlf(
      R"(-- Database audit specification [Order access], now that this database's files have run:
IF EXISTS (SELECT * FROM sys.database_audit_specifications WHERE name = N'Order access')
    PRINT N'Database audit specification [Order access] exists already: it is kept as it is.';
ELSE IF NOT EXISTS (SELECT * FROM sys.server_audits WHERE name = N'Reads')
    RAISERROR(N'Database audit specification [Order access] is not created: its server audit [Reads] does not exist (the server''s Audits file makes it; run this batch again after that file).', 16, 1);
ELSE IF OBJECT_ID(N'[sales].[orders]') IS NULL OR DATABASE_PRINCIPAL_ID(N'clerk') IS NULL OR SCHEMA_ID(N'sales') IS NULL
    RAISERROR(N'Database audit specification [Order access] is not created: it names [sales].[orders], [clerk], schema [sales], which must exist first (one of them does not).', 16, 1);
ELSE
    CREATE DATABASE AUDIT SPECIFICATION [Order access]
        FOR SERVER AUDIT [Reads]
        ADD (DATABASE_ROLE_MEMBER_CHANGE_GROUP),
        ADD (SELECT ON OBJECT::[sales].[orders] BY [clerk]),
        ADD (EXECUTE ON SCHEMA::[sales] BY [public])
        WITH (STATE = ON);
GO
)");
  EXPECT_NE(last.find(expected), std::string::npos) << last;
  EXPECT_EQ(testing::CheckWellFormed(last), "");

  const std::string db = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  EXPECT_NE(db.find("-- Database audit specification [Order access]: made by the last script of the procedures "
                    "file, once the objects and principals it names exist and after the server's Audits file, "
                    "which makes its server audit [Reads]."),
            std::string::npos)
      << db;
  EXPECT_EQ(db.find("CREATE DATABASE AUDIT SPECIFICATION"), std::string::npos) << db;
}

TEST(DatabaseAuditSpecificationScript, WhatCannotBeWrittenIsSaidAtItsPlace) {
  struct Case {
    const char* what;
    std::function<void(AuditFixture&)> change;
    const char* present;
    bool created;  // whether the CREATE is still written
  };
  const Case cases[] = {
      {"a disabled specification with groups only",
       [](AuditFixture& f) {
         f.Spec().is_state_enabled = false;
         f.Spec().actions = {Group("SCHEMA_OBJECT_CHANGE_GROUP")};
       },
       "ELSE\r\n    CREATE DATABASE AUDIT SPECIFICATION [Order access]\r\n        FOR SERVER AUDIT [Reads]\r\n"
       "        ADD (SCHEMA_OBJECT_CHANGE_GROUP)\r\n        WITH (STATE = OFF);\r\nGO\r\n",
       true},
      {"the database itself by a fixed role, which always exist",
       [](AuditFixture& f) { f.Spec().actions = {On("DELETE", 0, 0, 16390)}; },
       "ELSE\r\n    CREATE DATABASE AUDIT SPECIFICATION [Order access]\r\n        FOR SERVER AUDIT [Reads]\r\n"
       "        ADD (DELETE ON DATABASE::[Sales] BY [db_datareader])\r\n",
       true},
      {"a server audit that could not be read", [](AuditFixture& f) { f.Spec().audit_name.reset(); },
       "-- It feeds a server audit that could not be read (GUID 3f2a9c1d-7e6b-4d8a-b5c4-0a1b2c3d4e5f): create it by "
       "hand",
       false},
      {"a column of a table",
       [](AuditFixture& f) {
         Action a = On("SELECT", 1, f.orders, f.clerk);
         a.minor_id = 1;
         f.Spec().actions.push_back(a);
       },
       "-- The action SELECT of database audit specification [Order access] names a securable that is not in the "
       "catalog read (class 1, id ",
       true},
      {"a principal not read", [](AuditFixture& f) { f.Spec().actions.push_back(On("INSERT", 3, 5, 424242)); },
       "names a principal that is not in the catalog read (class 3, id 5, principal 424242): it is passed over.", true},
      {"an action name that is not a word",
       [](AuditFixture& f) { f.Spec().actions.push_back(On("SELECT) --", 3, 5, 0)); },
       "-- The action SELECT) -- of database audit specification [Order access] cannot be written: it is passed "
       "over.",
       true},
      {"a name with a quote and a percent sign", [](AuditFixture& f) { f.Spec().name = "100% O'Brien"; },
       "    RAISERROR(N'Database audit specification [100%% O''Brien] is not created: its server audit [Reads] does "
       "not exist",
       true},
  };
  for (const Case& c : cases) {
    AuditFixture f;
    c.change(f);
    const std::string last = f.Procedures().second;
    EXPECT_NE(last.find(c.present), std::string::npos) << c.what << "\n" << last;
    EXPECT_EQ(last.find("\n    CREATE DATABASE AUDIT SPECIFICATION") != std::string::npos, c.created) << c.what;
    EXPECT_EQ(last.find("ADD (SELECT) --"), std::string::npos) << c.what;
    EXPECT_EQ(testing::CheckWellFormed(last), "") << c.what;
  }
}

// Without a procedure or function the database's script makes them, at its end, under the
// same checks: what they name may not exist yet, and the error says so.
TEST(DatabaseAuditSpecificationScript, WithoutAProcedureTheDatabaseScriptMakesThem) {
  AuditFixture f;
  f.c().procedures.clear();
  const std::string db = f.Scripter()->ScriptDatabase(ScriptType::Common, 0);
  const size_t note =
      db.find("-- This database has no procedure or function, whose file would make its audit specifications once");
  ASSERT_NE(note, std::string::npos) << db;
  const size_t create = db.find("    CREATE DATABASE AUDIT SPECIFICATION [Order access]");
  EXPECT_LT(note, create);
  EXPECT_LT(create, db.rfind("SET NOEXEC OFF;"));
  EXPECT_EQ(db.find("made by the last script of the procedures file"), std::string::npos) << db;
  EXPECT_EQ(testing::CheckWellFormed(db), "");
}

TEST(DatabaseAuditSpecificationScript, NoneNoText) {
  AuditFixture f;
  f.c().audit_specifications.clear();
  const auto [first, last] = f.Procedures();
  EXPECT_EQ(last.find("audit specification"), std::string::npos) << last;
  EXPECT_EQ(f.Scripter()->ScriptDatabase(ScriptType::Common, 0).find("udit specification"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql

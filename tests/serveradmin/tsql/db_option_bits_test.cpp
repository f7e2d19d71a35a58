// The bits of the common word (0x60027) and of option-2 on the kinds other than tables:
// each bit taken away alone removes its part of the script.
#include <gtest/gtest.h>

#include <functional>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::DbFixture;

TEST(OptionBits, CommonWordOnEveryKind) {
  DbFixture f;
  auto& v = f.AddView("V", "CREATE VIEW V AS SELECT 1 AS a");
  catalog::Procedure p;
  p.object = DbFixture::Obj(f.next_id++, 1, "P", "P");
  p.module.definition = "CREATE PROCEDURE P AS SELECT 1";
  f.c().procedures[p.object.object_id] = p;
  auto& u = f.AddPrincipal("U", "S");
  u.login_name = "L";
  u.sid = catalog::Bytes{0x12};
  auto& r = f.AddPrincipal("R", "R");
  catalog::UserType t;
  t.user_type_id = 260;
  t.schema_id = 1;
  t.name = "T";
  t.base_type_name = "int";
  f.c().types[260] = t;
  catalog::FulltextCatalog cat;
  cat.fulltext_catalog_id = 9;
  cat.name = "C";
  f.c().fulltext_catalogs[9] = cat;
  f.Grant(1, v.object.object_id, u.principal_id, "SELECT");
  f.Grant(1, p.object.object_id, r.principal_id, "EXECUTE");
  f.Grant(0, 0, u.principal_id, "CONNECT");
  f.Grant(0, 0, r.principal_id, "CREATE TABLE");
  f.Grant(6, 260, r.principal_id, "REFERENCES");
  f.Grant(0, 0, 0, "SHOWPLAN");
  f.Grant(23, 9, 0, "REFERENCES");
  const auto s = f.Scripter();
  using Script = std::function<std::string(int32_t, int32_t)>;
  const Script view = [&](int32_t st, int32_t o2) { return s->ScriptView(v, st, o2); };
  const Script proc = [&](int32_t st, int32_t o2) {
    return s->ScriptProcedure(f.c().procedures.at(p.object.object_id), st, o2);
  };
  const Script user = [&](int32_t st, int32_t o2) { return s->ScriptUser(u, st, o2); };
  const Script role = [&](int32_t st, int32_t o2) { return s->ScriptRole(r, st, o2); };
  const Script type = [&](int32_t st, int32_t o2) { return s->ScriptUserType(f.c().types.at(260), st, o2); };
  const Script database = [&](int32_t st, int32_t o2) { return s->ScriptDatabase(st, o2); };
  const Script catalog = [&](int32_t st, int32_t o2) { return s->ScriptFulltextCatalog(cat, st, o2); };
  struct Case {
    const char* kind;
    const Script* script;
    int32_t bit;
    int32_t option2;
    const char* part;
  };
  const Case cases[] = {
      {"view", &view, ScriptType::Drops, 0, "DROP VIEW [dbo].[V];"},
      {"view", &view, ScriptType::PrimaryObject, 0, "CREATE VIEW [dbo].[V]"},
      {"view", &view, ScriptType::ObjectPermissions, 0, "GRANT SELECT ON OBJECT::[dbo].[V] TO [U];"},
      {"view", &view, ScriptType::IncludeHeaders, 0, "-- View [dbo].[V]"},
      {"procedure", &proc, ScriptType::Drops, 0, "DROP PROCEDURE [dbo].[P];"},
      {"procedure", &proc, ScriptType::PrimaryObject, 0, "CREATE PROCEDURE [dbo].[P]"},
      {"procedure", &proc, ScriptType::ObjectPermissions, 0, "GRANT EXECUTE ON OBJECT::[dbo].[P] TO [R];"},
      {"user", &user, ScriptType::Drops, 0, "DROP USER [U];"},
      {"user", &user, ScriptType::PrimaryObject, 0, "CREATE USER [U] FOR LOGIN [L];"},
      {"user", &user, ScriptType::IncludeHeaders, 0, "-- User [U]"},
      {"role", &role, ScriptType::PrimaryObject, 0, "CREATE ROLE [R]"},
      {"role", &role, ScriptType::DatabasePermissions | ScriptType::ObjectPermissions, 0, "GRANT CREATE TABLE TO [R];"},
      {"type", &type, ScriptType::Drops, 0, "DROP TYPE [dbo].[T];"},
      {"type", &type, ScriptType::PrimaryObject, 0, "CREATE TYPE [dbo].[T] FROM int NULL;"},
      {"type", &type, ScriptType::ObjectPermissions, 0, "GRANT REFERENCES ON TYPE::[dbo].[T] TO [R];"},
      {"database", &database, ScriptType::PrimaryObject, 0, "CREATE DATABASE [Sales]"},
      {"database", &database, ScriptType::DatabasePermissions, 0, "GRANT SHOWPLAN TO [public];"},
      {"database", &database, ScriptType::Drops, 0, "DROP DATABASE [Sales];"},
      {"database", &database, ScriptType::IncludeHeaders, 0, "-- Database [Sales]"},
      {"catalog", &catalog, ScriptType::Drops, Script2Type::FullTextCat, "DROP FULLTEXT CATALOG [C];"},
      {"catalog", &catalog, ScriptType::PrimaryObject, Script2Type::FullTextCat, "CREATE FULLTEXT CATALOG [C]"},
      {"catalog", &catalog, ScriptType::ObjectPermissions | ScriptType::DatabasePermissions, Script2Type::FullTextCat,
       "GRANT REFERENCES ON FULLTEXT CATALOG::[C] TO [public];"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ": " + c.part);
    const std::string with = (*c.script)(ScriptType::Common, c.option2);
    const std::string without = (*c.script)(ScriptType::Common & ~c.bit, c.option2);
    EXPECT_NE(with.find(c.part), std::string::npos) << with;
    EXPECT_EQ(without.find(c.part), std::string::npos) << without;
  }
  // Option-2 LoginSID names the user's SID.
  EXPECT_NE(user(ScriptType::Common, Script2Type::LoginSID).find("-- SID 0x12"), std::string::npos);
  EXPECT_EQ(user(ScriptType::Common, 0).find("-- SID"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::tsql

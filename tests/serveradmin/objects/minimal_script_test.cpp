// The fallback statements the front objects use where the scripter has no text.
#include <gtest/gtest.h>

#include "serveradmin/objects/minimal_script.h"
#include "serveradmin/sql_server.h"

namespace vantorel::serveradmin {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(MinimalScript, TableWithTypesNullabilityIdentityAndComputedColumns) {
  catalog::DatabaseContents db;
  db.schemas[5] = {5, "sales ops", 1};
  catalog::Table t;
  t.object.schema_id = 5;
  t.object.name = "order]details";
  auto column = [&](const char* name, const char* type, int length, bool nullable) {
    catalog::Column c;
    c.column_id = static_cast<int32_t>(t.columns.size() + 1);
    c.name = name;
    c.type_name = type;
    c.max_length = length;
    c.is_nullable = nullable;
    t.columns.push_back(c);
    return &t.columns.back();
  };
  column("id", "int", 4, false)->is_identity = true;
  column("note", "nvarchar", -1, true);
  column("code", "varchar", 12, false);
  catalog::Column* total = column("total", "money", 8, true);
  total->is_computed = true;
  total->computed_definition = "([a]*(2))";
  const std::string text = MinimalTableScript(db, t, ScriptType::Common);
  EXPECT_TRUE(Has(text, "IF OBJECT_ID(N'[sales ops].[order]]details]', N'U') IS NOT NULL DROP TABLE")) << text;
  EXPECT_TRUE(Has(text, "CREATE TABLE [sales ops].[order]]details] (")) << text;
  EXPECT_TRUE(Has(text, "[id] [int] IDENTITY (1, 1) NOT NULL,")) << text;
  EXPECT_TRUE(Has(text, "[note] [nvarchar](max) NULL,")) << text;
  EXPECT_TRUE(Has(text, "[code] [varchar](12) NOT NULL,")) << text;
  EXPECT_TRUE(Has(text, "[total] AS ([a]*(2))\r\n)")) << text;
  // Without the Drops bit there is no guard; without PrimaryObject no CREATE.
  EXPECT_FALSE(Has(MinimalTableScript(db, t, ScriptType::PrimaryObject), "DROP"));
  EXPECT_FALSE(Has(MinimalTableScript(db, t, ScriptType::Drops), "CREATE"));
}

TEST(MinimalScript, NoPasswordIsEverWrittenIntoAScript) {
  catalog::DatabasePrincipal app;
  app.name = "App'Role";
  app.type = std::string(1, 'A');
  catalog::ServerPrincipal login;
  login.name = "no hash";
  login.type = std::string(1, 'S');
  login.sid = {1, 2};
  for (const std::string& text :
       {MinimalRoleScript(app, ScriptType::Common), MinimalLoginScript(login, ScriptType::Common)}) {
    EXPECT_TRUE(Has(text, "NEWID()")) << text;
    EXPECT_FALSE(Has(text, "PASSWORD = N'<")) << text;
  }
  EXPECT_TRUE(Has(MinimalRoleScript(app, ScriptType::Common),
                  "EXEC (N'CREATE APPLICATION ROLE [App''Role] WITH PASSWORD = N'''"));
  const std::string l = MinimalLoginScript(login, ScriptType::Common);
  EXPECT_TRUE(Has(l, "N''', SID = 0x0102')")) << l;
  EXPECT_TRUE(Has(l, "ALTER LOGIN [no hash] DISABLE")) << l;
  login.password_hash = catalog::Bytes{2, 0, 9};
  EXPECT_TRUE(Has(MinimalLoginScript(login, ScriptType::Common), "WITH PASSWORD = 0x020009 HASHED, SID = 0x0102"));
}

TEST(MinimalScript, EncryptedModuleSaysSoInsteadOfAnEmptyCreate) {
  catalog::DatabaseContents db;
  db.schemas[1] = {1, "dbo", 1};
  catalog::Procedure p;
  p.object.schema_id = 1;
  p.object.name = "secret";
  p.module.is_encrypted = true;
  const std::string text = MinimalProcedureScript(db, p, ScriptType::Common);
  EXPECT_TRUE(Has(text, "-- The definition of [dbo].[secret] is not readable (encrypted).")) << text;
  p.module.definition = "CREATE PROCEDURE secret AS SELECT 1";
  EXPECT_TRUE(Has(MinimalProcedureScript(db, p, ScriptType::Common), "CREATE PROCEDURE secret AS SELECT 1\r\nGO\r\n"));
}

}  // namespace
}  // namespace vantorel::serveradmin

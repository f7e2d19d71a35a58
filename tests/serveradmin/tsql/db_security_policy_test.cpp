// Dynamic data masks on columns, and row-level security: the policy's text, the script that
// makes it (after its predicate functions) and the drops it must come before.
#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::DbFixture;

TEST(MaskedColumns, EachMaskFunctionIsWrittenAsItsLiteralBeforeTheNullability) {
  struct Case {
    const char* function;
    const char* expected;
  };
  const Case cases[] = {
      {"default()", "[C] varchar(20) MASKED WITH (FUNCTION = 'default()') NULL"},
      {"email()", "[C] varchar(20) MASKED WITH (FUNCTION = 'email()') NULL"},
      {"random(1, 9)", "[C] varchar(20) MASKED WITH (FUNCTION = 'random(1, 9)') NULL"},
      {"partial(2,\"XX\",0)", "[C] varchar(20) MASKED WITH (FUNCTION = 'partial(2,\"XX\",0)') NULL"},
      {"datetime(\"Y\")", "[C] varchar(20) MASKED WITH (FUNCTION = 'datetime(\"Y\")') NULL"},
      // A quote in the padding text is doubled, so the literal stays closed.
      {"partial(0,\"it's\",0)", "[C] varchar(20) MASKED WITH (FUNCTION = 'partial(0,\"it''s\",0)') NULL"},
      // A padding text beyond ASCII is a Unicode literal: a plain one would take the code
      // page of the database the script runs in, and lose what it cannot hold.
      {"partial(1,\"ñ–€\",0)", "[C] varchar(20) MASKED WITH (FUNCTION = N'partial(1,\"ñ–€\",0)') NULL"},
      {"partial(0,\"d’o'\",1)", "[C] varchar(20) MASKED WITH (FUNCTION = N'partial(0,\"d’o''\",1)') NULL"},
  };
  DbFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    auto col = DbFixture::Col(1, "C", "varchar", 20);
    col.masking_function = c.function;
    EXPECT_EQ(ColumnDefinition(col, f.c(), "SQL_Latin1_General_CP1_CI_AS"), c.expected);
  }
  // The mask comes after SPARSE and before IDENTITY, where CREATE TABLE takes it.
  auto id = DbFixture::Col(1, "Id", "int", 4, false);
  id.is_identity = true;
  id.masking_function = "default()";
  EXPECT_EQ(ColumnDefinition(id, f.c(), "x"), "[Id] int MASKED WITH (FUNCTION = 'default()') IDENTITY(1,1) NOT NULL");
  // An unmasked column has none.
  EXPECT_EQ(ColumnDefinition(DbFixture::Col(1, "C", "int"), f.c(), "x"), "[C] int NULL");
}

TEST(MaskedColumns, TheTableIsMadeWithItsMasks) {
  DbFixture f;
  auto email = DbFixture::Col(2, "Email", "nvarchar", 200);
  email.masking_function = "email()";
  auto& t = f.AddTable("People", {DbFixture::Col(1, "Id", "int", 4, false), email});
  const std::string text = f.Scripter()->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(text.find("    [Email] nvarchar(100) MASKED WITH (FUNCTION = 'email()') NULL\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// A table with a filter and a block policy on it; `fn` and `gn` are its predicate functions,
// `gn` after `fn` in the file.
struct PolicyFixture : DbFixture {
  catalog::Table* t = nullptr;
  catalog::Table* other = nullptr;
  catalog::Function* fn = nullptr;
  catalog::Function* gn = nullptr;
  catalog::SecurityPolicy* policy = nullptr;

  PolicyFixture() {
    t = &AddTable("Orders", {Col(1, "Id", "int", 4, false), Col(2, "Rep", "sysname", 256, false)}, 5);
    other = &AddTable("Notes", {Col(1, "Id", "int", 4, false)}, 5);
    fn = &AddFunction(6000, "fn_rep]s");
    gn = &AddFunction(6001, "gn");
    Depends(6001, 6000);  // gn calls fn: gn comes later in the file
    catalog::SecurityPolicy p;
    p.object = Obj(7000, 5, "Rep Filter", "SP");
    p.is_enabled = true;
    p.predicates = {
        Predicate(1, t->object.object_id, "[sales].[fn_rep]]s]([Rep])", 0, std::nullopt),
        Predicate(2, t->object.object_id, "[sales].[gn]([Rep])", 1, 1),
        Predicate(3, t->object.object_id, "[sales].[fn_rep]]s]([Rep])", 1, 4),
    };
    c().security_policies[7000] = p;
    policy = &c().security_policies[7000];
  }

  catalog::Function& AddFunction(int32_t id, std::string name) {
    catalog::Function f;
    f.object = Obj(id, 5, name, "IF");
    f.module.definition = "CREATE FUNCTION sales.[" + name + "](@rep sysname) RETURNS TABLE WITH SCHEMABINDING AS " +
                          "RETURN SELECT 1 AS ok WHERE @rep = USER_NAME()";
    c().functions[id] = f;
    return c().functions[id];
  }
  void Depends(int32_t from, int32_t to, bool schema_bound = true) {
    catalog::ExpressionDependency d;
    d.referencing_id = from;
    d.referenced_id = to;
    d.is_schema_bound_reference = schema_bound;
    c().dependencies.push_back(d);
  }
  static catalog::SecurityPredicate Predicate(int32_t id, int32_t table, std::string text, int32_t type,
                                              std::optional<int32_t> operation) {
    catalog::SecurityPredicate pr;
    pr.security_predicate_id = id;
    pr.target_object_id = table;
    pr.predicate_definition = std::move(text);
    pr.predicate_type = type;
    pr.operation = operation;
    return pr;
  }
};

constexpr int32_t kWithHeaders = ScriptType::Common | ScriptType::IncludeHeaders;

TEST(SecurityPolicy, MadeWholeByTheLastOfItsFunctions) {
  PolicyFixture f;
  const auto s = f.Scripter();
  ASSERT_EQ(s->FunctionOrder(), (std::vector<int32_t>{6000, 6001}));
  const std::string first = s->ScriptFunction(*f.fn, kWithHeaders, 0);
  const std::string last = s->ScriptFunction(*f.gn, kWithHeaders, 0);
  EXPECT_EQ(first.find("CREATE SECURITY POLICY"), std::string::npos) << first;
  const std::string expected = testing::Crlf(R"(-- Security policy [sales].[Rep Filter]
CREATE SECURITY POLICY [sales].[Rep Filter]
    ADD FILTER PREDICATE [sales].[fn_rep]]s]([Rep]) ON [sales].[Orders],
    ADD BLOCK PREDICATE [sales].[gn]([Rep]) ON [sales].[Orders] AFTER INSERT,
    ADD BLOCK PREDICATE [sales].[fn_rep]]s]([Rep]) ON [sales].[Orders] BEFORE DELETE
    WITH (STATE = ON, SCHEMABINDING = ON);
GO
)");
  const size_t at = last.find(expected);
  ASSERT_NE(at, std::string::npos) << last;
  // After the function it needs.
  EXPECT_LT(last.find("CREATE FUNCTION sales.[gn]"), at);
  EXPECT_EQ(testing::CheckWellFormed(last), "");
  // Without PrimaryObject nothing is made.
  EXPECT_EQ(s->ScriptFunction(*f.gn, ScriptType::Drops, 0).find("CREATE SECURITY POLICY"), std::string::npos);
}

TEST(SecurityPolicy, StateSchemaBindingAndReplicationAsOnTheSource) {
  struct Case {
    bool enabled, schema_bound, not_for_replication;
    const char* with;
  };
  const Case cases[] = {
      {true, true, false, "    WITH (STATE = ON, SCHEMABINDING = ON);"},
      {false, true, false, "    WITH (STATE = OFF, SCHEMABINDING = ON);"},
      {true, false, false, "    WITH (STATE = ON, SCHEMABINDING = OFF);"},
      {false, false, true, "    WITH (STATE = OFF, SCHEMABINDING = OFF) NOT FOR REPLICATION;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.with);
    PolicyFixture f;
    f.policy->is_enabled = c.enabled;
    f.policy->is_schema_bound = c.schema_bound;
    f.policy->is_not_for_replication = c.not_for_replication;
    const std::string text = f.Scripter()->ScriptFunction(*f.gn, ScriptType::Common, 0);
    EXPECT_NE(text.find(testing::Crlf(std::string(c.with) + "\nGO\n")), std::string::npos) << text;
  }
}

TEST(SecurityPolicy, DroppedBeforeItsFunctionsAndTables) {
  PolicyFixture f;
  f.Depends(6000, f.other->object.object_id);  // fn reads Notes: the policy blocks its drop too
  const auto s = f.Scripter();
  const std::string drop = testing::Crlf(R"(IF OBJECT_ID(N'[sales].[Rep Filter]', N'SP') IS NOT NULL
    DROP SECURITY POLICY [sales].[Rep Filter];
GO
)");
  for (const catalog::Function* fn : {f.fn, f.gn}) {
    const std::string text = s->ScriptFunction(*fn, ScriptType::Common, 0);
    const size_t at = text.find(drop);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(at, text.find("DROP FUNCTION"));
  }
  for (const catalog::Table* t : {f.t, f.other}) {
    const std::string text = s->ScriptTable(*t, ScriptType::Tables, 0);
    const size_t at = text.find(
        "    IF OBJECT_ID(N'[sales].[Rep Filter]', N'SP') IS NOT NULL\r\n"
        "        DROP SECURITY POLICY [sales].[Rep Filter];\r\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(at, text.find("DROP TABLE"));
    EXPECT_EQ(testing::CheckWellFormed(text), "");
  }
  // A table the policy has nothing to do with drops none.
  auto& plain = f.AddTable("Plain", {DbFixture::Col(1, "Id", "int")});
  EXPECT_EQ(s->ScriptTable(plain, ScriptType::Tables, 0).find("SECURITY POLICY"), std::string::npos);
  // Without Drops none is dropped.
  EXPECT_EQ(s->ScriptFunction(*f.fn, ScriptType::Common & ~ScriptType::Drops, 0).find("DROP SECURITY POLICY"),
            std::string::npos);
}

TEST(SecurityPolicy, OnlyTheScriptsDropHoldsTheFunctionInPlace) {
  // The policy's schema-bound reference to its function does not keep the function: the
  // function's script drops the policy first. (fn is held: gn is bound to it.)
  PolicyFixture f;
  f.Depends(7000, 6001);
  const std::string text = f.Scripter()->ScriptFunction(*f.gn, ScriptType::Common, 0);
  EXPECT_EQ(text.find("is kept where a table uses it"), std::string::npos) << text;
}

TEST(SecurityPolicy, APolicyThatCannotBeWrittenWholeIsANote) {
  struct Case {
    const char* name;
    std::function<void(PolicyFixture&)> change;
    const char* why;
  };
  const Case cases[] = {
      {"unknown table", [](PolicyFixture& f) { f.policy->predicates[1].target_object_id = 424242; },
       "the table of its predicate 2 (object 424242) is not in the catalog read"},
      {"no function name", [](PolicyFixture& f) { f.policy->predicates[0].predicate_definition = "fn([Rep])"; },
       "its predicate 1 does not begin with a function's two-part name"},
      {"line break", [](PolicyFixture& f) { f.policy->predicates[2].predicate_definition += "\n"; },
       "its predicate 3 holds a line break"},
      {"unknown operation", [](PolicyFixture& f) { f.policy->predicates[1].operation = 9; },
       "its predicate 2 blocks an unknown operation 9"},
      {"no predicates", [](PolicyFixture& f) { f.policy->predicates.clear(); },
       "its predicates are not in the catalog read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolicyFixture f;
    c.change(f);
    const auto s = f.Scripter();
    std::string text;
    for (int32_t id : s->FunctionOrder()) text += s->ScriptFunction(f.c().functions.at(id), ScriptType::Common, 0);
    for (int32_t id : s->ProcedureOrder()) text += s->ScriptProcedure(f.c().procedures.at(id), ScriptType::Common, 0);
    EXPECT_EQ(text.find("CREATE SECURITY POLICY"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("-- Security policy [sales].[Rep Filter] is NOT scripted: ") + c.why + "."),
              std::string::npos)
        << text;
  }
}

TEST(SecurityPolicy, WithoutAFunctionOfItsOwnItGoesWithTheLastProcedure) {
  PolicyFixture f;
  for (auto& pr : f.policy->predicates) pr.predicate_definition = "[other].[gone]([Rep])";
  catalog::Procedure p;
  p.object = DbFixture::Obj(6500, 5, "Last", "P");
  p.module.definition = "CREATE PROCEDURE sales.Last AS SELECT 1";
  f.c().procedures[6500] = p;
  const auto s = f.Scripter();
  const std::string text = s->ScriptProcedure(f.c().procedures.at(6500), ScriptType::Common, 0);
  // Dropped there too, since no function's script drops it first.
  const size_t drop = text.find("DROP SECURITY POLICY [sales].[Rep Filter];");
  ASSERT_NE(drop, std::string::npos) << text;
  EXPECT_LT(drop, text.find("CREATE SECURITY POLICY [sales].[Rep Filter]"));
  EXPECT_EQ(s->ScriptFunction(*f.gn, ScriptType::Common, 0).find("SECURITY POLICY"), std::string::npos);
}

TEST(PredicateFunctionName, ReadsTheEscapedTwoPartName) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, std::string>> name;
  };
  const Case cases[] = {
      {"[dbo].[fn]([a], [b])", std::make_pair(std::string("dbo"), std::string("fn"))},
      {"[s]]x].[f(n]]]([a])", std::make_pair(std::string("s]x"), std::string("f(n]"))},
      {" [dbo].[fn] ([a])", std::make_pair(std::string("dbo"), std::string("fn"))},
      {"dbo.fn([a])", std::nullopt},
      {"[dbo].[fn]", std::nullopt},
      {"[dbo]([a])", std::nullopt},
      {"[dbo].[fn", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PredicateFunctionName(c.text), c.name);
  }
}

TEST(UnmaskPermission, GrantedLikeTheOtherDatabasePermissions) {
  DbFixture f;
  auto& analyst = f.AddPrincipal("analyst", "S");
  f.Grant(0, 0, analyst.principal_id, "UNMASK");
  auto email = DbFixture::Col(2, "Email", "nvarchar", 200);
  email.masking_function = "email()";
  auto& t = f.AddTable("People", {DbFixture::Col(1, "Id", "int", 4, false), email});
  f.Grant(1, t.object.object_id, analyst.principal_id, "UNMASK", "G", 2);  // 2022: on one column
  const auto s = f.Scripter();
  const std::string user = s->ScriptUser(f.c().principals.at(analyst.principal_id), ScriptType::Common, 0);
  EXPECT_NE(user.find("GRANT UNMASK TO [analyst];"), std::string::npos) << user;
  const std::string table = s->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(table.find("GRANT UNMASK ON OBJECT::[dbo].[People] ([Email]) TO [analyst];"), std::string::npos) << table;
}

}  // namespace
}  // namespace vantorel::tsql

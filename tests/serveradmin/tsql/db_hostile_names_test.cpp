// Hostile names: whatever a name holds, it stays inside its identifier, its literal or its
// comment in every database-level script, and every batch still reads cleanly.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

using testing::DbFixture;

// Each name carries the marker EVIL, which must never appear in code outside quotes.
std::vector<std::string> Corpus() {
  return {
      "x]; DROP TABLE EVIL; --",
      "x'; DROP TABLE EVIL; --",
      "EVIL]]",
      "]EVIL[",
      "a.b EVIL",
      "/* EVIL",
      "EVIL */ SELECT 1 /*",
      "-- EVIL",
      "\xC3\x9Cn\xC3\xAF EVIL \xE8\xA1\xA8",
      std::string(124, 'x') + "EVIL",
      "x\r\nGO\r\nDROP TABLE EVIL --",
      "x\nGO\n:r EVIL",
      "$(EVIL)",
      "[EVIL]",
      "N'EVIL'",
      "'); DROP DATABASE EVIL; --",
      "D:\\EVIL\\\r\nGO\r\nx",
      "EVIL\\\r\n",
  };
}

struct HostileFixture : DbFixture {
  explicit HostileFixture(const std::string& n) : DbFixture(11) {
    db->name = n;
    db->owner_name = n;
    db->files.push_back({});
    db->files.back().file_id = 1;
    db->files.back().data_space_id = 1;
    db->files.back().name = n;
    db->files.back().physical_name = "C:\\" + n + ".mdf";
    db->files.back().size = 128;
    db->files.back().max_size = -1;
    c().data_spaces[1].name = n;
    c().schemas[5].name = n;
    auto& user = AddPrincipal(n, "S");
    user.login_name = n;
    user.default_schema_name = n;
    user.authentication_type = 1;
    auto& role = AddPrincipal(n + "r", "R");
    role.owning_principal_id = user.principal_id;
    c().role_members.push_back({role.principal_id, user.principal_id});
    c().role_members.push_back({16390, user.principal_id});
    auto& app = AddPrincipal(n + "a", "A");
    app.default_schema_name = n;
    c().schemas[6] = {6, n + "s", user.principal_id};

    catalog::RuleObject rule;
    rule.object = Obj(70, 5, n, "R");
    rule.module.definition = "CREATE RULE r AS @v > 0";
    c().rules[70] = rule;
    catalog::DefaultObject def;
    def.object = Obj(71, 5, n, "D");
    def.module.definition = "CREATE DEFAULT d AS 0";
    c().defaults[71] = def;
    catalog::UserType alias;
    alias.user_type_id = 257;
    alias.schema_id = 5;
    alias.name = n;
    alias.base_type_name = "int";
    alias.rule_object_id = 70;
    c().types[257] = alias;

    auto col = Col(1, n, "int", 4, false);
    auto bound = Col(2, n + "2", "int");
    bound.rule_object_id = 70;
    bound.default_object_id = 71;
    auto& t = AddTable(n, {col, bound, Col(3, n + "3", "nvarchar", -1)}, 5);
    AddKey(t, n, {1});
    catalog::Index ix;
    ix.index_id = 2;
    ix.name = n + "ix";
    ix.type = 2;
    ix.data_space_id = 1;
    ix.columns = {{1, 2, 1, 0, false, false}, {2, 3, 0, 0, false, true}};
    t.indexes.push_back(ix);
    AddForeignKey(t, n + "fk", t, 2, 1);
    t.checks.push_back({next_id++, n + "ck", 0, "([x]>(0))", true, true, false, false});
    t.defaults.push_back({next_id++, n + "df", 2, "((0))", false});
    catalog::Trigger tr;
    tr.object = Obj(next_id++, 5, n, "TR");
    tr.parent_id = t.object.object_id;
    tr.is_disabled = true;
    tr.module.definition = "CREATE TRIGGER tr ON t AFTER INSERT AS SELECT 1";
    tr.events = {{"INSERT", false, true}};
    c().triggers[tr.object.object_id] = tr;
    t.trigger_ids.push_back(tr.object.object_id);
    catalog::FulltextCatalog cat;
    cat.fulltext_catalog_id = 5;
    cat.name = n;
    cat.principal_id = user.principal_id;
    c().fulltext_catalogs[5] = cat;
    t.fulltext_index = catalog::FulltextIndex{};
    t.fulltext_index->fulltext_catalog_id = 5;
    t.fulltext_index->unique_index_id = 1;
    t.fulltext_index->columns = {{3, std::nullopt, 1033, false}};
    Grant(1, t.object.object_id, user.principal_id, "SELECT", "G", 1);
    Grant(1, t.object.object_id, role.principal_id, "UPDATE", "D");
    Grant(3, 5, role.principal_id, "EXECUTE");
    Grant(4, user.principal_id, role.principal_id, "IMPERSONATE");
    Grant(6, 257, user.principal_id, "REFERENCES");
    Grant(0, 0, user.principal_id, "CONNECT");

    auto& v = AddView(n, "CREATE VIEW v AS SELECT 1 AS one", 5);
    Grant(1, v.object.object_id, user.principal_id, "SELECT");
    catalog::Procedure p;
    p.object = Obj(next_id++, 5, n, "P");
    p.module.definition = "CREATE PROCEDURE p AS SELECT 1";
    c().procedures[p.object.object_id] = p;

    catalog::XmlSchemaCollection xc;
    xc.xml_collection_id = 65536;
    xc.schema_id = 5;
    xc.name = n;
    xc.xml_schema_namespace = "<xsd:schema xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"/>";
    c().xml_schema_collections[xc.xml_collection_id] = xc;
    catalog::Statistic st;
    st.stats_id = 5;
    st.name = n;
    st.column_ids = {1, 2};
    c().tables.at(t.object.object_id).statistics.push_back(st);
    auto& cert = AddPrincipal(n + "c", "C");
    cert.certificate_name = n;
    c().extended_properties.push_back({1, t.object.object_id, 1, n, n, std::nullopt});
    catalog::Trigger ddl;
    ddl.object = Obj(next_id++, 0, n, "TR");
    ddl.parent_class = 0;
    ddl.module.definition = "CREATE TRIGGER d ON DATABASE FOR CREATE_TABLE AS SELECT 1";
    ddl.events = {{"CREATE_TABLE", true, false}};
    c().triggers[ddl.object.object_id] = ddl;

    catalog::Function fn;
    fn.object = Obj(next_id++, 5, n + "fn", "IF");
    fn.module.definition = "CREATE FUNCTION f() RETURNS TABLE AS RETURN SELECT 1 AS a";
    c().functions[fn.object.object_id] = fn;
    catalog::ExpressionDependency on_fn;
    on_fn.referencing_id = v.object.object_id;
    on_fn.referenced_id = fn.object.object_id;
    on_fn.is_schema_bound_reference = true;
    c().dependencies.push_back(on_fn);

    catalog::UserType tt;
    tt.user_type_id = 258;
    tt.schema_id = 5;
    tt.name = n + "tt";
    tt.is_table_type = true;
    tt.type_table_object_id = 9000;
    c().types[258] = tt;
    catalog::Table body;
    body.columns = {Col(1, n, "int", 4, false)};
    c().table_type_bodies[9000] = body;
  }
};

TEST(HostileNames, NoNameLeavesItsQuotes) {
  const int32_t word = ScriptType::Tables | ScriptType::Common;
  const int32_t all2 = Script2Type::FullTextIndex | Script2Type::LoginSID | Script2Type::FullTextCat;
  for (const std::string& n : Corpus()) {
    SCOPED_TRACE(n);
    HostileFixture f(n);
    const auto s = f.Scripter();
    std::vector<std::string> texts;
    texts.push_back(s->ScriptDatabase(word, all2));
    for (int32_t id : s->FulltextCatalogOrder())
      texts.push_back(s->ScriptFulltextCatalog(f.c().fulltext_catalogs.at(id), word, all2) + "GO\r\n");
    for (int32_t id : s->TableOrder()) texts.push_back(s->ScriptTable(f.c().tables.at(id), word, all2));
    for (int32_t id : s->ViewOrder()) texts.push_back(s->ScriptView(f.c().views.at(id), word, all2));
    for (int32_t id : s->ProcedureOrder()) texts.push_back(s->ScriptProcedure(f.c().procedures.at(id), word, all2));
    for (int32_t id : s->FunctionOrder()) texts.push_back(s->ScriptFunction(f.c().functions.at(id), word, all2));
    for (int32_t id : s->RuleOrder()) texts.push_back(s->ScriptRule(f.c().rules.at(id), word, all2));
    for (int32_t id : s->DefaultOrder()) texts.push_back(s->ScriptDefault(f.c().defaults.at(id), word, all2));
    for (int32_t id : s->UserOrder()) texts.push_back(s->ScriptUser(f.c().principals.at(id), word, all2));
    for (int32_t id : s->RoleOrder()) texts.push_back(s->ScriptRole(f.c().principals.at(id), word, all2));
    for (int32_t id : s->UserTypeOrder()) texts.push_back(s->ScriptUserType(f.c().types.at(id), word, all2));
    ASSERT_EQ(texts.size(), 14u);
    // A bare LF inside a name is written as it is (an identifier cannot spell it otherwise).
    const bool bare_lf = n.find('\n') != std::string::npos && n.find("\r\n") == std::string::npos;
    for (const std::string& t : texts) {
      if (!bare_lf) {
        EXPECT_TRUE(testing::AllCrlf(t));
      }
      EXPECT_EQ(testing::CheckContained(t, "EVIL"), "") << t;
    }
  }
}

// The value of the guard's `IF DB_NAME() <> N'…' + N'…'` in `batch`, or nullopt when the
// batch holds no guard.
std::optional<std::string> GuardName(std::string_view batch) {
  constexpr std::string_view kIf = "IF DB_NAME() <> N'";
  size_t at = batch.find(kIf);
  if (at == std::string_view::npos) return std::nullopt;
  std::string value;
  size_t quote = at + kIf.size() - 1;
  for (;;) {
    const size_t end = testing::ReadLiteral(batch, quote, value);
    if (end == std::string_view::npos) return std::nullopt;
    if (batch.substr(end, 5) != " + N'") return value;
    quote = end + 4;
  }
}

// The database's name in the guard that refuses another database (DB_NAME()) reads back
// as the name itself, also when it holds a backslash before a line break.
TEST(HostileNames, TheDatabaseGuardCarriesTheNameUnchanged) {
  for (const std::string& n : Corpus()) {
    SCOPED_TRACE(n);
    HostileFixture f(n);
    const auto s = f.Scripter();
    const std::string text = s->ScriptUser(f.c().principals.at(s->UserOrder().front()), ScriptType::Common, 0);
    bool found = false;
    for (const std::string& batch : testing::SplitBatches(text)) {
      const std::string inner = testing::InnerBatch(batch);
      found = found || GuardName(inner.empty() ? batch : inner) == n;
    }
    EXPECT_TRUE(found) << text;
  }
}

// sqlcmd's reading of a file: batches cut at GO lines, then `$(name)` replaced by its value;
// a batch naming a variable that is not set is not sent (nullopt). `-x` leaves `$(` alone.
std::vector<std::optional<std::string>> SqlcmdBatches(std::string_view text,
                                                      const std::map<std::string, std::string>& vars, bool x_flag) {
  std::vector<std::optional<std::string>> out;
  for (const std::string& batch : testing::SplitBatches(text)) {
    std::string sent;
    bool undefined = false;
    for (size_t i = 0; i < batch.size(); ++i) {
      const size_t close = batch.find(')', i);
      if (!x_flag && batch.compare(i, 2, "$(") == 0 && close != std::string::npos) {
        auto it = vars.find(batch.substr(i + 2, close - i - 2));
        if (it == vars.end()) {
          undefined = true;
          break;
        }
        sent += it->second;
        i = close;
        continue;
      }
      sent += batch[i];
    }
    out.push_back(undefined ? std::nullopt : std::optional<std::string>(sent));
  }
  return out;
}

// A database name that sqlcmd would rewrite ($( ) or cut (a GO line, a command line) never
// lets a database's file run elsewhere: its guard is a plain batch (a SET NOEXEC inside an
// EXEC ends with it) that follows the USE, so a session that did not reach the database
// stops, whatever sqlcmd made of the USE.
TEST(HostileNames, NamesSqlcmdRewritesStopTheFileOutsideTheirDatabase) {
  struct Case {
    std::string name;
    bool plain_use;  // the USE stands in the file (with a note to run it with sqlcmd -x)
  };
  const Case cases[] = {
      {"Sales $(Prod)", true},
      {"$(EVIL)", true},
      {"a$(b)$(c) 100%", true},
      {"x\r\nGO\r\nDROP TABLE EVIL --", false},
      {"x\ngo 5\ny", false},
      {"x\nGO\n:r EVIL", false},
      {"x\r\n!! del EVIL", false},
      {"x\r\nEXIT(SELECT 1)", false},
      {"D:\\EVIL\\\r\nGO\r\nx", false},
  };
  const int32_t word = ScriptType::Tables | ScriptType::Common;
  const int32_t all2 = Script2Type::FullTextIndex | Script2Type::LoginSID | Script2Type::FullTextCat;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HostileFixture f(k.name);
    const auto s = f.Scripter();
    const std::string files[] = {
        s->ScriptDatabase(word, all2),
        s->ScriptFulltextCatalog(f.c().fulltext_catalogs.at(s->FulltextCatalogOrder().front()), word, all2) + "GO\r\n",
        s->ScriptUser(f.c().principals.at(s->UserOrder().front()), word, all2),
        s->ScriptTable(f.c().tables.at(s->TableOrder().front()), word, all2),
    };
    const std::string use = "USE [" + k.name + "];";  // no name here holds a ]
    for (const std::string& file : files) {
      EXPECT_EQ(testing::CheckContained(file, "EVIL"), "") << file;
      // The USE is the only place sqlcmd could rewrite.
      const size_t dollar = file.find("$(");
      if (k.plain_use) {
        const size_t at = file.find(use);
        ASSERT_NE(at, std::string::npos) << file;
        EXPECT_GT(dollar, at) << file;
        EXPECT_EQ(file.find("$(", at + use.size()), std::string::npos) << file;
        EXPECT_NE(file.find("run this file with sqlcmd -x"), std::string::npos) << file;
      } else {
        EXPECT_EQ(dollar, std::string::npos) << file;
        EXPECT_EQ(file.find(use), std::string::npos) << file;
      }
      // Each way of running it: sqlcmd -x, sqlcmd with the variables set to other text, and
      // with them not set. The session starts in master, where databases named as the
      // variables make them exist.
      struct Run {
        bool x_flag;  // sqlcmd -x: no substitution
        std::map<std::string, std::string> vars;
      };
      const Run runs[] = {{true, {}}, {false, {{"Prod", "master"}, {"EVIL", "master"}}}, {false, {}}};
      for (const Run& r : runs) {
        std::string db = "master";
        bool stopped = false;
        bool guarded = false;
        const auto batches = SqlcmdBatches(file, r.vars, r.x_flag);
        for (size_t i = 0; i < batches.size(); ++i) {
          if (r.x_flag) {
            // No substitution: every batch is sent as the file holds it.
            ASSERT_EQ(batches[i], testing::SplitBatches(file)[i]);
          }
          if (!batches[i]) continue;
          const std::string& run = *batches[i];
          const size_t at = run.find("USE [");
          if (!guarded && at != std::string::npos && run.find("];", at) != std::string::npos) {
            const std::string named = run.substr(at + 5, run.find("];", at) - at - 5);
            if (named == k.name || named == "master") db = named;
          }
          if (const auto g = GuardName(run)) {
            EXPECT_EQ(testing::InnerBatch(run), "") << "the guard runs from a variable:\n" << run;
            EXPECT_NE(run.find("\r\n    SET NOEXEC ON;\r\n"), std::string::npos) << run;
            EXPECT_EQ(*g, k.name);
            if (!guarded) stopped = db != *g;
            guarded = true;
          }
          // Only the database's own file creates something (the database) before its USE.
          if (!guarded && &file != &files[0]) {
            EXPECT_EQ(run.find("CREATE "), std::string::npos) << "runs before the guard:\n" << run;
          }
        }
        EXPECT_TRUE(guarded) << file;
        // Only sqlcmd -x with a plain USE reaches the database; every other way stops.
        EXPECT_EQ(stopped, !(k.plain_use && r.x_flag));
      }
    }
  }
}

// A sample of the exact forms, for one name holding both kinds of quote.
TEST(HostileNames, QuotingForms) {
  HostileFixture f("O'Brien]s");
  const auto s = f.Scripter();
  const auto& t = f.c().tables.at(s->TableOrder().front());
  const std::string text = s->ScriptTable(t, ScriptType::Tables, 0);
  EXPECT_NE(text.find("IF OBJECT_ID(N'[O''Brien]]s].[O''Brien]]s]', N'U') IS NOT NULL"), std::string::npos);
  EXPECT_NE(text.find("CREATE TABLE [O'Brien]]s].[O'Brien]]s] ("), std::string::npos);
  EXPECT_NE(
      text.find("EXEC sp_bindrule N'[O''Brien]]s].[O''Brien]]s]', N'[O''Brien]]s].[O''Brien]]s].[O''Brien]]s2]';"),
      std::string::npos);
  EXPECT_NE(text.find("EXEC sp_settriggerorder @triggername = N'[O''Brien]]s].[O''Brien]]s]', @order = N'Last'"),
            std::string::npos);
}

// A name holding a block comment's start or end keeps it out of every `--` comment, so no
// client that tracks block comments stops splitting at GO.
TEST(HostileNames, NoBlockCommentInAComment) {
  HostileFixture f("x]'; DROP TABLE t --/*GO");
  const auto s = f.Scripter();
  for (int32_t id : s->TableOrder()) {
    const std::string text = s->ScriptTable(f.c().tables.at(id), ScriptType::Tables, 0);
    size_t line = 0;
    while (line < text.size()) {
      const size_t end = text.find("\r\n", line);
      const std::string l = text.substr(line, end - line);
      if (l.rfind("-- ", 0) == 0) {
        EXPECT_EQ(l.find("/*"), std::string::npos) << l;
        EXPECT_EQ(l.find("*/"), std::string::npos) << l;
      }
      line = end + 2;
    }
    EXPECT_NE(text.find("--/ *GO"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vantorel::tsql

// The batch builder: which texts a batch splitter or sqlcmd would act on, and that such a
// batch runs from a variable whose pieces hold none of them.
#include <gtest/gtest.h>

#include "db_test_fixture.h"

namespace vantorel::tsql {
namespace {

TEST(ScriptBuilder, SplitterHazards) {
  struct Case {
    const char* text;
    bool hazard;
  };
  const Case cases[] = {
      {"SELECT 1", false},
      {"GO", true},
      {"  go 5", true},
      {"SELECT 1\r\nGO\r\nSELECT 2", true},
      {"SELECT 1\nGOTO x", false},
      {"SELECT 1\n\tgo", true},
      {"SELECT 1\n:r file.sql", true},
      {"SELECT 1\n!!dir", true},
      {"SELECT 1 -- :r not at a line start", false},
      {"SELECT '$(var)'", true},
      {"SELECT '$ (var)'", false},
      {"SELECT 1\rEXIT", true},
      {"SELECT 1\xE2\x80\xA8quit", true},
      {"SELECT 1\xE2\x80\xA9"
       "ed",
       true},
      {"SELECT N'\xE2\x82\xAC' -- euro", false},
      {"SELECT 1\nreset", true},
      {"SELECT 1\nresetting", false},
      // Texts of many lines: the ones with only LF and CR LF breaks, and those with others.
      {"SELECT 1\r\nSELECT 2\r\nSELECT 3\r\n", false},
      {"SELECT 1\r\nSELECT 2\r\n  QUIT\r\n", true},
      {"SELECT 1\r\nSELECT 2\rGO\r\n", true},
      {"SELECT 1\r\nSELECT 2\r", false},
      {"SELECT 1\r\nSELECT 2\vGO", true},
      {"SELECT 1\r\nSELECT 2\f:setvar x 1", true},
      {"SELECT '$'\r\nGO", true},
      {"SELECT '$'\r\nSELECT 2", false},
      {"SELECT 1\r\nSELECT 2\xC2\x85go", true},
      {"SELECT N'\xC2\xA0'\r\nSELECT 2", false},
      {"SELECT N'\xC2\xA0'\r\nGO", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasSplitterHazard(c.text), c.hazard) << c.text;
}

TEST(ScriptBuilder, HazardousBatchRunsFromPiecesWithoutHazards) {
  ScriptBuilder b;
  b.Definition("CREATE PROCEDURE p AS\r\nGO\r\nSELECT '$(x)'");
  const std::string text = b.Finish();
  const auto batches = testing::SplitBatches(text);
  ASSERT_EQ(batches.size(), 1u) << text;
  EXPECT_EQ(testing::InnerBatch(batches[0]), "CREATE PROCEDURE p AS\r\nGO\r\nSELECT '$(x)'\r\n");
  EXPECT_EQ(text.find("$("), std::string::npos);
  EXPECT_EQ(testing::CheckWellFormed(text), "");
}

// A backslash before a line break inside a literal is a line continuation to the server,
// which drops both: L ends the literal after the backslash and goes on in the next one.
TEST(ScriptBuilder, ABackslashNeverMeetsALineBreakInALiteral) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const Case cases[] = {
      {"copy D:\\Backup\\\r\nrem next", "N'copy D:\\Backup\\' + N'\r\nrem next'"},
      {"a\\\nb", "N'a\\' + N'\nb'"},
      {"a\\\\\r\n", "N'a\\\\' + N'\r\n'"},
      {"a\\\rb", "N'a\\\rb'"},  // a carriage return alone continues nothing
      {"ends in \\", "N'ends in \\'"},
      {"it\\'s\r\n", "N'it\\''s\r\n'"},
      {"O'Brien", "N'O''Brien'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L(c.text), c.literal) << c.text;
    const testing::Scan read = testing::ScanBatch("SELECT " + L(c.text) + ";");
    ASSERT_EQ(read.literals.size(), 1u) << c.text;
    EXPECT_EQ(read.literals[0], c.text);
  }
}

// A module whose text holds a backslash at a line's end, run from a variable (it holds a
// GO line), is created from exactly its text: a comment's backslash does not pull the next
// line into the comment.
TEST(ScriptBuilder, AModuleRunFromAVariableKeepsItsBackslashes) {
  const std::string definition = "CREATE PROCEDURE p AS\r\n-- files in C:\\temp\\\r\nDELETE FROM t;\r\nGO\r\n";
  ScriptBuilder b;
  b.Definition(definition);
  const auto batches = testing::SplitBatches(b.Finish());
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(testing::InnerBatch(batches[0]), definition);
}

// A procedure takes constants and variables only: an argument that had to be written as
// an expression is set in a variable just before the call, inside BEGIN ... END so that an
// IF still governs the whole; other statements keep the expression.
TEST(ScriptBuilder, AProcedureGetsAContinuedLiteralThroughAVariable) {
  ScriptBuilder b;
  b.Line("IF DB_NAME() <> " + L("x\\\r\ny"));
  b.Line("    EXEC sp_addrolemember " + L("r\\\r\n") + ", " + L("u") + ";");
  b.Line("EXEC sp_addrolemember N'plain\\', N'u';");
  b.Line("EXEC (N'SELECT ' + " + L("a\\\nb") + ");");
  b.Line("RAISERROR(" + L("m\\\r\n") + ", 16, 1);");
  const std::string text = b.Finish();
  EXPECT_EQ(text,
            "IF DB_NAME() <> N'x\\' + N'\r\ny'\r\n"
            "    BEGIN\r\n"
            "        DECLARE @text_1 nvarchar(max);\r\n"
            "        SET @text_1 = N'r\\' + N'\r\n';\r\n"
            "        EXEC sp_addrolemember @text_1, N'u';\r\n"
            "    END\r\n"
            "EXEC sp_addrolemember N'plain\\', N'u';\r\n"
            "EXEC (N'SELECT ' + N'a\\' + N'\nb');\r\n"
            "BEGIN\r\n"
            "    DECLARE @text_2 nvarchar(max);\r\n"
            "    SET @text_2 = N'm\\' + N'\r\n';\r\n"
            "    RAISERROR(@text_2, 16, 1);\r\n"
            "END\r\n"
            "GO\r\n");
}

}  // namespace
}  // namespace vantorel::tsql

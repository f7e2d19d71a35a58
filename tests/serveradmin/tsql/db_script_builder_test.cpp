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

}  // namespace
}  // namespace vantorel::tsql

#include <gtest/gtest.h>

#include "base/error.h"
#include "serveradmin/snapshot/fault_plan.h"

namespace vantorel::serveradmin {
namespace {

// Which of the first six calls of "Connect" fail, for a plan of one fault.
std::string Pattern(const Fault& f) {
  FaultPlan plan({f});
  std::string out;
  for (int i = 0; i < 6; ++i) {
    try {
      plan.Check("Connect");
      out += '.';
    } catch (const VError& e) {
      EXPECT_EQ(e.Number(), f.number);
      out += 'X';
    }
  }
  return out;
}

TEST(FaultPlan, AfterAndTimes) {
  struct Case {
    int after, times;
    const char* pattern;
  } cases[] = {
      {0, 1, "X....."}, {0, 2, "XX...."}, {2, 1, "..X..."}, {1, 0, ".XXXXX"}, {0, 0, "XXXXXX"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Pattern({"Connect", 0x4711, c.after, c.times}), c.pattern) << c.after << "/" << c.times;
}

TEST(FaultPlan, OnlyTheNamedOperationFailsAndCallsAreCounted) {
  FaultPlan plan({{"pubs.Tables.authors.Script", static_cast<int32_t>(0x80045510u), 0, 1}});
  EXPECT_NO_THROW(plan.Check("pubs.Tables.titles.Script"));
  EXPECT_THROW(plan.Check("pubs.Tables.authors.Script"), VError);
  EXPECT_NO_THROW(plan.Check("pubs.Tables.authors.Script"));
  EXPECT_EQ(plan.Calls("pubs.Tables.authors.Script"), 2);
  EXPECT_EQ(plan.Calls("Connect"), 0);
}

TEST(FaultPlan, TwoFaultsOnOneOperationEachCountEveryCall) {
  // First call fails with 1, calls 3 and 4 with 2.
  FaultPlan plan({{"IsSysadmin", 1, 0, 1}, {"IsSysadmin", 2, 2, 2}});
  std::vector<int32_t> seen;
  for (int i = 0; i < 5; ++i) {
    try {
      plan.Check("IsSysadmin");
      seen.push_back(0);
    } catch (const VError& e) {
      seen.push_back(e.Number());
    }
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 2, 2, 0}));
}

}  // namespace
}  // namespace vantorel::serveradmin

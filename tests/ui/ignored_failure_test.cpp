// The helper for the window's steps whose failure is not passed on: the step's result
// when it works, and one line on the diagnostics stream naming the step and the failure
// when it does not.
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/error.h"
#include "ui/ignored_failure.h"

namespace vantorel {
namespace {

// Captures std::clog for one test.
class CapturedClog {
 public:
  CapturedClog() : old_(std::clog.rdbuf(out_.rdbuf())) {}
  ~CapturedClog() { std::clog.rdbuf(old_); }
  std::string Text() const { return out_.str(); }

 private:
  std::ostringstream out_;
  std::streambuf* old_;
};

struct NotAnException {};

TEST(IgnoreFailureTest, AStepThatWorksIsSilent) {
  CapturedClog clog;
  int runs = 0;
  EXPECT_TRUE(IgnoreFailure("counting", [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(clog.Text(), "");
}

TEST(IgnoreFailureTest, AFailureIsReportedWithTheStepAndNotPassedOn) {
  struct Case {
    const char* name;
    std::function<void()> step;
    std::string line;
  };
  std::string not_found = ErrorLine(err::kObjectNotFound);  // on one line: the tab as a space
  not_found[not_found.find('\t')] = ' ';
  const Case cases[] = {
      {"program error", [] { throw VError(err::kObjectNotFound); },
       "vantorel: ignored a failure while closing the connection: " + not_found + "\n"},
      {"standard exception", [] { throw std::runtime_error("disk gone"); },
       "vantorel: ignored a failure while closing the connection: disk gone\n"},
      {"anything else", [] { throw NotAnException{}; },
       "vantorel: ignored a failure while closing the connection: an exception of unknown type\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedClog clog;
    bool after = false;
    EXPECT_FALSE(IgnoreFailure("closing the connection", [&] {
      c.step();
      after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(clog.Text(), c.line);
  }
}

}  // namespace
}  // namespace vantorel

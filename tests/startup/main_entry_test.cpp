// Main: help and version, the password from the environment, and the window that
// cannot be shown.
#include <cstdlib>

#include <gtest/gtest.h>

#include "startup/main_entry.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    unsetenv("VANTOREL_PASSWORD");
#endif
    SetWindowHost({});
  }
};

TEST_F(MainTest, HelpDescribesBothStylesAndExitsZero) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"--help"}), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* needle : {"/S=", "/DBA=", "--server=", "--dir=", "--snapshot=", "Exit status"})
    EXPECT_NE(out.find(needle), std::string::npos) << needle;
}

TEST_F(MainTest, VersionPrintsTheProgramName) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Main({"--version"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("vantorel ", 0), 0u);
}

TEST_F(MainTest, NoWindowGivesOneLineAndStatusTwo) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"/S=A"}), 2);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("--help"), std::string::npos);
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
  EXPECT_FALSE(Options().Unattended);
}

#if !defined(_WIN32)
TEST_F(MainTest, PasswordComesFromTheEnvironmentOnlyWithoutASwitch) {
  setenv("VANTOREL_PASSWORD", "from-env", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int shown = 0;
  SetWindowHost([&] {
    ++shown;
    return 0;
  });
  struct Case {
    std::vector<std::string> args;
    std::string password;
  };
  for (const Case& c : {Case{{"/U=sa"}, "from-env"}, Case{{"/U=sa", "/P=given"}, "given"},
                        Case{{"/U=sa", "/P="}, ""}, Case{{"/S=x"}, ""}}) {
    EXPECT_EQ(Main(c.args), 0);
    EXPECT_EQ(Options().Password, c.password) << c.args.back();
  }
  EXPECT_EQ(shown, 4);
  unsetenv("VANTOREL_PASSWORD");
}
#endif

}  // namespace
}  // namespace vantorel

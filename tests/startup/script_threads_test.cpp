// The number of threads that make the scripts, from VANTOREL_THREADS and the machine.
#include "startup/script_threads.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(ScriptThreads, FromTheSettingOrTheMachine) {
  struct Case {
    std::optional<std::string> setting;
    unsigned processors;
    std::optional<int> threads;
  } cases[] = {
      // Not set: the machine's processors, at least 1 and at most 8.
      {std::nullopt, 0, 1},
      {std::nullopt, 1, 1},
      {std::nullopt, 6, 6},
      {std::nullopt, 64, 8},
      // Set: the number, at most 8, whatever the machine.
      {"1", 64, 1},
      {"3", 1, 3},
      {"8", 4, 8},
      {"9", 4, 8},
      {"007", 4, 7},
      {"123456789012345678901234567890", 4, 8},
      // Anything else is refused.
      {"0", 4, std::nullopt},
      {"000", 4, std::nullopt},
      {"", 4, std::nullopt},
      {"-2", 4, std::nullopt},
      {"+2", 4, std::nullopt},
      {"2 ", 4, std::nullopt},
      {"two", 4, std::nullopt},
      {"1.5", 4, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScriptThreads(c.setting, c.processors), c.threads)
        << (c.setting ? "\"" + *c.setting + "\"" : std::string("not set")) << " on " << c.processors;
}

}  // namespace
}  // namespace vantorel

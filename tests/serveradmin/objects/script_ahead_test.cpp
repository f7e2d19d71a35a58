// Texts made ahead on worker threads: whatever order and options they are asked for in,
// each Take gives exactly the text made on the asking thread would be, and a failure comes
// out of the Take of its element.
#include "serveradmin/objects/script_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::serveradmin {
namespace {

// The text of element i with the options.
std::string Text(size_t i, int32_t type, int32_t option2) {
  return "element " + std::to_string(i) + " " + std::to_string(type) + "/" + std::to_string(option2) +
         std::string(i % 7, '.');
}

struct Ask {
  size_t index;
  int32_t type = 1;
  int32_t option2 = 0;
};

TEST(ScriptAhead, EveryTakeGivesTheTextOfItsElement) {
  constexpr size_t kCount = 300;
  auto in_order = [](size_t from, size_t to) {
    std::vector<Ask> asks;
    for (size_t i = from; i < to; ++i) asks.push_back({i});
    return asks;
  };
  struct Case {
    const char* what;
    std::vector<Ask> asks;
  };
  std::vector<Case> cases = {
      {"all in order", in_order(0, kCount)},
      {"starting in the middle", in_order(120, kCount)},
      {"every third passed over", {}},
      {"one asked for again", {{0}, {1}, {2}, {2}, {3}, {1}, {4}}},
      {"other options on the way", {{0}, {1}, {2, 3, 9}, {3}, {4, 3, 9}, {5}}},
      {"backwards", {}},
      {"far beyond the window", {{0}, {1}, {250}, {251}, {299}}},
      {"nothing after the first", {{5}}},
  };
  for (size_t i = 0; i < kCount; i += 3) cases[2].asks.push_back({i});
  for (size_t i = kCount; i-- > 0;) cases[5].asks.push_back({i});
  for (int threads : {1, 2, 8}) {
    for (const Case& c : cases) {
      std::atomic<int> made{0};
      ScriptAhead ahead(
          kCount,
          [&](size_t i, int32_t t, int32_t o) {
            ++made;
            return Text(i, t, o);
          },
          threads, 32);
      for (const Ask& a : c.asks)
        ASSERT_EQ(ahead.Take(a.index, a.type, a.option2), Text(a.index, a.type, a.option2))
            << c.what << ", " << threads << " threads, element " << a.index;
      EXPECT_GE(made.load(), static_cast<int>(c.asks.size())) << c.what;
    }
  }
}

TEST(ScriptAhead, AFailureComesOutOfItsOwnElementsTake) {
  constexpr size_t kCount = 100;
  for (int threads : {1, 4}) {
    ScriptAhead ahead(
        kCount,
        [](size_t i, int32_t t, int32_t o) -> std::string {
          if (i == 40 || i == 41) throw std::runtime_error("element " + std::to_string(i) + " failed");
          return Text(i, t, o);
        },
        threads, 16);
    for (size_t i = 0; i < kCount; ++i) {
      if (i == 40 || i == 41) {
        try {
          ahead.Take(i, 1, 0);
          ADD_FAILURE() << "element " << i << " did not fail";
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(std::string(e.what()), "element " + std::to_string(i) + " failed");
        }
        continue;
      }
      ASSERT_EQ(ahead.Take(i, 1, 0), Text(i, 1, 0)) << i;
    }
    // Asked for again (a retry), the element is made afresh and fails again.
    EXPECT_THROW(ahead.Take(40, 1, 0), std::runtime_error);
  }
}

TEST(ScriptAhead, TextsAreMadeOnWorkersAndTheRestAreDroppedAtTheEnd) {
  const std::thread::id asking = std::this_thread::get_id();
  std::atomic<int> on_workers{0};
  {
    ScriptAhead ahead(
        1000,
        [&](size_t i, int32_t t, int32_t o) {
          // The asking thread is slow, so that the workers have started long before it ends.
          if (std::this_thread::get_id() == asking)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          else
            ++on_workers;
          return Text(i, t, o);
        },
        4, 64);
    for (size_t i = 0; i < 200; ++i) ASSERT_EQ(ahead.Take(i, 2, 5), Text(i, 2, 5));
    // The end comes with texts still being made ahead: it waits for them, takes none.
  }
  EXPECT_GT(on_workers.load(), 0);
}

}  // namespace
}  // namespace vantorel::serveradmin

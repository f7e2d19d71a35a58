// The counters of the log lines: 32-bit signed, from 0, failing with 6 (Overflow) when
// raised past 2,147,483,647, so that a database of 50,000 tables is counted through.
#pragma once

#include <cstdint>
#include <string>

namespace vantorel {

class Counter32 {
 public:
  // Starts at 0 (or at the start a test has set).
  Counter32();
  // Back to the start.
  void Reset();
  // One up; fails with 6 past 2147483647 and keeps its value then.
  void Raise();
  // One down; fails with 6 below -2147483648.
  void Lower();
  int32_t Value() const { return value_; }
  std::string Text() const { return std::to_string(value_); }

 private:
  int32_t value_;
};

// Tests: every counter starts at `start` instead of 0 (0 restores the rule), so the
// overflow can be reached without two billion objects.
void SetCounterStartForTesting(int32_t start);

}  // namespace vantorel

// The counters of the log lines: 16-bit signed, from 0, failing with 6 (Overflow) when
// raised past 32767, as the log's counts always have.
#pragma once

#include <cstdint>
#include <string>

namespace vantorel {

class Counter16 {
 public:
  // Starts at 0 (or at the start a test has set).
  Counter16();
  // Back to the start.
  void Reset();
  // One up; fails with 6 past 32767 and keeps its value then.
  void Raise();
  // One down; fails with 6 below -32768.
  void Lower();
  int16_t Value() const { return value_; }
  std::string Text() const { return std::to_string(value_); }

 private:
  int16_t value_;
};

// A count the server gives as a 32-bit number, taken as a 16-bit one: fails with 6
// outside -32768..32767.
int16_t ToInt16(int32_t value);

// Tests: every counter starts at `start` instead of 0 (0 restores the rule), so the
// overflow can be reached without 32768 objects.
void SetCounterStartForTesting(int16_t start);

}  // namespace vantorel

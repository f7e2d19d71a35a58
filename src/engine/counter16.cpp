#include "engine/counter16.h"

#include <limits>

#include "base/error.h"

namespace vantorel {
namespace {
int16_t& Start() {
  static int16_t start = 0;
  return start;
}
}  // namespace

Counter16::Counter16() : value_(Start()) {}

void Counter16::Reset() { value_ = Start(); }

void Counter16::Raise() {
  if (value_ == std::numeric_limits<int16_t>::max()) throw VError(err::kOverflow, "counter past 32767");
  ++value_;
}

void Counter16::Lower() {
  if (value_ == std::numeric_limits<int16_t>::min()) throw VError(err::kOverflow, "counter below -32768");
  --value_;
}

int16_t ToInt16(int32_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    throw VError(err::kOverflow, "count does not fit 16 bits");
  return static_cast<int16_t>(value);
}

void SetCounterStartForTesting(int16_t start) { Start() = start; }

}  // namespace vantorel

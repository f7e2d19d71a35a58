#include "engine/counter32.h"

#include <limits>

#include "base/error.h"

namespace vantorel {
namespace {
int32_t& Start() {
  static int32_t start = 0;
  return start;
}
}  // namespace

Counter32::Counter32() : value_(Start()) {}

void Counter32::Reset() { value_ = Start(); }

void Counter32::Raise() {
  if (value_ == std::numeric_limits<int32_t>::max()) throw VError(err::kOverflow, "counter past 2147483647");
  ++value_;
}

void Counter32::Lower() {
  if (value_ == std::numeric_limits<int32_t>::min()) throw VError(err::kOverflow, "counter below -2147483648");
  --value_;
}

void SetCounterStartForTesting(int32_t start) { Start() = start; }

}  // namespace vantorel

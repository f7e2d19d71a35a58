#include "base/yield.h"

namespace vantorel {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void YieldEvents() {
  if (auto& hook = Hook()) hook();
}

void SetYieldHook(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace vantorel

// The window's yield to the event queue.
//
// Long work (connecting, listing databases, a script run) yields after every step. A
// run takes many thousands of steps a second, and letting the event queue run after
// each one would cost more than the steps themselves; events are handled at most once
// per `interval`, which keeps the window repainting and the tab strip, Clear Log and
// Save Log answering at a pace no user can tell from every step.
#pragma once

#include <chrono>

namespace vantorel {

inline constexpr std::chrono::milliseconds kEventYieldInterval{10};

// Installs the hook of base/yield.h (the window host does this; benchmarks too).
void InstallEventYield(std::chrono::milliseconds interval = kEventYieldInterval);
// Removes it.
void RemoveEventYield();

}  // namespace vantorel

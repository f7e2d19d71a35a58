// The yield to the event queue.
//
// Long work (connecting, listing databases, a script run) runs on the one thread and
// gives way to the window's event queue after each step, so the window repaints and
// stays usable. The window installs the hook; without a window a yield does nothing.
#pragma once

#include <functional>

namespace vantorel {

// Gives way to the event queue once.
void YieldEvents();

// Installs the process-wide hook (an empty function removes it).
void SetYieldHook(std::function<void()> hook);

}  // namespace vantorel

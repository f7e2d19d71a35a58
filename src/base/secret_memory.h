// Keeping a password out of places it could be read from after the fact.
//
// A crash of a process that holds a password would write it into a core dump, readable
// by whoever may read the dump; `KeepSecretsOutOfCoreDumps` makes the process write none
// from then on (Linux: not dumpable, which also keeps other users' debuggers out; kept
// for the rest of the process, since copies may linger in freed memory). `WipeSecret`
// overwrites a password's text before it is let go, in a way the compiler cannot leave
// out, once nothing needs it any more.
#pragma once

#include <string>

namespace vantorel {

void KeepSecretsOutOfCoreDumps();

// Overwrites every byte of `secret` with zeros and empties it.
void WipeSecret(std::string& secret) noexcept;

// Wipes `secret` when the scope ends, however it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& secret) : secret_(secret) {}
  ~WipeOnExit() { WipeSecret(secret_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& secret_;
};

}  // namespace vantorel

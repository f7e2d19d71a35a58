// How many threads make a database's object texts ahead of the run that writes them.
//
// `VANTOREL_THREADS` sets it: 1 makes every text on the run's thread when it is asked for,
// as the program always did; more than `kMaxScriptThreads` count as that many. Without the
// setting it is the machine's processors, at most `kMaxScriptThreads`. The scripts are the
// same bytes whatever the number.
#pragma once

#include <optional>
#include <string>

namespace vantorel {

inline constexpr int kMaxScriptThreads = 8;
inline constexpr const char* kScriptThreadsVariable = "VANTOREL_THREADS";

// The number for `setting` (the variable's value, if set) on a machine of `processors`
// (0: not known), or nullopt for a setting that is not a whole number from 1 up.
std::optional<int> ScriptThreads(const std::optional<std::string>& setting, unsigned processors);

}  // namespace vantorel

// The summary a run prints at its end on a terminal (or with --summary): a small
// aligned table per database, objects by kind with their files and sizes, the skipped
// objects and the errors, and one total line.
//
// The figures are the run's `RunTally`, counted as the log counts them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/run_tally.h"

namespace vantorel {

// The summary's lines, each ending with "\n".
std::string SummaryText(const ServerTally& server);

// 1234567 as "1,234,567".
std::string GroupedNumber(uint64_t n);

// A duration as "0:03.2", "12:05.0" or "1:02:03".
std::string DurationText(std::chrono::steady_clock::duration d);

}  // namespace vantorel

// The local date and time, and their formats in file names and log lines.
//
// `SystemNow` is the machine's clock. Code that a test must be able to move in time
// (a run crossing midnight) takes its "now" from the environment it is given instead
// of calling it.
#pragma once

#include <chrono>
#include <string>

namespace vantorel {

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

using SystemTime = std::chrono::system_clock::time_point;

// Now, as a system time and as the local calendar date and time.
SystemTime SystemNow();
LocalDateTime LocalNow();
LocalDateTime ToLocal(SystemTime t);

// "yyyymmdd".
std::string FormatDateStamp(const LocalDateTime& t);
// "yyyymmdd Hh:Mm:Ss" with the locale's time separator.
std::string FormatLogTimestamp(const LocalDateTime& t);

// The time separator of the user's locale (":" in most locales).
std::string TimeSeparator();

// Days since 1970-01-01 of a calendar date (proleptic Gregorian), for date arithmetic.
long DaysFromCivil(int year, int month, int day);

}  // namespace vantorel

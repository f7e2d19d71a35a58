#include "base/clock.h"

#include <ctime>

#include <fmt/format.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace vantorel {
SystemTime SystemNow() { return std::chrono::system_clock::now(); }

LocalDateTime ToLocal(SystemTime t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &tt);
#else
  localtime_r(&tt, &tm);
#endif
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime LocalNow() { return ToLocal(SystemNow()); }

std::string FormatDateStamp(const LocalDateTime& t) { return fmt::format("{:04}{:02}{:02}", t.year, t.month, t.day); }

std::string FormatLogTimestamp(const LocalDateTime& t) {
  const std::string sep = TimeSeparator();
  return fmt::format("{:04}{:02}{:02} {:02}{}{:02}{}{:02}", t.year, t.month, t.day, t.hour, sep, t.minute, sep,
                     t.second);
}

std::string TimeSeparator() {
  static const std::string sep = [] {
#if defined(_WIN32)
    char buf[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, buf, sizeof buf) > 0 && buf[0] != 0) return std::string(buf);
    return std::string(":");
#else
    // The character between the hour and the minute of the locale's time format.
    const char* fmt = nl_langinfo(T_FMT);
    if (fmt != nullptr) {
      const std::string f(fmt);
      const auto h = f.find("%H");
      if (h != std::string::npos && h + 3 < f.size() && f[h + 3] == '%' && f[h + 2] != '%')
        return std::string(1, f[h + 2]);
    }
    return std::string(":");
#endif
  }();
  return sep;
}

long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace vantorel

// The names of a run's output files: directory + date stamp + "." + name + suffix.
//
// The name part comes from server data (a server, database or package name), so every
// character a file name cannot hold is written as "%" and two upper-case hex digits of
// its byte: a named instance SALES\TEST becomes SALES%5CTEST, and a package called
// ..\..\x stays inside the output directory. "%" itself is escaped too, so two
// different names never share a file. The log keeps the real names. A device name (CON,
// NUL, COM1) needs nothing: Windows reads a name as a device only before its first dot,
// and there every file name has its date.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"

namespace vantorel {

// Which file names the escaping guards against.
enum class FileNameRules {
  kPortable,  // "\" "/" ":" "*" "?" '"' "<" ">" "|", control characters and "%"
  kWindows,   // the above, plus a trailing dot or blank
#if defined(_WIN32)
  kThisPlatform = kWindows,
#else
  kThisPlatform = kPortable,
#endif
};

// Whether a file name can never hold this byte, on any platform: "\" "/" ":" "*" "?" '"' "<"
// ">" "|", control characters, and "%", which the escaping itself uses.
bool FileNameCannotHold(unsigned char c);

// The name with the characters a file name cannot hold escaped. Ordinary names are
// returned unchanged.
std::string EscapeFileNamePart(std::string_view name, FileNameRules rules = FileNameRules::kThisPlatform);

// The date stamp of a run's files: the local date "yyyymmdd" of `now`, read once when
// the run starts, so every file of the run carries it even past midnight.
class RunStamp {
 public:
  static RunStamp At(SystemTime now);
  explicit RunStamp(std::string date) : date_(std::move(date)) {}
  const std::string& Date() const { return date_; }
  // OutputDir + date + "." + escaped name + suffix.
  std::string FilePath(std::string_view output_dir, std::string_view name, std::string_view suffix) const;

 private:
  std::string date_;
};

// Whether a bare file name is named as every output file of a run is: a date stamp of
// eight digits and a point first ("yyyymmdd."). The removal of old files takes no other.
bool HasDateStampPrefix(std::string_view file_name);

// The same rule for a caller's own date stamp (the log file's name).
std::string OutputFilePath(std::string_view output_dir, std::string_view date_stamp, std::string_view name,
                           std::string_view suffix);

}  // namespace vantorel

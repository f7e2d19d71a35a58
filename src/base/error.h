// Error numbers and their standard texts.
//
// Every failure the program handles carries one 32-bit signed number: a run-time
// number of the program's own operations (53 file not found, 6 overflow, ...) or a
// status code of the server administration layer (0x80045510 object not found,
// 0x80040000 | n for the server's native error n). `VError` is the one exception type
// that carries it. The log never shows a description that came with a failure, only
// the standard text of its number (`StandardMessage`), written by `ErrorLine`.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vantorel {

// Run-time numbers of the program's own operations.
namespace err {
inline constexpr int32_t kInvalidCall = 5;
inline constexpr int32_t kOverflow = 6;
inline constexpr int32_t kOutOfMemory = 7;
inline constexpr int32_t kSubscriptOutOfRange = 9;
inline constexpr int32_t kTypeMismatch = 13;
inline constexpr int32_t kBadFileName = 52;
inline constexpr int32_t kFileNotFound = 53;
inline constexpr int32_t kFileAlreadyOpen = 55;
inline constexpr int32_t kDeviceIO = 57;
inline constexpr int32_t kFileExists = 58;
inline constexpr int32_t kDiskFull = 61;
inline constexpr int32_t kInputPastEnd = 62;
inline constexpr int32_t kTooManyFiles = 67;
inline constexpr int32_t kDeviceUnavailable = 68;
inline constexpr int32_t kPermissionDenied = 70;
inline constexpr int32_t kDiskNotReady = 71;
inline constexpr int32_t kPathFileAccess = 75;
inline constexpr int32_t kPathNotFound = 76;
inline constexpr int32_t kInvalidFileFormat = 321;

// Status codes of the server administration layer. They are negative as 32-bit
// signed numbers; written as hexadecimal they read as below.
inline constexpr int32_t kServerBase = static_cast<int32_t>(0x80040000u);
inline constexpr int32_t kObjectNotFound = static_cast<int32_t>(0x80045510u);
inline constexpr int32_t kPackageWrongVersion = static_cast<int32_t>(0x80030002u);

// The server's native error n as a status code of the layer.
constexpr int32_t FromServerNative(int32_t native) {
  return static_cast<int32_t>(0x80040000u | (static_cast<uint32_t>(native) & 0xFFFFu));
}
}  // namespace err

class VError : public std::runtime_error {
 public:
  // `detail` is for developers (exceptions in tests, debug output); it never reaches
  // the log, which shows the standard text of `number`.
  explicit VError(int32_t number, const std::string& detail = {});
  int32_t Number() const { return number_; }
  const std::string& Detail() const { return detail_; }

 private:
  int32_t number_;
  std::string detail_;
};

// The standard message text of an error number; a generic text for unknown numbers.
std::string StandardMessage(int32_t number);

// "Error: 0x" + upper-case hex without leading zeros (negative numbers as their
// 32-bit two's complement) + TAB + the standard message text.
std::string ErrorLine(int32_t number);

// The number of an operating-system failure of a file operation: no such file 53,
// no such directory 76, permission 70, no space (or past a quota or the file-size limit)
// 61, anything else 75.
int32_t FileErrorNumber(const std::error_code& ec);
int32_t FileErrorNumberFromErrno(int errnum);

// Registers or replaces the standard text of a number (the server layer adds the
// texts of its codes at start-up). Not thread-safe; call before use.
void RegisterStandardMessage(int32_t number, std::string text);

}  // namespace vantorel

#include "base/error.h"

#include <cerrno>
#include <map>

#include <fmt/format.h>

namespace vantorel {
namespace {

std::map<int32_t, std::string>& Table() {
  static std::map<int32_t, std::string> table = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {13, "Type mismatch"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {err::kInvalidFileFormat, "Invalid file format"},
      {err::kObjectNotFound, "Object not found."},
      {err::kPackageWrongVersion, "The package is not a structured storage file of a version this program can save."},
  };
  return table;
}

}  // namespace

VError::VError(int32_t number, const std::string& detail)
    : std::runtime_error(detail.empty() ? StandardMessage(number) : StandardMessage(number) + " (" + detail + ")"),
      number_(number),
      detail_(detail) {}

std::string StandardMessage(int32_t number) {
  const auto& table = Table();
  if (auto it = table.find(number); it != table.end()) return it->second;
  if ((static_cast<uint32_t>(number) & 0xFFFF0000u) == 0x80040000u) {
    return fmt::format("The server reported error {}.", static_cast<uint32_t>(number) & 0xFFFFu);
  }
  return "Application-defined or object-defined error";
}

std::string ErrorLine(int32_t number) {
  return fmt::format("Error: 0x{:X}\t{}", static_cast<uint32_t>(number), StandardMessage(number));
}

int32_t FileErrorNumberFromErrno(int errnum) {
  switch (errnum) {
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return err::kPermissionDenied;
    case ENOSPC:
    case EFBIG:  // past the file-size limit
#ifdef EDQUOT
    case EDQUOT:
#endif
      return err::kDiskFull;
    default:
      return err::kPathFileAccess;
  }
}

int32_t FileErrorNumber(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    const std::error_condition cond = ec.default_error_condition();
    if (cond == std::errc::no_such_file_or_directory) return err::kFileNotFound;
    if (cond == std::errc::not_a_directory) return err::kPathNotFound;
    if (cond == std::errc::permission_denied || cond == std::errc::operation_not_permitted ||
        cond == std::errc::read_only_file_system)
      return err::kPermissionDenied;
    if (cond == std::errc::no_space_on_device) return err::kDiskFull;
  }
  return err::kPathFileAccess;
}

void RegisterStandardMessage(int32_t number, std::string text) { Table()[number] = std::move(text); }

}  // namespace vantorel

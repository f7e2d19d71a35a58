// The bytes of a whole file, for a reader that walks a large file once from start to end.
//
// Where the system can (POSIX), the file is mapped read-only: the pages the system already
// holds for it are read where they are, with no buffer of the program's own to fill and no
// copy into it (for a file of tens of megabytes most of the time of reading it). Elsewhere
// (Windows), or where mapping fails, the bytes are read into memory in one read. Either
// way the bytes are those of the file as it was opened; a mapped file that another program
// cuts short while it is read ends the process (SIGBUS), so a file that is rewritten while
// others may read it must be replaced (written beside its name and renamed), as this
// program's own snapshot and output files are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantorel {

class WholeFile {
 public:
  // The file at `path`. Fails with VError: kPathFileAccess (75) when it cannot be opened,
  // kDeviceIO (57) when it cannot be read.
  static WholeFile Read(const std::filesystem::path& path);

  WholeFile(WholeFile&& other) noexcept;
  WholeFile& operator=(WholeFile&& other) noexcept;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile();

  std::string_view text() const { return mapped_ ? std::string_view(mapped_, size_) : std::string_view(read_); }
  bool mapped() const { return mapped_ != nullptr; }

 private:
  WholeFile() = default;
  void Release() noexcept;

  const char* mapped_ = nullptr;  // the mapping, or null: the bytes are in read_
  size_t size_ = 0;               // of the mapping
  std::string read_;
};

}  // namespace vantorel

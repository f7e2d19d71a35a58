// Writing the program's text files: script files and the log file.
//
// A file is created, or emptied when it exists, on open; every piece written is
// followed by CR LF and converted to the system's code page. `TextFile` holds at most
// one open file: opening another first closes the one that is open, so "one script
// file open at a time" holds by construction, and `Close` on a closed file does nothing.
// Failures throw `VError` with the run-time file numbers (53, 76, 70, 61, 75, 57).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vantorel {

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates or empties the file at `path` (UTF-8) for writing.
  void Open(const std::string& path);
  // Writes `text` and CR LF.
  void WriteLine(std::string_view text);
  // Writes `text` as it is (already in its final form; no CR LF is added).
  void WriteRaw(std::string_view text);
  // Closes the open file, if any; a failure to flush is reported.
  void Close();
  // Closes without reporting anything (recovery, destructors).
  void CloseQuietly() noexcept;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// Writes the whole `content` (already in its final form) to `path`, replacing the file.
// Throws `VError` on failure.
void WriteWholeFile(const std::string& path, std::string_view content);

}  // namespace vantorel

// Writing the program's text files: script files and the log file.
//
// A file is created, or emptied when it exists, on open; every piece written is
// followed by CR LF and converted to the system's code page. `TextFile` holds at most
// one open file: opening another first closes the one that is open, so "one script
// file open at a time" holds by construction, and `Close` on a closed file does nothing.
// Failures throw `VError` with the run-time file numbers (53, 76, 70, 61, 75, 57).
//
// A file is in one encoding from its first byte to its last. When a piece holds a
// character that the code page cannot hold, what is already written is rewritten as
// UTF-8 behind a byte-order mark and the rest follows in UTF-8; the owner hears of it
// once per file through the notice it set.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace vantorel {

// Who may read a file besides the program's user.
enum class FileAccess {
  kShared,              // as the directory has it (umask, inherited access list)
  kOwnerOnly,           // its owner only, or the file is not written (it holds secrets)
  kOwnerWherePossible,  // its owner only where the file system can say so (never lost for it)
};

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Creates or empties the file at `path` (UTF-8) for writing, restricted to its owner
  // as `access` says, before anything is written into it.
  void Open(const std::string& path, FileAccess access = FileAccess::kShared);
  // Writes `text` and CR LF.
  void WriteLine(std::string_view text);
  // Writes `text` (UTF-8) in the file's encoding, adding nothing.
  void WriteText(std::string_view text);
  // Writes `text` as it is (already in its final form; no CR LF is added).
  void WriteRaw(std::string_view text);
  // Closes the open file, if any; a failure to flush is reported.
  void Close();
  // Closes without reporting anything (recovery, destructors).
  void CloseQuietly() noexcept;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Whether the open (or last) file went over to UTF-8.
  bool WrittenAsUtf8() const { return utf8_; }

  // Called with the file's path when a file goes over to UTF-8.
  using Utf8Notice = std::function<void(const std::string& path)>;
  void SetUtf8Notice(Utf8Notice notice) { notice_ = std::move(notice); }

 private:
  void Write(std::string_view bytes);
  void SwitchToUtf8();

  std::FILE* file_ = nullptr;
  std::string path_;
  bool utf8_ = false;
  Utf8Notice notice_;
};

// Writes the whole `content` (already in its final form) to `path`, replacing the file.
// Throws `VError` on failure.
void WriteWholeFile(const std::string& path, std::string_view content);

}  // namespace vantorel

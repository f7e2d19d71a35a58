// Writing the program's text files: script files and the log file.
//
// A file is written as an `OutputFile`: beside its name while it is written, owner-only,
// and moved over the name by `Close` once whole, so after a run the name holds exactly
// the new content (as a file created or emptied when opened would), and a file that
// failed or was given up leaves the name as it was. Every piece written is followed by
// CR LF and converted to the system's code page. `TextFile` holds at most one open file:
// opening another first gives up the one that is open, so "one script file open at a
// time" holds by construction, and `Close` on a closed file does nothing.
// Failures throw `VError` with the run-time file numbers (52, 76, 70, 61, 75, 57).
//
// A file is in one encoding from its first byte to its last. When a piece holds a
// character that the code page cannot hold, what is already written is rewritten as
// UTF-8 behind a byte-order mark and the rest follows in UTF-8; the owner hears of it
// once per file through the notice it set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/output_file.h"

namespace vantorel {

class TextFile {
 public:
  TextFile() = default;
  // A file that is still open is given up.
  ~TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Starts the file at `path` (UTF-8); a file already open is given up first.
  void Open(const std::string& path);
  // Writes `text` and CR LF.
  void WriteLine(std::string_view text);
  // Writes `text` (UTF-8) in the file's encoding, adding nothing.
  void WriteText(std::string_view text);
  // Writes `text` as it is (already in its final form; no CR LF is added).
  void WriteRaw(std::string_view text);
  // Completes the open file, if any, under its name; a failure to write it out is
  // reported, and the name then keeps what it held before.
  void Close();
  // Gives up the open file without reporting anything (recovery): it is removed and the
  // name keeps what it held before.
  void Discard() noexcept;

  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Path() const { return file_.Path(); }
  // Whether the open (or last) file went over to UTF-8.
  bool WrittenAsUtf8() const { return utf8_; }

  // Called with the file's path when a file goes over to UTF-8.
  using Utf8Notice = std::function<void(const std::string& path)>;
  void SetUtf8Notice(Utf8Notice notice) { notice_ = std::move(notice); }

 private:
  void SwitchToUtf8();

  OutputFile file_;
  bool utf8_ = false;
  Utf8Notice notice_;
};

}  // namespace vantorel

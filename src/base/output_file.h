// A file of the program's output that appears under its name only when it is complete.
//
// Everything the program writes (scripts, packages, the log, snapshots) may be kept in a
// directory that other users can write to, under names anyone can predict. So nothing is
// ever opened through the final name: `Create` makes a new temporary file beside it
// (created exclusively, never through a link, readable and writable by the owner only
// from its first moment), and `Commit` moves it over the final name once every byte is
// on disk. A link planted at the final name is replaced, never followed; an earlier file
// of that name stays untouched until the new one is whole; a file that fails to write or
// is given up is removed, so no half-written file is ever left under a final name.
//
// Failures throw `VError` with the run-time file numbers: 76 path not found (a directory
// on the way is missing), 70 permission denied, 75 path/file access error (a directory at
// the name), 61 disk full (no space, a quota or a file-size limit), 57 device I/O error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vantorel {

class OutputFile {
 public:
  OutputFile() = default;
  // A file neither committed nor discarded is discarded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `path` (UTF-8) in the same directory. A file that is
  // open is discarded first.
  void Create(const std::string& path);
  // The open temporary file, read and write, positioned at its start when created.
  std::FILE* Stream() const { return stream_; }
  // Writes `bytes` as they are.
  void Write(std::string_view bytes);
  // Flushes the file to disk, closes it and moves it over the final name. On failure the
  // temporary file is removed and the final name keeps what it held.
  void Commit();
  // Closes and removes the temporary file; the final name keeps what it held.
  void Discard() noexcept;

  bool IsOpen() const { return stream_ != nullptr; }
  // The final name.
  const std::string& Path() const { return path_; }

 private:
  std::FILE* stream_ = nullptr;
  std::string path_;
  std::string temp_path_;
  size_t unsynced_ = 0;  // bytes written since the disk was last asked to start on them
  // The open stream's buffer (kept for the next file); it outlives the stream.
  std::unique_ptr<char[]> buffer_;
};

// Writes the whole `content` to `path` through an `OutputFile`. Throws `VError`.
void WriteWholeFile(const std::string& path, std::string_view content);

// A write past the process's file-size limit fails with "disk full" instead of ending
// the process (POSIX delivers SIGXFSZ, whose default ends it); called once at start-up.
void FailWritesPastFileSizeLimit();

}  // namespace vantorel

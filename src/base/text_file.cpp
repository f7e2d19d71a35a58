#include "base/text_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/encoding.h"
#include "base/error.h"
#include "base/platform.h"

namespace vantorel {
namespace {

// The number for a failed open: a missing directory on the way is "path not found".
int32_t OpenErrorNumber(const std::string& path, int errnum) {
  if (path.empty()) return err::kBadFileName;
  if (errnum == ENOENT || errnum == ENOTDIR) {
    std::error_code ec;
    const auto parent = ToPath(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return err::kPathNotFound;
    if (errnum == ENOENT) return err::kFileNotFound;
  }
  // A directory at the name: POSIX says EISDIR, Windows' C runtime EACCES, which must
  // not read as a permission failure.
  if (errnum == EISDIR || errnum == EACCES) {
    std::error_code ec;
    if (std::filesystem::is_directory(ToPath(path), ec)) return err::kPathFileAccess;
  }
  return FileErrorNumberFromErrno(errnum);
}

std::FILE* OpenForWriting(const std::string& path, int& errnum) {
  errno = 0;
#if defined(_WIN32)
  std::FILE* f = _wfopen(ToPath(path).c_str(), L"w+b");
#else
  std::FILE* f = std::fopen(path.c_str(), "w+b");
#endif
  errnum = errno;
  return f;
}

}  // namespace

TextFile::~TextFile() { CloseQuietly(); }

void TextFile::Open(const std::string& path, FileAccess access) {
  CloseQuietly();
  int errnum = 0;
  std::FILE* f = path.empty() ? nullptr : OpenForWriting(path, errnum);
  if (f == nullptr) {
    if (path.empty()) throw VError(OpenErrorNumber(path, errnum), "no file name");
    throw VError(OpenErrorNumber(path, errnum), "cannot open " + path + ": " + std::strerror(errnum));
  }
  if (access != FileAccess::kShared) {
    if (const std::error_code ec = RestrictToOwner(ToPath(path)); ec && access == FileAccess::kOwnerOnly) {
      // Nothing secret goes into a file that others may read.
      std::fclose(f);
      std::error_code ignored;
      std::filesystem::remove(ToPath(path), ignored);
      throw VError(FileErrorNumber(ec), "cannot restrict " + path + " to its owner: " + ec.message());
    }
  }
  file_ = f;
  path_ = path;
  utf8_ = false;
}

void TextFile::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    const int e = errno;
    throw VError(e == ENOSPC ? err::kDiskFull : err::kDeviceIO, "write failed: " + path_);
  }
}

void TextFile::WriteRaw(std::string_view text) {
  if (file_ == nullptr) throw VError(err::kBadFileName, "no file is open");
  Write(text);
}

void TextFile::WriteText(std::string_view text) {
  if (file_ == nullptr) throw VError(err::kBadFileName, "no file is open");
  if (!utf8_) {
    if (std::optional<std::string> converted = ToSystemCodePageExactly(text)) {
      Write(*converted);
      return;
    }
    SwitchToUtf8();
  }
  Write(SanitizeUtf8(text));
}

void TextFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  WriteText(line);
}

// Everything written so far was held whole by the code page; read back, it becomes the
// start of the UTF-8 file. UTF-8 never takes fewer bytes than the code page did, so the
// new text covers the old one entirely.
void TextFile::SwitchToUtf8() {
  errno = 0;
  std::string written;
  bool ok = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
  char buffer[65536];
  size_t n = 0;
  while (ok && (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) written.append(buffer, n);
  ok = ok && std::ferror(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0;
  if (!ok) throw VError(err::kDeviceIO, "cannot read back " + path_);
  utf8_ = true;
  Write("\xEF\xBB\xBF");
  Write(FromSystemCodePage(written));
  if (notice_) notice_(path_);
}

void TextFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0) {
    const int e = errno;
    throw VError(e == ENOSPC ? err::kDiskFull : err::kDeviceIO, "close failed: " + path_);
  }
}

void TextFile::CloseQuietly() noexcept {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

void WriteWholeFile(const std::string& path, std::string_view content) {
  TextFile f;
  f.Open(path);
  f.WriteRaw(content);
  f.Close();
}

}  // namespace vantorel

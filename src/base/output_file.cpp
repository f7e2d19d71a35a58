#include "base/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "base/error.h"
#include "base/platform.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "base/owner_only_acl.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantorel {
namespace {

// Attempts at a fresh temporary name before giving up: another process may hold names
// of the same pattern, never this many at once.
constexpr int kNameAttempts = 32;
// The final name's part kept in the temporary one, so that a long name still leaves
// room for the suffix within the file system's limit of a name.
constexpr size_t kKeptNameBytes = 200;
// The stream's buffer: what is handed to the system in one write.
constexpr size_t kWriteBuffer = size_t{256} << 10;

#if defined(__linux__)
// How much is written before the disk is asked to start on it.
constexpr size_t kWritebackStep = size_t{1} << 20;
#endif

// `name` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::string CutName(const std::string& name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// "<final name>.partial-" and eight random letters or digits, in the final name's
// directory. A leftover of a run that was killed begins with the run's date stamp, so
// the removal of old files takes it away in time.
std::string TemporaryName(const std::string& path) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  const std::filesystem::path final_path = ToPath(path);
  std::string name = CutName(FromPath(final_path.filename()), kKeptNameBytes) + ".partial-";
  for (int i = 0; i < 8; ++i) name += kChars[pick(random)];
  return FromPath(final_path.parent_path() / ToPath(name));
}

bool IsDirectoryEntry(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::symlink_status(ToPath(path), ec));
}

// The number of a failed write, flush or close.
int32_t WriteErrorNumber(int errnum) {
  if (errnum == EIO) return err::kDeviceIO;
  if (errnum == 0) return err::kDeviceIO;
  return FileErrorNumberFromErrno(errnum);
}

std::string Reason(int errnum) { return errnum == 0 ? std::string("unknown failure") : std::strerror(errnum); }

#if defined(_WIN32)
int32_t CreateErrorNumber(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return err::kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return err::kPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return err::kDiskFull;
    default:
      return err::kPathFileAccess;
  }
}

std::string SystemReason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring s = n > 0 ? std::wstring(text, n) : L"Windows error " + std::to_wstring(code);
  if (text != nullptr) LocalFree(text);
  while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' || s.back() == L'.')) s.pop_back();
  return FromPath(std::filesystem::path(s));
}

// A new file at `temp`, owner-only, opened for reading and writing by nobody else.
std::FILE* CreateExclusively(const std::string& temp, DWORD& code) {
  OwnerOnlyAcl acl;
  if (!acl.Valid()) {
    code = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  HANDLE h = CreateFileW(ToPath(temp).c_str(), GENERIC_READ | GENERIC_WRITE, 0, acl.Attributes(), CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    code = GetLastError();
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    DeleteFileW(ToPath(temp).c_str());
    code = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "w+b");
  if (f == nullptr) {
    _close(fd);
    DeleteFileW(ToPath(temp).c_str());
    code = ERROR_TOO_MANY_OPEN_FILES;
  }
  return f;
}

void RemoveTemporary(const std::string& temp) { DeleteFileW(ToPath(temp).c_str()); }
#else
// A new file at `temp`: created here and now (never an existing one, never through a
// link), mode 0600 from the start whatever the umask.
std::FILE* CreateExclusively(const std::string& temp, int& errnum) {
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    errnum = errno;
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "w+b");
  if (f == nullptr) {
    errnum = errno;
    ::close(fd);
    ::unlink(temp.c_str());
  }
  return f;
}

void RemoveTemporary(const std::string& temp) { ::unlink(temp.c_str()); }
#endif

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Create(const std::string& path) {
  Discard();
  if (path.empty()) throw VError(err::kBadFileName, "no file name");
  if (IsDirectoryEntry(path)) throw VError(err::kPathFileAccess, "cannot open " + path + ": " + std::strerror(EISDIR));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temp = TemporaryName(path);
#if defined(_WIN32)
    DWORD code = 0;
    std::FILE* f = CreateExclusively(temp, code);
    if (f == nullptr && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)) continue;
    if (f == nullptr) throw VError(CreateErrorNumber(code), "cannot open " + path + ": " + SystemReason(code));
#else
    int errnum = 0;
    std::FILE* f = CreateExclusively(temp, errnum);
    if (f == nullptr && errnum == EEXIST) continue;
    if (f == nullptr) {
      // A directory on the way that is missing, or not a directory.
      const int32_t number =
          errnum == ENOENT || errnum == ENOTDIR ? err::kPathNotFound : FileErrorNumberFromErrno(errnum);
      throw VError(number, "cannot open " + path + ": " + Reason(errnum));
    }
#endif
    // Large writes: a script file runs to megabytes, written a line at a time.
    if (!buffer_) buffer_ = std::make_unique<char[]>(kWriteBuffer);
    std::setvbuf(f, buffer_.get(), _IOFBF, kWriteBuffer);
    stream_ = f;
    unsynced_ = 0;
    path_ = path;
    temp_path_ = temp;
    return;
  }
  throw VError(err::kFileExists, "cannot open " + path + ": no free temporary name beside it");
}

void OutputFile::Write(std::string_view bytes) {
  if (stream_ == nullptr) throw VError(err::kBadFileName, "no file is open");
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
    const int e = errno;
    throw VError(WriteErrorNumber(e), "cannot write " + path_ + ": " + Reason(e));
  }
#if defined(__linux__)
  // The disk starts on what is written while the rest is made, so that the sync before
  // the move waits only for the last piece.
  unsynced_ += bytes.size();
  if (unsynced_ >= kWritebackStep) {
    unsynced_ = 0;
    if (std::fflush(stream_) == 0) ::sync_file_range(::fileno(stream_), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif
}

void OutputFile::Commit() {
  if (stream_ == nullptr) return;
  std::FILE* f = stream_;
  stream_ = nullptr;
  const std::string temp = temp_path_;
  auto fail = [&](int32_t number, const std::string& what) {
    RemoveTemporary(temp);
    temp_path_.clear();
    throw VError(number, what);
  };
  // A full disk often shows only here: at the flush, the sync or the close.
  errno = 0;
  if (std::fflush(f) != 0) {
    const int e = errno;
    std::fclose(f);
    fail(WriteErrorNumber(e), "cannot write " + path_ + ": " + Reason(e));
  }
#if defined(_WIN32)
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))))) {
    const DWORD code = GetLastError();
    std::fclose(f);
    fail(code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? err::kDiskFull : err::kDeviceIO,
         "cannot write " + path_ + ": " + SystemReason(code));
  }
#else
  if (::fsync(::fileno(f)) != 0 && errno != EINVAL && errno != ENOTSUP) {
    const int e = errno;
    std::fclose(f);
    fail(WriteErrorNumber(e), "cannot write " + path_ + ": " + Reason(e));
  }
#endif
  errno = 0;
  if (std::fclose(f) != 0) {
    const int e = errno;
    fail(WriteErrorNumber(e), "cannot write " + path_ + ": " + Reason(e));
  }
#if defined(_WIN32)
  if (!MoveFileExW(ToPath(temp).c_str(), ToPath(path_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    fail(IsDirectoryEntry(path_) ? err::kPathFileAccess : CreateErrorNumber(code),
         "cannot replace " + path_ + ": " + SystemReason(code));
  }
#else
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    const int e = errno;
    const int32_t number = e == EISDIR || e == ENOTEMPTY || e == EEXIST ? err::kPathFileAccess
                           : e == ENOENT || e == ENOTDIR                ? err::kPathNotFound
                                                                        : FileErrorNumberFromErrno(e);
    fail(number, "cannot replace " + path_ + ": " + Reason(e));
  }
#endif
  temp_path_.clear();
}

void OutputFile::Discard() noexcept {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_path_.empty()) {
    RemoveTemporary(temp_path_);
    temp_path_.clear();
  }
}

void WriteWholeFile(const std::string& path, std::string_view content) {
  OutputFile f;
  f.Create(path);
  f.Write(content);
  f.Commit();
}

void FailWritesPastFileSizeLimit() {
#if !defined(_WIN32)
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace vantorel

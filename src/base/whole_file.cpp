#include "base/whole_file.h"

#include <fstream>
#include <utility>

#include "base/error.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantorel {
namespace {

// The bytes read into memory: one read into room for the size the file has, then whatever
// a file that grew meanwhile holds beyond it.
std::string ReadIntoMemory(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw VError(err::kPathFileAccess, path.string());
  std::string text;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size < text.max_size()) text.resize(static_cast<size_t>(size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in) {
    char more[65536];
    while (in.read(more, sizeof more) || in.gcount() > 0) text.append(more, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) throw VError(err::kDeviceIO, path.string());
  return text;
}

}  // namespace

WholeFile WholeFile::Read(const std::filesystem::path& path) {
  WholeFile file;
#if !defined(_WIN32)
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw VError(err::kPathFileAccess, path.string());
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    int flags = MAP_PRIVATE;
#if defined(MAP_POPULATE)
    flags |= MAP_POPULATE;  // the pages are wanted, all of them, in order
#endif
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, flags, fd, 0);
    if (p != MAP_FAILED) {
      file.mapped_ = static_cast<const char*>(p);
      file.size_ = static_cast<size_t>(st.st_size);
      ::close(fd);
      return file;
    }
  }
  ::close(fd);
#endif
  file.read_ = ReadIntoMemory(path);
  return file;
}

WholeFile::WholeFile(WholeFile&& other) noexcept
    : mapped_(std::exchange(other.mapped_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      read_(std::move(other.read_)) {}

WholeFile& WholeFile::operator=(WholeFile&& other) noexcept {
  if (this != &other) {
    Release();
    mapped_ = std::exchange(other.mapped_, nullptr);
    size_ = std::exchange(other.size_, 0);
    read_ = std::move(other.read_);
  }
  return *this;
}

WholeFile::~WholeFile() { Release(); }

void WholeFile::Release() noexcept {
#if !defined(_WIN32)
  if (mapped_ != nullptr) ::munmap(const_cast<char*>(mapped_), size_);
#endif
  mapped_ = nullptr;
  size_ = 0;
}

}  // namespace vantorel

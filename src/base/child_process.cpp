#include "base/child_process.h"

#include <cerrno>
#include <cstring>

#include "base/error.h"
#include "base/platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

extern char** environ;
#endif

namespace vantorel {

std::string WindowsCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (i > 0) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (const char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        line.append(backslashes * 2 + 1, '\\');
      } else {
        line.append(backslashes, '\\');
      }
      backslashes = 0;
      line += c;
    }
    // Before the closing quote the backslashes are doubled, so none escapes it.
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// A file gone once its last handle is closed; `reader`, when given, receives a second
// handle to it (not inherited) that reads from a position of its own.
HANDLE TemporaryFile(HANDLE* reader = nullptr) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH, dir) == 0 || GetTempFileNameW(dir, L"vtr", 0, name) == 0) return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  const HANDLE file =
      CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE && reader != nullptr)
    *reader = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  return file;
}

std::string ReadAll(HANDLE file) {
  std::string text;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

[[noreturn]] void Fail(const std::string& what) {
  throw VError(err::kInvalidCall, what + " (Windows error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

ChildResult RunChildProcess(const std::vector<std::string>& argv, const std::string& working_directory) {
  if (argv.empty()) throw VError(err::kInvalidCall, "no program to run");
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof(sa);
  sa.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) Fail("cannot create a pipe for " + argv[0]);
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_in =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = null_in;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  PROCESS_INFORMATION pi{};
  std::wstring command = Wide(WindowsCommandLine(argv));
  const std::wstring directory = Wide(working_directory);
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      directory.empty() ? nullptr : directory.c_str(), &si, &pi);
  const DWORD start_error = GetLastError();
  CloseHandle(write_end);
  if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
  if (!started) {
    CloseHandle(read_end);
    SetLastError(start_error);
    Fail("cannot run " + argv[0]);
  }
  ChildResult result;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof(buffer), &got, nullptr) && got > 0) result.output.append(buffer, got);
  CloseHandle(read_end);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  result.exit_code = static_cast<int>(code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE err = INVALID_HANDLE_VALUE;
  // A second handle to the output file with a position of its own: reading through the
  // child's handle would move the position the child writes at.
  HANDLE out_reader = INVALID_HANDLE_VALUE;
  ~Handles() {
    if (out_reader != INVALID_HANDLE_VALUE) CloseHandle(out_reader);
    if (process != nullptr) CloseHandle(process);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  }
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input)
    : handles_(std::make_unique<Handles>()) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE in_read = nullptr;
  HANDLE in_write = nullptr;
  if (!CreatePipe(&in_read, &in_write, &sa, static_cast<DWORD>(input.size() + 4096)))
    throw VError(err::kInvalidCall, "cannot make a pipe for " + program);
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  handles_->out = TemporaryFile(&handles_->out_reader);
  handles_->err = TemporaryFile();
  if (handles_->out == INVALID_HANDLE_VALUE || handles_->err == INVALID_HANDLE_VALUE) {
    CloseHandle(in_read);
    CloseHandle(in_write);
    throw VError(err::kInvalidCall, "cannot make a temporary file for " + program);
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::wstring command_line = Wide(WindowsCommandLine(argv));

  // Only these three handles pass to the child, so no child holds another's pipe open.
  HANDLE inherited[3] = {in_read, handles_->out, handles_->err};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  InitializeProcThreadAttributeList(list, 1, 0, &size);
  UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in_read;
  si.StartupInfo.hStdOutput = handles_->out;
  si.StartupInfo.hStdError = handles_->err;
  si.lpAttributeList = list;
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr, &si.StartupInfo, &pi);
  const DWORD why = GetLastError();
  DeleteProcThreadAttributeList(list);
  CloseHandle(in_read);
  if (!started) {
    CloseHandle(in_write);
    throw VError(err::kInvalidCall, "cannot start " + program + " (error " + std::to_string(why) + ")");
  }
  CloseHandle(pi.hThread);
  handles_->process = pi.hProcess;
  DWORD written = 0;
  WriteFile(in_write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(in_write);
}

ChildProcess::~ChildProcess() {
  if (!status_ && handles_->process != nullptr) {
    TerminateProcess(handles_->process, 1);
    WaitForSingleObject(handles_->process, INFINITE);
  }
}

std::string ChildProcess::NewOutput() {
  std::string text;
  if (handles_->out_reader == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(handles_->out_reader, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

std::optional<int> ChildProcess::Poll() {
  if (status_) return status_;
  if (WaitForSingleObject(handles_->process, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 1;
  GetExitCodeProcess(handles_->process, &code);
  status_ = code <= 255 ? static_cast<int>(code) : 1;
  output_ = ReadAll(handles_->out);
  errors_ = ReadAll(handles_->err);
  return status_;
}

std::string OwnProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return FromPath(std::filesystem::path(path));
    }
    path.resize(path.size() * 2);
  }
}

#else

namespace {

// A file with no name, gone when its last descriptor is closed.
int TemporaryFile() {
  char name[] = "/tmp/vantorel-child-XXXXXX";
  const int fd = mkostemp(name, O_CLOEXEC);
  if (fd >= 0) unlink(name);
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ChildResult RunChildProcess(const std::vector<std::string>& argv, const std::string& working_directory) {
  if (argv.empty()) throw VError(err::kInvalidCall, "no program to run");
  // The vector as the C array exec takes, built before the fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0)
    throw VError(err::kInvalidCall, "cannot create a pipe: " + std::string(std::strerror(errno)));
  // The child tells its parent why exec failed through a second pipe, closed by a
  // successful exec.
  int status_fds[2];
  if (pipe2(status_fds, O_CLOEXEC) != 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    throw VError(err::kInvalidCall, "cannot create a pipe: " + std::string(std::strerror(errno)));
  }
  const pid_t pid = fork();
  if (pid < 0) {
    const int e = errno;
    for (int fd : {pipe_fds[0], pipe_fds[1], status_fds[0], status_fds[1]}) close(fd);
    throw VError(err::kInvalidCall, "cannot run " + argv[0] + ": " + std::strerror(e));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, 0);
    dup2(pipe_fds[1], 1);
    dup2(pipe_fds[1], 2);
    int e = 0;
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) {
      e = errno;
    } else {
      execvp(args[0], args.data());
      e = errno;
    }
    ssize_t ignored = write(status_fds[1], &e, sizeof(e));
    (void)ignored;
    _exit(127);
  }
  close(pipe_fds[1]);
  close(status_fds[1]);
  ChildResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer, sizeof(buffer));
    if (got > 0) {
      result.output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int exec_error = 0;
  ssize_t got_error;
  do {
    got_error = read(status_fds[0], &exec_error, sizeof(exec_error));
  } while (got_error < 0 && errno == EINTR);
  close(status_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got_error == static_cast<ssize_t>(sizeof(exec_error))) {
    throw VError(err::kInvalidCall, "cannot run " + argv[0] + ": " + std::strerror(exec_error));
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct ChildProcess::Handles {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
  off_t read_at = 0;  // of the output, by NewOutput (pread: the child's position stays)
  ~Handles() {
    CloseIfOpen(out);
    CloseIfOpen(err);
  }
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& input)
    : handles_(std::make_unique<Handles>()) {
  int in[2];
  // Close-on-exec everywhere: a child keeps only the three descriptors given to it, so
  // no child holds another's input open.
  if (pipe2(in, O_CLOEXEC) != 0)
    throw VError(err::kInvalidCall, std::string("cannot make a pipe: ") + std::strerror(errno));
  handles_->out = TemporaryFile();
  handles_->err = TemporaryFile();
  if (handles_->out < 0 || handles_->err < 0) {
    const int why = errno;
    close(in[0]);
    close(in[1]);
    throw VError(err::kInvalidCall, std::string("cannot make a temporary file: ") + std::strerror(why));
  }
  std::vector<std::string> argv_text;
  argv_text.push_back(program);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, handles_->out, 1);
  posix_spawn_file_actions_adddup2(&actions, handles_->err, 2);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (failed != 0) {
    close(in[1]);
    throw VError(err::kInvalidCall, "cannot start " + program + ": " + std::strerror(failed));
  }
  handles_->pid = pid;
  // A child that ends before reading all of it must not end this process.
  signal(SIGPIPE, SIG_IGN);
  size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t n = write(in[1], input.data() + sent, input.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(in[1]);
}

ChildProcess::~ChildProcess() {
  if (!status_ && handles_->pid > 0) {
    kill(handles_->pid, SIGKILL);
    int ignored = 0;
    while (waitpid(handles_->pid, &ignored, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string ChildProcess::NewOutput() {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = pread(handles_->out, buffer, sizeof buffer, handles_->read_at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    handles_->read_at += got;
  }
  return text;
}

std::optional<int> ChildProcess::Poll() {
  if (status_) return status_;
  int raw = 0;
  const pid_t done = waitpid(handles_->pid, &raw, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
  status_ = done > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
  output_ = ReadAll(handles_->out);
  errors_ = ReadAll(handles_->err);
  return status_;
}

std::string OwnProgramPath() {
  char path[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) return "vantorel";
  return std::string(path, static_cast<size_t>(n));
}

#endif

}  // namespace vantorel

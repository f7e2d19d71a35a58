#include "base/child_process.h"

#include <cerrno>
#include <cstring>

#include "base/error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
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

#else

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

#endif

}  // namespace vantorel

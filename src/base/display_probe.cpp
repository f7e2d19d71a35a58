#include "base/display_probe.h"

#include "base/platform.h"

#include <cstdlib>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#endif

namespace vantorel {
namespace {

std::string Env(const char* name) { return EnvironmentText(name).value_or(""); }

// What only the POSIX probe needs.
#if !defined(_WIN32)
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// How long a display on another host may take to accept the connection.
constexpr int kTcpProbeMillis = 3000;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// A Unix-domain socket at `path`; `abstract` puts it into Linux's abstract namespace.
bool UnixSocketAnswers(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  const socklen_t len =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd() < 0) return false;
  return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr), len) == 0;
}

bool TcpAnswers(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool answered = false;
  for (addrinfo* a = found; a != nullptr && !answered; a = a->ai_next) {
    Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (s.fd() < 0) continue;
    if (::connect(s.fd(), a->ai_addr, a->ai_addrlen) == 0) {
      answered = true;
      break;
    }
    if (errno != EINPROGRESS) continue;
    pollfd p{s.fd(), POLLOUT, 0};
    if (::poll(&p, 1, kTcpProbeMillis) != 1) continue;
    int error = 0;
    socklen_t len = sizeof error;
    answered = ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }
  ::freeaddrinfo(found);
  return answered;
}

bool WaylandAnswers(const DisplayEnvironment& e) {
  // The client library's default name is wayland-0; a relative name lives in the
  // runtime directory.
  const std::string name = e.wayland_display.empty() ? "wayland-0" : e.wayland_display;
  if (name.front() == '/') return UnixSocketAnswers(name, false);
  if (e.runtime_dir.empty()) return false;
  return UnixSocketAnswers(e.runtime_dir + "/" + name, false);
}

// Platform plugins that need no display server (chosen on purpose).
bool NeedsNoDisplay(std::string_view plugin) { return !(plugin == "xcb" || plugin.rfind("wayland", 0) == 0); }
#endif

}  // namespace

bool XDisplayAnswers(std::string_view display) {
#if defined(_WIN32)
  (void)display;
  return false;
#else
  if (display.empty()) return false;
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return false;
  // A socket path of its own (launchd style: /path/to/socket:0).
  if (display.front() == '/') return UnixSocketAnswers(std::string(display.substr(0, colon)), false);
  std::string host(display.substr(0, colon));
  std::string_view rest = display.substr(colon + 1);
  rest = rest.substr(0, rest.find('.'));
  if (rest.empty() || rest.size() > 5 || rest.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const int number = std::atoi(std::string(rest).c_str());
  if (host.size() > 5 && host.compare(host.size() - 5, 5, "/unix") == 0) host.clear();  // host/unix:0
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
#if defined(__linux__)
    if (UnixSocketAnswers(path, true)) return true;
#endif
    return UnixSocketAnswers(path, false);
  }
  return TcpAnswers(host, 6000 + number);
#endif
}

bool DisplayAvailable(const DisplayEnvironment& e) {
#if defined(_WIN32)
  (void)e;
  return true;
#else
  // QT_QPA_PLATFORM names one plugin (with options after ":") or a list tried in order
  // (";"); unset, the toolkit tries Wayland in a Wayland session, then X.
  std::vector<std::string> plugins;
  if (!e.qpa_platform.empty()) {
    size_t start = 0;
    while (start <= e.qpa_platform.size()) {
      size_t end = e.qpa_platform.find(';', start);
      if (end == std::string::npos) end = e.qpa_platform.size();
      std::string plugin = Lower(e.qpa_platform.substr(start, end - start));
      plugin = plugin.substr(0, plugin.find(':'));
      if (!plugin.empty()) plugins.push_back(plugin);
      start = end + 1;
    }
  }
  if (plugins.empty()) plugins = {"wayland", "xcb"};
  for (const std::string& plugin : plugins) {
    if (NeedsNoDisplay(plugin)) return true;
    if (plugin == "xcb" && XDisplayAnswers(e.x_display)) return true;
    if (plugin.rfind("wayland", 0) == 0 && (!e.wayland_display.empty() || !e.qpa_platform.empty()) && WaylandAnswers(e))
      return true;
  }
  return false;
#endif
}

bool DisplayAvailable() {
  return DisplayAvailable(
      DisplayEnvironment{Env("QT_QPA_PLATFORM"), Env("DISPLAY"), Env("WAYLAND_DISPLAY"), Env("XDG_RUNTIME_DIR")});
}

}  // namespace vantorel

// The display probe: which environments can show the window, asked without starting
// the toolkit (which aborts on a display that does not answer).
#include "base/display_probe.h"

#include <filesystem>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace vantorel {
namespace {

#if !defined(_WIN32)
// A display number nothing listens on.
constexpr const char* kStaleDisplay = ":4999";

// A Unix-domain socket that listens at `path` while it lives.
class Listener {
 public:
  explicit Listener(const std::string& path) : path_(path) {
    std::filesystem::remove(path_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0;
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::remove(path_);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

TEST(DisplayProbe, AStaleOrMissingDisplayIsNoDisplay) {
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4999")) << "something uses display :4999";
  struct Case {
    DisplayEnvironment env;
    bool available;
  };
  const Case cases[] = {
      {{"", "", "", ""}, false},                         // nothing at all
      {{"", kStaleDisplay, "", ""}, false},              // DISPLAY left over from an ssh session
      {{"xcb", kStaleDisplay, "", ""}, false},           // the plugin asked for by name
      {{"xcb", "", "", ""}, false},                      // xcb without any DISPLAY
      {{"XCB:nomitshm", kStaleDisplay, "", ""}, false},  // with plugin options
      {{"", "not-a-display", "", ""}, false},            // no ":"
      {{"", "localhost:4999.0", "", ""}, false},         // TCP, nothing listening
      {{"wayland", "", "wayland-4999", "/tmp"}, false},  // Wayland socket not there
      {{"wayland;xcb", kStaleDisplay, "", ""}, false},   // neither of the list
      {{"offscreen", "", "", ""}, true},                 // plugins that need no display
      {{"minimal", kStaleDisplay, "", ""}, true},
      {{"xcb;offscreen", kStaleDisplay, "", ""}, true},  // the toolkit goes on down the list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayAvailable(c.env), c.available)
        << "QT_QPA_PLATFORM=" << c.env.qpa_platform << " DISPLAY=" << c.env.x_display
        << " WAYLAND_DISPLAY=" << c.env.wayland_display;
  }
}

TEST(DisplayProbe, ADisplayThatAnswersIsADisplay) {
  const std::string dir = ::testing::TempDir();
  const std::string x_socket = dir + "vantorel-x-probe";
  const std::string wayland_socket = dir + "vantorel-wayland-probe";
  Listener x(x_socket);
  Listener wayland(wayland_socket);
  ASSERT_TRUE(x.ok() && wayland.ok());
  // A DISPLAY naming its socket's path (as launchd writes it).
  EXPECT_TRUE(XDisplayAnswers(x_socket + ":0"));
  EXPECT_TRUE(DisplayAvailable({"xcb", x_socket + ":0", "", ""}));
  EXPECT_TRUE(DisplayAvailable({"", x_socket + ":0", "", ""}));
  // Wayland: the socket by name in the runtime directory, or by its whole path.
  EXPECT_TRUE(DisplayAvailable({"wayland", "", "vantorel-wayland-probe", dir.substr(0, dir.size() - 1)}));
  EXPECT_TRUE(DisplayAvailable({"", kStaleDisplay, wayland_socket, ""}));
  EXPECT_FALSE(DisplayAvailable({"xcb", kStaleDisplay, wayland_socket, ""})) << "xcb alone asks X only";
}
#endif

}  // namespace
}  // namespace vantorel

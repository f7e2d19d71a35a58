// Whether the window can be shown: a display that answers, probed before the window
// toolkit is started.
//
// The toolkit aborts the process when the display it is told to use does not answer (a
// stale DISPLAY left over from an ssh session, QT_QPA_PLATFORM=xcb without an X
// server), so the start-up asks first and ends with its own message instead. The probe
// connects to the display's socket the way the toolkit's platform plugins would and
// closes it again; nothing is drawn.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// Whether a window can be shown with the process's environment (always on Windows).
bool DisplayAvailable();

// The probe itself, for the values of QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY and
// XDG_RUNTIME_DIR given (empty: not set).
struct DisplayEnvironment {
  std::string qpa_platform;
  std::string x_display;
  std::string wayland_display;
  std::string runtime_dir;
};
bool DisplayAvailable(const DisplayEnvironment& environment);

// Whether an X server answers at this DISPLAY value (":0", "unix:1.0", "host:10.0").
bool XDisplayAnswers(std::string_view display);

}  // namespace vantorel

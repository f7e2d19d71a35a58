// Starts the window toolkit and shows the main window until it is closed.
#pragma once

namespace vantorel {

// Returns the process's exit status.
int RunMainWindow(int& argc, char** argv);

}  // namespace vantorel

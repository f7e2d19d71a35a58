// The program's entry point: reads the command line and chooses the mode.
//
// Unattended (a database list or the background switch, plus a server and an output
// directory): the unattended run, no window. Otherwise the window, through the host
// that the executable registers when it is built with one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/run_env.h"

namespace vantorel {

// Shows the main window and runs until it is closed; returns the exit status.
using WindowHost = std::function<int()>;

// Registers the window (the executable does this when it has one).
void SetWindowHost(WindowHost host);

// The whole program: `args` are the arguments after the program's name. Returns the
// process's exit status. The unattended run works in `env` (the first form: the
// program's own environment).
int Main(const std::vector<std::string>& args);
int Main(const std::vector<std::string>& args, RunEnv& env);

}  // namespace vantorel

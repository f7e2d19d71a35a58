// The run settings read from the command line, and the process-wide state of modMain.
//
// `StartupOptions` is filled once by `Main` before the mode decision and only read
// afterwards: the unattended run builds its script request from it and runs in
// unattended mode (the mode reaches the engine in the run's environment; the log
// shows nothing because no window attaches a display), and the window prefills itself
// from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

struct StartupOptions {
  std::string ServerName;
  std::string Login;
  std::string Password;
  std::optional<std::vector<std::string>> DatabaseList;  // absent until a DB switch
  std::string OutputDir;                                 // ends with a separator when not empty
  bool DeleteOld = false;
  int16_t KeepWeeks = 0;
  bool ScriptDTS = false;
  bool ScriptAlerts = false;
  bool ScriptLogins = false;
  bool ScriptJobs = false;
  bool ScriptBackupDevices = false;
  bool Background = false;
  bool Unattended = false;

  // Switches of this implementation beyond the classic ones.
  bool PasswordGiven = false;  // a P switch was given (even an empty one)
  std::string SnapshotPath;    // --snapshot: script a snapshot file instead of a live server
  std::string CapturePath;     // --capture: write the server's catalog to a snapshot file
  bool ShowHelp = false;
  bool ShowVersion = false;
};

// The process-wide record (modMain). Only `Main` writes it.
StartupOptions& MutableStartupOptions();
inline const StartupOptions& Options() { return MutableStartupOptions(); }

// Reads the classic argument text (/KEY=value switches) into `options`.
void ApplyClassicArguments(std::string_view text, StartupOptions& options);

// Applies one long option (`--key=value` or `--key`, without the leading "--").
// Returns false for an unknown key.
bool ApplyLongOption(std::string_view option, StartupOptions& options);

// Reads POSIX-style argv (without the program name): runs of elements not starting
// with "--" are joined with single spaces and read by the classic rule; each
// "--" element is one long option, applied where it stands.
StartupOptions ParseArguments(const std::vector<std::string>& args);

// The decision of the mode: unattended when there is a database list or the
// background switch, and both a server name and an output directory.
bool IsUnattendedRun(const StartupOptions& options);

// The usage text of --help.
std::string UsageText();

}  // namespace vantorel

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

#include "serveradmin/sign_in.h"
#include "serveradmin/tsql/instance_kinds.h"

namespace vantorel {

// --progress: a line on a terminal and nothing elsewhere; plain lines always; never.
enum class ProgressMode { kAuto, kAlways, kNever };

// How many servers an estate run scripts at once unless --parallel says otherwise, and
// the most it takes.
inline constexpr int kDefaultParallelRuns = 4;
inline constexpr int kMostParallelRuns = 64;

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
  InstanceKindSet ScriptInstance{};  // --instance: the kinds of the whole instance
  bool Background = false;
  bool Unattended = false;

  // Switches of this implementation beyond the classic ones.
  bool PasswordGiven = false;           // a P switch was given (even an empty one)
  bool TrustedGiven = false;            // -E / --trusted: Windows (integrated) authentication asked for
  bool TrustServerCertificate = false;  // -C / --trust-server-certificate
  // Microsoft Entra sign-in: --authentication=METHOD, or an access token's source
  // (--access-token-file=FILE, --access-token-env=NAME); never the token itself.
  SignIn EntraSignIn;
  std::string SnapshotPath;                     // --snapshot: script a snapshot file instead of a live server
  std::string CapturePath;                      // --capture: write the server's catalog to a snapshot file
  ProgressMode Progress = ProgressMode::kAuto;  // --progress=auto|always|never
  bool Summary = false;                         // --summary: the summary also when stderr is no terminal
  std::string ReportPath;                       // --report: the report page written at the end
  bool Changes = false;                         // --changes: what changed since the last run's files
  // The object tree and its history, and the filters of a database's objects.
  bool LayoutDated = true;  // --layout=dated (the default), objects or objects-only
  bool LayoutObjects = false;
  bool Git = false;                  // --git
  std::string GitAuthor;             // --git-author
  std::vector<std::string> Include;  // --include, repeatable
  std::vector<std::string> Exclude;  // --exclude, repeatable
  // Reference data: the tables whose rows are scripted, and the most rows a table may hold.
  std::vector<std::string> Data;  // --data, repeatable
  int64_t DataMaxRows = 100000;   // --data-max-rows
  bool ShowHelp = false;
  bool ShowVersion = false;

  // The estate run: many servers, each in a run of its own.
  std::string ServersFile;  // --servers: the list of servers, one line of switches each ("odbc": the data sources)
  int Parallel = kDefaultParallelRuns;  // --parallel: how many servers run at once
  int ShardIndex = 1;                   // --shard=K/N: every N-th server of the list from the K-th
  int ShardCount = 1;
  bool SwitchesFromStdin = false;  // --switches-from-stdin: one server of an estate run
  bool EstateProgress = false;     // --estate-progress: that server tells the estate run where it is
  bool EstateTally = false;        // --estate-tally: that server gives the estate run its figures

  // What reading the command line found wrong. A usage error (an unknown option, a
  // missing value) ends the process before anything starts; a warning (a value that
  // cannot be used and was passed over) lets it go on, and an unattended run then ends
  // with status 2. Both are for stderr; the log never shows them.
  std::string UsageError;
  std::vector<std::string> Warnings;
};

// The process-wide record (modMain). Only `Main` writes it.
StartupOptions& MutableStartupOptions();
inline const StartupOptions& Options() { return MutableStartupOptions(); }

// Reads the classic argument text (/KEY=value switches) into `options`.
void ApplyClassicArguments(std::string_view text, StartupOptions& options);

// Applies one long option (`--key=value` or `--key`, without the leading "--").
// Returns false for an unknown key.
bool ApplyLongOption(std::string_view option, StartupOptions& options);

// Reads POSIX-style argv (without the program name), applying each option where it
// stands:
// - "--key=value", or "--key value" (two elements) for a key that takes a value;
// - sqlcmd's short options "-S server", "-U login", "-P password", "-E", "-d list",
//   "-o dir", "-C", "-?", "-h", the value also attached ("-Sserver");
// - every run of other elements is joined with single spaces and read by the classic
//   /KEY=value rule (unknown classic keys are passed over silently, as always);
// - after a lone "--" everything is classic text.
// A value in its own element that begins with "-" is taken as a missing value (except
// for a password); such a value is written --key=value or -Kvalue. The first unknown
// option or missing value sets `UsageError` and ends the reading.
StartupOptions ParseArguments(const std::vector<std::string>& args);

// Whether an argument is an option rather than classic text: "--" and a key, or "-" and
// a letter or "?" (so that "-3", a value typed after a blank, stays classic text).
bool IsOptionArgument(std::string_view arg);

// Whether an option argument, as it stands, wants the next argument as its value
// ("--server", "-S"; not "--server=X", "-SX" or a flag).
bool OptionTakesNextArgument(std::string_view arg);

// The one-line hint that follows a usage error.
std::string UsageHint();

// The decision of the mode: unattended when there is a database list or the
// background switch, and both a server name and an output directory.
bool IsUnattendedRun(const StartupOptions& options);

// Whether an argument of the command line is one of the estate run's own options
// (--servers, --parallel, --shard, and --report, whose one page the estate run writes
// for all its servers; with its value when that is the next argument); the rest of the
// command line is the defaults of every server of the list.
bool IsEstateOption(std::string_view arg);

// The usage text of --help.
std::string UsageText();

}  // namespace vantorel

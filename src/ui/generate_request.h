// The Generate command's rules, below the widgets: the checks before a run and the
// request built from the controls.
//
// The window reads its controls into `GenerateControls` (plain values: texts as typed,
// a check box as "chosen" only when it is ticked, a greyed box counting as not chosen),
// asks `CheckBeforeGenerate` whether a run may start, and hands `BuildScriptRequest`'s
// result to the engine. The destination directory's own checks (missing, read-only) are
// output_directory.h's; they follow these.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/script_request.h"

namespace vantorel {

struct GenerateControls {
  std::string directory;                      // txtDirectory as typed
  std::vector<std::string> ticked_databases;  // the ticked entries of lstDatabases, in list order
  bool trusted = true;                        // "NT (Trusted)" selected
  std::string login;                          // txtLogin as typed
  std::string password;                       // txtPassword as typed
  bool delete_old = true;                     // chkDelWeeks ticked
  std::string weeks;                          // txtDelWeeks as typed
  // Each database option box: the request flag it switches and whether it is ticked.
  std::vector<std::pair<bool ScriptRequest::*, bool>> database_options;
  // The five server options, ticked.
  bool dts = false, alerts = false, jobs = false, logins = false, backup_devices = false;
  // The whole instance box, ticked, and the kinds it stands for.
  bool instance = false;
  InstanceKindSet instance_kinds{};
};

// Why Generate does not start, in the order the checks run.
enum class GenerateRefusal {
  kNone,
  kNoDirectory,      // the directory box is empty (a text of spaces passes)
  kNothingToScript,  // no server option ticked and no database ticked
  kBadWeeks,         // deletion on and the weeks no 16-bit whole number
  kNotConnected,     // no live connection
};

struct GenerateCheck {
  GenerateRefusal refusal = GenerateRefusal::kNone;
  int16_t keep_weeks = 0;  // the weeks to keep (0 when deletion is off and the text is no number)
};

// The checks in order; `connected` is asked only when every check before it passed.
GenerateCheck CheckBeforeGenerate(const GenerateControls& controls, const std::function<bool()>& connected);

// The text of a refusal's box ("Error!", exclamation icon); empty for kNone.
std::string RefusalText(GenerateRefusal refusal);

// The weeks box as a 16-bit signed whole number: an optional sign, digits and an optional
// fraction (rounded half to even), spaces around allowed; nothing for anything else.
std::optional<int16_t> WeeksFromText(const std::string& text);

// Spaces (and only spaces) removed at both ends.
std::string TrimSpaces(const std::string& text);

// The directory the run writes to: the typed text without its spaces at both ends, with a
// directory separator at its end (a text of spaces alone becomes the separator: the root).
std::string NormalizedOutputDir(const std::string& typed);

// The request of a run from the controls, for the server `server_name` (the connection's
// name when the command runs), into `output_dir` (normalised), keeping `keep_weeks`.
ScriptRequest BuildScriptRequest(const GenerateControls& controls, const std::string& server_name,
                                 const std::string& output_dir, int16_t keep_weeks);

}  // namespace vantorel

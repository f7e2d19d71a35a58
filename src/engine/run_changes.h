// What changed since the last run (--changes): every script file a run wrote, compared
// object by object with the newest earlier-dated file of the same name in the output
// directory, and the list of the objects added, removed and changed with the
// differences of each changed one, for `<date>.<server>_Changes.txt` and the log's
// closing line.
//
// The scripts hold no time stamps, so a server that did not change gives an empty list.
// The objects are found in the files as `SplitWrittenObjects` reads them; an object is
// known by its database, kind and name. A file other than a script (a DTS package) is one
// object, compared byte for byte. Only what this run wrote is compared: a file the last
// run wrote and this one did not (a database no longer selected) is not looked at.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

struct ObjectChange {
  enum class What { kAdded, kRemoved, kChanged };
  What what = What::kChanged;
  std::string database;           // "" for the server's own files
  std::string kind;               // "Table", "Login"; "File text" for a file's own lines
  std::string name;               // "[dbo].[authors]"
  std::string file;               // the file of this run (bare name)
  std::vector<std::string> diff;  // a changed script object: its unified diff
};

// The word a change is listed under: "added", "removed" or "changed".
const char* ChangeWord(ObjectChange::What what);

// One file of this run and the earlier one it was compared with.
struct FileComparison {
  std::string file;     // bare names
  std::string earlier;  // "" when there is none
  std::string problem;  // why it could not be compared ("" when it was)
};

struct RunChanges {
  std::string date;   // this run's date stamp
  std::string since;  // the newest date of the earlier files compared with; "" when none was found
  std::vector<FileComparison> files;
  std::vector<ObjectChange> changes;  // grouped by database and kind, in the files' order

  size_t Count(ObjectChange::What what) const;
};

// Compares the files of `files_written` (paths, as the run wrote them, all of one date)
// with the newest earlier-dated files of the same names beside them.
RunChanges CompareWithEarlierFiles(const std::vector<std::string>& files_written);

// The log's closing line: "12 objects changed since 20261223." or, without an earlier
// run, "No earlier run to compare with.".
std::string ChangesLogLine(const RunChanges& changes);

// The lines of the changes file of `server`.
std::vector<std::string> ChangesFileLines(const RunChanges& changes, std::string_view server);

// The file's name suffix: `<date>.<server>` + this.
inline constexpr const char* kChangesFileSuffix = "_Changes.txt";

}  // namespace vantorel

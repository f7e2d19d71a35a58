// The names of the object tree's folders and files: a server, database, schema or object
// name made into a path component that is valid, and means the same, on Windows and on
// POSIX, whichever system later holds a copy of the tree.
//
// A name is outside input, so every byte that a file name of either system cannot hold,
// or that would change where the path points, is written as "%" and two upper-case hex
// digits: the characters \ / : * ? " < > |, control characters, "%" itself, a leading
// dot (so "." , ".." and ".git" stay ordinary names), a trailing dot or blank (Windows
// drops them), and the first letter of a reserved device name (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, CONIN$, CONOUT$, alone or before a dot). In a schema every dot is
// escaped, so the first dot of "<schema>.<name>.sql" is the one between the two.
//
// Two names that differ only in letter case would share a file on a case-insensitive
// file system. `TreeFolder` hands out the names of one folder: the first name of such a
// pair keeps its ordinary form, every later one gets the full form, in which every
// letter and every byte beyond ASCII is escaped as well. The escaping is reversible
// (`UnescapeTreeName`), so no two names ever share a file.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace vantorel {

enum class TreeEscape {
  kOrdinary,  // the characters above
  kFull,      // and every ASCII letter and every byte beyond ASCII
};

// One path component for `name` ("%" for an empty name). With `escape_dots` every dot is
// escaped, not only a leading or trailing one.
std::string EscapeTreeName(std::string_view name, TreeEscape escape = TreeEscape::kOrdinary, bool escape_dots = false);

// The name a component was made from: every "%XX" read back as its byte, "%" alone as
// the empty name.
std::string UnescapeTreeName(std::string_view component);

// The names handed out in one folder.
class TreeFolder {
 public:
  // Reserves a name that no entry may take in any letter case (the server's own folder
  // "Server" beside its databases').
  void Reserve(std::string_view component);
  // The folder name for `name`.
  std::string ClaimFolder(std::string_view name);
  // "<schema>.<name>.sql", or "<name>.sql" when the object has no schema.
  std::string ClaimFile(std::string_view schema, std::string_view name);

 private:
  std::string Claim(std::string_view ordinary, std::string_view full);
  // What a case-insensitive file system sees of a component: ASCII letters in lower
  // case, every byte beyond ASCII as one and the same byte (so that letters beyond ASCII
  // that differ only in case are taken as colliding too).
  static std::string CollisionKey(std::string_view component);

  std::set<std::string> keys_;
};

}  // namespace vantorel

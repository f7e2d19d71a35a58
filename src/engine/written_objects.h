// The objects of a script file as the run wrote it, found again in its text, so that two
// runs' files can be compared object by object.
//
// No marker is added to the scripts for this: the scripters already frame every object in
// a way a reader can rely on. A file is a sequence of batches, each ended by a line that
// is exactly "GO" (a text that would hold such a line, a module's definition, a job step,
// a name, is written from a variable, so no other line is ever exactly "GO"). Every object
// of a database opens with the USE of its database and the guard batch that stops the
// script when the database is not there, followed by a batch whose first comment lines
// hold the object's header ("-- Table [dbo].[authors]"); the database's own file opens
// with its header. The server's files have no USE: there each object opens at its
// header ("-- Login: [app_user]", "-- [sa]: built-in login, passed over.") among the
// comment lines that open a batch. Comment lines before an object's header that belong to
// the file rather than to the object (the note of a file's first object on the order of
// the files), the batches the last procedure of a database carries for the whole file (the
// database triggers enabled again, the database audit specifications) and what comes
// before the first object are the file's own text.
//
// A header that the splitting cannot read (a name with "$(" cut into pieces by the
// variable a batch is written from) leaves its object inside the object before it: it is
// then compared as part of that one, never lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

// One object of a file: its kind and quoted name as its header gives them, the database
// its USE names ("" for the server's files), and its lines (without their line ends).
struct WrittenObject {
  std::string kind;  // "Table", "Login", "Full-text catalog"
  std::string name;  // "[dbo].[authors]"
  std::string database;
  std::vector<std::string> lines;
};

struct WrittenFile {
  std::vector<std::string> own_lines;  // the file's own text: what no object holds
  std::vector<WrittenObject> objects;  // in the file's order
};

// Splits the UTF-8 text of a script file (CR LF or LF line ends) into its objects.
// Every line of the text is in exactly one object or in the file's own lines.
WrittenFile SplitWrittenObjects(std::string_view text);

// The kind and name of a header line ("-- Table [dbo].[authors]"), or false.
bool ReadObjectHeader(std::string_view line, std::string& kind, std::string& name);

}  // namespace vantorel

// The object tree: one file per object, for a team that keeps its scripts in version
// control. Beside (or instead of) the dated files a run writes
//
//   <dir>/<server>/<database>/<Kind>/<schema>.<name>.sql   one object's script
//   <dir>/<server>/<database>/_order.txt                    the files in the order they run
//   <dir>/<server>/Server/<Kind>/<name>.sql                 the server's own objects
//
// Each file holds exactly the text the dated file holds for the object, and nothing in
// the tree changes between two runs of an unchanged server (no dates, no run times).
// Every component is escaped by `TreeFolder` (tree_names.h). A kind's folder loses the
// files of objects that are gone only when the kind was read whole and without an error,
// so a failed run never removes an object's file.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/text_file.h"
#include "engine/tree_names.h"

namespace vantorel {

class ObjectTree {
 public:
  using Remove = std::function<std::error_code(const std::filesystem::path&)>;

  // `output_dir` ends with a directory separator; `remove` deletes one directory entry.
  ObjectTree(std::string_view output_dir, std::string_view server_name, Remove remove);

  // The server's folder: the root of its history.
  const std::filesystem::path& ServerRoot() const { return root_; }

  // The folder "Server" of the server-level objects.
  void WriteServerObject(std::string_view kind_folder, std::string_view name,
                         const std::vector<std::string_view>& lines);
  void PruneServerKind(std::string_view kind_folder);

  // A database's folder, from here to `EndDatabase`.
  void BeginDatabase(std::string_view database_name);
  // Writes `lines`, each followed by CR LF, into <Kind>/<schema>.<name>.sql of the
  // database, and notes it in the database's order.
  void WriteDatabaseObject(std::string_view kind_folder, std::string_view schema, std::string_view name,
                           const std::vector<std::string_view>& lines);
  // The same written piece by piece (a table's rows): the file is started here, each piece
  // written as it stands by `WriteObjectText`, and completed by `EndObjectFile`; a file
  // not completed leaves its name as it was.
  void BeginDatabaseObjectFile(std::string_view kind_folder, std::string_view schema, std::string_view name);
  void WriteObjectText(std::string_view text);
  void EndObjectFile();
  // Removes the files of the kind's folder that this run did not write.
  void PruneDatabaseKind(std::string_view kind_folder);
  // Writes _order.txt.
  void EndDatabase();

  // Called with a file's path when it goes over to UTF-8 (as the dated files are).
  void SetUtf8Notice(TextFile::Utf8Notice notice) { file_.SetUtf8Notice(std::move(notice)); }

 private:
  struct Folder {
    TreeFolder names;
    std::set<std::string> written;
  };
  void WriteFile(const std::filesystem::path& path, const std::vector<std::string_view>& lines);
  void Prune(const std::filesystem::path& dir, const std::set<std::string>& written);

  std::filesystem::path root_;
  Remove remove_;
  TextFile file_;
  TreeFolder databases_;
  std::map<std::string, Folder> server_kinds_;
  // The database in progress.
  std::filesystem::path database_dir_;
  std::map<std::string, Folder> database_kinds_;
  std::vector<std::string> order_;
  // The file in progress of BeginDatabaseObjectFile: its folder, name and order entry.
  std::string pending_folder_, pending_file_;
};

}  // namespace vantorel

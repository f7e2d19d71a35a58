#include "engine/object_tree.h"

#include "base/error.h"
#include "base/platform.h"

namespace vantorel {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kServerFolder = "Server";
constexpr std::string_view kOrderFile = "_order.txt";

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

ObjectTree::ObjectTree(std::string_view output_dir, std::string_view server_name, Remove remove)
    : root_(ToPath(output_dir) / ToPath(EscapeTreeName(server_name))), remove_(std::move(remove)) {
  databases_.Reserve(kServerFolder);
}

void ObjectTree::WriteFile(const fs::path& path, const std::vector<std::string_view>& lines) {
  fs::create_directories(path.parent_path());
  file_.Open(FromPath(path));
  for (std::string_view line : lines) file_.WriteLine(line);
  file_.Close();
}

void ObjectTree::WriteServerObject(std::string_view kind_folder, std::string_view name,
                                   const std::vector<std::string_view>& lines) {
  Folder& folder = server_kinds_[std::string(kind_folder)];
  const std::string file = folder.names.ClaimFile({}, name);
  WriteFile(root_ / ToPath(kServerFolder) / ToPath(kind_folder) / ToPath(file), lines);
  folder.written.insert(file);
}

void ObjectTree::PruneServerKind(std::string_view kind_folder) {
  Prune(root_ / ToPath(kServerFolder) / ToPath(kind_folder), server_kinds_[std::string(kind_folder)].written);
}

void ObjectTree::BeginDatabase(std::string_view database_name) {
  database_dir_ = root_ / ToPath(databases_.ClaimFolder(database_name));
  database_kinds_.clear();
  order_.clear();
}

void ObjectTree::WriteDatabaseObject(std::string_view kind_folder, std::string_view schema, std::string_view name,
                                     const std::vector<std::string_view>& lines) {
  if (database_dir_.empty()) throw VError(err::kInvalidCall, "no database of the object tree in progress");
  Folder& folder = database_kinds_[std::string(kind_folder)];
  const std::string file = folder.names.ClaimFile(schema, name);
  WriteFile(database_dir_ / ToPath(kind_folder) / ToPath(file), lines);
  folder.written.insert(file);
  order_.push_back(std::string(kind_folder) + "/" + file);
}

void ObjectTree::BeginDatabaseObjectFile(std::string_view kind_folder, std::string_view schema, std::string_view name) {
  if (database_dir_.empty()) throw VError(err::kInvalidCall, "no database of the object tree in progress");
  Folder& folder = database_kinds_[std::string(kind_folder)];
  pending_folder_ = std::string(kind_folder);
  pending_file_ = folder.names.ClaimFile(schema, name);
  const fs::path path = database_dir_ / ToPath(kind_folder) / ToPath(pending_file_);
  fs::create_directories(path.parent_path());
  file_.Open(FromPath(path));
}

void ObjectTree::WriteObjectText(std::string_view text) { file_.WriteText(text); }

void ObjectTree::EndObjectFile() {
  file_.Close();
  database_kinds_[pending_folder_].written.insert(pending_file_);
  order_.push_back(pending_folder_ + "/" + pending_file_);
}

void ObjectTree::PruneDatabaseKind(std::string_view kind_folder) {
  if (database_dir_.empty()) return;
  Prune(database_dir_ / ToPath(kind_folder), database_kinds_[std::string(kind_folder)].written);
}

void ObjectTree::EndDatabase() {
  if (database_dir_.empty()) return;
  std::vector<std::string_view> lines(order_.begin(), order_.end());
  WriteFile(database_dir_ / ToPath(kOrderFile), lines);
  database_dir_.clear();
}

// Only the tree's own files: regular .sql files, never a link or a folder, and only in a
// folder that is not itself a link.
void ObjectTree::Prune(const fs::path& dir, const std::set<std::string>& written) {
  std::error_code ec;
  if (IsLinkOrReparsePoint(dir) || !fs::is_directory(fs::symlink_status(dir, ec))) return;
  // On a case-insensitive file system a file written over an older one keeps the older
  // name's letter case; it is the same file, and stays.
  auto written_as = [&](const fs::path& p) {
    const std::string lower = LowerAscii(FromPath(p.filename()));
    for (const std::string& w : written) {
      if (LowerAscii(w) == lower && fs::equivalent(p, dir / ToPath(w), ec)) return true;
    }
    return false;
  };
  std::vector<fs::path> gone;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const fs::path& p = entry.path();
    const std::string name = FromPath(p.filename());
    if (!name.ends_with(".sql") || written.count(name) != 0) continue;
    if (IsLinkOrReparsePoint(p) || !fs::is_regular_file(fs::symlink_status(p, ec))) continue;
    if (written_as(p)) continue;
    gone.push_back(p);
  }
  for (const fs::path& p : gone) {
    if (const std::error_code e = remove_(p))
      throw fs::filesystem_error("cannot remove a file of the object tree", p, e);
  }
  if (fs::is_empty(dir, ec) && !ec) fs::remove(dir, ec);
}

}  // namespace vantorel

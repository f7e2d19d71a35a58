#include "engine/old_file_removal.h"

#include <chrono>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/platform.h"
#include "base/yield.h"
#include "engine/counter32.h"
#include "engine/output_naming.h"

namespace vantorel {
namespace fs = std::filesystem;
namespace {

long LocalDayNumber(const LocalDateTime& t) { return DaysFromCivil(t.year, t.month, t.day); }

// The day of the file's last change, or false when it cannot be read.
bool FileDay(const fs::path& path, long& day) {
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return false;
  const auto sys = std::chrono::time_point_cast<SystemTime::duration>(std::chrono::file_clock::to_sys(written));
  day = LocalDayNumber(ToLocal(sys));
  return true;
}

// The program's own ordinary files directly in `dir`, in the order the file system
// gives them.
std::vector<fs::path> Candidates(const std::string& dir) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(ToPath(dir), ec);
  if (ec) return found;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // Links and reparse points first: on Windows the status below is the target's.
    if (IsLinkOrReparsePoint(it->path())) continue;
    std::error_code sec;
    const fs::file_status status = it->symlink_status(sec);
    if (sec || !fs::is_regular_file(status)) continue;  // directories, devices
    if (IsHiddenOrSystemFile(it->path())) continue;
    if (!HasDateStampPrefix(FromPath(it->path().filename()))) continue;  // a file the user keeps there
    found.push_back(it->path());
  }
  return found;
}

}  // namespace

RemovalResult RemoveOldFiles(const std::string& output_dir, int16_t keep_weeks, RunEnv& env) {
  RemovalResult result;
  ActivityLog& log = env.Log();
  log.Message("Deleting old files in [" + output_dir + "]:");
  const long cutoff = LocalDayNumber(ToLocal(env.Now())) - 7L * keep_weeks;
  Counter32 count;
  for (const fs::path& file : Candidates(output_dir)) {
    long day = 0;
    if (!FileDay(file, day) || day > cutoff) continue;
    if (const std::error_code ec = env.RemoveFile(file)) {
      // The file is still there: it is named, neither counted nor reported as deleted.
      log.Message("- File not deleted: " + FromPath(file.filename()));
      log.Message(ErrorLine(FileErrorNumber(ec)));
      log.Message("Error deleting file. Resuming with next one.");
      ++result.errors_logged;
      result.failures.push_back(
          RunFailure{FileErrorNumber(ec), "cannot delete " + FromPath(file) + ": " + ec.message()});
      continue;
    }
    try {
      count.Raise();
    } catch (const VError&) {
      // Silent like every other failure of the removal.
    }
    log.Message("- Deleted file " + count.Text() + ": " + FromPath(file.filename()));
    try {
      YieldEvents();
    } catch (const std::exception&) {
    }
  }
  log.Message("* " + count.Text() + " old files deleted.");
  result.deleted = count.Value();
  return result;
}

}  // namespace vantorel

#include "engine/run_tally.h"

#include <filesystem>
#include <system_error>

#include "base/error.h"
#include "base/platform.h"

namespace vantorel {

int64_t DatabaseTally::Objects() const {
  int64_t n = 0;
  for (const SectionTally& s : sections) n += s.objects;
  return n;
}

int64_t DatabaseTally::Skipped() const {
  int64_t n = 0;
  for (const SectionTally& s : sections) n += s.skipped;
  return n;
}

int64_t DatabaseTally::Files() const {
  int64_t n = 0;
  for (const SectionTally& s : sections) n += static_cast<int64_t>(s.files.size());
  return n;
}

uint64_t DatabaseTally::Bytes() const {
  uint64_t n = 0;
  for (const SectionTally& s : sections) n += s.bytes;
  return n;
}

int64_t ServerTally::Objects() const {
  int64_t n = server_objects.Objects();
  for (const DatabaseTally& d : databases) n += d.Objects();
  return n;
}

int64_t ServerTally::Files() const {
  int64_t n = server_objects.Files();
  for (const DatabaseTally& d : databases) n += d.Files();
  return n;
}

uint64_t ServerTally::Bytes() const {
  uint64_t n = server_objects.Bytes();
  for (const DatabaseTally& d : databases) n += d.Bytes();
  return n;
}

int64_t ServerTally::Errors() const {
  int64_t n = static_cast<int64_t>(errors.size() + server_objects.errors.size());
  for (const DatabaseTally& d : databases) n += static_cast<int64_t>(d.errors.size());
  return n;
}

RunTally::RunTally(std::string server, SteadyNow now) : now_(std::move(now)), start_(now_()) {
  server_.name = std::move(server);
}

void RunTally::PhaseStarted(RunPhase phase, std::string_view database, std::string_view section) {
  phase_ = phase;
  if (phase == RunPhase::kServerObjects || phase == RunPhase::kRemovingOldFiles) in_database_ = false;
  database_ = database;
  section_ = section;
}

void RunTally::DatabaseStarted(std::string_view database) {
  server_.databases.push_back(DatabaseTally{std::string(database), {}, {}, std::nullopt});
  in_database_ = true;
  phase_ = RunPhase::kReadingCatalog;
  database_ = database;
  section_.clear();
}

void RunTally::ObjectsKnown(int64_t total) {
  if (in_database_) Current().objects_known = total;
}

void RunTally::ObjectsScripted(std::string_view section, int64_t count) { SectionOf(section).objects += count; }

void RunTally::ObjectSkipped(std::string_view section) { ++SectionOf(section).skipped; }

void RunTally::FileWritten(std::string_view section, const std::string& path) {
  SectionTally& s = SectionOf(section);
  s.files.push_back(path);
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(ToPath(path), ec);
  if (!ec) s.bytes += size;
  ++files_written_;
}

void RunTally::FailureLogged(int32_t number, std::string_view detail) {
  ErrorTally error{number, ErrorLine(number), std::string(detail)};
  if (phase_ == RunPhase::kConnecting || phase_ == RunPhase::kRemovingOldFiles || phase_ == RunPhase::kSavingLog) {
    server_.errors.push_back(std::move(error));
  } else {
    Current().errors.push_back(std::move(error));
  }
}

void RunTally::Finish(std::string status, int exit_status, std::string log_path) {
  server_.status = std::move(status);
  server_.exit_status = exit_status;
  server_.log_path = std::move(log_path);
  server_.duration = now_() - start_;
}

int64_t RunTally::DatabaseDone() const {
  if (!in_database_ || server_.databases.empty()) return 0;
  return server_.databases.back().Objects() + server_.databases.back().Skipped();
}

std::optional<int64_t> RunTally::DatabaseKnown() const {
  if (!in_database_ || server_.databases.empty()) return std::nullopt;
  return server_.databases.back().objects_known;
}

DatabaseTally& RunTally::Current() {
  if (in_database_ && !server_.databases.empty()) return server_.databases.back();
  return server_.server_objects;
}

SectionTally& RunTally::SectionOf(std::string_view name) {
  DatabaseTally& d = Current();
  for (SectionTally& s : d.sections) {
    if (s.name == name) return s;
  }
  d.sections.push_back(SectionTally{std::string(name), 0, 0, {}, 0});
  return d.sections.back();
}

}  // namespace vantorel

// What a script run works with besides its request: the server, the log, the clock,
// the file system's deletion, the mode with the questions of the recovery, and who is
// told how far the run has got.
//
// The callers pass one `RunEnv` into `GenerateScripts` (and the unattended run and the
// window take one as well); the engine reaches for nothing process-wide. `ProcessEnv`
// is the program's own: the shared `ServerConnection`, the process log, the machine's
// clock. `RunEnvWrapper` forwards every call to another environment, so a test or a
// caller overrides only what it changes (a fake server, a fixed clock, the mode).
#pragma once

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/clock.h"
#include "engine/recovery_prompt.h"
#include "engine/run_progress.h"
#include "log/activity_log.h"
#include "serveradmin/sql_server.h"

namespace vantorel {

class RunEnv {
 public:
  RunEnv() = default;
  RunEnv(const RunEnv&) = delete;
  RunEnv& operator=(const RunEnv&) = delete;
  virtual ~RunEnv() = default;

  // The one server object of the program, created when first used (the caller has
  // connected it before a run).
  virtual std::shared_ptr<SQLServer> Server() = 0;
  // Releases that object; the next use creates a new one.
  virtual void ReleaseServer() = 0;
  // A new DTS package object.
  virtual std::unique_ptr<Package2> NewPackage() = 0;

  // Where every line of the run goes, and where the recovery saves it (its
  // `FilePath`, set by the caller before the run).
  virtual ActivityLog& Log() = 0;
  // Now: the run's date stamp and the cut-off of the removal of old files.
  virtual SystemTime Now() = 0;
  // Deletes exactly this directory entry (never following a link); the error when the
  // file is still there afterwards.
  virtual std::error_code RemoveFile(const std::filesystem::path& path) = 0;

  // True when no one is there to answer: the recovery never asks and never ends the
  // program then.
  virtual bool Unattended() = 0;
  // Who answers the recovery's questions in interactive mode; nullptr: no one, and
  // the recovery takes every question as answered Abort.
  virtual RecoveryPrompt* Prompt() = 0;

  // Who is told where the run is (a progress line, a summary's figures); nullptr: no one.
  virtual RunProgress* Progress() { return nullptr; }
};

// Forwards every call to `target`, which must outlive it.
class RunEnvWrapper : public RunEnv {
 public:
  explicit RunEnvWrapper(RunEnv* target) : target_(target) {}
  RunEnv* target() const { return target_; }

  std::shared_ptr<SQLServer> Server() override { return target_->Server(); }
  void ReleaseServer() override { target_->ReleaseServer(); }
  std::unique_ptr<Package2> NewPackage() override { return target_->NewPackage(); }
  ActivityLog& Log() override { return target_->Log(); }
  SystemTime Now() override { return target_->Now(); }
  std::error_code RemoveFile(const std::filesystem::path& path) override { return target_->RemoveFile(path); }
  bool Unattended() override { return target_->Unattended(); }
  RecoveryPrompt* Prompt() override { return target_->Prompt(); }
  RunProgress* Progress() override { return target_->Progress(); }

 private:
  RunEnv* target_;
};

// `target` in one mode: unattended, or interactive with `prompt` answering.
class ModeEnv : public RunEnvWrapper {
 public:
  ModeEnv(RunEnv* target, bool unattended, RecoveryPrompt* prompt)
      : RunEnvWrapper(target), unattended_(unattended), prompt_(prompt) {}
  bool Unattended() override { return unattended_; }
  RecoveryPrompt* Prompt() override { return prompt_; }

 private:
  bool unattended_;
  RecoveryPrompt* prompt_;
};

// `target` with `progress` told where the run is.
class ProgressEnv : public RunEnvWrapper {
 public:
  ProgressEnv(RunEnv* target, RunProgress* progress) : RunEnvWrapper(target), progress_(progress) {}
  RunProgress* Progress() override { return progress_; }

 private:
  RunProgress* progress_;
};

}  // namespace vantorel

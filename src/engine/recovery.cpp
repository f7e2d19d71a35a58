#include "engine/recovery.h"

#include "base/error.h"

namespace vantorel {
namespace {

// The open script file is given up: what it holds so far is incomplete and never takes
// the place of a file of that name.
void CloseOpenFile(RecoveryContext& c) {
  if (c.open_file != nullptr) c.open_file->Discard();
}

// The database's name as it was asked for: the list entry that selected it, or its
// own name when a keyword did.
std::string RequestedName(const RecoveryContext& c) {
  if (c.selecting_entry) return *c.selecting_entry;
  if (c.database == nullptr) return {};
  try {
    return c.database->Name();
  } catch (const std::exception&) {
    return {};
  }
}

RecoveryAnswer Ask(RunEnv& env) {
  if (RecoveryPrompt* prompt = env.Prompt()) return prompt->AskAbortRetryIgnore(kRecoveryBoxTitle, kRecoveryBoxText);
  return RecoveryAnswer::Abort;
}

}  // namespace

Outcome Recover(int32_t number, RecoveryContext& c, RunEnv& env) {
  ActivityLog& log = env.Log();
  log.Message(ErrorLine(number));
  ++c.errors_logged;
  const bool in_databases = c.checkpoint.Is(Checkpoint::kDatabases) && c.in_database;

  // The special cases, the same in both modes.
  if (number == err::kPackageWrongVersion && c.checkpoint.Is(Checkpoint::kDts) && c.in_package) {
    log.Message("DTS Package " + c.package_name + " has wrong version number. Package skipped.");
    return Outcome::kSkipPackage;
  }
  if (number == err::kObjectNotFound && in_databases) {
    log.Message("Database " + RequestedName(c) + " does not exist. Resuming with next one.");
    if (c.database_counted && c.database_count != nullptr) {
      try {
        c.database_count->Lower();
        c.database_counted = false;
      } catch (const VError&) {
      }
    }
    CloseOpenFile(c);
    return Outcome::kNextDatabase;
  }
  if (number == err::kFileNotFound) {
    log.Message("Error deleting file. Resuming with next one.");
    return Outcome::kGoOn;
  }

  if (env.Unattended()) {
    CloseOpenFile(c);
    if (in_databases) {
      log.Message("Error scripting database. Resuming with next one.");
      return Outcome::kNextDatabase;
    }
    log.Message("Unanticipated error.");
    log.Message("Checkpoint: " + c.checkpoint.Name());
    log.Message("Aborting program.");
    log.Save(log.FilePath());
    return Outcome::kEndRun;
  }

  switch (Ask(env)) {
    case RecoveryAnswer::Retry:
      log.Message("Retrying...");
      return Outcome::kRetry;
    case RecoveryAnswer::Ignore:
      CloseOpenFile(c);
      if (in_databases) {
        log.Message("Ignoring error, resuming with next database.");
        return Outcome::kNextDatabase;
      }
      log.Message("Error cannot be ignored. Aborting program.");
      if (RecoveryPrompt* prompt = env.Prompt()) prompt->ShowCritical(kCriticalBoxTitle, kCriticalBoxText);
      log.Save(log.FilePath());
      return Outcome::kEndProgram;
    case RecoveryAnswer::Abort:
    default:
      CloseOpenFile(c);
      log.Message("Program aborted by user.");
      log.Save(log.FilePath());
      return Outcome::kEndProgram;
  }
}

}  // namespace vantorel

#include "engine/recovery.h"

#include <cstdlib>

#include "base/error.h"
#include "engine/recovery_prompt.h"
#include "log/activity_log.h"
#include "startup/startup_options.h"

namespace vantorel {
namespace {

void CloseOpenFile(RecoveryContext& c) {
  if (c.open_file != nullptr) c.open_file->CloseQuietly();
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

Outcome EndProgram() {
  if (RecoveryPrompt* prompt = CurrentRecoveryPrompt()) {
    prompt->EndProgram();
    return Outcome::kEndRun;
  }
  std::exit(0);
}

RecoveryAnswer Ask() {
  if (RecoveryPrompt* prompt = CurrentRecoveryPrompt())
    return prompt->AskAbortRetryIgnore(kRecoveryBoxTitle, kRecoveryBoxText);
  return RecoveryAnswer::Abort;
}

}  // namespace

Outcome Recover(int32_t number, RecoveryContext& c) {
  LogMessage(ErrorLine(number));
  ++c.errors_logged;
  const bool in_databases = c.checkpoint.Is(Checkpoint::kDatabases) && c.in_database;

  // The special cases, the same in both modes.
  if (number == err::kPackageWrongVersion && c.checkpoint.Is(Checkpoint::kDts) && c.in_package) {
    LogMessage("DTS Package " + c.package_name + " has wrong version number. Package skipped.");
    return Outcome::kSkipPackage;
  }
  if (number == err::kObjectNotFound && in_databases) {
    LogMessage("Database " + RequestedName(c) + " does not exist. Resuming with next one.");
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
    LogMessage("Error deleting file. Resuming with next one.");
    return Outcome::kGoOn;
  }

  if (Options().Unattended) {
    CloseOpenFile(c);
    if (in_databases) {
      LogMessage("Error scripting database. Resuming with next one.");
      return Outcome::kNextDatabase;
    }
    LogMessage("Unanticipated error.");
    LogMessage("Checkpoint: " + c.checkpoint.Name());
    LogMessage("Aborting program.");
    SaveLog(LogFilePath());
    return Outcome::kEndRun;
  }

  switch (Ask()) {
    case RecoveryAnswer::Retry:
      LogMessage("Retrying...");
      return Outcome::kRetry;
    case RecoveryAnswer::Ignore:
      CloseOpenFile(c);
      if (in_databases) {
        LogMessage("Ignoring error, resuming with next database.");
        return Outcome::kNextDatabase;
      }
      LogMessage("Error cannot be ignored. Aborting program.");
      if (RecoveryPrompt* prompt = CurrentRecoveryPrompt()) prompt->ShowCritical(kCriticalBoxTitle, kCriticalBoxText);
      SaveLog(LogFilePath());
      return EndProgram();
    case RecoveryAnswer::Abort:
    default:
      CloseOpenFile(c);
      LogMessage("Program aborted by user.");
      SaveLog(LogFilePath());
      return EndProgram();
  }
}

}  // namespace vantorel

#include "engine/run_progress.h"

namespace vantorel {

std::string_view PhaseText(RunPhase phase) {
  switch (phase) {
    case RunPhase::kConnecting:
      return "connecting";
    case RunPhase::kRemovingOldFiles:
      return "removing old files";
    case RunPhase::kServerObjects:
      return "server objects";
    case RunPhase::kReadingCatalog:
      return "reading the catalog";
    case RunPhase::kScripting:
      return "scripting";
    case RunPhase::kSavingLog:
      return "saving the log";
  }
  return "running";
}

}  // namespace vantorel

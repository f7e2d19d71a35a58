#include "engine/recovery_prompt.h"

namespace vantorel {
namespace {
RecoveryPrompt*& Installed() {
  static RecoveryPrompt* prompt = nullptr;
  return prompt;
}
}  // namespace

void SetRecoveryPrompt(RecoveryPrompt* prompt) { Installed() = prompt; }
RecoveryPrompt* CurrentRecoveryPrompt() { return Installed(); }

}  // namespace vantorel

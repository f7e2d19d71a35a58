#include "serveradmin/snapshot/fault_plan.h"

#include "base/error.h"

namespace vantorel::serveradmin {

FaultPlan::FaultPlan(std::vector<Fault> faults) : faults_(std::move(faults)), seen_(faults_.size(), 0) {}

void FaultPlan::Check(const std::string& operation) {
  ++calls_[operation];
  // Every matching fault counts the call; the first one that is due fails it.
  const Fault* due = nullptr;
  for (size_t i = 0; i < faults_.size(); ++i) {
    const Fault& f = faults_[i];
    if (f.operation != operation) continue;
    const int n = ++seen_[i];  // this call's position among the operation's calls
    const bool failing = n > f.after && (f.times == 0 || n <= f.after + f.times);
    if (failing && due == nullptr) due = &f;
  }
  if (due != nullptr) throw VError(due->number, "injected fault: " + operation);
}

int FaultPlan::Calls(const std::string& operation) const {
  auto it = calls_.find(operation);
  return it == calls_.end() ? 0 : it->second;
}

}  // namespace vantorel::serveradmin

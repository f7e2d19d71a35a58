#include "serveradmin/objects/script_ahead.h"

#include <algorithm>
#include <cstdint>

namespace vantorel::serveradmin {

ScriptAhead::ScriptAhead(size_t count, Make make, int threads, size_t window)
    : count_(count), make_(std::move(make)), threads_(threads), window_(window) {}

ScriptAhead::~ScriptAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : workers_) t.join();
}

// A worker may claim the next run of elements: the window after the last one taken has
// room for a whole run, or holds the last elements.
bool ScriptAhead::WorkWaiting() const {
  if (next_claim_ >= count_) return false;
  const size_t end = taken_ + window_;
  return next_claim_ + kRun <= end || (end >= count_ && next_claim_ < end);
}

void ScriptAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<std::pair<std::string, std::exception_ptr>> made;
  while (true) {
    ++idle_;
    work_.wait(lock, [&] { return stopping_ || WorkWaiting(); });
    --idle_;
    if (stopping_) return;
    // A run of elements at a time: one hand-over for several texts.
    const size_t first = next_claim_;
    const size_t last = std::min({first + kRun, count_, taken_ + window_});
    next_claim_ = last;
    const auto [type, option2] = *options_;
    lock.unlock();
    made.clear();
    for (size_t i = first; i < last; ++i) {
      made.emplace_back();
      try {
        made.back().first = make_(i, type, option2);
      } catch (...) {
        made.back().second = std::current_exception();
      }
    }
    lock.lock();
    bool wanted = false;
    for (size_t i = first; i < last; ++i) {
      Slot& slot = slots_[i];
      slot.text = std::move(made[i - first].first);
      slot.error = std::move(made[i - first].second);
      slot.done = true;
      wanted = wanted || waiting_for_ == i;
    }
    if (wanted) done_.notify_all();
  }
}

std::string ScriptAhead::Take(size_t index, int32_t script_type, int32_t option2) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::pair<int32_t, int32_t> options{script_type, option2};
  if (!options_) {
    options_ = options;
    slots_.resize(count_);
    next_claim_ = index;
    taken_ = index;
    for (int t = 0; t < threads_; ++t) workers_.emplace_back([this] { Work(); });
  }
  if (index >= count_ || options != *options_ || index < taken_) {
    // Not one of the texts made ahead (asked for again, out of order, or with other
    // option words): made here, as without workers.
    lock.unlock();
    return make_(index, script_type, option2);
  }
  // The elements passed over are not waited for; what was made of them is dropped.
  for (size_t i = taken_; i < index; ++i) {
    slots_[i].text = std::string();
    slots_[i].error = nullptr;
  }
  taken_ = index + 1;
  if (next_claim_ <= index) {
    // No worker has it: it is made here, and the workers go on after it.
    next_claim_ = index + 1;
    const bool work = idle_ > 0 && WorkWaiting();
    lock.unlock();
    if (work) work_.notify_all();
    return make_(index, script_type, option2);
  }
  // The window has moved on: an idle worker is woken once a run's room is free (each wake-up
  // costs the run's thread a system call).
  if (idle_ > 0 && taken_ % kRun == 0 && WorkWaiting()) work_.notify_one();
  if (!slots_[index].done) {
    waiting_for_ = index;
    done_.wait(lock, [&] { return slots_[index].done; });
    waiting_for_ = SIZE_MAX;
  }
  std::string text = std::move(slots_[index].text);
  const std::exception_ptr error = std::move(slots_[index].error);
  slots_[index].text = std::string();
  slots_[index].error = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
  return text;
}

}  // namespace vantorel::serveradmin

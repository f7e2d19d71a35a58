// The texts of a collection's elements made ahead on worker threads.
//
// Once a database's model is built, an element's text depends on nothing but the model
// and the two option words, so while the run's thread writes element k, workers can already
// make the texts of k+1, k+2, ... (at most `window` of them ahead). The run's thread still
// asks for each text itself, in its own order, after its own checks: `Take` hands over
// what a worker made, or makes the text then and there where none was made for it (the
// first element, one asked for out of order or with other option words, one asked for
// again). A failure while making a text is thrown by `Take` of that element, on the run's
// thread, exactly where making it there would have thrown; nothing else is seen by the
// workers, so files, the log and recovery stay the run's own. Texts are the same bytes
// whichever thread makes them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantorel::serveradmin {

class ScriptAhead {
 public:
  // The text of element `index` (0 .. count-1) with these option words. Called on the
  // workers concurrently: it may only read what does not change while texts are made.
  using Make = std::function<std::string(size_t index, int32_t script_type, int32_t option2)>;

  // `threads` workers (none are started before the first Take); `window` texts at most
  // made ahead of the last one taken.
  ScriptAhead(size_t count, Make make, int threads, size_t window);
  // Waits for the texts being made; those not taken are dropped.
  ~ScriptAhead();
  ScriptAhead(const ScriptAhead&) = delete;
  ScriptAhead& operator=(const ScriptAhead&) = delete;

  std::string Take(size_t index, int32_t script_type, int32_t option2);

 private:
  struct Slot {
    bool done = false;  // a worker has made it
    std::string text;
    std::exception_ptr error;
  };
  // Texts a worker makes in one go.
  static constexpr size_t kRun = 16;
  void Work();
  bool WorkWaiting() const;

  const size_t count_;
  const Make make_;
  const int threads_;
  const size_t window_;

  std::mutex mutex_;
  std::condition_variable work_;                        // a slot may be claimed, or the end has come
  std::condition_variable done_;                        // a slot was made
  std::optional<std::pair<int32_t, int32_t>> options_;  // of the texts made ahead
  std::vector<Slot> slots_;
  size_t next_claim_ = 0;          // the next element a worker makes; those below are claimed
  size_t taken_ = 0;               // elements below this are taken or passed over
  size_t waiting_for_ = SIZE_MAX;  // the element the run's thread waits for
  int idle_ = 0;                   // workers waiting for work
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vantorel::serveradmin

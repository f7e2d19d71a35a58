// The window's steps whose failure is not the user's business.
//
// Unloading the window, the Disconnect command, reading the connection's name for a log
// file and importing the registered servers go on whatever one of their steps throws: the
// window's behaviour is the same whether the step worked or not. Such a failure is not
// passed on, but it is not silent either: `IgnoreFailure` writes one line naming the step
// and the failure to the program's diagnostics stream (std::clog, standard error), which
// the user of a terminal and a bug report see. The activity log is not touched.
#pragma once

#include <exception>
#include <string_view>

namespace vantorel {

// The line for a failure of `step` (the exception, if it is one the program knows).
void ReportIgnoredFailure(std::string_view step, std::exception_ptr failure) noexcept;

// Runs `fn`; returns true when it returned, false when it threw (the failure reported).
template <typename Fn>
bool IgnoreFailure(std::string_view step, Fn&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (...) {
    ReportIgnoredFailure(step, std::current_exception());
    return false;
  }
}

}  // namespace vantorel

#include "ui/ignored_failure.h"

#include <iostream>
#include <string>

#include "base/error.h"

namespace vantorel {
namespace {

std::string Describe(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
    return "no exception";
  } catch (const VError& e) {
    std::string line = ErrorLine(e.Number());
    for (char& c : line)
      if (c == '\t') c = ' ';
    return line;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

}  // namespace

void ReportIgnoredFailure(std::string_view step, std::exception_ptr failure) noexcept {
  try {
    std::string line = "vantorel: ignored a failure while ";
    line += step;
    line += ": ";
    line += Describe(failure);
    line += '\n';
    std::clog << line << std::flush;
  } catch (...) {
    // Nothing more can be done about a stream that fails.
  }
}

}  // namespace vantorel

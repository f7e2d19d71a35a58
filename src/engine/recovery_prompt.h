// The questions the recovery of a script run asks in interactive mode.
//
// The engine never touches the window itself. The window passes a `RecoveryPrompt`
// (in the run's environment) that shows the recovery's modal message boxes; tests pass
// one that answers from a script. In unattended mode the recovery never asks. Ending
// the program is not the prompt's business: the run returns that outcome to its caller.
#pragma once

#include <string>

namespace vantorel {

enum class RecoveryAnswer { Abort, Retry, Ignore };

// The texts of the two boxes, exactly as shown.
inline constexpr const char* kRecoveryBoxTitle = "Error!";
inline constexpr const char* kRecoveryBoxText =
    "An SQL-DMO error occurred. The error has been written to the log. "
    "Do you want to abort the program?"
    "\r\n\r\n"
    "Choose 'Abort' to abort the program, 'Retry' to retry the action that caused "
    "the error, or 'Ignore' to stop scripting this database and continue with "
    "the next one (if any). ";
inline constexpr const char* kCriticalBoxTitle = "Critical Error!";
inline constexpr const char* kCriticalBoxText =
    "Sorry, unable to continue from this point. Program will be terminated instead.";

class RecoveryPrompt {
 public:
  virtual ~RecoveryPrompt() = default;

  // The failure box: title `title` ("Error!"), the warning (exclamation) icon, the
  // buttons Abort, Retry and Ignore with Abort the default, and `text`. Modal: returns
  // the button the user chose (closing the box counts as Abort).
  virtual RecoveryAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) = 0;

  // The box before the program ends: title `title` ("Critical Error!"), the error (stop)
  // icon, an OK button and `text`. Modal: returns when it is closed.
  virtual void ShowCritical(const std::string& title, const std::string& text) = 0;
};

}  // namespace vantorel

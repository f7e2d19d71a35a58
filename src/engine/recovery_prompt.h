// The questions the recovery of a script run asks in interactive mode.
//
// The engine never touches the window itself. The window installs a `RecoveryPrompt`
// that shows the recovery's modal message boxes and knows how to end the program;
// tests install one that answers from a script. In unattended mode the recovery never
// asks, so nothing needs to be installed.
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

  // Ends the program: closes the main window (its unload handling runs: the connection
  // is closed and released) and ends the process with exit status 0, without returning
  // to the caller of the run. It must not return; a test prompt throws an exception
  // that is not derived from std::exception instead, which the engine lets through.
  // (Should it return anyway, the run ends as if it had been ended in unattended mode.)
  virtual void EndProgram() = 0;
};

// Installs the process-wide prompt (nullptr: none). Without a prompt the interactive
// recovery answers Abort and ends the process with exit status 0.
void SetRecoveryPrompt(RecoveryPrompt* prompt);
RecoveryPrompt* CurrentRecoveryPrompt();

}  // namespace vantorel

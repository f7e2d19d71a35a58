// The window's modal message boxes, behind one small interface.
//
// Every box the window shows goes through `MessageBoxes::Show`, so a test can answer
// the boxes from a script instead of leaving them on the screen. `QtMessageBoxes`
// shows real ones.
#pragma once

#include <string>

class QWidget;

namespace vantorel {

enum class BoxIcon { None, Information, Exclamation, Critical, Question };
enum class BoxButtons { Ok, RetryCancel, AbortRetryIgnore, YesNo };
enum class BoxAnswer { Ok, Retry, Cancel, Abort, Ignore, Yes, No };

struct BoxRequest {
  std::string title;
  std::string text;  // line breaks as CR LF
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  BoxAnswer default_button = BoxAnswer::Ok;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows the box modally over `parent` and returns the button chosen. Closing the box
  // counts as Cancel for Retry/Cancel, as Abort for Abort/Retry/Ignore, as No for Yes/No.
  virtual BoxAnswer Show(QWidget* parent, const BoxRequest& request) = 0;
};

class QtMessageBoxes : public MessageBoxes {
 public:
  BoxAnswer Show(QWidget* parent, const BoxRequest& request) override;
};

}  // namespace vantorel

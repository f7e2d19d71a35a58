// The real message boxes: title, text, icon, buttons and default as asked, the answer
// of the button pressed, and closing the box counted as Cancel or Abort.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "qt_app.h"
#include "ui/message_boxes.h"

namespace vantorel {
namespace {

struct Seen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// Shows the box; while it is open, records what it shows and then presses `press`
// (NoButton: closes it with Esc).
BoxAnswer ShowAndAnswer(const BoxRequest& request, QMessageBox::StandardButton press, Seen& seen) {
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      ADD_FAILURE() << "no box open";
      return;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.default_button = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    if (press == QMessageBox::NoButton) {
      box->reject();
    } else {
      box->button(press)->click();
    }
  });
  QtMessageBoxes boxes;
  return boxes.Show(nullptr, request);
}

TEST(QtMessageBoxesTest, ShowsWhatWasAskedAndReturnsTheAnswer) {
  testing::EnsureQtApp();
  struct Case {
    const char* name;
    BoxRequest request;
    QMessageBox::StandardButton press;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button;
    BoxAnswer answer;
  };
  const Case cases[] = {
      {"information",
       {"Information.", "Log saved as:\r\n/x/y", BoxIcon::Information, BoxButtons::Ok, BoxAnswer::Ok},
       QMessageBox::Ok,
       QMessageBox::Information,
       QMessageBox::Ok,
       QMessageBox::Ok,
       BoxAnswer::Ok},
      {"retry",
       {"Error!", "Error: 0x35\tFile not found", BoxIcon::None, BoxButtons::RetryCancel, BoxAnswer::Retry},
       QMessageBox::Retry,
       QMessageBox::NoIcon,
       QMessageBox::Retry | QMessageBox::Cancel,
       QMessageBox::Retry,
       BoxAnswer::Retry},
      {"retry box closed",
       {"Error!", "x", BoxIcon::None, BoxButtons::RetryCancel, BoxAnswer::Retry},
       QMessageBox::NoButton,
       QMessageBox::NoIcon,
       QMessageBox::Retry | QMessageBox::Cancel,
       QMessageBox::Retry,
       BoxAnswer::Cancel},
      {"ignore",
       {"Error!", "y", BoxIcon::Exclamation, BoxButtons::AbortRetryIgnore, BoxAnswer::Abort},
       QMessageBox::Ignore,
       QMessageBox::Warning,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Abort,
       BoxAnswer::Ignore},
      {"recovery box closed",
       {"Error!", "y", BoxIcon::Exclamation, BoxButtons::AbortRetryIgnore, BoxAnswer::Abort},
       QMessageBox::NoButton,
       QMessageBox::Warning,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Abort,
       BoxAnswer::Abort},
      {"yes",
       {"Destination directory", "Create?", BoxIcon::Question, BoxButtons::YesNo, BoxAnswer::Yes},
       QMessageBox::Yes,
       QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes,
       BoxAnswer::Yes},
      {"no",
       {"Destination directory", "Create?", BoxIcon::Question, BoxButtons::YesNo, BoxAnswer::Yes},
       QMessageBox::No,
       QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes,
       BoxAnswer::No},
      {"question box closed",
       {"Destination directory", "Create?", BoxIcon::Question, BoxButtons::YesNo, BoxAnswer::Yes},
       QMessageBox::NoButton,
       QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No,
       QMessageBox::Yes,
       BoxAnswer::No},
      {"critical",
       {"Critical Error!", "z", BoxIcon::Critical, BoxButtons::Ok, BoxAnswer::Ok},
       QMessageBox::Ok,
       QMessageBox::Critical,
       QMessageBox::Ok,
       QMessageBox::Ok,
       BoxAnswer::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    EXPECT_EQ(ShowAndAnswer(c.request, c.press, seen), c.answer);
    EXPECT_EQ(seen.title.toStdString(), c.request.title);
    QString text = QString::fromStdString(c.request.text);
    text.replace("\r\n", "\n");
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.default_button, c.default_button);
  }
}

}  // namespace
}  // namespace vantorel

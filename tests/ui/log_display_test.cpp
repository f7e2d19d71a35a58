// The window's view of the log: the status label and the log box follow every line, and
// the box holds exactly the part of the log the box rule gives, however it got there.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "log/activity_log.h"
#include "qt_app.h"
#include "ui/log_display.h"

namespace vantorel {
namespace {

// What the box must show: the rule's text, with the document's line ends.
QString Expected() {
  QString s = QString::fromUtf8(std::string(LogBoxText(LogText())).c_str());
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

class LogDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureQtApp();
    ClearLogText();
    status_ptr_ = std::make_unique<QLabel>();
    box_ptr_ = std::make_unique<QPlainTextEdit>();
    display_ = std::make_unique<LogDisplay>(status_ptr_.get(), box_ptr_.get(), std::chrono::milliseconds(0));
    SetLogDisplaySink(display_.get());
  }
  void TearDown() override {
    SetLogDisplaySink(nullptr);
    ClearLogText();
  }
  void ExpectBoxFollowsRule(const std::string& where) {
    QString shown = box_ptr_->toPlainText();
    shown.replace(QChar::ParagraphSeparator, '\n');
    EXPECT_EQ(shown, Expected()) << where;
    EXPECT_EQ(box_ptr_->textCursor().position(), box_ptr_->document()->characterCount() - 1) << where;
  }
  std::unique_ptr<QLabel> status_ptr_;
  std::unique_ptr<QPlainTextEdit> box_ptr_;
  std::unique_ptr<LogDisplay> display_;
};

// One line costs 17 (timestamp) + 1 (TAB) + message + 2 (CR LF) characters.
constexpr size_t kOverhead = 20;

TEST_F(LogDisplayTest, StatusShowsTheMessageAfterOneSpace) {
  LogMessage("Connecting to SALES");
  EXPECT_EQ(status_ptr_->text(), " Connecting to SALES");
  LogMessage("");
  EXPECT_EQ(status_ptr_->text(), " ");
  ExpectBoxFollowsRule("two lines");
}

TEST_F(LogDisplayTest, BoxFollowsTheRuleAcrossTheLimit) {
  struct Case {
    const char* name;
    std::vector<size_t> message_sizes;
  };
  // 1500 lines of 20 characters are exactly 30000.
  const std::vector<Case> cases = {
      {"exactly the limit", std::vector<size_t>(1500, 0)},
      {"one past the limit",
       [] {
         auto v = std::vector<size_t>(1500, 0);
         v.push_back(1);
         return v;
       }()},
      {"long run", std::vector<size_t>(5000, 37)},
      {"newest line 29997 long leaves the box empty", {10, 29997 - kOverhead}},
      {"newest line 29996 long is shown", {10, 29996 - kOverhead}},
      {"a giant line then short ones", {40000, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    ClearLogText();
    for (size_t n : c.message_sizes) LogMessage(std::string(n, 'x'));
    ExpectBoxFollowsRule(c.name);
  }
}

TEST_F(LogDisplayTest, MessagesWithLineBreaksAndStrayCarriageReturns) {
  for (int i = 0; i < 2000; ++i) {
    LogMessage(i % 3 == 0 ? "first\r\nsecond" : i % 3 == 1 ? "stray\rcr" : "plain line");
  }
  ExpectBoxFollowsRule("mixed");
  EXPECT_LE(Expected().size(), 30000);
}

TEST_F(LogDisplayTest, ClearEmptiesTheBoxAndLaterLinesStartAfresh) {
  for (int i = 0; i < 3000; ++i) LogMessage("line");
  ClearLogText();
  EXPECT_TRUE(box_ptr_->toPlainText().isEmpty());
  LogMessage("after");
  ExpectBoxFollowsRule("after clear");
  EXPECT_EQ(box_ptr_->document()->blockCount(), 2);  // the line and the empty one after its CR LF
}

TEST_F(LogDisplayTest, LinesLoggedWithoutTheSinkAreCaughtUp) {
  LogMessage("seen");
  SetLogDisplaySink(nullptr);
  LogMessage("unseen");
  SetLogDisplaySink(display_.get());
  LogMessage("seen again");
  ExpectBoxFollowsRule("caught up");
  EXPECT_TRUE(box_ptr_->toPlainText().contains("unseen"));
}

// At the screen's pace: a line after a quiet spell shows at once, a burst catches up
// when the event queue runs, and the box always ends where the rule puts it.
TEST_F(LogDisplayTest, PacedDisplayCatchesUpAfterABurst) {
  SetLogDisplaySink(nullptr);
  LogDisplay paced(status_ptr_.get(), box_ptr_.get(), std::chrono::milliseconds(500));
  SetLogDisplaySink(&paced);
  LogMessage("first");
  EXPECT_EQ(status_ptr_->text(), " first");
  ExpectBoxFollowsRule("first line at once");
  for (int i = 0; i < 3000; ++i) LogMessage("burst " + std::to_string(i));
  EXPECT_EQ(status_ptr_->text(), " first");  // within the interval: not yet
  QCoreApplication::processEvents();
  EXPECT_EQ(status_ptr_->text(), " first");  // the event queue alone does not hurry it
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  QCoreApplication::processEvents();
  EXPECT_EQ(status_ptr_->text(), " burst 2999");
  ExpectBoxFollowsRule("after the burst");
  for (int i = 0; i < 10; ++i) LogMessage("more " + std::to_string(i));
  paced.Flush();
  ExpectBoxFollowsRule("flushed");
  ClearLogText();
  EXPECT_TRUE(box_ptr_->toPlainText().isEmpty());
  SetLogDisplaySink(display_.get());
}

}  // namespace
}  // namespace vantorel

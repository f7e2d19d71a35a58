// The Server box driven with real key and mouse events on a shown window: where the
// keyboard starts, typed text that is no selection, and picks from the list that are.
#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

class ServerBoxTest : public WindowTest {
 protected:
  // A shown, active window whose list holds SALES (stored with a SQL login, so that a
  // selection would visibly switch the authentication) and OTHER.
  FrmMain& OpenShown() {
    StandardServer();
    SaveServerInfo(*store, "SALES", "scott");
    SaveServerInfo(*store, "OTHER", ServerLogins::kTrustedMarker);
    FrmMain& w = Open();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
  }
  static QWidget* Focused() { return QApplication::focusWidget(); }
  static bool InServerBox(FrmMain& w) {
    return Focused() == w.cboServers || (Focused() != nullptr && w.cboServers->isAncestorOf(Focused()));
  }
  // Typed into the box, then Alt+F as the user connects (an access key presses its
  // button a moment later, as a click does).
  void TypeAndConnect(FrmMain& w, const char* name) {
    w.cboServers->setFocus();
    QTest::keyClicks(Focused(), name);
    QTest::keyClick(Focused(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.lstDatabases->isVisible(); }, 5000));
  }
  bool Logged(const std::string& message) const {
    const auto m = Messages();
    return std::find(m.begin(), m.end(), message) != m.end();
  }
  // Still connected as the typed name left it: trusted, listed, the Connect button hidden.
  void ExpectStillConnected(FrmMain& w, const char* after) {
    SCOPED_TRACE(after);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->VerifyConnection(2));
    EXPECT_FALSE(Logged("Disconnecting from server SALES"));
    EXPECT_TRUE(w.lstDatabases->isVisible());
    EXPECT_EQ(w.lstDatabases->count(), 5);
    EXPECT_FALSE(w.cmdFetchDBs->isVisible());
    EXPECT_TRUE(w.cmdDisconnect->isVisible());
    EXPECT_TRUE(w.optAuthMode[0]->isChecked());  // not switched to the stored SQL login
    EXPECT_EQ(w.cboServers->currentText(), "SALES");
  }
};

TEST_F(ServerBoxTest, TheKeyboardStartsInTheServerBox) {
  FrmMain& w = OpenShown();
  EXPECT_TRUE(InServerBox(w)) << (Focused() ? Focused()->objectName().toStdString() : "nothing");
  QTest::keyClicks(Focused(), "typed");
  EXPECT_EQ(w.cboServers->currentText(), "typed");
}

TEST_F(ServerBoxTest, TypedNameThatIsAnEntryIsNoSelection) {
  FrmMain& w = OpenShown();
  TypeAndConnect(w, "SALES");
  ASSERT_TRUE(Logged("Connecting to SALES"));
  ASSERT_EQ(state->connects, 1);

  // Leaving the box with Tab.
  ASSERT_TRUE(InServerBox(w));
  QTest::keyClick(Focused(), Qt::Key_Tab);
  EXPECT_FALSE(InServerBox(w));
  ExpectStillConnected(w, "Tab");

  // Leaving it by clicking a database, which is ticked with Space.
  w.cboServers->setFocus();
  QListWidgetItem* first = w.lstDatabases->item(0);
  QTest::mouseClick(w.lstDatabases->viewport(), Qt::LeftButton, {}, w.lstDatabases->visualItemRect(first).center());
  EXPECT_EQ(Focused(), w.lstDatabases);
  QTest::keyClick(Focused(), Qt::Key_Space);
  EXPECT_EQ(first->checkState(), Qt::Checked);
  ExpectStillConnected(w, "click on the list");

  // Enter in the box confirms the text (and presses the default button, Generate,
  // which refuses without a directory).
  w.cboServers->setFocus();
  QTest::keyClick(Focused(), Qt::Key_Return);
  ExpectStillConnected(w, "Enter");
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_EQ(boxes.shown.back().text, "Choose an output directory for the scripts first.");
  EXPECT_EQ(state->connects, 1);
  EXPECT_EQ(state->Count("DisConnect"), 0);
}

TEST_F(ServerBoxTest, PickingAnEntryFromTheListIsASelection) {
  FrmMain& w = OpenShown();
  const int sales = w.cboServers->findText("SALES");
  const int other = w.cboServers->findText("OTHER");
  ASSERT_GE(sales, 0);
  ASSERT_GE(other, 0);
  TypeAndConnect(w, "SALES");
  ASSERT_TRUE(w.lstDatabases->isVisible());

  // With the mouse: open the list, click SALES.
  w.cboServers->showPopup();
  QAbstractItemView* view = w.cboServers->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  const QPoint at = view->visualRect(view->model()->index(sales, 0)).center();
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(Logged("Disconnecting from server SALES"));
  EXPECT_FALSE(connection->VerifyConnection(2));
  EXPECT_TRUE(w.cmdFetchDBs->isVisible());
  EXPECT_FALSE(w.lstDatabases->isVisible());
  EXPECT_TRUE(w.optAuthMode[1]->isChecked());  // the stored SQL login
  EXPECT_EQ(w.txtLogin->text(), "scott");
  EXPECT_EQ(connection->Name(), "SALES");

  // With the keyboard: Alt+Down opens the list, the arrows move, Enter picks.
  w.cboServers->setFocus();
  QTest::keyClick(Focused(), Qt::Key_Down, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  view->setCurrentIndex(view->model()->index(other, 0));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(w.cboServers->currentText(), "OTHER");
  EXPECT_TRUE(w.optAuthMode[0]->isChecked());
  EXPECT_EQ(connection->Name(), "OTHER");

  // An arrow key in the closed box moves to the next entry: a selection as well.
  w.cboServers->setCurrentIndex(sales);
  w.cboServers->setFocus();
  const int next = sales + 1 < w.cboServers->count() ? sales + 1 : sales - 1;
  QTest::keyClick(Focused(), next > sales ? Qt::Key_Down : Qt::Key_Up);
  EXPECT_EQ(w.cboServers->currentIndex(), next);
  EXPECT_EQ(connection->Name(), w.cboServers->itemText(next).toStdString());
  EXPECT_EQ(state->connects, 1);  // a selection never connects
}

TEST_F(ServerBoxTest, TheWheelDoesNotPageThroughTheServers) {
  FrmMain& w = OpenShown();
  w.cboServers->setCurrentIndex(0);
  w.txtLogin->setText("unchanged");
  QWheelEvent wheel(QPointF(5, 5), w.cboServers->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.cboServers, &wheel);
  EXPECT_EQ(w.cboServers->currentIndex(), 0);
  EXPECT_EQ(w.txtLogin->text(), "unchanged");
}

}  // namespace
}  // namespace vantorel::testing

// One QApplication for a test program (widgets need one; the offscreen platform is set
// by the test registration).
#pragma once

#include <QApplication>

namespace vantorel::testing {

inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "vantorel_ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace vantorel::testing

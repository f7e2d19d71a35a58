// One QApplication for a test program (widgets need one; the offscreen platform is set
// by the test registration). It is made on first use and destroyed after the last
// test, so that the toolkit shuts down as in a real program.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>

namespace vantorel::testing {

class QtAppEnvironment : public ::testing::Environment {
 public:
  static QApplication*& App() {
    static QApplication* app = nullptr;
    return app;
  }
  void TearDown() override {
    delete App();
    App() = nullptr;
  }
};

inline ::testing::Environment* const kQtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "vantorel_ui_test";
  static char* argv[] = {name, nullptr};
  if (QtAppEnvironment::App() == nullptr) QtAppEnvironment::App() = new QApplication(argc, argv);
  return *QtAppEnvironment::App();
}

}  // namespace vantorel::testing

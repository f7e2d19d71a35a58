#include "ui/window_host.h"

#include <QApplication>

namespace vantorel {

int RunMainWindow(int& argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}

}  // namespace vantorel

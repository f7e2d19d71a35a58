#include "ui/window_host.h"

#include <QApplication>

#include "ui/event_yield.h"
#include "ui/frm_main.h"

namespace vantorel {

int RunMainWindow(int& argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vantorel");
  QApplication::setOrganizationName("Vantorel");
  // Long work yields to the event queue after every step, so the window repaints and
  // the tab strip and the log buttons stay usable.
  InstallEventYield();
  int status = 0;
  {
    FrmMain window;
    window.Load();
    if (!window.unloaded()) {
      window.show();
      status = app.exec();
    }
  }
  RemoveEventYield();
  return status;
}

}  // namespace vantorel

#include "ui/event_yield.h"

#include <QCoreApplication>

#include "base/yield.h"

namespace vantorel {

void InstallEventYield(std::chrono::milliseconds interval) {
  SetYieldHook([interval, last = std::chrono::steady_clock::time_point{}]() mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < interval) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    last = std::chrono::steady_clock::now();
  });
}

void RemoveEventYield() { SetYieldHook({}); }

}  // namespace vantorel

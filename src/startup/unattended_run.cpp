#include "startup/unattended_run.h"

namespace vantorel {

int RunUnattended() { return 0; }

}  // namespace vantorel

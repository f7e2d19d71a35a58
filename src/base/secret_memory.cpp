#include "base/secret_memory.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sys/prctl.h>
#endif

namespace vantorel {

void KeepSecretsOutOfCoreDumps() {
#if defined(__linux__)
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void WipeSecret(std::string& secret) noexcept {
  if (!secret.empty()) {
#if defined(_WIN32)
    SecureZeroMemory(secret.data(), secret.size());
#else
    // Through a volatile pointer, so that the stores are not dropped as dead.
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) p[i] = '\0';
#endif
  }
  secret.clear();
}

}  // namespace vantorel

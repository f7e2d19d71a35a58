// sample_builder: writes the sample server's snapshot (examples/sample-server.json), or a
// large generated one for benchmarks.
//
//   sample_builder OUT.json                      the sample server
//   sample_builder --big [TABLES VIEWS PROCS] OUT.json
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "big_snapshot.h"
#include "sample_server.h"
#include "serveradmin/snapshot/snapshot_file.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: sample_builder OUT.json\n"
               "       sample_builder --big [TABLES VIEWS PROCEDURES] OUT.json\n");
  return 2;
}

bool ParseCount(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantorel;
  try {
    if (argc == 2 && argv[1][0] != '-') {
      serveradmin::WriteSnapshotFile(argv[1], samples::BuildSampleServer());
      return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--big") {
      samples::BigShape shape;
      if (argc == 6) {
        if (!ParseCount(argv[2], shape.tables) || !ParseCount(argv[3], shape.views) ||
            !ParseCount(argv[4], shape.procedures))
          return Usage();
      } else if (argc != 3) {
        return Usage();
      }
      serveradmin::WriteSnapshotFile(argv[argc - 1], samples::BuildBigSnapshot(shape));
      return 0;
    }
    return Usage();
  } catch (const VError& e) {
    std::fprintf(stderr, "sample_builder: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sample_builder: %s\n", e.what());
    return 1;
  }
}

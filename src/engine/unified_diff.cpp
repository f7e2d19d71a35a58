#include "engine/unified_diff.h"

#include <fmt/format.h>

#include <dtl/dtl.hpp>

namespace vantorel {

std::vector<std::string> UnifiedDiff(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> out;
  if (before == after) return out;
  dtl::Diff<std::string, std::vector<std::string>> diff(before, after);
  diff.compose();
  diff.composeUnifiedHunks();
  auto line = [&](const std::pair<std::string, dtl::elemInfo>& e) {
    switch (e.second.type) {
      case dtl::SES_ADD:
        out.push_back("+" + e.first);
        break;
      case dtl::SES_DELETE:
        out.push_back("-" + e.first);
        break;
      default:
        out.push_back(" " + e.first);
        break;
    }
  };
  for (const auto& hunk : diff.getUniHunks()) {
    out.push_back(fmt::format("@@ -{},{} +{},{} @@", hunk.a, hunk.b, hunk.c, hunk.d));
    for (const auto& e : hunk.common[0]) line(e);
    for (const auto& e : hunk.change) line(e);
    for (const auto& e : hunk.common[1]) line(e);
  }
  return out;
}

}  // namespace vantorel

/*
 * Looks up an option's default by scanning a constant table whose rows give a name, a value and
 * the range of major versions the value holds for. The lookup caps the version, then takes the
 * first row whose name and range both match, so rows that share a name must have ranges that do
 * not overlap. Nothing is changed at run time, and a name or version without a row gives an empty
 * result instead of an error.
 */
#include "serveradmin/tsql/configuration_defaults.h"

#include <algorithm>

namespace vantorel::tsql {

namespace {

// A row that gives just a name and a value covers versions 10 to 99, and a third number alone
// moves the start: {"clr strict security", 1, 14} holds from 14 on. A value valid for a single
// version needs both bounds, as in 10, 10.
struct Default {
  std::string_view name;
  int32_t value;
  int since = 10;  // the first major version with this default
  int until = 99;  // the last one
};

constexpr int32_t kIntMax = 2147483647;

// By name; an option whose default changed has one row per range of versions.
constexpr Default kDefaults[] = {
    {"access check cache bucket count", 0},
    {"access check cache quota", 0},
    {"Ad Hoc Distributed Queries", 0},
    {"ADR cleaner retry timeout (min)", 120, 15, 15},
    {"ADR cleaner retry timeout (min)", 15, 16},
    {"ADR Preallocation Factor", 4, 15},
    {"affinity I/O mask", 0},
    {"affinity mask", 0},
    {"affinity64 I/O mask", 0},
    {"affinity64 mask", 0},
    {"Agent XPs", 0},
    {"allow polybase export", 0, 13},
    {"allow updates", 0},
    {"automatic soft-NUMA disabled", 0, 13},
    {"awe enabled", 0, 10, 10},
    {"backup checksum default", 0, 12},
    {"backup compression default", 0},
    {"blocked process threshold (s)", 0},
    {"c2 audit mode", 0},
    {"clr enabled", 0},
    {"clr strict security", 1, 14},
    {"column encryption enclave type", 0, 15},
    {"common criteria compliance enabled", 0},
    {"contained database authentication", 0, 11},
    {"cost threshold for parallelism", 5},
    {"cross db ownership chaining", 0},
    {"cursor threshold", -1},
    {"Database Mail XPs", 0},
    {"default full-text language", 1033},
    {"default language", 0},
    {"default trace enabled", 1},
    {"disallow results from triggers", 0},
    {"EKM provider enabled", 0},
    {"external scripts enabled", 0, 13},
    {"filestream access level", 0},
    {"fill factor (%)", 0},
    {"ft crawl bandwidth (max)", 100},
    {"ft crawl bandwidth (min)", 0},
    {"ft notify bandwidth (max)", 100},
    {"ft notify bandwidth (min)", 0},
    {"hadoop connectivity", 0, 13},
    {"in-doubt xact resolution", 0},
    {"index create memory (KB)", 0},
    {"lightweight pooling", 0},
    {"locks", 0},
    {"max degree of parallelism", 0},
    {"max full-text crawl range", 4},
    {"max server memory (MB)", kIntMax},
    {"max text repl size (B)", 65536},
    {"max worker threads", 0},
    {"media retention", 0},
    {"min memory per query (KB)", 1024},
    {"min server memory (MB)", 0},
    {"nested triggers", 1},
    {"network packet size (B)", 4096},
    {"Ole Automation Procedures", 0},
    {"open objects", 0},
    {"optimize for ad hoc workloads", 0},
    {"PH timeout (s)", 60},
    {"polybase enabled", 0, 15},
    {"polybase network encryption", 1, 13},
    {"precompute rank", 0},
    {"priority boost", 0},
    {"query governor cost limit", 0},
    {"query wait (s)", -1},
    {"recovery interval (min)", 0},
    {"remote access", 1},
    {"remote admin connections", 0},
    {"remote data archive", 0, 13},
    {"remote login timeout (s)", 20, 10, 10},
    {"remote login timeout (s)", 10, 11},
    {"remote proc trans", 0},
    {"remote query timeout (s)", 600},
    {"Replication XPs", 0},
    {"scan for startup procs", 0},
    {"server trigger recursion", 1},
    {"show advanced options", 0},
    {"SMO and DMO XPs", 1},
    {"tempdb metadata memory-optimized", 0, 15},
    {"transform noise words", 0},
    {"two digit year cutoff", 2049},
    {"user connections", 0},
    {"user options", 0},
    {"xp_cmdshell", 0},
};

// Folds the ASCII letters A to Z by hand, whatever the locale; other bytes must be identical. The
// length test comes first so that b[i] stays in range.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::optional<int32_t> DefaultConfigurationValue(std::string_view name, int major_version) {
  // Versions above 16 use the rows for 16, so a row with since = 17 would not match until this cap
  // is raised as well.
  const int v = std::min(major_version, 16);
  // For "remote login timeout (s)", version 10 matches the first row and gives 20; version 12 is
  // past that row's until of 10, so the scan goes on to the second row and gives 10. "awe enabled"
  // at version 12 matches no row.
  for (const Default& d : kDefaults)
    if (SameName(d.name, name) && v >= d.since && v <= d.until) return d.value;
  // An empty optional, not a marker number, because 0 and -1 are both real defaults in the table.
  return std::nullopt;
}

}  // namespace vantorel::tsql

// Resource Governor: the resource pools, then the workload groups that use them, the
// classifier function (made in master with its full text) and the settings that tie them
// together, ending with ALTER RESOURCE GOVERNOR RECONFIGURE where the source has it
// enabled. A pool or group that exists already is altered to the source's values (the
// default ones, which every server has, only where the source changed them); the internal
// ones cannot be changed and are never written. A server with Resource Governor disabled
// and nothing of it changed gets no script at all.
#include <algorithm>

#include <fmt/format.h>

#include "serveradmin/tsql/secret_placeholder.h"
#include "serveradmin/tsql/server_internal.h"

namespace vantorel::tsql {

namespace {

using catalog::kDefaultResourceGovernorId;

// The values of a new installation's default pool and group.
bool IsAsInstalled(const catalog::ResourcePool& p) {
  // An option the catalog does not give counts as its default here: no cap reads as 100 and no
  // IOPS limit as 0. One differing value is enough to have the default pool scripted, for example
  // a max_cpu_percent of 80.
  return p.min_cpu_percent == 0 && p.max_cpu_percent == 100 && p.cap_cpu_percent.value_or(100) == 100 &&
         p.min_memory_percent == 0 && p.max_memory_percent == 100 && p.min_iops_per_volume.value_or(0) == 0 &&
         p.max_iops_per_volume.value_or(0) == 0;
}

bool IsAsInstalled(const catalog::WorkloadGroup& g) {
  return g.importance == "MEDIUM" && g.request_max_memory_grant_percent == 25 && g.request_max_cpu_time_sec == 0 &&
         g.request_memory_grant_timeout_sec == 0 && g.max_dop == 0 && g.group_max_requests == 0;
}

// The fixed options are written even when they hold the defaults, while an optional one that the
// catalog lacks is left out of the list. The result is meant for the brackets of WITH.
std::string PoolOptions(const catalog::ResourcePool& p) {
  std::string s = fmt::format("MIN_CPU_PERCENT = {}, MAX_CPU_PERCENT = {}", p.min_cpu_percent, p.max_cpu_percent);
  if (p.cap_cpu_percent) s += fmt::format(", CAP_CPU_PERCENT = {}", *p.cap_cpu_percent);
  s += fmt::format(", MIN_MEMORY_PERCENT = {}, MAX_MEMORY_PERCENT = {}", p.min_memory_percent, p.max_memory_percent);
  if (p.min_iops_per_volume) s += fmt::format(", MIN_IOPS_PER_VOLUME = {}", *p.min_iops_per_volume);
  if (p.max_iops_per_volume) s += fmt::format(", MAX_IOPS_PER_VOLUME = {}", *p.max_iops_per_volume);
  return s;
}

// The importance goes in as a bare keyword, neither quoted nor escaped, so ScriptGroup must pass
// it through IsImportance first. The USING clause is not part of this list, because the default
// group is altered without one.
std::string GroupOptions(const catalog::WorkloadGroup& g) {
  return fmt::format(
      "IMPORTANCE = {}, REQUEST_MAX_MEMORY_GRANT_PERCENT = {}, REQUEST_MAX_CPU_TIME_SEC = {}, "
      "REQUEST_MEMORY_GRANT_TIMEOUT_SEC = {}, MAX_DOP = {}, GROUP_MAX_REQUESTS = {}",
      g.importance, g.request_max_memory_grant_percent, g.request_max_cpu_time_sec, g.request_memory_grant_timeout_sec,
      g.max_dop, g.group_max_requests);
}

bool IsImportance(std::string_view s) { return s == "LOW" || s == "MEDIUM" || s == "HIGH"; }

std::string ScriptPool(const catalog::ResourcePool& p, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Resource Pool", p.name);
  if (!o.primary) return b.Finish();
  const std::string options = PoolOptions(p);
  if (p.pool_id == kDefaultResourceGovernorId) {
    b.Line(fmt::format("ALTER RESOURCE POOL {} WITH ({});", Q(p.name), options));
  } else {
    // L writes the name as a string to compare with the view, Q as an identifier. Both branches
    // carry the same options, so a new pool and an altered one get the same values.
    b.Line(
        fmt::format("IF NOT EXISTS (SELECT * FROM sys.resource_governor_resource_pools WHERE name = {})", L(p.name)));
    b.Line(fmt::format("    CREATE RESOURCE POOL {} WITH ({});", Q(p.name), options));
    b.Line("ELSE");
    b.Line(fmt::format("    ALTER RESOURCE POOL {} WITH ({});", Q(p.name), options));
  }
  b.Go();
  return b.Finish();
}

std::string ScriptGroup(const ServerScripter::Context& ctx, const catalog::WorkloadGroup& g, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Workload Group", g.name);
  if (!o.primary) return b.Finish();
  if (!IsImportance(g.importance)) {
    b.Comment(fmt::format("Workload group {} has an importance that cannot be written ({}): create it by hand.",
                          CommentText(Q(g.name)), CommentText(g.importance)));
    return b.Finish();
  }
  const std::string options = GroupOptions(g);
  // The default group takes no USING clause, so it needs no pool and leaves before the lookup
  // below.
  if (g.group_id == kDefaultResourceGovernorId) {
    b.Line(fmt::format("ALTER WORKLOAD GROUP {} WITH ({});", Q(g.name), options));
    b.Go();
    return b.Finish();
  }
  const catalog::ResourcePool* pool = nullptr;
  for (const auto& p : ctx.server.instance.resource_pools)
    if (p.pool_id == g.pool_id) pool = &p;
  // Leaving USING out would put a new group into the default pool without a word, so a group with
  // an unknown pool becomes a comment.
  if (pool == nullptr) {
    b.Comment(
        fmt::format("Workload group {} uses a resource pool (id {}) that is not in the catalog: create it by "
                    "hand with CREATE WORKLOAD GROUP.",
                    CommentText(Q(g.name)), g.pool_id));
    return b.Finish();
  }
  b.Line(fmt::format("IF NOT EXISTS (SELECT * FROM sys.resource_governor_workload_groups WHERE name = {})", L(g.name)));
  b.Line(fmt::format("    CREATE WORKLOAD GROUP {} WITH ({}) USING {};", Q(g.name), options, Q(pool->name)));
  b.Line("ELSE");
  b.Line(fmt::format("    ALTER WORKLOAD GROUP {} WITH ({}) USING {};", Q(g.name), options, Q(pool->name)));
  b.Go();
  return b.Finish();
}

// The classifier function's schema and name, when the catalog gives them.
bool HasClassifierName(const catalog::ResourceGovernorSettings& r) {
  return r.classifier_function_id != 0 && r.classifier_schema && r.classifier_name;
}

// Gives a bare SELECT for the callers to put inside IF EXISTS. Both optionals are dereferenced
// unchecked, so HasClassifierName must have been true. The master prefix makes the answer
// independent of the database the script runs in.
std::string ClassifierExists(const catalog::ResourceGovernorSettings& r) {
  return fmt::format(
      "SELECT * FROM master.sys.objects AS o JOIN master.sys.schemas AS s ON s.schema_id = o.schema_id"
      " WHERE s.name = {} AND o.name = {}",
      L(*r.classifier_schema), L(*r.classifier_name));
}

std::string ScriptClassifier(const catalog::ResourceGovernorSettings& r, const ServerOptions& o) {
  ScriptBuilder b;
  const std::string name = Q2(*r.classifier_schema, *r.classifier_name);
  // Header would quote the name a second time, and Q2 has already quoted its two parts, so the
  // line is built here.
  if (o.headers) b.Comment("Classifier Function: " + CommentText(name));
  if (!o.primary) return b.Finish();
  if (!r.classifier_definition) {
    b.Comment(
        fmt::format("The text of function {} in master cannot be read (it is encrypted, or the login may not "
                    "see it): create it in master by hand before the settings below.",
                    CommentText(name)));
    return b.Finish();
  }
  b.Comment("It is made in master, where Resource Governor looks for it; one that exists already is kept.");
  b.Line(fmt::format("IF EXISTS ({})", ClassifierExists(r)));
  b.Line(fmt::format("    PRINT {};", L("Function " + name + " exists already in master: it is kept as it is.")));
  b.Line("ELSE");
  b.Line("BEGIN");
  // CREATE FUNCTION has to be the first statement of its batch and so cannot stand under ELSE.
  // Held in a variable and run by master's own sp_executesql, it gets a batch of its own and is
  // made in master whatever the current database is.
  b.Line(fmt::format("    DECLARE @definition nvarchar(max) = {};", L(*r.classifier_definition)));
  b.Line("    EXEC master.sys.sp_executesql @definition;");
  b.Line("END");
  b.Go();
  return b.Finish();
}

std::string ScriptSettings(const catalog::ResourceGovernorSettings& r, const ServerOptions& o) {
  ScriptBuilder b;
  Header(b, o, "Settings", "Resource Governor");
  if (!o.primary) return b.Finish();
  if (HasClassifierName(r)) {
    const std::string name = Q2(*r.classifier_schema, *r.classifier_name);
    // The test is made when the script runs, as the batch that makes the function may have failed
    // or been left out. A missing function then shows as an error of severity 16 that names it.
    b.Line(fmt::format("IF EXISTS ({})", ClassifierExists(r)));
    b.Line(fmt::format("    ALTER RESOURCE GOVERNOR WITH (CLASSIFIER_FUNCTION = {});", name));
    b.Line("ELSE");
    b.Line(fmt::format("    RAISERROR({}, 16, 1);",
                       L(RaiseErrorText("Resource Governor gets no classifier function: " + name +
                                        " is not in master (its batch above made nothing)."))));
    b.Go();
  } else if (r.classifier_function_id != 0) {
    b.Comment(
        fmt::format("The classifier function (object id {} in master) is not in the catalog: name it by hand "
                    "with ALTER RESOURCE GOVERNOR WITH (CLASSIFIER_FUNCTION = ...).",
                    r.classifier_function_id));
  }
  if (r.max_outstanding_io_per_volume && *r.max_outstanding_io_per_volume != 0) {
    b.Line(fmt::format("ALTER RESOURCE GOVERNOR WITH (MAX_OUTSTANDING_IO_PER_VOLUME = {});",
                       *r.max_outstanding_io_per_volume));
    b.Go();
  }
  // RECONFIGURE has to be last: the changes to pools, groups and settings are stored by the
  // statements above but take effect with it.
  if (r.is_enabled) {
    b.Comment("Applies everything above and enables Resource Governor, as it is on the source server.");
    b.Line("ALTER RESOURCE GOVERNOR RECONFIGURE;");
    b.Go();
  } else {
    b.Comment("Resource Governor is disabled on the source server: the configuration above is stored and takes");
    b.Comment("effect only once ALTER RESOURCE GOVERNOR RECONFIGURE is run.");
  }
  return b.Finish();
}

}  // namespace

InstanceKindScript ResourceGovernorKind(const ServerScripter::Context& ctx) {
  InstanceKindScript k;
  const catalog::Instance& in = ctx.server.instance;
  // The pools and groups written: the default one where the source changed it, then those
  // a user made, by name.
  auto by_name = [](const auto* a, const auto* b) { return a->name < b->name; };
  // These vectors hold pointers into ctx.server, and the script callback keeps copies of them, so
  // the server's catalog must outlive the returned object and stay unmoved.
  std::vector<const catalog::ResourcePool*> pools;
  for (const auto& p : in.resource_pools)
    if (p.pool_id > kDefaultResourceGovernorId) pools.push_back(&p);
  std::stable_sort(pools.begin(), pools.end(), by_name);
  // The default pool is inserted after the sort so that its name takes no part in it: a changed
  // default beside pools b and a gives default, a, b.
  for (const auto& p : in.resource_pools)
    if (p.pool_id == kDefaultResourceGovernorId && !IsAsInstalled(p)) pools.insert(pools.begin(), &p);
  std::vector<const catalog::WorkloadGroup*> groups;
  for (const auto& g : in.workload_groups)
    if (g.group_id > kDefaultResourceGovernorId) groups.push_back(&g);
  std::stable_sort(groups.begin(), groups.end(), by_name);
  for (const auto& g : in.workload_groups)
    if (g.group_id == kDefaultResourceGovernorId && !IsAsInstalled(g)) groups.insert(groups.begin(), &g);
  const catalog::ResourceGovernorSettings* settings = in.resource_governor.empty() ? nullptr : &in.resource_governor[0];
  const bool classifier = settings != nullptr && HasClassifierName(*settings);
  // When nothing is left to write, k goes back with no objects and no callbacks. InstanceOpening
  // turns the unset opening into an empty string, and ScriptInstanceObject refuses an index before
  // it would call the unset script.
  const bool changed = settings != nullptr && (settings->is_enabled || settings->classifier_function_id != 0 ||
                                               settings->max_outstanding_io_per_volume.value_or(0) != 0);
  // Disabled and nothing defined: not touched.
  if (pools.empty() && groups.empty() && !changed) return k;

  // The callback below finds an object by its place in this list, so pools, groups, classifier and
  // settings must be added in the order in which it counts them off.
  for (const auto* p : pools) k.objects.push_back({"Resource Pool", p->name});
  for (const auto* g : groups) k.objects.push_back({"Workload Group", g->name});
  if (classifier)
    k.objects.push_back({"Classifier Function", Q2(*settings->classifier_schema, *settings->classifier_name)});
  if (settings != nullptr) k.objects.push_back({"Settings", "Resource Governor"});
  k.opening = [](const ServerOptions& o) {
    return RunOrderNote(o, "Resource Governor", "the Configuration file",
                        "the pools come before the workload groups that use them, the classifier function (in "
                        "master) before the settings that name it; ALTER RESOURCE GOVERNOR RECONFIGURE at the end "
                        "applies them.");
  };
  // ctx is captured by reference for ScriptGroup's pool lookup, so the Context must outlive the
  // callback.
  k.script = [&ctx, pools, groups, classifier, settings](size_t i, const ServerOptions& o) {
    if (i < pools.size()) return ScriptPool(*pools[i], o);
    // Worked through with 2 pools, 3 groups and a classifier: index 5 becomes 3, then 0, which is
    // the classifier, and index 6 becomes 1, the settings. Without a classifier index 5 reaches
    // the settings.
    i -= pools.size();
    if (i < groups.size()) return ScriptGroup(ctx, *groups[i], o);
    i -= groups.size();
    if (classifier && i == 0) return ScriptClassifier(*settings, o);
    return ScriptSettings(*settings, o);
  };
  return k;
}

}  // namespace vantorel::tsql

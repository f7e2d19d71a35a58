// Resource Governor's file: which pools and groups it writes (the built-in ones only where
// changed, the internal ones never), the order pools, groups, classifier, settings, the
// classifier made in master, RECONFIGURE only where the source has it enabled, and no
// file at all for a server that has it disabled with nothing defined.
#include <gtest/gtest.h>

#include <functional>

#include "server_test_support.h"
#include "serveradmin/tsql/script_options.h"
#include "serveradmin/tsql/scripter.h"

namespace vantorel::tsql {
namespace {

using testing::Crlf;

constexpr InstanceKind kRg = InstanceKind::kResourceGovernor;

std::string KindFile(const catalog::Server& server) {
  ServerScripter s(server);
  std::string out = s.InstanceOpening(kRg, ScriptType::Common, 0);
  for (size_t i = 0; i < s.InstanceObjects(kRg).size(); ++i)
    out += s.ScriptInstanceObject(kRg, i, ScriptType::Common, 0);
  return out + s.InstanceClosing(kRg, ScriptType::Common, 0);
}

std::vector<std::string> Objects(const catalog::Server& server) {
  ServerScripter s(server);
  std::vector<std::string> out;
  for (const auto& o : s.InstanceObjects(kRg)) out.push_back(o.noun + " " + o.name);
  return out;
}

catalog::ResourcePool Pool(int32_t id, std::string name) {
  catalog::ResourcePool p;
  p.pool_id = id;
  p.name = std::move(name);
  p.cap_cpu_percent = 100;
  p.min_iops_per_volume = 0;
  p.max_iops_per_volume = 0;
  return p;
}

catalog::WorkloadGroup Group(int32_t id, std::string name, int32_t pool_id) {
  catalog::WorkloadGroup g;
  g.group_id = id;
  g.name = std::move(name);
  g.importance = "MEDIUM";
  g.pool_id = pool_id;
  return g;
}

// A server with the built-in pools and groups as installed.
catalog::Server Installed(bool enabled) {
  catalog::Server s;
  s.info.major_version = 16;
  s.instance.resource_pools = {Pool(1, "internal"), Pool(2, "default")};
  s.instance.workload_groups = {Group(1, "internal", 1), Group(2, "default", 2)};
  catalog::ResourceGovernorSettings r;
  r.is_enabled = enabled;
  r.max_outstanding_io_per_volume = 0;
  s.instance.resource_governor = {r};
  return s;
}

catalog::ResourceGovernorSettings& Settings(catalog::Server& s) { return s.instance.resource_governor.at(0); }

TEST(ResourceGovernorScriptTest, WhatIsWrittenFollowsWhatTheSourceChanged) {
  struct Case {
    const char* what;
    std::function<void(catalog::Server&)> change;
    std::vector<std::string> objects;
  };
  const Case cases[] = {
      {"disabled, nothing defined", [](catalog::Server&) {}, {}},
      {"an older snapshot without the settings row",
       [](catalog::Server& s) { s.instance.resource_governor.clear(); },
       {}},
      {"enabled with nothing defined",
       [](catalog::Server& s) { Settings(s).is_enabled = true; },
       {"Settings Resource Governor"}},
      {"the internal pool and group changed: never written",
       [](catalog::Server& s) {
         s.instance.resource_pools[0].max_memory_percent = 50;
         s.instance.workload_groups[0].max_dop = 4;
       },
       {}},
      {"the default pool changed, disabled",
       [](catalog::Server& s) { s.instance.resource_pools[1].max_cpu_percent = 80; },
       {"Resource Pool default", "Settings Resource Governor"}},
      {"the I/O limit per volume alone",
       [](catalog::Server& s) { Settings(s).max_outstanding_io_per_volume = 100; },
       {"Settings Resource Governor"}},
      {"pools and groups by name after the default ones, then the classifier",
       [](catalog::Server& s) {
         s.instance.resource_pools.push_back(Pool(257, "Zeta"));
         s.instance.resource_pools.push_back(Pool(256, "Alpha"));
         s.instance.workload_groups.push_back(Group(256, "Reports", 257));
         s.instance.workload_groups[1].importance = "HIGH";
         Settings(s).classifier_function_id = 99;
         Settings(s).classifier_schema = "dbo";
         Settings(s).classifier_name = "classify";
         Settings(s).classifier_definition =
             "CREATE FUNCTION dbo.classify() RETURNS sysname WITH SCHEMABINDING AS "
             "BEGIN RETURN N'default' END";
       },
       {"Resource Pool Alpha", "Resource Pool Zeta", "Workload Group default", "Workload Group Reports",
        "Classifier Function [dbo].[classify]", "Settings Resource Governor"}},
  };
  for (const Case& c : cases) {
    catalog::Server s = Installed(false);
    c.change(s);
    EXPECT_EQ(Objects(s), c.objects) << c.what;
    if (c.objects.empty()) {
      EXPECT_EQ(KindFile(s), "") << c.what;
    }
  }
}

TEST(ResourceGovernorScriptTest, PoolsAndGroupsAreCreatedOrAlteredToTheSourcesValues) {
  catalog::Server s = Installed(true);
  catalog::ResourcePool reports = Pool(256, "Re]ports'");
  reports.max_cpu_percent = 40;
  reports.cap_cpu_percent = 50;
  reports.max_iops_per_volume = 500;
  s.instance.resource_pools.push_back(reports);
  s.instance.resource_pools[1].max_memory_percent = 90;
  catalog::WorkloadGroup g = Group(256, "Reporting", 256);
  g.importance = "LOW";
  g.max_dop = 2;
  g.request_max_memory_grant_percent = 10;
  s.instance.workload_groups.push_back(g);
  const std::string text = KindFile(s);
  const std::string pool_options =
      "WITH (MIN_CPU_PERCENT = 0, MAX_CPU_PERCENT = 40, CAP_CPU_PERCENT = 50, MIN_MEMORY_PERCENT = 0, "
      "MAX_MEMORY_PERCENT = 100, MIN_IOPS_PER_VOLUME = 0, MAX_IOPS_PER_VOLUME = 500);";
  EXPECT_NE(text.find(Crlf("-- Resource Pool: [default]\n"
                           "ALTER RESOURCE POOL [default] WITH (MIN_CPU_PERCENT = 0, MAX_CPU_PERCENT = 100, "
                           "CAP_CPU_PERCENT = 100, MIN_MEMORY_PERCENT = 0, MAX_MEMORY_PERCENT = 90, "
                           "MIN_IOPS_PER_VOLUME = 0, MAX_IOPS_PER_VOLUME = 0);\nGO\n")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(Crlf("IF NOT EXISTS (SELECT * FROM sys.resource_governor_resource_pools WHERE name = "
                           "N'Re]ports''')\n"
                           "    CREATE RESOURCE POOL [Re]]ports'] " +
                           pool_options + "\nELSE\n    ALTER RESOURCE POOL [Re]]ports'] " + pool_options + "\nGO\n")),
            std::string::npos)
      << text;
  const std::string group_options =
      "WITH (IMPORTANCE = LOW, REQUEST_MAX_MEMORY_GRANT_PERCENT = 10, REQUEST_MAX_CPU_TIME_SEC = 0, "
      "REQUEST_MEMORY_GRANT_TIMEOUT_SEC = 0, MAX_DOP = 2, GROUP_MAX_REQUESTS = 0) USING [Re]]ports'];";
  EXPECT_NE(text.find(Crlf("    CREATE WORKLOAD GROUP [Reporting] " + group_options + "\nELSE\n" +
                           "    ALTER WORKLOAD GROUP [Reporting] " + group_options + "\n")),
            std::string::npos)
      << text;
  // The pool first, then the group that uses it, and RECONFIGURE last.
  EXPECT_LT(text.find("CREATE RESOURCE POOL"), text.find("CREATE WORKLOAD GROUP"));
  EXPECT_EQ(text.rfind("ALTER RESOURCE GOVERNOR RECONFIGURE;\r\nGO\r\n"), text.size() - 42) << text;
  EXPECT_EQ(text.find("[internal]"), std::string::npos) << text;
}

// A 2008 server has no CPU cap and no IOPS: nothing of them is written.
TEST(ResourceGovernorScriptTest, AnOlderServerWritesOnlyTheOptionsItHas) {
  catalog::Server s = Installed(true);
  catalog::ResourcePool p = Pool(256, "Batch");
  p.cap_cpu_percent.reset();
  p.min_iops_per_volume.reset();
  p.max_iops_per_volume.reset();
  s.instance.resource_pools.push_back(p);
  Settings(s).max_outstanding_io_per_volume.reset();
  const std::string text = KindFile(s);
  EXPECT_NE(text.find("CREATE RESOURCE POOL [Batch] WITH (MIN_CPU_PERCENT = 0, MAX_CPU_PERCENT = 100, "
                      "MIN_MEMORY_PERCENT = 0, MAX_MEMORY_PERCENT = 100);"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("CAP_CPU_PERCENT"), std::string::npos);
  EXPECT_EQ(text.find("IOPS"), std::string::npos);
  EXPECT_EQ(text.find("MAX_OUTSTANDING_IO_PER_VOLUME"), std::string::npos);
}

TEST(ResourceGovernorScriptTest, DisabledOnTheSourceTheConfigurationIsStoredButNotApplied) {
  catalog::Server s = Installed(false);
  s.instance.resource_pools.push_back(Pool(256, "Batch"));
  const std::string text = KindFile(s);
  EXPECT_NE(text.find("CREATE RESOURCE POOL [Batch]"), std::string::npos) << text;
  EXPECT_EQ(text.find("RECONFIGURE;"), std::string::npos) << text;
  EXPECT_NE(text.find("-- Resource Governor is disabled on the source server"), std::string::npos) << text;
}

TEST(ResourceGovernorScriptTest, TheClassifierIsMadeInMasterBeforeTheSettingsNameIt) {
  catalog::Server s = Installed(true);
  Settings(s).classifier_function_id = 99;
  Settings(s).classifier_schema = "rg";
  Settings(s).classifier_name = "pick'one";
  Settings(s).classifier_definition =
      "CREATE FUNCTION rg.[pick'one]() RETURNS sysname WITH SCHEMABINDING AS BEGIN "
      "RETURN N'default' END";
  const std::string text = KindFile(s);
  const std::string exists =
      "IF EXISTS (SELECT * FROM master.sys.objects AS o JOIN master.sys.schemas AS s ON s.schema_id = o.schema_id "
      "WHERE s.name = N'rg' AND o.name = N'pick''one')";
  const size_t made = text.find(Crlf(exists + "\n    PRINT N'Function [rg].[pick''one] exists already in master: "
                                              "it is kept as it is.';\nELSE\nBEGIN\n    DECLARE @definition "
                                              "nvarchar(max) = N'CREATE FUNCTION rg.[pick''one]() RETURNS sysname "
                                              "WITH SCHEMABINDING AS BEGIN RETURN N''default'' END';\n"
                                              "    EXEC master.sys.sp_executesql @definition;\nEND\nGO\n"));
  const size_t named =
      text.find(Crlf(exists + "\n    ALTER RESOURCE GOVERNOR WITH (CLASSIFIER_FUNCTION = [rg].[pick'one]);\nELSE\n"
                              "    RAISERROR(N'Resource Governor gets no classifier function: [rg].[pick''one] is "
                              "not in master (its batch above made nothing).', 16, 1);\nGO\n"));
  ASSERT_NE(made, std::string::npos) << text;
  ASSERT_NE(named, std::string::npos) << text;
  EXPECT_LT(made, named);

  // Its text unreadable (encrypted): a comment says to make it by hand; the settings still
  // name it only where it exists.
  Settings(s).classifier_definition.reset();
  const std::string hidden = KindFile(s);
  EXPECT_EQ(hidden.find("sp_executesql"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("-- The text of function [rg].[pick'one] in master cannot be read"), std::string::npos)
      << hidden;
  EXPECT_NE(hidden.find("ALTER RESOURCE GOVERNOR WITH (CLASSIFIER_FUNCTION = [rg].[pick'one]);"), std::string::npos);
}

TEST(ResourceGovernorScriptTest, AGroupThatCannotBeWrittenIsAComment) {
  struct Case {
    const char* what;
    catalog::WorkloadGroup group;
    const char* comment;
  };
  catalog::WorkloadGroup no_pool = Group(256, "Orphan", 300);
  catalog::WorkloadGroup odd = Group(257, "Odd", 2);
  odd.importance = "CRITICAL";
  const Case cases[] = {
      {"its pool not in the catalog", no_pool,
       "-- Workload group [Orphan] uses a resource pool (id 300) that is not in the catalog"},
      {"an importance the statement does not take", odd,
       "-- Workload group [Odd] has an importance that cannot be written (CRITICAL)"},
  };
  for (const Case& c : cases) {
    catalog::Server s = Installed(true);
    s.instance.workload_groups.push_back(c.group);
    const std::string text = KindFile(s);
    EXPECT_NE(text.find(c.comment), std::string::npos) << c.what << "\n" << text;
    EXPECT_EQ(text.find("WORKLOAD GROUP [" + c.group.name), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace vantorel::tsql

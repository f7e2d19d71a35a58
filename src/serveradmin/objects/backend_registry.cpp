// Which backend the layer uses, and the one shared connection object.
#include <mutex>

#include "base/error.h"
#include "base/platform.h"
#include "serveradmin/objects/backend.h"
#include "serveradmin/objects/front_objects.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/snapshot/snapshot_source.h"

namespace vantorel {
namespace serveradmin {

std::optional<int64_t> CatalogSource::CountTableRows(const std::string& database_name, const std::string& schema,
                                                     const std::string& table) {
  throw VError(err::kInvalidCall, "this source cannot read the rows of " + database_name + "." + schema + "." + table);
}

void CatalogSource::ReadTableRows(const std::string& database_name, const catalog::TableRowsQuery& query,
                                  const catalog::DataRowSink&) {
  throw VError(err::kInvalidCall,
               "this source cannot read the rows of " + database_name + "." + query.schema + "." + query.table);
}

namespace {

// A source for a build without any backend: every Connect fails with a clear number.
class NoSource : public CatalogSource {
 public:
  void Connect(const ConnectSettings&) override { throw VError(kNoBackend); }
  bool IsConnected() override { return false; }
  void Close() override {}
  std::string LoginName() override { throw VError(kNotConnected); }
  bool IsSysadmin() override { throw VError(kNotConnected); }
  catalog::ServerIdentity Identity() override { throw VError(kNotConnected); }
  QueryResults ExecuteWithResults(const std::string&) override { throw VError(kNotConnected); }
  catalog::TaggedResults ReadServerScope() override { throw VError(kNotConnected); }
  catalog::TaggedResults ReadMsdbScope() override { throw VError(kNotConnected); }
  catalog::TaggedResults ReadDatabaseScope(const std::string&) override { throw VError(kNotConnected); }
  catalog::Bytes ReadPackageData(const std::string&, const std::string&) override { throw VError(kNotConnected); }
  bool IsUser(const std::string&, const std::string&) override { throw VError(kNotConnected); }
};

struct Registry {
  std::mutex mutex;
  BackendSettings settings;
  // The snapshot file as an absolute path, fixed when the backend is configured: the run
  // changes the current directory (removal of old files) before packages are loaded.
  std::filesystem::path snapshot_file;
  std::optional<BackendFactory> live;
  BackendFactory current;  // what `settings` and `live` choose
  bool current_ready = false;
  std::shared_ptr<SQLServer> connection;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

BackendFactory Choose(const Registry& r) {
  if (!r.snapshot_file.empty()) {
    const std::filesystem::path path = r.snapshot_file;
    BackendFactory f;
    f.name = "snapshot";
    f.make_source = [path] { return MakeSnapshotSource(path); };
    f.server_groups = [path] {
      auto s = LoadSnapshotShared(path);
      s->faults.Check("Application.ServerGroups");
      return s->data.server_groups;
    };
    return f;
  }
  if (r.live) return *r.live;
  BackendFactory none;
  none.name = "none";
  none.make_source = [] { return std::make_unique<NoSource>(); };
  return none;
}

}  // namespace

void RegisterLiveBackend(BackendFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.live = std::move(factory);
  r.current_ready = false;
}

bool HasLiveBackend() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.live.has_value();
}

const BackendFactory& CurrentBackend() {
  RegisterLayerMessages();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.current_ready) {
    r.current = Choose(r);
    r.current_ready = true;
  }
  return r.current;
}

std::unique_ptr<CatalogSource> MakeCatalogSource() { return CurrentBackend().make_source(); }

}  // namespace serveradmin

void ConfigureBackend(const BackendSettings& settings) {
  auto& r = serveradmin::TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.settings = settings;
    r.snapshot_file.clear();
    if (!settings.snapshot_path.empty()) {
      std::error_code ec;
      r.snapshot_file = std::filesystem::absolute(ToPath(settings.snapshot_path), ec);
      if (ec) r.snapshot_file = ToPath(settings.snapshot_path);
    }
    r.current_ready = false;
  }
  // A new file (or the same file afresh) is read again, with fresh fault counters.
  serveradmin::ForgetLoadedSnapshots();
}

const BackendSettings& CurrentBackendSettings() { return serveradmin::TheRegistry().settings; }

std::shared_ptr<SQLServer> ServerConnection() {
  auto& r = serveradmin::TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.connection) return r.connection;
  }
  auto made = serveradmin::MakeServerObject(serveradmin::MakeCatalogSource(), serveradmin::CatalogModelBuilder(),
                                            r.settings.script_threads, r.settings.models_left_to_process_end);
  std::lock_guard<std::mutex> lock(r.mutex);
  if (!r.connection) r.connection = std::move(made);
  return r.connection;
}

void ReleaseServerConnection() {
  auto& r = serveradmin::TheRegistry();
  std::shared_ptr<SQLServer> released;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    released = std::move(r.connection);
    r.connection.reset();
  }
  // Whoever still holds the old object finds it disconnected; the next use makes a new one.
  if (released) released->Close();
}

}  // namespace vantorel

// Which backend the shared connection object and the Application use: none until the
// program registers a live one, a snapshot file whenever the settings name one.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "serveradmin/objects/backend.h"
#include "serveradmin/objects/layer_errors.h"
#include "serveradmin/sql_server.h"

namespace vantorel::serveradmin {
namespace {

// A live source that accepts every login and says who it is.
struct NamedSource : CatalogSource {
  explicit NamedSource(std::string n) : name(std::move(n)) {}
  void Connect(const ConnectSettings&) override { connected = true; }
  bool IsConnected() override { return connected; }
  void Close() override { connected = false; }
  std::string LoginName() override { return name; }
  bool IsSysadmin() override { return true; }
  catalog::ServerIdentity Identity() override { return {}; }
  QueryResults ExecuteWithResults(const std::string&) override { return {}; }
  catalog::TaggedResults ReadServerScope() override { return {}; }
  catalog::TaggedResults ReadMsdbScope() override { return {}; }
  catalog::TaggedResults ReadDatabaseScope(const std::string&) override { return {}; }
  catalog::Bytes ReadPackageData(const std::string&, const std::string&) override { return {}; }
  bool IsUser(const std::string&, const std::string&) override { return true; }
  std::string name;
  bool connected = false;
};

BackendFactory Live(const std::string& login, const std::string& group) {
  BackendFactory f;
  f.name = "live";
  f.make_source = [login] { return std::make_unique<NamedSource>(login); };
  f.server_groups = [group] { return std::vector<ServerGroup>{ServerGroup{group, {}}}; };
  return f;
}

int32_t NumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const VError& e) {
    return e.Number();
  }
  return 0;
}

std::string ConnectedLogin() {
  auto s = ServerConnection();
  s->SetName("HOST");
  s->SetLoginSecure(true);
  s->Connect();
  return s->Login();
}

// One test, in this order: the registry is the process's, and nothing can be unregistered.
TEST(BackendRegistry, NoneUntilRegisteredThenTheLiveOneUnlessASnapshotIsNamed) {
  ReleaseServerConnection();
  ConfigureBackend({});
  ASSERT_FALSE(HasLiveBackend()) << "nothing in the layer registers a live backend by itself";
  EXPECT_EQ(NumberOf([] { ConnectedLogin(); }), kNoBackend);
  ReleaseServerConnection();

  RegisterLiveBackend(Live("first", "Group A"));
  EXPECT_TRUE(HasLiveBackend());
  EXPECT_EQ(ConnectedLogin(), "first");
  ASSERT_EQ(CreateApplication()->ServerGroups().size(), 1u);
  EXPECT_EQ(CreateApplication()->ServerGroups()[0].Name, "Group A");
  ReleaseServerConnection();

  // A second registration replaces the first.
  RegisterLiveBackend(Live("second", "Group B"));
  EXPECT_EQ(ConnectedLogin(), "second");
  EXPECT_EQ(CreateApplication()->ServerGroups()[0].Name, "Group B");
  ReleaseServerConnection();

  // A named snapshot stands in for the live server (one that is missing fails to connect,
  // never falls back to the live one).
  ConfigureBackend({(std::filesystem::temp_directory_path() / "vantorel-no-such-snapshot.json").string()});
  EXPECT_NE(NumberOf([] { ConnectedLogin(); }), 0);
  ReleaseServerConnection();
  ConfigureBackend({});
  EXPECT_EQ(ConnectedLogin(), "second");
  ReleaseServerConnection();
}

}  // namespace
}  // namespace vantorel::serveradmin

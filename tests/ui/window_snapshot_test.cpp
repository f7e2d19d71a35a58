// The window over the offline snapshot backend (the sample server of examples/): the
// same files as the unattended run of the same choice.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "serveradmin/sql_server.h"
#include "startup/main_entry.h"
#include "window_test_fixture.h"

namespace vantorel::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> ScriptFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "_Log.txt") == 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[name] = s.str();
  }
  return files;
}

class SnapshotWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The server layer, with the snapshot backend.
    env.server = nullptr;
    env.release = nullptr;
    sample_ = std::string(VANTOREL_SOURCE_DIR) + "/examples/sample-server.json";
    if (!fs::exists(sample_)) GTEST_SKIP() << "no sample snapshot";
    ConfigureBackend(BackendSettings{sample_});
  }
  void TearDown() override {
    WindowTest::TearDown();
    ReleaseServerConnection();
    ConfigureBackend(BackendSettings{});
  }
  std::string sample_;
};

TEST_F(SnapshotWindowTest, WindowRunWritesWhatTheUnattendedRunWrites) {
  const fs::path unattended = Path("unattended"), interactive = Path("interactive");
  fs::create_directories(unattended);
  fs::create_directories(interactive);
  // The sample holds a package of the wrong version: "Ready." with an error line (2).
  ASSERT_EQ(Main({"--snapshot=" + sample_, "--server=VANTOREL-DEMO", "--db=pubs,Sales", "--dba=ALL",
                  "--dir=" + unattended.string()}),
            2)
      << LogText();
  ReleaseServerConnection();
  MutableStartupOptions() = StartupOptions{};
  ClearLogText();

  FrmMain& w = Open();
  ConnectTrusted("VANTOREL-DEMO");
  ASSERT_TRUE(w.lstDatabases->isVisibleTo(w.fraScripting)) << LogText();
  Tick("pubs");
  Tick("Sales");
  w.chkDelWeeks->SetValue(0);
  w.txtDirectory->setText(QString::fromStdString(interactive.string()));
  w.CmdGenerateClick();
  EXPECT_EQ(Messages().back(), "Ready.");
  EXPECT_EQ(boxes.shown.back().text, "Scripting done.");

  const auto a = ScriptFiles(unattended), b = ScriptFiles(interactive);
  EXPECT_GT(a.size(), 10u);
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    ASSERT_NE(it, b.end()) << name;
    EXPECT_EQ(it->second, bytes) << name;
  }
}

TEST_F(SnapshotWindowTest, SqlLoginThatIsNoSysadminAndARefusedPassword) {
  FrmMain& w = Open();
  boxes.Queue(BoxAnswer::Retry, [&] { w.txtPassword->setText("sample-app"); });
  ConnectSql("app_user", "wrong", "VANTOREL-DEMO");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].buttons, BoxButtons::RetryCancel);
  EXPECT_TRUE(w.lstDatabases->isVisibleTo(w.fraScripting)) << LogText();
  EXPECT_FALSE(w.fraServerOptions->isEnabled());
  for (const std::string& name : Listed())
    EXPECT_TRUE(name != "master" && name != "msdb" && name != "model" && name != "tempdb") << name;
  EXPECT_EQ(w.chkOptionLogins->Value(), 2);
}

}  // namespace
}  // namespace vantorel::testing

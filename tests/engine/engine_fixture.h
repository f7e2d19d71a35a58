// The engine tests' common ground: an environment with a fake server with faults, a
// fixed clock and a prompt that answers from a script, a temporary output directory,
// and the log as lines.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/clock.h"
#include "engine/recovery_prompt.h"
#include "engine/script_request.h"
#include "fake_server.h"
#include "support/test_env.h"

namespace vantorel::testing {

class ScriptedPrompt : public RecoveryPrompt {
 public:
  RecoveryAnswer AskAbortRetryIgnore(const std::string& title, const std::string& text) override;
  void ShowCritical(const std::string& title, const std::string& text) override;

  std::deque<RecoveryAnswer> answers;
  struct Box {
    std::string title;
    std::string text;
  };
  std::vector<Box> asked;
  std::vector<Box> critical;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // SALES with two packages, operators, alerts, jobs, three logins, a device and the
  // databases master (system) and pubs (every kind, skipped elements included).
  void BuildSampleServer();
  // Everything on, every database.
  ScriptRequest FullRequest() const;
  // Interactive mode with these answers.
  void Interactive(std::vector<RecoveryAnswer> answers);
  // The run of `request` in the test's environment.
  RunResult Generate(const ScriptRequest& request);

  // The log without its timestamps (each checked for its form).
  std::vector<std::string> LogLines() const;
  // The log lines from the first one equal to `first` on.
  std::vector<std::string> LogFrom(const std::string& first) const;
  bool LogHas(const std::string& line) const;

  // The output directory (ending with a separator) and files in it by bare name.
  const std::string& Dir() const { return dir_; }
  std::string DatedName(const std::string& rest) const { return "20261222." + rest; }
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void Write(const std::string& name, const std::string& content) const;
  // The names of the ordinary files in the output directory, sorted.
  std::vector<std::string> Files() const;

  std::shared_ptr<Faults> faults;
  std::shared_ptr<FakeServer> server;
  ScriptedPrompt prompt;
  TestEnv env;
  int released = 0;

 private:
  std::string dir_;
};

// The sample server of the source tree.
inline const std::filesystem::path kSample =
    std::filesystem::path(VANTOREL_SOURCE_DIR) / "examples" / "sample-server.json";

// A run of the real server layer over the sample snapshot instead of the fake server:
// the environment names no server, so the program's own backend is used; skipped where
// the tree has no sample. The connection and the backend's settings are released after
// each test.
class SampleSnapshotTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace vantorel::testing

// The environment of a script run in the tests and benchmarks: the program's own (its
// process log and file system) with what a test puts in its place.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>

#include "engine/process_env.h"
#include "engine/run_env.h"

namespace vantorel::testing {

// The program's environment with what a test sets in its place; an empty function
// leaves the program's own. Unattended with no prompt until a test says otherwise.
class TestEnv : public RunEnvWrapper {
 public:
  TestEnv() : RunEnvWrapper(&process_) {}

  std::function<std::shared_ptr<SQLServer>()> server;
  std::function<void()> release;
  std::function<std::unique_ptr<Package2>()> package;
  std::function<SystemTime()> now;
  std::function<std::error_code(const std::filesystem::path&)> remove_file;
  bool unattended = true;
  RecoveryPrompt* prompt = nullptr;
  RunProgress* progress = nullptr;  // none, as the window's runs have none

  std::shared_ptr<SQLServer> Server() override { return server ? server() : RunEnvWrapper::Server(); }
  void ReleaseServer() override { release ? release() : RunEnvWrapper::ReleaseServer(); }
  std::unique_ptr<Package2> NewPackage() override { return package ? package() : RunEnvWrapper::NewPackage(); }
  SystemTime Now() override { return now ? now() : RunEnvWrapper::Now(); }
  std::error_code RemoveFile(const std::filesystem::path& path) override {
    return remove_file ? remove_file(path) : RunEnvWrapper::RemoveFile(path);
  }
  bool Unattended() override { return unattended; }
  RecoveryPrompt* Prompt() override { return prompt; }
  RunProgress* Progress() override { return progress; }

 private:
  ProcessEnv process_;
};

// A system time for a local date and time.
SystemTime LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

}  // namespace vantorel::testing

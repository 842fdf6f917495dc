// The logger's target and line form, and the fatal-error report that std::terminate runs.
#include "framework/logging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace tw::framework {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(LoggingDeathTest, LinesGoToTheFileTheEnvironmentNames) {
  // One file per process: runs of this suite may overlap.
  const std::string path =
      ::testing::TempDir() + "tw_log_test." + std::to_string(getpid()) + ".txt";
  std::remove(path.c_str());
  // In a child process: the target is chosen once per process.
  EXPECT_EXIT(
      {
        setenv(log_file_env, path.c_str(), 1);
        module_startup();
        log(LogLevel::Info, "hello from the test");
        log(LogLevel::Debug, "below the threshold");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string text = read_file(path);
  EXPECT_TRUE(std::regex_search(
      text, std::regex(R"(^\d\d:\d\d:\d\d\.\d{3} \[INFO\] hello from the test\n$)")))
      << text;
}

TEST(LoggingDeathTest, TerminateWritesAFatalErrorReport) {
  EXPECT_DEATH(
      {
        unsetenv(log_file_env);
        module_startup();
        module_startup();  // installed once however often the module starts
        try {
          throw std::runtime_error("the bad thing");
        } catch (...) {
          std::terminate();
        }
      },
      R"(\[ERROR\] fatal error in thread '.*': uncaught exception: the bad thing)");
}

}  // namespace
}  // namespace tw::framework

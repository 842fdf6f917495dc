// The logger (standard error, or a file named by TW_LOG_FILE) and the fatal-error report that
// std::terminate runs: it logs the thread, the message of the active exception and where it
// was thrown from, as far as the runtime lets us know.
#include "framework/logging.h"

#include <execinfo.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace tw::framework {
namespace {

std::mutex g_log_mutex;
std::FILE* g_log_target = nullptr;  // null: standard error

const char* level_text(LogLevel level) {
  switch (level) {
    case LogLevel::Trace:
      return "TRACE";
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Error:
      return "ERROR";
  }
  return "INFO";
}

void write_line(LogLevel level, std::string_view message) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::FILE* out = g_log_target ? g_log_target : stderr;
  std::fprintf(out, "%s.%03d [%s] %.*s\n", stamp, static_cast<int>(ms), level_text(level),
               static_cast<int>(message.size()), message.data());
  std::fflush(out);
}

std::terminate_handler g_previous_terminate = nullptr;

[[noreturn]] void fatal_error_report() {
  std::string what = "terminate called without an active exception";
  if (auto ep = std::current_exception()) {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = std::string("uncaught exception: ") + e.what();
    } catch (...) {
      what = "uncaught exception of unknown type";
    }
  }
  char thread_name[64] = "unnamed";
  pthread_getname_np(pthread_self(), thread_name, sizeof thread_name);
  // Where it happened: the innermost frames of the terminating thread.
  void* frames[16];
  const int n = backtrace(frames, 16);
  std::string location;
  if (char** symbols = backtrace_symbols(frames, n)) {
    for (int i = 1; i < n; ++i) location += std::string("\n    at ") + symbols[i];
    std::free(symbols);
  }
  std::string line = "fatal error in thread '" + std::string(thread_name) + "': " + what + location;
  {
    std::lock_guard lock(g_log_mutex);
    write_line(LogLevel::Error, line);
  }
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

void log(LogLevel level, std::string_view message) {
  if (level < LogLevel::Info) return;
  std::lock_guard lock(g_log_mutex);
  write_line(level, message);
}

void module_startup() {
  {
    std::lock_guard lock(g_log_mutex);
    if (!g_log_target) {
      if (const char* path = std::getenv(log_file_env); path && *path)
        g_log_target = std::fopen(path, "a");  // on failure the log stays on standard error
    }
  }
  static std::once_flag report_once;
  std::call_once(report_once,
                 [] { g_previous_terminate = std::set_terminate(fatal_error_report); });
}

}  // namespace tw::framework

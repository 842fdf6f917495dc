// The framework's logger and the module start-up routine shared by both plug-in standards.
#pragma once

#include <string_view>

namespace tw::framework {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

// Name of the environment variable that sends the log to a file instead of standard error.
inline constexpr const char* log_file_env = "TW_LOG_FILE";

// Writes "<local time> [LEVEL] message" for Info and above. Not for the audio thread.
void log(LogLevel level, std::string_view message);

// Module initialisation (VST3 ModuleEntry and the CLAP entry's init): picks the log target and,
// once per process, installs the fatal-error report. Safe to call any number of times.
void module_startup();

}  // namespace tw::framework

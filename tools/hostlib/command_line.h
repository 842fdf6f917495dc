// The command line of the host programs (the demo, the benchmarks), read one option at a time.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tw::hostlib {

class CommandLine {
 public:
  CommandLine(int argc, char** argv) : argc_(argc), argv_(argv) {}

  // The next option into `option`; false once there is none left.
  bool next(std::string& option) {
    if (i_ + 1 >= argc_) return false;
    option = argv_[++i_];
    return true;
  }
  // The value that follows the option just read; without one the program ends with status 2.
  std::string value() {
    if (i_ + 1 >= argc_) {
      std::fprintf(stderr, "%s needs a value\n", argv_[i_]);
      std::exit(2);
    }
    return argv_[++i_];
  }

 private:
  int argc_;
  char** argv_;
  int i_ = 0;
};

}  // namespace tw::hostlib

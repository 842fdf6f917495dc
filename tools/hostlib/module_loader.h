// Loads a plug-in module the way a host does: dlopen with RTLD_LOCAL, symbols by name.
#pragma once

#include <string>

namespace tw::host {

class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The shared object inside a VST3 bundle (Contents/x86_64-linux/<name>.so); a path that is no
// directory is returned as it is.
std::string vst3_binary_path(const std::string& bundle_path);

}  // namespace tw::host

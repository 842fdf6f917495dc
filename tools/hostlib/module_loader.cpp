// dlopen / dlsym around a module file.
#include "hostlib/module_loader.h"

#include <dlfcn.h>

#include <filesystem>

namespace tw::host {

LoadedModule::LoadedModule(const std::string& path) {
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than at
  // a later call. RTLD_LOCAL keeps this module's symbols from satisfying lookups made by other
  // loaded modules.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = dlerror();
    // dlerror can return null, so a fixed message keeps error() non-empty whenever ok() is false.
    error_ = e ? e : "dlopen failed";
  }
}

LoadedModule::~LoadedModule() {
  if (handle_) dlclose(handle_);
}

void* LoadedModule::symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

std::string vst3_binary_path(const std::string& bundle_path) {
  namespace fs = std::filesystem;
  const fs::path p(bundle_path);
  // For "/p/Foo.vst3" the first candidate is "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". Failing
  // that, the first ".so" the directory listing yields is used. Failing both, the missing guess is
  // returned so that dlopen reports the error.
  if (!fs::is_directory(p)) return bundle_path;
  const fs::path dir = p / "Contents" / "x86_64-linux";
  const fs::path guess = dir / (p.stem().string() + ".so");
  if (fs::exists(guess)) return guess.string();
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".so") return e.path().string();
  return guess.string();
}

}  // namespace tw::host

// Shared pieces of the module tests: the built module loaded once per process through its CLAP
// entry and its VST3 bundle, and the numbers hosts see.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "hostlib/clap_host.h"
#include "hostlib/vst3_host.h"

namespace tw::test {

inline constexpr uint32_t id_gain = 1713639794;
inline constexpr uint32_t id_length = 2083803546;
inline constexpr uint32_t id_scale = 1910897543;
inline constexpr uint32_t id_timing = 1349631343;

inline constexpr const char* kClapId = "com.velmor.tracewinder";
inline const Steinberg::TUID& class_id() {
  static Steinberg::TUID id;
  static bool once = (std::memcpy(id, "TracewinderAAAAA", 16), true);
  (void)once;
  return id;
}

inline constexpr const char* default_document =
    R"({"version":"1.3.0","params":{"Sync Timing":{"i32":0},"free_gain":{"f32":1.0},)"
    R"("scaling":{"i32":24},"scrollspeed":{"f32":100.0}},"fields":{"editor-state":)"
    R"("{\"size\":[1040,520]}"}})";

inline host::ClapModule& clap_module() {
  static host::ClapModule m(TW_MODULE_PATH);
  return m;
}

inline host::Vst3Module& vst3_module() {
  static host::Vst3Module m(TW_VST3_BUNDLE_PATH);
  return m;
}

// A CLAP instance of the plug-in with its own host record.
struct ClapFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(clap_module().ok()) << clap_module().error();
    const auto* f = clap_module().factory();
    ASSERT_NE(f, nullptr);
    plugin = std::make_unique<host::ClapPlugin>(f->create_plugin(f, host.host(), kClapId));
    ASSERT_NE(plugin->get(), nullptr);
    ASSERT_TRUE(plugin->init_ok());
  }
  host::ClapHost host;
  std::unique_ptr<host::ClapPlugin> plugin;
};

// A VST3 instance of the plug-in, initialised, with a recording component handler.
struct Vst3Fixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(vst3_module().ok()) << vst3_module().error();
    plugin = std::make_unique<host::Vst3Plugin>(vst3_module().factory(), class_id());
    ASSERT_TRUE(plugin->ok());
  }
  std::unique_ptr<host::Vst3Plugin> plugin;
};

inline std::vector<uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}
inline std::string text_of(const std::vector<uint8_t>& b) {
  return {b.begin(), b.end()};
}

// The CLAP framing: 8-byte little-endian length, then the document.
inline std::vector<uint8_t> clap_framed(const std::string& doc) {
  std::vector<uint8_t> out(8);
  uint64_t n = doc.size();
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
  out.insert(out.end(), doc.begin(), doc.end());
  return out;
}

}  // namespace tw::test

// The demo host: loads the built module the way a DAW does (its CLAP entry, or its VST3 bundle
// with --vst3) and plays a generated signal through it in real time at 48 kHz: a sine on the
// main input, other waveforms on the five side-chains, a transport at 120 BPM. It runs until
// interrupted, or for --seconds N.
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "hostlib/clap_host.h"
#include "hostlib/vst3_host.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr double kTempo = 120.0;
constexpr uint32_t kSidechains = 5;

std::atomic<bool> g_stop{false};
void on_signal(int) { g_stop.store(true); }

struct Options {
  bool vst3 = false;
  double seconds = 0.0;  // 0: until interrupted
  std::string screenshot;
  int frames = 0;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--vst3") o.vst3 = true;
    else if (a == "--clap") o.vst3 = false;
    else if (a == "--seconds") o.seconds = std::atof(next().c_str());
    else if (a == "--screenshot") o.screenshot = next();
    else if (a == "--frames") o.frames = std::atoi(next().c_str());
    else if (a == "--help" || a == "-h") {
      std::printf(
          "usage: tracewinder-demo [--vst3] [--seconds N] [--screenshot FILE --frames N]\n");
      std::exit(0);
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      std::exit(2);
    }
  }
  return o;
}

// The test signals: port 0 a 220 Hz sine, the side-chains a square, a saw, a triangle, noise
// and a slow sine sweep.
class SignalGenerator {
 public:
  void fill(uint32_t port, std::vector<std::vector<float>>& channels, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(pos_ + i) / kSampleRate;
      float v = 0.0f;
      switch (port) {
        case 0: v = 0.6f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * t)); break;
        case 1: v = std::fmod(t * 110.0, 1.0) < 0.5 ? 0.4f : -0.4f; break;
        case 2: v = static_cast<float>(0.5 * (2.0 * std::fmod(t * 55.0, 1.0) - 1.0)); break;
        case 3: v = static_cast<float>(0.5 * (4.0 * std::fabs(std::fmod(t * 330.0, 1.0) - 0.5) - 1.0)); break;
        case 4: v = 0.2f * noise_(rng_); break;
        default:
          v = 0.8f * static_cast<float>(std::sin(2.0 * M_PI * (40.0 + 20.0 * std::sin(t)) * t));
          break;
      }
      for (auto& ch : channels) ch[i] = v;
    }
  }
  void advance(uint32_t frames) { pos_ += frames; }
  uint64_t position() const { return pos_; }

 private:
  uint64_t pos_ = 0;
  std::mt19937 rng_{7};
  std::uniform_real_distribution<float> noise_{-1.0f, 1.0f};
};

double beats_at(uint64_t samples) { return static_cast<double>(samples) / kSampleRate / 60.0 * kTempo; }

// Paces the audio loop to real time: one block per block's duration.
class RealTimeClock {
 public:
  void wait_for_next_block() {
    next_ += std::chrono::nanoseconds(static_cast<int64_t>(kBlock * 1e9 / kSampleRate));
    std::this_thread::sleep_until(next_);
  }

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// Where the editor window would run: the GUI host opens it here and ticks it on this (the main)
// thread until `stop` is set. Without it the main thread only waits.
void run_main_thread(const Options& o, const std::function<bool()>& stop) {
  (void)o;
  while (!stop()) std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

int run_clap(const Options& o) {
  tw::host::ClapModule module(TW_MODULE_PATH);
  if (!module.ok()) {
    std::fprintf(stderr, "cannot load %s: %s\n", TW_MODULE_PATH, module.error().c_str());
    return 1;
  }
  const auto* factory = module.factory();
  tw::host::ClapHost host;
  tw::host::ClapPlugin plugin(
      factory->create_plugin(factory, host.host(), "com.velmor.tracewinder"));
  if (!plugin.get() || !plugin.init_ok() || !plugin.activate(kSampleRate, kBlock)) {
    std::fprintf(stderr, "the plug-in did not start\n");
    return 1;
  }
  std::printf("Playing through %s (CLAP) at 48 kHz, 120 BPM\n", plugin.get()->desc->name);

  std::atomic<bool> audio_done{false};
  std::thread audio([&] {
    tw::host::ClapProcessor proc(2, kSidechains, kBlock);
    SignalGenerator gen;
    RealTimeClock clock;
    const auto start = std::chrono::steady_clock::now();
    while (!g_stop.load()) {
      if (o.seconds > 0 && std::chrono::steady_clock::now() - start >
                               std::chrono::duration<double>(o.seconds))
        break;
      for (uint32_t p = 0; p <= kSidechains; ++p) gen.fill(p, proc.input(p), kBlock);
      proc.transport = tw::host::make_clap_transport(beats_at(gen.position()), kTempo, true);
      proc.in_events.clear();
      proc.out_events.clear();
      if (proc.run(plugin.get(), kBlock) == CLAP_PROCESS_ERROR) {
        std::fprintf(stderr, "process failed\n");
        break;
      }
      gen.advance(kBlock);
      clock.wait_for_next_block();
    }
    audio_done.store(true);
  });
  run_main_thread(o, [&] { return audio_done.load() || g_stop.load(); });
  g_stop.store(true);
  audio.join();
  return 0;
}

int run_vst3(const Options& o) {
  tw::host::Vst3Module module(TW_VST3_BUNDLE_PATH);
  if (!module.ok()) {
    std::fprintf(stderr, "cannot load %s: %s\n", TW_VST3_BUNDLE_PATH, module.error().c_str());
    return 1;
  }
  Steinberg::TUID cid;
  std::memcpy(cid, "TracewinderAAAAA", 16);
  tw::host::Vst3Plugin plugin(module.factory(), cid);
  if (!plugin.ok() || !plugin.activate(kSampleRate, kBlock)) {
    std::fprintf(stderr, "the plug-in did not start\n");
    return 1;
  }
  std::printf("Playing through Tracewinder (VST3) at 48 kHz, 120 BPM\n");

  std::atomic<bool> audio_done{false};
  std::thread audio([&] {
    tw::host::Vst3Processor proc(2, kSidechains, kBlock);
    SignalGenerator gen;
    RealTimeClock clock;
    const auto start = std::chrono::steady_clock::now();
    while (!g_stop.load()) {
      if (o.seconds > 0 && std::chrono::steady_clock::now() - start >
                               std::chrono::duration<double>(o.seconds))
        break;
      for (uint32_t p = 0; p <= kSidechains; ++p) gen.fill(p, proc.input(p), kBlock);
      proc.context = tw::host::make_vst3_context(beats_at(gen.position()), kTempo, kSampleRate, true);
      proc.context->projectTimeSamples = static_cast<Steinberg::Vst::TSamples>(gen.position());
      if (proc.run(plugin.processor, kBlock) != Steinberg::kResultOk) {
        std::fprintf(stderr, "process failed\n");
        break;
      }
      gen.advance(kBlock);
      clock.wait_for_next_block();
    }
    audio_done.store(true);
  });
  run_main_thread(o, [&] { return audio_done.load() || g_stop.load(); });
  g_stop.store(true);
  audio.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  return o.vst3 ? run_vst3(o) : run_clap(o);
}

// The demo host: loads the built module the way a DAW does (its CLAP entry, or its VST3 bundle
// with --vst3) and plays a generated signal through it in real time at 48 kHz: a sine on the
// main input, other waveforms on the five side-chains, a transport at 120 BPM, while the
// plug-in's editor shows in a window of its own. It runs until the window is closed, until
// interrupted, or for --seconds N; --screenshot FILE --frames N renders N frames, writes the
// window's picture and ends. --click X,Y clicks the editor at a window pixel (repeatable, in
// order, once the editor runs), which lets a headless run show another view.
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
#include <vector>

#include <X11/Xlib.h>

#include "hostlib/clap_host.h"
#include "hostlib/command_line.h"
#include "hostlib/gui_host.h"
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
  double scale = 0.0;  // the host's UI scale for the editor; 0: none offered
  std::vector<std::pair<int, int>> clicks;  // window pixels, clicked in order
};

Options parse(int argc, char** argv) {
  Options o;
  tw::hostlib::CommandLine args(argc, argv);
  for (std::string a; args.next(a);) {
    if (a == "--vst3") o.vst3 = true;
    else if (a == "--clap") o.vst3 = false;
    else if (a == "--seconds") o.seconds = std::atof(args.value().c_str());
    else if (a == "--screenshot") o.screenshot = args.value();
    else if (a == "--frames") o.frames = std::atoi(args.value().c_str());
    else if (a == "--scale") o.scale = std::atof(args.value().c_str());
    else if (a == "--click") {
      int x = 0, y = 0;
      if (std::sscanf(args.value().c_str(), "%d,%d", &x, &y) != 2) {
        std::fprintf(stderr, "--click takes X,Y\n");
        std::exit(2);
      }
      o.clicks.emplace_back(x, y);
    }
    else if (a == "--help" || a == "-h") {
      std::printf(
          "usage: tracewinder-demo [--vst3] [--seconds N] [--scale S] "
          "[--screenshot FILE --frames N] [--click X,Y ...]\n");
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

// The audio thread's loop, for either standard: one block of the signal per block's duration
// through `process_block` (false ends the loop), until stopped or --seconds have passed.
template <class ProcessBlock>
void play(const Options& o, std::atomic<bool>& done, ProcessBlock process_block) {
  SignalGenerator gen;
  RealTimeClock clock;
  const auto start = std::chrono::steady_clock::now();
  while (!g_stop.load()) {
    if (o.seconds > 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::duration<double>(o.seconds))
      break;
    if (!process_block(gen)) {
      std::fprintf(stderr, "process failed\n");
      break;
    }
    gen.advance(kBlock);
    clock.wait_for_next_block();
  }
  done.store(true);
}

// The plug-in's editor as the demo shows it, for either standard.
struct EditorSession {
  virtual ~EditorSession() = default;
  virtual bool open(double scale) = 0;  // ask for the editor (at a UI scale when > 0)
  virtual bool size(uint32_t& width, uint32_t& height) = 0;
  virtual bool attach(const tw::hostlib::HostWindow& window) = 0;
  virtual uint64_t ticks() const = 0;  // frame timer ticks delivered so far
  virtual void close() = 0;
};

struct ClapEditorSession final : EditorSession {
  ClapEditorSession(const clap_host* host, const clap_plugin* plugin, tw::hostlib::RunLoop& loop)
      : editor(host, plugin, loop) {}
  bool open(double scale) override { return editor.create(scale); }
  bool size(uint32_t& w, uint32_t& h) override { return editor.get_size(w, h); }
  bool attach(const tw::hostlib::HostWindow& window) override { return editor.attach(window); }
  uint64_t ticks() const override { return editor.ticks(); }
  void close() override { editor.destroy(); }
  tw::hostlib::ClapEditor editor;
};

struct Vst3EditorSession final : EditorSession {
  Vst3EditorSession(Steinberg::Vst::IEditController* controller, tw::hostlib::RunLoop& loop)
      : editor(controller, loop) {}
  bool open(double scale) override {
    if (!editor.create_view()) return false;
    if (scale > 0) editor.set_content_scale(static_cast<float>(scale));
    return true;
  }
  bool size(uint32_t& w, uint32_t& h) override { return editor.get_size(w, h); }
  bool attach(const tw::hostlib::HostWindow& window) override {
    return editor.attach(window) == Steinberg::kResultOk;
  }
  uint64_t ticks() const override { return editor.ticks(); }
  void close() override { editor.release_view(); }
  tw::hostlib::Vst3Editor editor;
};

// Plays the --click list into the editor's window as a user's pointer would: move there, press,
// release, move away, each step a few frames after the one before.
class ClickPlayer {
 public:
  explicit ClickPlayer(std::vector<std::pair<int, int>> clicks) : clicks_(std::move(clicks)) {}

  void on_frame(const tw::hostlib::HostWindow& window, uint64_t frame) {
    constexpr uint64_t kStart = 20, kStepFrames = 3;
    if (next_ >= clicks_.size() * 4 || frame < kStart + next_ * kStepFrames) return;
    using Pointer = tw::hostlib::HostWindow::Pointer;
    static constexpr Pointer kSteps[] = {Pointer::move, Pointer::press, Pointer::release,
                                         Pointer::move};
    const auto [x, y] = clicks_[next_ / 4];
    const std::size_t step = next_ % 4;
    // The last step moves away, so nothing stays hovered.
    if (!window.send_pointer(kSteps[step], step == 3 ? 1 : x, step == 3 ? 1 : y)) return;
    ++next_;
  }

 private:
  std::vector<std::pair<int, int>> clicks_;
  std::size_t next_ = 0;  // click * 4 + step
};

// The main thread is the host's UI thread: it opens the editor in a top-level window of the
// editor's size and runs the run loop (the editor's frame timer) until the window is closed or
// `stop` is set. With --screenshot it stops after --frames frames and writes the window's
// picture. Returns the program's exit code.
int run_main_thread(const Options& o, EditorSession& editor, tw::hostlib::RunLoop& loop,
                    const std::function<bool()>& stop) {
  uint32_t width = 0, height = 0;
  if (!editor.open(o.scale) || !editor.size(width, height)) {
    std::fprintf(stderr, "the plug-in offers no editor\n");
    return 1;
  }
  tw::hostlib::HostWindow window(width, height, "Tracewinder demo");
  if (!window.ok()) {
    std::fprintf(stderr, "no X display: the editor is not shown (set DISPLAY, or use "
                         "scripts/demo.sh, which renders under Xvfb)\n");
    editor.close();
    if (!o.screenshot.empty()) return 1;
    while (!stop()) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return 0;
  }
  if (!editor.attach(window)) {
    std::fprintf(stderr, "the editor did not open in the window\n");
    editor.close();
    return 1;
  }
  const uint64_t frames = o.frames > 0 ? static_cast<uint64_t>(o.frames) : 200;
  const uint64_t first = editor.ticks();
  const auto started = std::chrono::steady_clock::now();
  ClickPlayer clicks(o.clicks);
  int result = 0;
  for (;;) {
    loop.run_once(std::chrono::milliseconds(15));
    window.process_events();
    clicks.on_frame(window, editor.ticks() - first);
    if (window.closed() || stop()) break;
    if (o.screenshot.empty()) continue;
    // Hosts without a timer leave the frames to the editor's own thread: wait the time instead.
    bool done = editor.ticks() > first
                    ? editor.ticks() - first >= frames
                    : std::chrono::steady_clock::now() - started >
                          std::chrono::milliseconds(15 * frames);
    if (done) {
      if (!window.screenshot().write_png(o.screenshot)) {
        std::fprintf(stderr, "cannot write %s\n", o.screenshot.c_str());
        result = 1;
      } else {
        std::printf("Wrote %s (%u x %u) after %llu frames\n", o.screenshot.c_str(), width, height,
                    static_cast<unsigned long long>(frames));
      }
      break;
    }
  }
  editor.close();  // the editor goes before its parent window
  return result;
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
    play(o, audio_done, [&](SignalGenerator& gen) {
      for (uint32_t p = 0; p <= kSidechains; ++p) gen.fill(p, proc.input(p), kBlock);
      proc.transport = tw::host::make_clap_transport(beats_at(gen.position()), kTempo, true);
      proc.in_events.clear();
      proc.out_events.clear();
      return proc.run(plugin.get(), kBlock) != CLAP_PROCESS_ERROR;
    });
  });
  tw::hostlib::RunLoop loop;
  ClapEditorSession editor(host.host(), plugin.get(), loop);
  const int result =
      run_main_thread(o, editor, loop, [&] { return audio_done.load() || g_stop.load(); });
  g_stop.store(true);
  audio.join();
  return result;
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
    play(o, audio_done, [&](SignalGenerator& gen) {
      for (uint32_t p = 0; p <= kSidechains; ++p) gen.fill(p, proc.input(p), kBlock);
      proc.context =
          tw::host::make_vst3_context(beats_at(gen.position()), kTempo, kSampleRate, true);
      proc.context->projectTimeSamples = static_cast<Steinberg::Vst::TSamples>(gen.position());
      return proc.run(plugin.processor, kBlock) == Steinberg::kResultOk;
    });
  });
  tw::hostlib::RunLoop loop;
  Vst3EditorSession editor(plugin.controller, loop);
  const int result =
      run_main_thread(o, editor, loop, [&] { return audio_done.load() || g_stop.load(); });
  g_stop.store(true);
  audio.join();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  return o.vst3 ? run_vst3(o) : run_clap(o);
}

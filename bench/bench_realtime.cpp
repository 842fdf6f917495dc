// Audio dropouts with the editor open, measured as a DAW would meet them: the module loaded
// through its CLAP entry and its VST3 bundle, the editor in a real window whose frames run on
// the host's run loop (the main thread, as a DAW's GUI thread), and a real-time audio thread
// (SCHED_FIFO where allowed) that calls process on an absolute schedule of one block per block
// period, with all inputs playing different signals. Per case it prints the calls, the wall
// time per call (p50 / p99 / p99.9 / max), the deadline misses (calls that end after their
// block's period has run out) and the runs they form (gaps in the audio), the audio thread's CPU
// time per call and the editor's frames per second. Target: no misses and p99.9 within a quarter
// of the block period.
//
// The "open" case meets what a user does who opens the plug-in's window while the session plays:
// the audio runs paced for the whole case while the editor is opened ten times, each time held
// open for a second (its frames running) and then closed for real (CLAP gui destroy; VST3 view
// removed and released; the host's window goes too) for 0.75 s. Its row covers the whole run
// from the first open on (--seconds does not apply); under it, each open gets a line with the
// worst call that began in the second from the open to the close (and when, and its CPU time),
// the editor's frames then, and the worst call from the start of the close to the next open.
// Target there: the worst call of every open within half a period.
//
// Run under a display (tests/with-display.sh gives a private Xvfb):
//   tests/with-display.sh build/bench/bench_realtime [--module PATH]... [--seconds N]
//       [--format clap|vst3] [--no-reference] [--screenshots DIR]
//       [--rate HZ] [--block N] [--case scope|spectrum|defaults|open]...
//       [--then [--rate HZ] [--block N] [--case NAME]...]...
// --module takes a build directory (its Tracewinder.clap and Tracewinder.vst3), a .clap file or
// a .vst3 bundle; repeat it to measure modules side by side (they alternate case by case), e.g.
//   --module /work/baseline/build --module build
// Without --module it measures this tree's build. --rate (48000 unless given) is the rate the
// instances are activated at, the rate the transport reports and, with --block (64 unless
// given), the audio thread's period: --rate 192000 --block 64 paces at 0.333 ms. Without
// --case, every case runs.
//
// --then ends one run and begins the next, so that one invocation measures at several rates and
// block sizes: --rate, --block and --case belong to the run they are given in (a run without
// them has the defaults), every other option to all runs. Each run prints a table of its own.
// The set that compares this build with another (OTHER) at 192 kHz in 64-frame blocks, at 48 kHz
// in 32-frame blocks, and the opens at 48 kHz in 32-frame blocks:
//   bench_realtime --module OTHER --module build
//       --rate 192000 --block 64 --case scope --case spectrum
//       --then --block 32 --case scope --case spectrum
//       --then --block 32 --case open
//
// Debian's ZamComp, an effect with an OpenGL editor, runs in every run as a reference in both
// formats unless --no-reference is given: with its editor open throughout ("reference") when a
// case of that kind is chosen, and the "open" case when that is chosen; the cases' parameters
// do not apply to it.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "hostlib/clap_host.h"
#include "hostlib/command_line.h"
#include "hostlib/gui_host.h"
#include "hostlib/vst3_host.h"
#include "hostlib/vst3_host_context.h"

namespace {

using namespace std::chrono_literals;
using tw::hostlib::HostWindow;
using tw::hostlib::RunLoop;

constexpr double kTempo = 120.0;
constexpr const char* kZamClap = "/usr/lib/clap/ZamComp.clap";
constexpr const char* kZamVst3 = "/usr/lib/vst3/ZamComp.vst3";

// ---------------------------------------------------------------- what runs

enum class Format { clap, vst3 };
const char* name_of(Format f) {
  return f == Format::clap ? "CLAP" : "VST3";
}

struct Module {
  std::string label;
  std::string clap, vst3;  // empty: not measured in that format
  bool reference = false;  // not Tracewinder: the cases' parameters do not apply
  const std::string& path(Format f) const { return f == Format::clap ? clap : vst3; }
};

struct Case {
  const char* name;
  const char* length;  // "Length" and "Scale" as a user types them; nullptr: left as they are
  const char* scale;
  bool analyze;  // click the "Analyze" switch (the spectrum view)
  // 0: the editor is open for the whole run. Otherwise the editor is opened and closed this
  // many times while the audio runs, as a user opens and closes the plug-in's window.
  int opens;
};
constexpr int kOpens = 10;  // the "open" case's opens of the editor
constexpr Case kCases[] = {{"scope", "1000", "1", false, 0},
                           {"spectrum", "1000", "1", true, 0},
                           {"defaults", nullptr, nullptr, false, 0},
                           {"open", "1000", "1", false, kOpens}};
// The reference plug-in runs each kind of case with its own parameters left as they are.
constexpr Case kReference{"reference", nullptr, nullptr, false, 0};
constexpr Case kReferenceOpen{"open", nullptr, nullptr, false, kOpens};

// One paced run: the rate and block size the audio runs at, and the cases measured so.
struct Run {
  double rate = 48000.0;  // Hz
  uint32_t block = 64;
  std::vector<std::string> cases;  // empty: all
  double period_ms() const { return block * 1000.0 / rate; }
  bool chosen(const Case& c) const {
    return cases.empty() || std::find(cases.begin(), cases.end(), c.name) != cases.end();
  }
};

struct Options {
  std::vector<Module> modules;
  std::vector<Run> runs{1};  // one after another
  std::vector<Format> formats{Format::clap, Format::vst3};
  double seconds = 20.0;
  bool reference = true;
  int analyze_x = 944, analyze_y = 17;  // the "Analyze" switch at UI scale 1
  std::string screenshots;              // a directory for each case's last picture, or none
};

bool known_case(const std::string& name) {
  return std::any_of(std::begin(kCases), std::end(kCases),
                     [&](const Case& c) { return name == c.name; });
}

Module module_at(const std::string& arg) {
  namespace fs = std::filesystem;
  const fs::path p(arg);
  Module m;
  if (fs::is_directory(p) && p.extension() != ".vst3") {
    m.label = arg;
    if (fs::exists(p / "Tracewinder.clap")) m.clap = p / "Tracewinder.clap";
    if (fs::exists(p / "Tracewinder.vst3")) m.vst3 = p / "Tracewinder.vst3";
  } else {
    m.label = p.parent_path().string();
    (p.extension() == ".vst3" ? m.vst3 : m.clap) = arg;
  }
  return m;
}

Options parse(int argc, char** argv) {
  Options o;
  tw::hostlib::CommandLine args(argc, argv);
  for (std::string a; args.next(a);) {
    if (a == "--module") {
      o.modules.push_back(module_at(args.value()));
    } else if (a == "--case") {
      o.runs.back().cases.push_back(args.value());
      if (!known_case(o.runs.back().cases.back())) {
        std::fprintf(stderr, "no case \"%s\"\n", o.runs.back().cases.back().c_str());
        std::exit(2);
      }
    } else if (a == "--then") {
      o.runs.emplace_back();
    } else if (a == "--format") {
      const std::string f = args.value();
      o.formats = {f == "vst3" ? Format::vst3 : Format::clap};
    } else if (a == "--seconds") {
      o.seconds = std::atof(args.value().c_str());
    } else if (a == "--block") {
      o.runs.back().block = static_cast<uint32_t>(std::atoi(args.value().c_str()));
    } else if (a == "--rate") {
      o.runs.back().rate = std::atof(args.value().c_str());
    } else if (a == "--no-reference") {
      o.reference = false;
    } else if (a == "--screenshots") {
      o.screenshots = args.value();
    } else if (a == "--analyze-at") {
      if (std::sscanf(args.value().c_str(), "%d,%d", &o.analyze_x, &o.analyze_y) != 2) std::exit(2);
    } else {
      std::fprintf(stderr,
                   "usage: bench_realtime [--module PATH]... [--seconds N] [--format clap|vst3] "
                   "[--no-reference] [--analyze-at X,Y] [--screenshots DIR] [--rate HZ] "
                   "[--block N] [--case scope|spectrum|defaults|open]... [--then [--rate HZ] "
                   "[--block N] [--case NAME]...]...\n");
      std::exit(a == "--help" || a == "-h" ? 0 : 2);
    }
  }
  if (o.modules.empty()) {
    o.modules.push_back(module_at(std::filesystem::path(TW_MODULE_PATH).parent_path().string()));
    o.modules.back().clap = TW_MODULE_PATH;
    o.modules.back().vst3 = TW_VST3_BUNDLE_PATH;
  }
  const bool positive = std::all_of(o.runs.begin(), o.runs.end(),
                                    [](const Run& r) { return r.block > 0 && r.rate > 0; });
  if (!positive || o.seconds <= 0) {
    std::fprintf(stderr, "--block, --seconds and --rate must be positive\n");
    std::exit(2);
  }
  return o;
}

// ---------------------------------------------------------------- the signals

// One second of a different signal per input (sine, square, saw, triangle, noise, a chord) at
// `rate`, looped: every frequency is a whole number of hertz, so the loop has no seam.
class Signals {
 public:
  explicit Signals(double rate) : table_(6, std::vector<float>(static_cast<size_t>(rate))) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (size_t i = 0; i < table_[0].size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double saw = std::fmod(t * 55.0, 1.0);
      table_[0][i] = static_cast<float>(0.6 * std::sin(2.0 * M_PI * 220.0 * t));
      table_[1][i] = std::fmod(t * 110.0, 1.0) < 0.5 ? 0.4f : -0.4f;
      table_[2][i] = static_cast<float>(0.5 * (2.0 * saw - 1.0));
      table_[3][i] = static_cast<float>(std::fabs(std::fmod(t * 330.0, 1.0) - 0.5) * 1.6 - 0.4);
      table_[4][i] = noise(rng);
      table_[5][i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 60.0 * t) +
                                        0.3 * std::sin(2.0 * M_PI * 1500.0 * t));
    }
  }
  // `frames` samples of input `port`'s signal from `position` on, into every channel.
  void fill(size_t port, std::vector<std::vector<float>>& channels, uint64_t position,
            uint32_t frames) const {
    const auto& loop = table_[port % table_.size()];
    for (uint32_t i = 0; i < frames; ++i) {
      const float v = loop[(position + i) % loop.size()];
      for (auto& channel : channels) channel[i] = v;
    }
  }

 private:
  std::vector<std::vector<float>> table_;
};

double beats_at(uint64_t position, double rate) {
  return static_cast<double>(position) / rate / 60.0 * kTempo;
}

// ---------------------------------------------------------------- the plug-in, either format

// One instance with its editor: the editor's calls come from the main thread, fill and process
// from the audio thread.
class Instance {
 public:
  virtual ~Instance() = default;
  const std::string& error() const { return error_; }
  // Main thread, before audio starts: a parameter by its name, from the text a user types. The
  // value reaches the processor with the first block.
  virtual bool set_param(const std::string& name, const std::string& text) = 0;
  virtual bool open_editor(uint32_t& width, uint32_t& height) = 0;
  virtual bool attach(const HostWindow& window) = 0;
  virtual uint64_t frames() const = 0;
  virtual void close_editor() = 0;
  // Audio thread: the block at `position` into the inputs (untimed), then one process call.
  virtual void fill(const Signals& signals, uint64_t position) = 0;
  virtual bool process() = 0;

 protected:
  std::string error_;
};

class ClapInstance final : public Instance {
 public:
  ClapInstance(const std::string& path, uint32_t block, double rate, RunLoop& loop)
      : module_(path), block_(block), rate_(rate) {
    if (!module_.ok()) {
      error_ = "cannot load " + path + ": " + module_.error();
      return;
    }
    const auto* f = module_.factory();
    if (!f || f->get_plugin_count(f) == 0) {
      error_ = "no plug-in in " + path;
      return;
    }
    plugin_ = std::make_unique<tw::host::ClapPlugin>(
        f->create_plugin(f, host_.host(), f->get_plugin_descriptor(f, 0)->id));
    if (!plugin_->get() || !plugin_->init_ok()) {
      error_ = "the plug-in did not initialise";
      return;
    }
    // The ports as the plug-in declares them; every input gets its own signal.
    const auto* ports = plugin_->ports();
    const uint32_t inputs = ports ? ports->count(plugin_->get(), true) : 0;
    clap_audio_port_info main{};
    if (inputs == 0 || !ports->get(plugin_->get(), 0, true, &main)) {
      error_ = "no audio input";
      return;
    }
    proc_ = std::make_unique<tw::host::ClapProcessor>(main.channel_count, inputs - 1, block);
    for (uint32_t p = 0; p < inputs; ++p) {
      clap_audio_port_info info{};
      if (ports->get(plugin_->get(), p, true, &info))
        proc_->input_channel_counts[p] = std::min(info.channel_count, main.channel_count);
    }
    if (!plugin_->activate(rate, block)) {
      error_ = "activate failed";
      return;
    }
    editor_ = std::make_unique<tw::hostlib::ClapEditor>(host_.host(), plugin_->get(), loop);
  }
  ~ClapInstance() override { editor_.reset(); }

  bool set_param(const std::string& name, const std::string& text) override {
    const auto* params = plugin_->params();
    for (uint32_t i = 0; params && i < params->count(plugin_->get()); ++i) {
      clap_param_info info{};
      double value = 0;
      if (params->get_info(plugin_->get(), i, &info) && name == info.name &&
          params->text_to_value(plugin_->get(), info.id, text.c_str(), &value)) {
        proc_->in_events.add_param_value(0, info.id, value);
        return true;
      }
    }
    return false;
  }
  bool open_editor(uint32_t& width, uint32_t& height) override {
    return editor_->create() && editor_->get_size(width, height);
  }
  bool attach(const HostWindow& window) override { return editor_->attach(window); }
  uint64_t frames() const override { return editor_->ticks(); }
  void close_editor() override { editor_->destroy(); }

  void fill(const Signals& signals, uint64_t position) override {
    for (uint32_t p = 0; p < proc_->input_channel_counts.size(); ++p)
      signals.fill(p, proc_->input(p), position, block_);
    proc_->transport = tw::host::make_clap_transport(beats_at(position, rate_), kTempo, true);
  }
  bool process() override {
    const bool ok = proc_->run(plugin_->get(), block_) != CLAP_PROCESS_ERROR;
    proc_->in_events.clear();  // the parameter values went with the first block
    proc_->out_events.clear();
    return ok;
  }

 private:
  tw::host::ClapModule module_;
  tw::host::ClapHost host_;
  uint32_t block_;
  double rate_;
  std::unique_ptr<tw::host::ClapPlugin> plugin_;
  std::unique_ptr<tw::host::ClapProcessor> proc_;
  std::unique_ptr<tw::hostlib::ClapEditor> editor_;
};

class Vst3Instance final : public Instance {
 public:
  Vst3Instance(const std::string& path, uint32_t block, double rate, RunLoop& loop)
      : module_(path), block_(static_cast<Steinberg::int32>(block)), rate_(rate) {
    using namespace Steinberg;
    using namespace Steinberg::Vst;
    if (!module_.ok()) {
      error_ = "cannot load " + path + ": " + module_.error();
      return;
    }
    // The first audio effect of the factory, as a host lists it.
    PClassInfo info{};
    bool found = false;
    for (int32 i = 0; !found && i < module_.factory()->countClasses(); ++i) {
      found = module_.factory()->getClassInfo(i, &info) == kResultOk &&
              std::strcmp(info.category, kVstAudioEffectClass) == 0;
    }
    if (!found) {
      error_ = "no audio effect in " + path;
      return;
    }
    plugin_ = std::make_unique<tw::host::Vst3Plugin>(module_.factory(), info.cid, &context_);
    if (!plugin_->ok()) {
      error_ = "the plug-in did not initialise";
      return;
    }
    IComponent* c = plugin_->component;
    const int32 inputs = c->getBusCount(kAudio, kInput);
    BusInfo main{};
    if (inputs == 0 || c->getBusInfo(kAudio, kInput, 0, main) != kResultOk) {
      error_ = "no audio input";
      return;
    }
    proc_ = std::make_unique<tw::host::Vst3Processor>(main.channelCount, inputs - 1, block_);
    for (int32 b = 0; b < inputs; ++b) {
      BusInfo bus{};
      c->activateBus(kAudio, kInput, b, true);
      if (c->getBusInfo(kAudio, kInput, b, bus) == kResultOk)
        proc_->input_channel_counts[static_cast<size_t>(b)] =
            std::min(bus.channelCount, main.channelCount);
    }
    c->activateBus(kAudio, kOutput, 0, true);
    if (!plugin_->activate(rate, block_)) {
      error_ = "activate failed";
      return;
    }
    editor_ = std::make_unique<tw::hostlib::Vst3Editor>(plugin_->controller, loop);
  }
  ~Vst3Instance() override { editor_.reset(); }

  // As a host applies a user's edit: to the controller now, to the processor with the next block.
  bool set_param(const std::string& name, const std::string& text) override {
    using namespace Steinberg::Vst;
    IEditController* c = plugin_->controller;
    for (Steinberg::int32 i = 0; i < c->getParameterCount(); ++i) {
      ParameterInfo info{};
      std::u16string t = tw::host::to_utf16(text);
      ParamValue value = 0;
      if (c->getParameterInfo(i, info) == Steinberg::kResultOk &&
          tw::host::to_utf8(info.title) == name &&
          c->getParamValueByString(info.id, reinterpret_cast<TChar*>(t.data()), value) ==
              Steinberg::kResultOk) {
        c->setParamNormalized(info.id, value);
        proc_->changes.add(info.id, 0, value);
        return true;
      }
    }
    return false;
  }
  bool open_editor(uint32_t& width, uint32_t& height) override {
    return editor_->create_view() && editor_->get_size(width, height);
  }
  bool attach(const HostWindow& window) override {
    return editor_->attach(window) == Steinberg::kResultOk;
  }
  uint64_t frames() const override { return editor_->ticks(); }
  void close_editor() override { editor_->release_view(); }

  void fill(const Signals& signals, uint64_t position) override {
    for (size_t b = 0; b < proc_->input_channel_counts.size(); ++b)
      signals.fill(b, proc_->input(b), position, static_cast<uint32_t>(block_));
    proc_->context = tw::host::make_vst3_context(beats_at(position, rate_), kTempo, rate_, true);
    proc_->context->projectTimeSamples = static_cast<Steinberg::Vst::TSamples>(position);
  }
  bool process() override {
    const bool ok = proc_->run(plugin_->processor, block_) == Steinberg::kResultOk;
    if (first_) proc_->changes.clear();  // the parameter values went with the first block
    first_ = false;
    proc_->out_changes.clear_points();
    return ok;
  }

 private:
  tw::host::Vst3Module module_;
  tw::host::Vst3HostApplication context_;
  Steinberg::int32 block_;
  double rate_;
  std::unique_ptr<tw::host::Vst3Plugin> plugin_;
  std::unique_ptr<tw::host::Vst3Processor> proc_;
  std::unique_ptr<tw::hostlib::Vst3Editor> editor_;
  bool first_ = true;
};

std::unique_ptr<Instance> make_instance(Format f, const std::string& path, uint32_t block,
                                        double rate, RunLoop& loop) {
  if (f == Format::clap) return std::make_unique<ClapInstance>(path, block, rate, loop);
  return std::make_unique<Vst3Instance>(path, block, rate, loop);
}

// ---------------------------------------------------------------- the audio thread

int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
int64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
void sleep_until_ns(int64_t when) {
  const timespec t{static_cast<time_t>(when / 1'000'000'000),
                   static_cast<long>(when % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

// One measured process call. The start is on the monotonic clock, so that the GUI thread's
// moments (an editor opening) can be laid beside it.
struct Call {
  int64_t start_ns = 0, wall_ns = 0, cpu_ns = 0;
  bool missed = false;  // it ended after its block's deadline
};

// Block k starts at start + k * period and must be done by start + (k + 1) * period. A late call
// does not move the schedule: the blocks behind it run at once, each against its own deadline,
// as an audio interface's buffer drains while the host catches up.
class AudioThread {
 public:
  AudioThread(Instance& instance, const Signals& signals, uint32_t block, double rate,
              double seconds)
      : instance_(instance),
        signals_(signals),
        block_(block),
        period_ns_(static_cast<int64_t>(std::llround(block * 1e9 / rate))) {
    const auto capacity = static_cast<size_t>(seconds * rate / block) + 1024;
    calls_.assign(capacity, Call{});  // touched now, so that recording never faults a page in
    thread_ = std::thread([this] { run(); });
    while (!ready_.load()) std::this_thread::sleep_for(1ms);
  }
  ~AudioThread() { stop(); }

  void measure(bool on) { measuring_.store(on); }
  void stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  const std::string& scheduling() const { return scheduling_; }
  bool failed() const { return failed_.load(); }

  // Results, once stopped.
  size_t misses() const { return misses_; }
  size_t dropouts() const { return dropouts_; }
  size_t late_starts() const { return late_starts_; }
  std::vector<Call> calls() const { return {calls_.begin(), calls_.begin() + count_}; }

 private:
  void run() {
    sched_param param{};
    param.sched_priority = 80;
    const int refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    scheduling_ =
        refused ? std::string("SCHED_OTHER (SCHED_FIFO refused: ") + std::strerror(refused) + ")"
                : "SCHED_FIFO priority 80";
    ready_.store(true);
    const int64_t start = now_ns() + period_ns_;
    uint64_t position = 0;
    bool previous_missed = false;
    for (int64_t k = 0; !stop_.load(std::memory_order_relaxed); ++k) {
      const int64_t begin = start + k * period_ns_;
      sleep_until_ns(begin);
      instance_.fill(signals_, position);
      const int64_t cpu0 = thread_cpu_ns(), t0 = now_ns();
      if (!instance_.process()) failed_.store(true);
      const int64_t t1 = now_ns(), cpu1 = thread_cpu_ns();
      position += block_;
      if (!measuring_.load(std::memory_order_relaxed) || count_ == calls_.size()) continue;
      const bool missed = t1 > begin + period_ns_;
      calls_[count_++] = {t0, t1 - t0, cpu1 - cpu0, missed};
      if (missed && !previous_missed) {
        ++dropouts_;
        // A gap that opened because the thread started late: the system's, not the plug-in's.
        if (t0 - begin > period_ns_ / 2) ++late_starts_;
      }
      previous_missed = missed;
      misses_ += missed;
    }
  }

  Instance& instance_;
  const Signals& signals_;
  uint32_t block_;
  int64_t period_ns_;
  std::vector<Call> calls_;
  size_t count_ = 0, misses_ = 0, dropouts_ = 0, late_starts_ = 0;
  std::string scheduling_;
  std::atomic<bool> ready_{false}, measuring_{false}, stop_{false}, failed_{false};
  std::thread thread_;
};

// ---------------------------------------------------------------- the GUI thread

// The host's UI thread for `duration`: the run loop (the editor's frames) and the window's
// own events.
void run_gui(RunLoop& loop, HostWindow& window, std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    loop.run_once(5ms);
    window.process_events();
  }
}

// Runs the GUI thread until the editor has drawn `n` more frames (or two seconds have passed).
void wait_frames(RunLoop& loop, HostWindow& window, const Instance& instance, uint64_t n) {
  const uint64_t until = instance.frames() + n;
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (instance.frames() < until && std::chrono::steady_clock::now() < end) {
    loop.run_once(5ms);
    window.process_events();
  }
}

// A user's click at (x, y): the pointer moves there, presses, releases and moves away, each
// step seen by frames of its own. True when the control row looks different afterwards.
bool click(RunLoop& loop, HostWindow& window, const Instance& instance, int x, int y) {
  using Pointer = HostWindow::Pointer;
  const auto row = [&] {
    auto shot = window.screenshot();
    shot.rgb.resize(std::min<size_t>(shot.rgb.size(), size_t{shot.width} * 3 * 34));
    return shot.rgb;
  };
  const auto before = row();
  for (auto [kind, px, py] :
       {std::tuple{Pointer::move, x, y}, std::tuple{Pointer::press, x, y},
        std::tuple{Pointer::release, x, y}, std::tuple{Pointer::move, 1, 300}}) {
    if (!window.send_pointer(kind, px, py)) return false;
    wait_frames(loop, window, instance, 3);
  }
  const auto after = row();
  size_t changed = 0;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    changed += before[i] != after[i];
  return changed > 500;
}

// ---------------------------------------------------------------- one case

// The worst call that began in a stretch of the run: its wall time, its CPU time (when that is
// far below the wall time, the thread was kept from running rather than busy), when it began
// after the stretch began, and the misses among the stretch's calls.
struct Worst {
  double ms = 0, cpu_ms = 0, at_s = 0;
  size_t misses = 0;
};

Worst worst_between(const std::vector<Call>& calls, int64_t from_ns, int64_t to_ns) {
  Worst w;
  for (const Call& call : calls) {
    if (call.start_ns < from_ns || call.start_ns >= to_ns) continue;
    w.misses += call.missed;
    if (static_cast<double>(call.wall_ns) / 1e6 > w.ms) {
      w.ms = static_cast<double>(call.wall_ns) / 1e6;
      w.cpu_ms = static_cast<double>(call.cpu_ns) / 1e6;
      w.at_s = static_cast<double>(call.start_ns - from_ns) / 1e9;
    }
  }
  return w;
}

// One open of the editor in the "open" case: the calls while it was open (its first second),
// the frames the editor drew then, and the calls from the start of its close to the next open.
// Together the opens' stretches cover the whole run.
struct Open {
  Worst open;
  uint64_t frames = 0;
  Worst close;
};

struct Result {
  std::string label, case_name;
  Format format = Format::clap;
  std::string error;  // the case did not run
  size_t calls = 0, misses = 0, dropouts = 0, late_starts = 0;
  double p50 = 0, p99 = 0, p999 = 0, max = 0, cpu_mean = 0;  // ms
  double fps = 0;
  std::string scheduling;
  std::vector<Open> opens;  // the "open" case only
};

double percentile_ms(const std::vector<int64_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return static_cast<double>(sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1]) / 1e6;
}

// The table's columns for the whole measured run, once the audio thread has stopped.
void summarize(const AudioThread& audio, Result& r) {
  r.scheduling = audio.scheduling();
  if (audio.failed() && r.error.empty()) r.error = "a process call failed";
  const std::vector<Call> calls = audio.calls();
  std::vector<int64_t> wall;
  double cpu_sum = 0;
  for (const Call& call : calls) {
    wall.push_back(call.wall_ns);
    cpu_sum += static_cast<double>(call.cpu_ns);
  }
  std::sort(wall.begin(), wall.end());
  r.calls = wall.size();
  r.misses = audio.misses();
  r.dropouts = audio.dropouts();
  r.late_starts = audio.late_starts();
  r.p50 = percentile_ms(wall, 0.50);
  r.p99 = percentile_ms(wall, 0.99);
  r.p999 = percentile_ms(wall, 0.999);
  r.max = wall.empty() ? 0 : static_cast<double>(wall.back()) / 1e6;
  r.cpu_mean = calls.empty() ? 0 : cpu_sum / static_cast<double>(calls.size()) / 1e6;
}

void save_screenshot(const Options& o, const HostWindow& window, const Case& c, Format format) {
  if (o.screenshots.empty()) return;
  static int shot = 0;
  window.screenshot().write_png(o.screenshots + "/" + std::to_string(++shot) + "-" + c.name + "-" +
                                name_of(format) + ".png");
}

// The editor open for the whole run, as a user watches it while the session plays.
void run_steady(const Options& o, const Run& run, const Case& c, Format format, Instance& instance,
                RunLoop& loop, const Signals& signals, Result& r) {
  uint32_t width = 0, height = 0;
  if (!instance.open_editor(width, height)) {
    r.error = "no editor";
    return;
  }
  HostWindow window(width, height, "bench_realtime");
  if (!window.ok() || !instance.attach(window)) {
    instance.close_editor();
    r.error = window.ok() ? "the editor did not attach" : "no X display";
    return;
  }
  {
    AudioThread audio(instance, signals, run.block, run.rate, o.seconds);
    run_gui(loop, window, 500ms);  // the first frames: fonts, shaders
    if (c.analyze && !click(loop, window, instance, o.analyze_x, o.analyze_y)) {
      r.error = "the \"Analyze\" click changed nothing";
    }
    run_gui(loop, window, 1500ms);  // the histories fill up to the new "Length"
    if (r.error.empty()) {
      const uint64_t frames0 = instance.frames();
      const auto t0 = std::chrono::steady_clock::now();
      audio.measure(true);
      run_gui(loop, window, std::chrono::milliseconds(std::llround(o.seconds * 1000)));
      audio.measure(false);
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t0;
      r.fps = static_cast<double>(instance.frames() - frames0) / elapsed.count();
      save_screenshot(o, window, c, format);
    }
    audio.stop();
    summarize(audio, r);
  }
  instance.close_editor();  // the editor goes before its parent window
}

// The "open" case's rhythm: the editor open long enough for its first frames and whatever
// follows them, then closed a while before the next open, as a user's clicks would leave it.
constexpr auto kLeadIn = 1000ms;    // audio alone: the new "Length" lands, the histories fill
constexpr auto kHeldOpen = 1000ms;  // from an open to the start of its close
constexpr auto kClosed = 750ms;     // from the end of a close to the next open

std::chrono::milliseconds ms_until(int64_t when_ns) {
  return std::chrono::milliseconds(std::max<int64_t>(0, (when_ns - now_ns()) / 1'000'000));
}
int64_t ns_of(std::chrono::milliseconds d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

// The moments of one open, on the audio thread's clock.
struct OpenTimes {
  int64_t opened_ns = 0, closing_ns = 0;  // the editor asked for; its close begun
  uint64_t frames = 0;                    // while it was open
};

// One open and close of the editor as a DAW makes them when the user opens and closes the
// plug-in's window: the editor is created, the host maps a window of its size and attaches it,
// frames run; then the editor is closed (CLAP gui destroy; VST3 view removed and released) and
// the host's window goes after it. False, with `error`, when the editor did not come up.
bool open_once(const Options& o, const Case& c, Format format, Instance& instance, RunLoop& loop,
               bool last, OpenTimes& t, std::string& error) {
  t.opened_ns = now_ns();
  uint32_t width = 0, height = 0;
  if (!instance.open_editor(width, height)) {
    error = "no editor";
    return false;
  }
  {
    HostWindow window(width, height, "bench_realtime");
    if (!window.ok() || !instance.attach(window)) {
      instance.close_editor();
      error = window.ok() ? "the editor did not attach" : "no X display";
      return false;
    }
    const uint64_t frames0 = instance.frames();
    run_gui(loop, window, ms_until(t.opened_ns + ns_of(kHeldOpen)));
    t.frames = instance.frames() - frames0;
    if (last) save_screenshot(o, window, c, format);
    t.closing_ns = now_ns();
    instance.close_editor();  // the editor goes before its parent window
  }
  return true;
}

// The editor opened and closed `c.opens` times while the audio thread runs paced throughout:
// the row covers the whole run from the first open on, and each open gets its own worst call.
void run_opens(const Options& o, const Run& run, const Case& c, Format format, Instance& instance,
               RunLoop& loop, const Signals& signals, Result& r) {
  // Room for the calls of the whole run, with a margin for opens that take long to come up.
  const double seconds =
      std::chrono::duration<double>(c.opens * (kHeldOpen + kClosed)).count() * 1.5;
  std::vector<OpenTimes> times(static_cast<size_t>(c.opens));
  int64_t end_ns = 0;
  {
    AudioThread audio(instance, signals, run.block, run.rate, seconds);
    loop.run_for(kLeadIn);
    audio.measure(true);
    for (size_t i = 0; i < times.size() && r.error.empty(); ++i) {
      if (!open_once(o, c, format, instance, loop, i + 1 == times.size(), times[i], r.error)) break;
      loop.run_for(kClosed);
    }
    audio.measure(false);
    end_ns = now_ns();
    audio.stop();
    summarize(audio, r);
    const std::vector<Call> calls = audio.calls();
    for (size_t i = 0; i < times.size() && r.error.empty(); ++i) {
      const OpenTimes& t = times[i];
      const int64_t next_ns = i + 1 < times.size() ? times[i + 1].opened_ns : end_ns;
      r.opens.push_back({worst_between(calls, t.opened_ns, t.closing_ns), t.frames,
                         worst_between(calls, t.closing_ns, next_ns)});
    }
  }
  // Frames per second while the editor was open.
  uint64_t frames = 0;
  int64_t open_ns = 0;
  for (const OpenTimes& t : times) {
    frames += t.frames;
    open_ns += t.closing_ns - t.opened_ns;
  }
  r.fps = open_ns > 0 ? static_cast<double>(frames) * 1e9 / static_cast<double>(open_ns) : 0;
}

// A fresh instance of the module with the case's parameters set, as a user sets them before
// playing; its editor runs on `loop`.
std::unique_ptr<Instance> prepare(const Run& run, const Module& m, Format format, const Case& c,
                                  RunLoop& loop, Result& r) {
  auto instance = make_instance(format, m.path(format), run.block, run.rate, loop);
  if (!instance->error().empty()) {
    r.error = instance->error();
    return nullptr;
  }
  for (auto [name, text] : {std::pair{"Length", c.length}, std::pair{"Scale", c.scale}}) {
    if (text && !instance->set_param(name, text)) {
      r.error = std::string("no parameter \"") + name + "\" taking " + text;
      return nullptr;
    }
  }
  return instance;
}

Result run_case(const Options& o, const Run& run, const Module& m, Format format, const Case& c,
                const Signals& signals) {
  Result r;
  r.label = m.label;
  r.case_name = c.name;
  r.format = format;
  RunLoop loop;  // outlives the instance, whose editor holds timers on it
  const auto instance = prepare(run, m, format, c, loop, r);
  if (!instance) return r;
  if (c.opens > 0) {
    run_opens(o, run, c, format, *instance, loop, signals, r);
  } else {
    run_steady(o, run, c, format, *instance, loop, signals, r);
  }
  return r;
}

void print_row(const Result& r, double period_ms) {
  if (!r.error.empty()) {
    std::printf("%-10s %-22s %-4s  not measured: %s\n", r.case_name.c_str(), r.label.c_str(),
                name_of(r.format), r.error.c_str());
    return;
  }
  const bool met = r.misses == 0 && r.p999 <= 0.25 * period_ms;
  std::printf("%-10s %-22s %-4s %6zu %7.3f %7.3f %8.3f %7.3f %6zu %5zu %4zu %8.3f %5.1f  %s\n",
              r.case_name.c_str(), r.label.c_str(), name_of(r.format), r.calls, r.p50, r.p99,
              r.p999, r.max, r.misses, r.dropouts, r.late_starts, r.cpu_mean, r.fps,
              met ? "yes" : "no");
  std::fflush(stdout);
}

// The "open" case's lines under its row: for each open, the worst call while the editor was
// open (when it began after the open, its CPU time), the misses and the frames drawn then, and
// the same from the start of its close to the next open.
void print_opens(const Result& r, double period_ms) {
  if (!r.error.empty() || r.opens.empty()) return;
  bool within = true;
  for (size_t i = 0; i < r.opens.size(); ++i) {
    const Open& open = r.opens[i];
    std::printf(
        "  open %2zu: worst call %6.3f ms (cpu %6.3f) at +%.3f s, %3zu misses, %3llu frames; "
        "close: worst %6.3f ms (cpu %6.3f) at +%.3f s, %3zu misses\n",
        i + 1, open.open.ms, open.open.cpu_ms, open.open.at_s, open.open.misses,
        static_cast<unsigned long long>(open.frames), open.close.ms, open.close.cpu_ms,
        open.close.at_s, open.close.misses);
    within = within && open.open.ms <= 0.5 * period_ms;
  }
  std::printf("  worst call of every open within half a period (%.3f ms): %s\n", 0.5 * period_ms,
              within ? "yes" : "no");
  std::fflush(stdout);
}

// One run's table: its cases, the modules taking turns case by case so that a noisy stretch of
// the machine hits them alike, then the reference in the kinds of case chosen. The audio
// thread's scheduling goes into `scheduling`.
void measure_run(const Options& o, const Run& run, std::string& scheduling) {
  const double period_ms = run.period_ms();
  const Signals signals(run.rate);
  std::printf(
      "%u-frame blocks at %.0f Hz: period %.3f ms, target p99.9 <= %.3f ms and no "
      "misses; %.0f s per case, editor open at UI scale 1\n",
      run.block, run.rate, period_ms, 0.25 * period_ms, o.seconds);
  if (std::any_of(std::begin(kCases), std::end(kCases),
                  [&](const Case& c) { return c.opens > 0 && run.chosen(c); }))
    std::printf(
        "open: the editor opened %d times, %.2f s open and %.2f s closed each time; the row is the "
        "whole run from the first open; under it each open's line: the calls from the open to "
        "its close, and from the start of the close to the next open (times after each start)\n",
        kOpens, std::chrono::duration<double>(kHeldOpen).count(),
        std::chrono::duration<double>(kClosed).count());
  std::printf("%-10s %-22s %-4s %6s %7s %7s %8s %7s %6s %5s %4s %8s %5s  %s\n", "case", "module",
              "fmt", "calls", "p50 ms", "p99 ms", "p99.9 ms", "max ms", "misses", "runs", "late",
              "cpu/call", "fps", "target");
  const auto measure = [&](const Module& m, Format f, const Case& c) {
    const Result r = run_case(o, run, m, f, c, signals);
    if (!r.scheduling.empty()) scheduling = r.scheduling;
    print_row(r, period_ms);
    print_opens(r, period_ms);
  };
  bool steady = false, opening = false;  // the kinds of case chosen, for the reference
  for (const Case& c : kCases) {
    if (!run.chosen(c)) continue;
    (c.opens > 0 ? opening : steady) = true;
    for (Format f : o.formats)
      for (const Module& m : o.modules)
        if (!m.reference && !m.path(f).empty()) measure(m, f, c);
  }
  for (const Case* c : {steady ? &kReference : nullptr, opening ? &kReferenceOpen : nullptr}) {
    if (!c) continue;
    for (Format f : o.formats)
      for (const Module& m : o.modules)
        if (m.reference && !m.path(f).empty()) measure(m, f, *c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  if (o.reference) {
    Module zam{"ZamComp", kZamClap, kZamVst3, true};
    if (!std::filesystem::exists(zam.clap)) zam.clap.clear();
    if (!std::filesystem::exists(zam.vst3)) zam.vst3.clear();
    if (!zam.clap.empty() || !zam.vst3.empty()) o.modules.push_back(zam);
  }
  std::string scheduling;
  for (size_t i = 0; i < o.runs.size(); ++i) {
    if (i > 0) std::printf("\n");
    measure_run(o, o.runs[i], scheduling);
  }
  std::printf(
      "audio thread: %s\nmisses: calls that ended after their block's deadline; runs: runs of "
      "consecutive misses (each one gap in the audio); late: runs that began with the thread "
      "starting over half a period late (the system's wake-up, not the plug-in);\ncpu/call: the "
      "audio thread's mean "
      "CPU time per call in ms; fps: editor frames per second\n",
      scheduling.c_str());
  return 0;
}

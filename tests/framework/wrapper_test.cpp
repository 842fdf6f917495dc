// The CLAP and VST3 wrappers in-process over a plug-in that records every call of its audio
// routine: the pieces a host block is cut into, the transport of each piece, the auxiliary
// inputs, when the smoother is retargeted, and the editor's parameter writers.
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/clap/clap_instance.h"
#include "framework/state.h"
#include "framework/vst3/vst3_instance.h"
#include "framework/vst3/vst3_records.h"
#include "framework/wrapper_common.h"

namespace tw::framework {
namespace {

// One record per call of the plug-in's audio routine: where its main buffer began, how long the
// piece was, what the auxiliary inputs held, the transport it saw, and the scale value in force.
struct Piece {
  const float* main0;
  uint32_t frames;
  std::size_t aux_ports;
  float aux_first;   // first sample of auxiliary port 0, channel 0
  float aux4_first;  // first sample of auxiliary port 4, channel 1
  std::optional<double> beats;
  std::optional<int64_t> samples;
  int32_t scale;
};

// Never writes audio; each process call only appends a Piece through the pointer to the harness's
// vector, so the tests read the wrapper's splitting from that vector alone.
struct Recorder final : Plugin {
  // The 50.0 smoothing time is what yields the 2400 ramp steps at 48 kHz checked below; the CLAP
  // value 1.0 for this parameter activates at 4.0, the top of its range.
  RealParameter gain{
      "free_gain", "Input Gain", 1.0f, FloatRange{0.25f, 4.0f, 0.5f},
      RealParameter::Options{" dB", std::nullopt, SmoothingKind::Logarithmic, 50.0f, {}, {}}};
  // The wrappers show this stepped parameter as the step above its minimum: CLAP value 1.0 gives
  // scale 2 and scale 7 reports as 6.0, while a VST3 normalized n gives 1 + 99n, so 3/99 gives 4.
  IntegerParameter scale{"scaling", "Scale", 24, IntRange{1, 100}, " Skip"};
  std::vector<Piece>* pieces;
  explicit Recorder(std::vector<Piece>* p) : pieces(p) {}
  std::vector<ParamEntry> parameter_list() override {
    return {{"free_gain", &gain, ""}, {"scaling", &scale, ""}};
  }
  std::map<std::string, std::string> save_persisted_fields() override { return {}; }
  void load_persisted_fields(const std::map<std::string, std::string>&) override {}
  void initialize(float, uint32_t) override {}
  ProcessResult process(const BlockChannels& main, std::span<const BlockChannels> aux,
                        const TransportInfo& t) override {
    // Reads auxiliary data with no null check: the wrapper must hand over channel pointers for
    // every configured port, filled with silence where the host gave none, which
    // MissingSidechainIsSilence checks.
    pieces->push_back({main.channels ? main.data[0] : nullptr, main.frames, aux.size(),
                       aux.empty() ? -1.0f : aux[0].data[0][0],
                       aux.size() > 4 ? aux[4].data[1][0] : -1.0f, t.pos_beats, t.pos_samples,
                       scale.value()});
    return ProcessResult::Normal;
  }
  std::unique_ptr<EditorAdapter> create_editor() override { return nullptr; }
};

// Five stereo auxiliary inputs, the same count Buffers builds by default, so the wrapper's port
// count matches what the test host passes.
AudioLayout stereo_layout() {
  AudioLayout l;
  l.main_input_channels = l.main_output_channels = 2;
  l.aux_input_channels = {2, 2, 2, 2, 2};
  return l;
}

// The factory builds each Recorder on the harness's vector and keeps a raw pointer to the newest
// one in last; ownership goes to the wrapper, so last is usable only while that instance lives.
struct Harness {
  std::vector<Piece> pieces;
  Recorder* last = nullptr;
  PluginDescription desc;
  Harness() {
    desc.identity.clap_id = "test.recorder";
    desc.identity.name = "Recorder";
    desc.identity.version = "0.1";
    desc.layouts = {stereo_layout()};
    // Captures this, so a Harness must stay where it was built while any instance it creates is
    // alive.
    desc.create = [this] {
      auto r = std::make_unique<Recorder>(&pieces);
      last = r.get();
      return r;
    };
  }
};

// ---------------------------------------------------------------- a minimal CLAP host
int flush_requests = 0;
// Rescan and clear do nothing; only request_flush counts its calls, which lets the editor test see
// how many flushes the plug-in asked of the host.
const clap_host_params host_params{[](const clap_host*, clap_param_rescan_flags) {},
                                   [](const clap_host*, clap_id, clap_param_clear_flags) {},
                                   [](const clap_host*) { ++flush_requests; }};
// Offers the host params extension and no other, and ignores restart, process and callback
// requests.
clap_host make_host() {
  clap_host h{};
  h.clap_version = CLAP_VERSION;
  h.name = "test";
  h.get_extension = [](const clap_host*, const char* id) -> const void* {
    return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &host_params : nullptr;
  };
  h.request_restart = h.request_process = h.request_callback = [](const clap_host*) {};
  return h;
}

// Serves as the input list and as the output list. items holds a byte copy of each event, so
// events the plug-in pushes land in the same vector and can be read back by their headers.
struct Events {
  std::vector<std::vector<uint8_t>> items;
  clap_input_events in{};
  clap_output_events out{};
  Events() {
    in.ctx = out.ctx = this;
    in.size = [](const clap_input_events* l) {
      return static_cast<uint32_t>(static_cast<Events*>(l->ctx)->items.size());
    };
    in.get = [](const clap_input_events* l, uint32_t i) {
      return reinterpret_cast<const clap_event_header*>(
          static_cast<Events*>(l->ctx)->items[i].data());
    };
    // Copies exactly e->size bytes, so each stored event keeps the length the plug-in declared.
    out.try_push = [](const clap_output_events* l, const clap_event_header* e) {
      auto* self = static_cast<Events*>(l->ctx);
      const auto* b = reinterpret_cast<const uint8_t*>(e);
      self->items.emplace_back(b, b + e->size);
      return true;
    };
  }
  // Copies sizeof e bytes; the helpers below set header.size to the same sizeof, so the wrapper
  // reads each event at its true length.
  template <class E>
  void add(const E& e) {
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    items.emplace_back(b, b + sizeof e);
  }
  // time is a sample offset within the block; the tests add events in ascending time.
  void value(uint32_t time, clap_id id, double v) {
    clap_event_param_value e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.value = v;
    add(e);
  }
  void transport(uint32_t time, double beats) {
    clap_event_transport e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    e.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    e.tempo = 120.0;
    // CLAP carries beats as fixed point scaled by CLAP_BEATTIME_FACTOR; the wrapper is expected to
    // scale them back to 8.0.
    e.song_pos_beats = static_cast<clap_beattime>(beats * CLAP_BEATTIME_FACTOR);
    add(e);
  }
  void note(uint32_t time) {  // an event the wrapper does not read: no split
    clap_event_note e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0};
    add(e);
  }
};

// Main input is 0.5 and output 0. Auxiliary vector i holds i * 10000 + k at sample k, and port p
// channel c is vector 2p + c, so a piece's first auxiliary sample shows both the port and the
// offset. inputs[0] is the main bus and inputs[1..5] are auxiliary ports 0 to 4.
struct Buffers {
  std::vector<std::vector<float>> in, out, aux;
  std::vector<float*> in_p, out_p;
  std::vector<std::vector<float*>> aux_p;
  std::vector<clap_audio_buffer> inputs;
  clap_audio_buffer output{};
  explicit Buffers(uint32_t frames, uint32_t aux_ports = 5) {
    in.assign(2, std::vector<float>(frames, 0.5f));
    out.assign(2, std::vector<float>(frames, 0.0f));
    aux.assign(aux_ports * 2, std::vector<float>(frames));
    for (std::size_t i = 0; i < aux.size(); ++i)
      for (uint32_t k = 0; k < frames; ++k) aux[i][k] = static_cast<float>(i * 10000 + k);
    for (auto& c : in) in_p.push_back(c.data());
    for (auto& c : out) out_p.push_back(c.data());
    inputs.push_back({in_p.data(), nullptr, 2, 0, 0});
    aux_p.resize(aux_ports);
    for (uint32_t p = 0; p < aux_ports; ++p) {
      aux_p[p] = {aux[2 * p].data(), aux[2 * p + 1].data()};
      inputs.push_back({aux_p[p].data(), nullptr, 2, 0, 0});
    }
    output = {out_p.data(), nullptr, 2, 0, 0};
  }
};

// Runs one process call with the given events. transport is the block-start position or null, and
// whatever the plug-in pushes is collected in out.
clap_process_status run(const clap_plugin* p, Buffers& b, uint32_t frames, Events& ev, Events& out,
                        const clap_event_transport* transport = nullptr) {
  clap_process proc{};
  proc.frames_count = frames;
  proc.transport = transport;
  proc.audio_inputs = b.inputs.data();
  proc.audio_inputs_count = static_cast<uint32_t>(b.inputs.size());
  proc.audio_outputs = &b.output;
  proc.audio_outputs_count = 1;
  proc.in_events = &ev.in;
  proc.out_events = &out.out;
  return p->process(p, &proc);
}

// A clap_istream over an in-memory string: each read returns at most the bytes left, and 0 once
// the end is reached.
struct Reader {
  std::string bytes;
  std::size_t pos = 0;
  clap_istream stream{};
  explicit Reader(std::string b) : bytes(std::move(b)) {
    stream.ctx = this;
    stream.read = [](const clap_istream* s, void* buf, uint64_t n) -> int64_t {
      auto* self = static_cast<Reader*>(s->ctx);
      const uint64_t k = std::min<uint64_t>(n, self->bytes.size() - self->pos);
      std::memcpy(buf, self->bytes.data() + self->pos, k);
      self->pos += k;
      return static_cast<int64_t>(k);
    };
  }
};

// Prefixes the document with its length as 8 little-endian bytes, the framing the state loader
// reads first; a 300-byte document gets 0x2C, 0x01 and six zero bytes.
bool load_state(const clap_plugin* p, const std::string& doc) {
  std::string framed(8, '\0');
  for (int i = 0; i < 8; ++i) framed[i] = static_cast<char>(doc.size() >> (8 * i));
  Reader r(framed + doc);
  const auto* state = static_cast<const clap_plugin_state*>(p->get_extension(p, CLAP_EXT_STATE));
  return state->load(p, &r.stream);
}

// Both wrappers identify parameters by this hash of the string id, so the same values serve as
// CLAP and VST3 parameter ids.
const uint32_t gain_id = parameter_id_hash("free_gain");
const uint32_t scale_id = parameter_id_hash("scaling");

struct ClapWrapper : ::testing::Test {
  Harness h;
  clap_host host = make_host();
  const clap_plugin* plugin = nullptr;
  // Creating and initialising the instance runs the harness factory, so h.last is set before any
  // test body uses it.
  void SetUp() override {
    plugin = clap::create_instance(h.desc, &host);
    ASSERT_TRUE(plugin->init(plugin));
  }
  void TearDown() override { plugin->destroy(plugin); }
};

// Splits happen only at parameter and transport events, and two events at one offset give one
// split.
TEST_F(ClapWrapper, SplitsAtParameterAndTransportEventsOnly) {
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  Buffers b(512);
  Events ev, out;
  ev.value(0, scale_id, 1.0);  // at the start: no empty piece before it
  ev.note(50);                 // not a split
  ev.value(100, scale_id, 4.0);
  ev.value(100, gain_id, 0.7);  // same offset: one split
  ev.transport(300, 8.0);
  ev.value(400, scale_id, 9.0);
  clap_event_transport t{};
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
  t.tempo = 120.0;
  t.song_pos_beats = 2 * CLAP_BEATTIME_FACTOR;
  ASSERT_EQ(run(plugin, b, 512, ev, out, &t), CLAP_PROCESS_CONTINUE);

  // Host transport starts at 2 beats at 120 bpm, that is 2 beats a second, so 100 frames add 100 /
  // 48000 * 2 beats. The transport event at 300 replaces the position with 8.0, and the piece at
  // 400 advances from there. The last piece is 512 - 400 = 112 frames, and each scale value shows
  // as one more than its CLAP value.
  struct Expect {
    uint32_t offset, frames;
    int32_t scale;
    double beats;
  } expected[] = {{0, 100, 2, 2.0},
                  {100, 200, 5, 2.0 + 100.0 / 48000 * 2},
                  {300, 100, 5, 8.0},
                  {400, 112, 10, 8.0 + 100.0 / 48000 * 2}};
  ASSERT_EQ(h.pieces.size(), std::size(expected));
  for (std::size_t i = 0; i < h.pieces.size(); ++i) {
    const Piece& p = h.pieces[i];
    // Each piece's main buffer points into the host's output at its offset: the plug-in works in
    // place there.
    EXPECT_EQ(p.main0, b.out[0].data() + expected[i].offset) << i;
    EXPECT_EQ(p.frames, expected[i].frames) << i;
    EXPECT_EQ(p.scale, expected[i].scale) << i;
    ASSERT_TRUE(p.beats) << i;
    EXPECT_NEAR(*p.beats, expected[i].beats, 1e-9) << i;
    EXPECT_EQ(p.aux_ports, 5u);
    // The auxiliary inputs start at the piece's offset.
    EXPECT_EQ(p.aux_first, static_cast<float>(expected[i].offset)) << i;
    // Port 4, channel 1 is auxiliary vector 9, so its first sample is 90000 plus the offset.
    EXPECT_EQ(p.aux4_first, static_cast<float>(9 * 10000 + expected[i].offset)) << i;
  }
  // The recorder writes nothing, yet every output sample is the input's 0.5, so the main input
  // must reach the output buffers before the plug-in runs.
  for (uint32_t k = 0; k < 512; ++k) ASSERT_EQ(b.out[1][k], 0.5f);
}

// Activated for at most 64 frames, a 200-frame block runs as 64 + 64 + 22 + 50. The third chunk
// (128 to 192) is cut at the event at 150, and the remaining 50 fit in one chunk. The third
// piece's auxiliary data starts at sample 128.
TEST_F(ClapWrapper, OversizedBlocksRunInPreparedChunks) {
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
  Buffers b(200);
  Events ev, out;
  ev.value(150, scale_id, 2.0);
  ASSERT_EQ(run(plugin, b, 200, ev, out), CLAP_PROCESS_CONTINUE);
  std::vector<uint32_t> frames;
  for (const auto& p : h.pieces) frames.push_back(p.frames);
  EXPECT_EQ(frames, (std::vector<uint32_t>{64, 64, 22, 50}));
  EXPECT_EQ(h.pieces[2].aux_first, 128.0f);
}

// inputs[1] is auxiliary port 0 with no data, and inputs[5] is port 4 with no channel 1; both read
// as 0.0, the silence the wrapper supplies in their place.
TEST_F(ClapWrapper, MissingSidechainIsSilence) {
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
  Buffers b(64);
  b.inputs[1].data32 = nullptr;   // the host gives no data for side-chain 1
  b.inputs[5].channel_count = 1;  // and only one channel of side-chain 5
  Events ev, out;
  ASSERT_EQ(run(plugin, b, 64, ev, out), CLAP_PROCESS_CONTINUE);
  ASSERT_EQ(h.pieces.size(), 1u);
  EXPECT_EQ(h.pieces[0].aux_first, 0.0f);
  EXPECT_EQ(h.pieces[0].aux4_first, 0.0f);
}

// Before activation a flush stores the value but starts no ramp. Activation sets the smoother's
// current value to the parameter, 4.0 for CLAP value 1.0, with no ramp. A flush while active ramps
// toward the new value, and loading state jumps straight to the loaded 2.0.
TEST_F(ClapWrapper, SmootherRetargetsOnlyOnceActiveAndResetsOnActivateAndLoad) {
  Recorder& r = *h.last;
  Events ev, out;
  ev.value(0, gain_id, 1.0);
  clap_plugin_params const* params =
      static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  params->flush(plugin, &ev.in, &out.out);
  EXPECT_EQ(r.gain.smoothed().steps_left(), 0);  // not set up yet: no ramp
  EXPECT_EQ(r.gain.smoothed().target(), 0.0f);

  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  EXPECT_EQ(r.gain.smoothed().steps_left(), 0);  // reset on activation
  EXPECT_EQ(r.gain.smoothed().current(), 4.0f);

  Events ev2;
  ev2.value(0, gain_id, 0.5);
  params->flush(plugin, &ev2.in, &out.out);
  EXPECT_EQ(r.gain.smoothed().steps_left(), 2400);         // 50 ms at 48 kHz
  EXPECT_NEAR(r.gain.smoothed().target(), 1.1875f, 1e-6);  // 0.25 + 3.75 * 0.5^2

  // The document holds the gain in plain units as f32, not as a 0-to-1 value.
  const std::string doc = R"({"params":{"free_gain":{"f32":2.0}},"fields":{}})";
  ASSERT_TRUE(load_state(plugin, doc));
  EXPECT_EQ(r.gain.smoothed().steps_left(), 0);
  EXPECT_NEAR(r.gain.smoothed().current(), 2.0f, 1e-6);
}

// begin_gesture, write_normalized and end_gesture each ask the host for a flush, three in all. The
// value takes effect at once, and the queued gesture begin, value and end come out in that order
// on the next flush.
TEST_F(ClapWrapper, EditorWritesReachTheHostAsGestureEvents) {
  auto* inst = clap::ClapInstance::from(plugin);
  Recorder& r = *h.last;
  const int before = flush_requests;
  inst->writer().begin_gesture(r.scale);
  inst->writer().write_normalized(r.scale, 6.0f / 99.0f);
  inst->writer().end_gesture(r.scale);
  EXPECT_EQ(r.scale.value(), 7);  // at once, before the host hears of it
  EXPECT_EQ(flush_requests - before, 3);

  Events none, out;
  const auto* params =
      static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  params->flush(plugin, &none.in, &out.out);
  ASSERT_EQ(out.items.size(), 3u);
  auto header = [&](std::size_t i) {
    return reinterpret_cast<const clap_event_header*>(out.items[i].data());
  };
  EXPECT_EQ(header(0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(header(1)->type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(header(2)->type, CLAP_EVENT_PARAM_GESTURE_END);
  const auto* v = reinterpret_cast<const clap_event_param_value*>(header(1));
  EXPECT_EQ(v->param_id, scale_id);
  EXPECT_EQ(v->value, 6.0);  // stepped: the whole number of the step

  // While processing, the queue drains into the block's output events instead.
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 64));
  // Plain 1.0 is the scale's minimum, so it reaches the host as step 0.0, pushed into the process
  // call's output events.
  inst->writer().write_plain(r.scale, 1.0);
  Buffers b(64);
  Events ev, out2;
  ASSERT_EQ(run(plugin, b, 64, ev, out2), CLAP_PROCESS_CONTINUE);
  ASSERT_EQ(out2.items.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_value*>(out2.items[0].data())->value, 0.0);
}

// 24000 frames at 48 kHz are 0.5 s, which is one beat at 120 bpm. Beats go 4 to 5, seconds 2 to
// 2.5 and samples up by 24000, while the bar start stays put. Without a tempo the beat position
// does not move.
TEST(TransportPieces, AdvancesEveryPositionTheHostGave) {
  TransportInfo t;
  t.sample_rate = 48000.0f;
  t.tempo = 120.0;
  t.pos_beats = 4.0;
  t.pos_seconds = 2.0;
  t.pos_samples = 96000;
  t.bar_start = 4.0;
  const TransportInfo a = advance_transport(t, 24000);
  EXPECT_DOUBLE_EQ(*a.pos_beats, 5.0);
  EXPECT_DOUBLE_EQ(*a.pos_seconds, 2.5);
  EXPECT_EQ(*a.pos_samples, 120000);
  EXPECT_DOUBLE_EQ(*a.bar_start, 4.0);
  TransportInfo no_tempo;
  no_tempo.pos_beats = 1.0;
  EXPECT_DOUBLE_EQ(*advance_transport(no_tempo, 100).pos_beats, 1.0);
}

// ---------------------------------------------------------------- VST3
class Queue final : public Steinberg::Vst::IParamValueQueue {
 public:
  // Holds (sample offset, normalized value) points. addRef and release return 1 with no counting
  // because the test owns the object, and addPoint refuses every point.
  Queue(uint32_t id, std::vector<std::pair<int32_t, double>> pts) : id_(id), pts_(std::move(pts)) {}
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override {
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<int>(pts_.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 i, Steinberg::int32& o,
                                         Steinberg::Vst::ParamValue& v) override {
    o = pts_[static_cast<std::size_t>(i)].first;
    v = pts_[static_cast<std::size_t>(i)].second;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                         Steinberg::int32&) override {
    return Steinberg::kResultFalse;
  }

 private:
  uint32_t id_;
  std::vector<std::pair<int32_t, double>> pts_;
};

// A read-only list of queues, served by index; adding a queue always fails with null.
class Changes final : public Steinberg::Vst::IParameterChanges {
 public:
  std::vector<Queue> queues;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override {
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::int32 PLUGIN_API getParameterCount() override {
    return static_cast<int>(queues.size());
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 i) override {
    return &queues[static_cast<std::size_t>(i)];
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                Steinberg::int32&) override {
    return nullptr;
  }
};

TEST(Vst3Wrapper, SplitsAtQueuePointsAndAdvancesTheContext) {
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  Harness h;
  auto* inst = new vst3::Vst3Instance(h.desc);
  // Prepares for blocks of at most 256 frames at 48 kHz, then activates, so parameter changes in
  // process retarget the smoother.
  ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
  ASSERT_EQ(inst->setupProcessing(setup), kResultOk);
  ASSERT_EQ(inst->setActive(true), kResultOk);

  Buffers b(256);
  // Bus 0 is the main input and buses 1 to 5 are auxiliary ports 0 to 4.
  std::vector<AudioBusBuffers> ins(6);
  for (int i = 0; i < 6; ++i) {
    ins[i].numChannels = 2;
    ins[i].channelBuffers32 = i == 0 ? b.in_p.data() : b.aux_p[i - 1].data();
  }
  ins[2].numChannels = 0;  // a side-chain the host left without channels
  ins[2].channelBuffers32 = nullptr;
  AudioBusBuffers out;
  out.numChannels = 2;
  out.channelBuffers32 = b.out_p.data();
  Changes changes;
  // Scale points at 0 (normalized 0, scale 1) and 200 (3/99, scale 4), plus a gain point at 64,
  // give pieces 0 to 64, 64 to 200 and 200 to 256. The middle piece still has scale 1, since only
  // the gain changed there.
  changes.queues.push_back(Queue(scale_id, {{0, 0.0}, {200, 3.0 / 99}}));
  changes.queues.push_back(Queue(gain_id, {{64, 1.0}}));
  ProcessContext ctx{};
  // Both flags must be set: projectTimeMusic advances at tempo / 60 beats a second, and
  // projectTimeSamples by each piece's offset.
  ctx.state = ProcessContext::kProjectTimeMusicValid | ProcessContext::kTempoValid;
  ctx.projectTimeMusic = 10.0;
  ctx.projectTimeSamples = 480000;
  ctx.tempo = 120.0;
  ProcessData d{};
  d.symbolicSampleSize = kSample32;
  d.numSamples = 256;
  d.numInputs = 6;
  d.inputs = ins.data();
  d.numOutputs = 1;
  d.outputs = &out;
  d.inputParameterChanges = &changes;
  d.processContext = &ctx;
  ASSERT_EQ(inst->process(d), kResultOk);

  struct Expect {
    uint32_t offset, frames;
    int32_t scale;
  } expected[] = {{0, 64, 1}, {64, 136, 1}, {200, 56, 4}};
  ASSERT_EQ(h.pieces.size(), std::size(expected));
  for (std::size_t i = 0; i < h.pieces.size(); ++i) {
    EXPECT_EQ(h.pieces[i].frames, expected[i].frames);
    EXPECT_EQ(h.pieces[i].scale, expected[i].scale);
    EXPECT_EQ(h.pieces[i].main0, b.out[0].data() + expected[i].offset);
    EXPECT_EQ(*h.pieces[i].samples, 480000 + expected[i].offset);
    EXPECT_NEAR(*h.pieces[i].beats, 10.0 + expected[i].offset / 48000.0 * 2, 1e-9);
  }
  EXPECT_EQ(h.last->gain.smoothed().steps_left() > 0, true);  // retargeted while active
  inst->release();
}

// The handler logs b, p and e, with the edit value times 99 rounded, so 9/99 logs p9 while the
// scale becomes 10 at once. It is a local, so it is detached with setComponentHandler(nullptr)
// before the test ends.
TEST(Vst3Wrapper, EditorWritesGoToTheComponentHandler) {
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  struct Handler final : IComponentHandler {
    std::string log;
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API beginEdit(ParamID) override {
      log += "b";
      return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID, ParamValue v) override {
      log += "p" + std::to_string(static_cast<int>(v * 99 + 0.5));
      return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override {
      log += "e";
      return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  } handler;
  Harness h;
  auto* inst = new vst3::Vst3Instance(h.desc);
  inst->setComponentHandler(&handler);
  inst->writer().begin_gesture(h.last->scale);
  inst->writer().write_normalized(h.last->scale, 9.0f / 99);
  inst->writer().end_gesture(h.last->scale);
  EXPECT_EQ(handler.log, "bp9e");
  EXPECT_EQ(h.last->scale.value(), 10);
  inst->setComponentHandler(nullptr);
  inst->release();
}

// fill_factory_info cuts the web address to 255 characters and the vendor to 63. The wide class
// info keeps 63 UTF-16 units of the name and a terminator, and joins subcategories with '|'.
TEST(Vst3Records, LongTextsAreCutToTheirFields) {
  PluginIdentity id;
  id.vendor = std::string(100, 'v');
  id.url = "https://example.org/" + std::string(400, 'u');
  id.email = "a@b";
  id.name = "Tracewinder";
  id.vst3_category = "Audio Module Class";
  id.vst3_subcategories = {"Fx", "Analyzer"};
  id.version = "1.3.0";
  Steinberg::PFactoryInfo fi;
  ASSERT_EQ(vst3::fill_factory_info(id, &fi), Steinberg::kResultOk);
  EXPECT_EQ(std::strlen(fi.url), 255u);
  EXPECT_EQ(std::string(fi.url), id.url.substr(0, 255));
  EXPECT_EQ(std::strlen(fi.vendor), 63u);
  EXPECT_EQ(fi.flags, 16);
  Steinberg::PClassInfoW w;
  id.name = std::string(80, 'n');
  ASSERT_EQ(vst3::fill_class_info_unicode(id, 0, &w), Steinberg::kResultOk);
  EXPECT_EQ(w.name[62], u'n');
  EXPECT_EQ(w.name[63], 0);
  EXPECT_STREQ(w.subCategories, "Fx|Analyzer");
  // CLAP hosts receive the web address whole.
  const auto d = clap::build_plugin_descriptor(id);
  EXPECT_EQ(std::string(d->descriptor.url), id.url);
  EXPECT_EQ(std::string(d->descriptor.manual_url), id.url);
}

// Capacity 4 holds the surrogate pair, 'a' and the terminator, so 'b' is dropped. utf16_to_utf8
// rejects an unpaired low surrogate with an empty optional.
TEST(Vst3Strings, Utf16Conversions) {
  char16_t buf[4];
  vst3::copy_utf16(buf, 4,
                   "\xF0\x9F\x8E\xB5"
                   "ab");  // a pair needs two units: never split
  EXPECT_EQ(buf[0], 0xD83C);
  EXPECT_EQ(buf[1], 0xDFB5);
  EXPECT_EQ(buf[2], u'a');
  EXPECT_EQ(buf[3], 0);
  EXPECT_EQ(vst3::utf16_to_utf8(u"\U0001F3B5x"), std::optional<std::string>("\xF0\x9F\x8E\xB5x"));
  const char16_t lone_low[] = {0xDC00, 0};
  EXPECT_FALSE(vst3::utf16_to_utf8(lone_low));
}

}  // namespace
}  // namespace tw::framework

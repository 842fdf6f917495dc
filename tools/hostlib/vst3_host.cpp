// The test host's VST3 side. Interface ids are compared through the headers' TUID constants,
// so this library defines none of the SDK's `iid` members.
#include "hostlib/vst3_host.h"

#include <algorithm>
#include <cstring>

namespace tw::host {

using namespace Steinberg;
using namespace Steinberg::Vst;

// ---------------------------------------------------------------- stream
tresult PLUGIN_API Vst3MemoryStream::queryInterface(const TUID iid, void** obj) {
  return answer_query(this, iid, IBStream_iid, obj);
}

tresult PLUGIN_API Vst3MemoryStream::read(void* buffer, int32 n, int32* got) {
  if (got) *got = 0;
  if (n < 0 || !buffer) return kInvalidArgument;
  // seek may leave pos past the end. For example, with a size of 10 and pos 12, avail is clamped
  // to 0 rather than going negative.
  const int64 avail = std::max<int64>(0, static_cast<int64>(data.size()) - pos);
  // read_limit forces short reads. With n 100, avail 40 and read_limit 16, k is 16, so callers
  // must loop until got is 0.
  const int32 k = static_cast<int32>(std::min<int64>({n, avail, read_limit}));
  if (k > 0) std::memcpy(buffer, data.data() + pos, static_cast<std::size_t>(k));
  pos += k;
  if (got) *got = k;
  // Reading at or past the end still succeeds, with *got 0.
  return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::write(void* buffer, int32 n, int32* written) {
  if (written) *written = 0;
  // fail_writes is checked before the arguments, so it fails every write, including invalid ones.
  if (fail_writes) return kResultFalse;
  if (n < 0 || !buffer) return kInvalidArgument;
  // write_limit caps each write the same way read_limit caps reads, giving short writes.
  const int32 k = std::min(n, write_limit);
  // Writing past the end grows data. Any gap left by an earlier seek beyond the end is zero-filled
  // by resize.
  if (static_cast<std::size_t>(pos + k) > data.size())
    data.resize(static_cast<std::size_t>(pos + k));
  if (k > 0) std::memcpy(data.data() + pos, buffer, static_cast<std::size_t>(k));
  pos += k;
  if (written) *written = k;
  return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::seek(int64 p, int32 mode, int64* result) {
  int64 base = 0;
  if (mode == kIBSeekCur)
    base = pos;
  else if (mode == kIBSeekEnd)
    base = static_cast<int64>(data.size());
  else if (mode != kIBSeekSet)
    return kInvalidArgument;
  // Only positions before 0 are refused; seeking beyond the end is allowed and only takes effect
  // on a later write.
  if (base + p < 0) return kResultFalse;
  pos = base + p;
  if (result) *result = pos;
  return kResultOk;
}

tresult PLUGIN_API Vst3MemoryStream::tell(int64* p) {
  // fail_tell makes tell fail even with a valid pointer.
  if (fail_tell || !p) return kResultFalse;
  *p = pos;
  return kResultOk;
}

// ---------------------------------------------------------------- parameter changes
tresult PLUGIN_API Vst3ParamQueue::queryInterface(const TUID iid, void** obj) {
  return answer_query(this, iid, IParamValueQueue_iid, obj);
}

tresult PLUGIN_API Vst3ParamQueue::getPoint(int32 index, int32& offset, ParamValue& value) {
  if (index < 0 || static_cast<std::size_t>(index) >= points_.size()) return kInvalidArgument;
  offset = points_[static_cast<std::size_t>(index)].first;
  value = points_[static_cast<std::size_t>(index)].second;
  return kResultOk;
}

tresult PLUGIN_API Vst3ParamQueue::addPoint(int32 offset, ParamValue value, int32& index) {
  // Points are kept in call order, neither sorted by offset nor merged when an offset repeats.
  points_.emplace_back(offset, value);
  index = static_cast<int32>(points_.size() - 1);
  return kResultOk;
}

tresult PLUGIN_API Vst3ParamChanges::queryInterface(const TUID iid, void** obj) {
  return answer_query(this, iid, IParameterChanges_iid, obj);
}

IParamValueQueue* PLUGIN_API Vst3ParamChanges::getParameterData(int32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= queues_.size()) return nullptr;
  return queues_[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API Vst3ParamChanges::addParameterData(const ParamID& id, int32& index) {
  // Finding an existing queue for the id keeps one queue per parameter. Adding id 5 twice returns
  // the same queue and the same index both times.
  for (std::size_t i = 0; i < queues_.size(); ++i)
    if (queues_[i]->getParameterId() == id) {
      index = static_cast<int32>(i);
      return queues_[i].get();
    }
  queues_.push_back(std::make_unique<Vst3ParamQueue>(id));
  index = static_cast<int32>(queues_.size() - 1);
  return queues_.back().get();
}

void Vst3ParamChanges::add(ParamID id, int32 offset, double value) {
  int32 index = 0;
  // index is first set to the queue's index and then overwritten with the point's index. Both
  // values are discarded.
  addParameterData(id, index)->addPoint(offset, value, index);
}

// ---------------------------------------------------------------- component handler
tresult PLUGIN_API Vst3ComponentHandler::queryInterface(const TUID iid, void** obj) {
  return answer_query(this, iid, IComponentHandler_iid, obj);
}
tresult PLUGIN_API Vst3ComponentHandler::beginEdit(ParamID id) {
  // Edits are logged in call order as 'b', 'p' and 'e' records. Begin and end entries carry the
  // value 0.0.
  edits.push_back({'b', id, 0.0});
  return kResultOk;
}
tresult PLUGIN_API Vst3ComponentHandler::performEdit(ParamID id, ParamValue value) {
  edits.push_back({'p', id, value});
  return kResultOk;
}
tresult PLUGIN_API Vst3ComponentHandler::endEdit(ParamID id) {
  edits.push_back({'e', id, 0.0});
  return kResultOk;
}
tresult PLUGIN_API Vst3ComponentHandler::restartComponent(int32) {
  return kResultOk;
}

// ---------------------------------------------------------------- module
Vst3Module::Vst3Module(const std::string& bundle_or_binary)
    : module_(vst3_binary_path(bundle_or_binary)) {
  if (!module_.ok()) {
    error_ = module_.error();
    return;
  }
  // exit_ is stored before the checks, so the destructor calls ModuleExit whenever the symbol
  // exists.
  auto entry = reinterpret_cast<bool (*)(void*)>(module_.symbol("ModuleEntry"));
  exit_ = reinterpret_cast<bool (*)()>(module_.symbol("ModuleExit"));
  auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(module_.symbol("GetPluginFactory"));
  if (!entry || !exit_ || !get_factory) {
    error_ = "missing entry points";
    return;
  }
  // ModuleEntry is passed a null pointer as its only argument.
  if (!entry(nullptr)) {
    error_ = "ModuleEntry failed";
    return;
  }
  factory_ = get_factory();
  if (!factory_) error_ = "no factory";
}

Vst3Module::~Vst3Module() {
  // The factory is released before ModuleExit. module_ is destroyed after this body, so dlclose
  // comes last and the module's code is still loaded for both calls.
  if (factory_) factory_->release();
  if (exit_) exit_();
}

IPluginFactory* Vst3Module::new_factory() const {
  // This calls GetPluginFactory again on every call rather than returning factory_.
  auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(module_.symbol("GetPluginFactory"));
  return get_factory ? get_factory() : nullptr;
}

// ---------------------------------------------------------------- instance
Vst3Plugin::Vst3Plugin(IPluginFactory* factory, const TUID class_id, FUnknown* context) {
  if (!factory) return;
  void* obj = nullptr;
  // The component is created first. Processor and controller are then looked up on that same
  // object, which covers single-object plug-ins.
  if (factory->createInstance(class_id, IComponent_iid, &obj) != kResultOk || !obj) return;
  component = static_cast<IComponent*>(obj);
  if (component->queryInterface(IAudioProcessor_iid, &obj) == kResultOk)
    processor = static_cast<IAudioProcessor*>(obj);
  if (component->queryInterface(IEditController_iid, &obj) == kResultOk)
    controller = static_cast<IEditController*>(obj);
  // initialize runs after the interface queries but before the separate controller is sought,
  // because getControllerClassId is asked of an initialized component.
  component->initialize(context);
  if (!controller) connect_separate_controller(factory, context);
  // The handler is set on whichever controller was found, combined or separate.
  if (controller) controller->setComponentHandler(&handler);
}

void Vst3Plugin::connect_separate_controller(IPluginFactory* factory, FUnknown* context) {
  TUID controller_id;
  // Without a controller class id, controller stays null and the plug-in has no editor side.
  if (component->getControllerClassId(controller_id) != kResultOk) return;
  void* obj = nullptr;
  if (factory->createInstance(controller_id, IEditController_iid, &obj) != kResultOk || !obj)
    return;
  controller = static_cast<IEditController*>(obj);
  // This flag decides teardown. Only a separately created controller gets its own terminate; a
  // combined one is terminated through the component.
  separate_controller_ = true;
  controller->initialize(context);
  if (component->queryInterface(IConnectionPoint_iid, &obj) == kResultOk)
    component_point_ = static_cast<IConnectionPoint*>(obj);
  if (controller->queryInterface(IConnectionPoint_iid, &obj) == kResultOk)
    controller_point_ = static_cast<IConnectionPoint*>(obj);
  // The link is made in both directions, and only when both sides offer IConnectionPoint.
  if (component_point_ && controller_point_) {
    component_point_->connect(controller_point_);
    controller_point_->connect(component_point_);
  }
}

Vst3Plugin::~Vst3Plugin() {
  // Processing stops before the connection points are unlinked and released. The controller goes
  // before the component, which is terminated last.
  deactivate();
  if (component_point_ && controller_point_) {
    component_point_->disconnect(controller_point_);
    controller_point_->disconnect(component_point_);
  }
  if (component_point_) component_point_->release();
  if (controller_point_) controller_point_->release();
  if (controller) {
    controller->setComponentHandler(nullptr);
    if (separate_controller_) controller->terminate();
    controller->release();
  }
  if (processor) processor->release();
  if (component) {
    component->terminate();
    component->release();
  }
}

bool Vst3Plugin::activate(double sample_rate, int32 max_frames) {
  if (!ok()) return false;
  // Deactivating first lets activate be called again, for example with a new sample rate.
  deactivate();
  // Fields in ProcessSetup order are process mode, sample size, maximum block length and sample
  // rate.
  ProcessSetup setup{kRealtime, kSample32, max_frames, sample_rate};
  if (processor->setupProcessing(setup) != kResultOk) return false;
  if (component->setActive(true) != kResultOk) return false;
  // The result of setProcessing is ignored; only setupProcessing and setActive can make activation
  // fail.
  processor->setProcessing(true);
  active_ = true;
  return true;
}

void Vst3Plugin::deactivate() {
  // The guard makes repeated calls, including the destructor's, do nothing.
  if (!active_) return;
  processor->setProcessing(false);
  component->setActive(false);
  active_ = false;
}

std::optional<std::vector<uint8_t>> Vst3Plugin::save() {
  Vst3MemoryStream s;
  if (component->getState(&s) != kResultOk) return std::nullopt;
  // All bytes written are returned, whatever the stream's final position.
  return s.data;
}

bool Vst3Plugin::load(const std::vector<uint8_t>& bytes) {
  Vst3MemoryStream s(bytes);
  return component->setState(&s) == kResultOk;
}

std::string Vst3Plugin::value_text(ParamID id, double normalized) {
  // Zero-initialising the buffer keeps the result terminated even if the plug-in writes nothing.
  String128 s{};
  if (controller->getParamStringByValue(id, normalized, s) != kResultOk) return "<error>";
  return to_utf8(s);
}

// ---------------------------------------------------------------- processor
Vst3Processor::Vst3Processor(int32 channels, int32 aux_buses, int32 max_frames)
    : channels_(channels) {
  const auto ch = static_cast<std::size_t>(channels);
  const auto n = static_cast<std::size_t>(max_frames);
  // Bus 0 is the main input and the rest are aux buses. With channels 2, aux_buses 1 and
  // max_frames 64, this makes 2 buses of 2 channels of 64 floats each.
  in_.assign(1 + static_cast<std::size_t>(aux_buses),
             std::vector<std::vector<float>>(ch, std::vector<float>(n)));
  out_.assign(ch, std::vector<float>(n));
  in_ptrs_.resize(in_.size());
  in_bufs_.resize(in_.size());
  // Each bus starts with the full channel count. Setting an entry to 0 makes run pass that bus
  // with no channel pointers.
  input_channel_counts.assign(in_.size(), channels);
}

tresult Vst3Processor::run(IAudioProcessor* processor, int32 frames, bool in_place) {
  // Pointer arrays are rebuilt on every call, so they follow whatever buffers the vectors hold at
  // that moment.
  for (std::size_t b = 0; b < in_.size(); ++b) {
    in_ptrs_[b].clear();
    for (auto& c : in_[b]) in_ptrs_[b].push_back(c.data());
    in_bufs_[b] = AudioBusBuffers{};
    in_bufs_[b].numChannels = input_channel_counts[b];
    in_bufs_[b].channelBuffers32 = input_channel_counts[b] ? in_ptrs_[b].data() : nullptr;
  }
  out_ptrs_.clear();
  for (std::size_t c = 0; c < out_.size(); ++c)
    out_ptrs_.push_back(in_place ? in_[0][c].data() : out_[c].data());
  out_buf_ = AudioBusBuffers{};
  out_buf_.numChannels = channels_;
  out_buf_.channelBuffers32 = out_ptrs_.data();

  ProcessData d{};
  d.processMode = kRealtime;
  d.symbolicSampleSize = kSample32;
  d.numSamples = frames;
  d.numInputs = static_cast<int32>(in_bufs_.size());
  d.numOutputs = 1;
  d.inputs = in_bufs_.data();
  d.outputs = &out_buf_;
  d.inputParameterChanges = &changes;
  d.outputParameterChanges = &out_changes;
  // A context is passed only when one was set; otherwise the plug-in gets null.
  d.processContext = context ? &*context : nullptr;
  return processor->process(d);
}

ProcessContext make_vst3_context(double beats, double tempo, double sample_rate, bool playing) {
  ProcessContext c{};
  c.state = ProcessContext::kProjectTimeMusicValid | ProcessContext::kBarPositionValid |
            ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
            (playing ? ProcessContext::kPlaying : 0);
  c.sampleRate = sample_rate;
  c.projectTimeMusic = beats;
  // With beats 6, tempo 120 and sample_rate 48000, this gives 6 × 60 / 120 × 48000 = 144000
  // samples.
  c.projectTimeSamples = static_cast<TSamples>(beats * 60.0 / tempo * sample_rate);
  // The bar start assumes 4/4, matching the signature set below. Beats 6 truncates to bar 1,
  // giving 4.0.
  c.barPositionMusic = static_cast<double>(static_cast<int64>(beats / 4.0)) * 4.0;
  c.tempo = tempo;
  c.timeSigNumerator = 4;
  c.timeSigDenominator = 4;
  return c;
}

std::string to_utf8(const TChar* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
  return out;
}

std::u16string to_utf16(const std::string& s) {
  std::u16string out;
  // Each byte is widened on its own, so only ASCII converts faithfully. A two-byte UTF-8 character
  // becomes two char16_t values.
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

}  // namespace tw::host

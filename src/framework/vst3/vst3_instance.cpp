// The VST3 instance: interfaces, buses and arrangements, parameters, state and processing.
#include "framework/vst3/vst3_instance.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "framework/vst3/vst3_records.h"
#include "framework/vst3/vst3_view.h"

namespace tw::framework::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The number of parameter points kept per process call. The storage is reserved once, so gathering
// points never allocates.
constexpr std::size_t max_points_per_block = 4096;

// Hosts pass records by reference in the C++ interface but by pointer in the ABI: a null one
// must not crash us, so the address is checked without letting the compiler assume it away.
template <class T>
bool is_null(T& ref) {
  T* p = &ref;
  // The empty asm claims to change `p`, so the compiler cannot fold the comparison below to false.
  asm volatile("" : "+r"(p));
  return p == nullptr;
}

// A bus of either direction, numbered as the layout numbers its ports.
std::optional<LayoutPort> bus_of(const AudioLayout& l, BusDirection dir, int32 index) {
  // A negative index or a direction other than input or output gives no port.
  if (index < 0) return std::nullopt;
  if (dir == kInput) return input_port(l, static_cast<uint32_t>(index));
  if (dir == kOutput) return output_port(l, static_cast<uint32_t>(index));
  return std::nullopt;
}

// Three or more channels become a mask of the lowest `channels` bits; for example, 5 channels give
// 0b11111 = 31. speaker_count therefore gets back 5 from that mask.
SpeakerArrangement arrangement_of(uint32_t channels) {
  switch (channels) {
    case 0:
      return SpeakerArr::kEmpty;
    case 1:
      return SpeakerArr::kMono;
    case 2:
      return SpeakerArr::kStereo;
    default:
      return channels >= 64 ? ~SpeakerArrangement{0} : (SpeakerArrangement{1} << channels) - 1;
  }
}

uint32_t speaker_count(SpeakerArrangement a) {
  return static_cast<uint32_t>(std::popcount(a));
}

// The numbers a layout needs: main input, auxiliary inputs, main output, auxiliary outputs.
bool layout_matches(const AudioLayout& l, const SpeakerArrangement* inputs, int32 num_ins,
                    const SpeakerArrangement* outputs, int32 num_outs) {
  // The input and output counts must equal the layout's port counts. After that, inputs are read
  // in port order: the main input if it has channels, then each auxiliary input. Outputs follow
  // the same order.
  if (static_cast<uint32_t>(num_ins) != input_port_count(l) ||
      static_cast<uint32_t>(num_outs) != output_port_count(l))
    return false;
  int32 i = 0;
  if (l.main_input_channels > 0 && speaker_count(inputs[i++]) != l.main_input_channels)
    return false;
  for (uint32_t c : l.aux_input_channels)
    if (speaker_count(inputs[i++]) != c) return false;
  int32 o = 0;
  if (l.main_output_channels > 0 && speaker_count(outputs[o++]) != l.main_output_channels)
    return false;
  for (uint32_t c : l.aux_output_channels)
    if (speaker_count(outputs[o++]) != c) return false;
  return true;
}

// Host parameter ids are the parameters' hashes; this returns null for an unknown id.
Parameter* param_of(InstanceCore& core, ParamID id) {
  return core.params().by_hash(id);
}

HostPort port_of(const AudioBusBuffers& b) {
  // A bus without channels or without 32-bit buffers gives an empty HostPort.
  if (b.numChannels <= 0 || !b.channelBuffers32) return {};
  return {b.channelBuffers32, static_cast<uint32_t>(b.numChannels)};
}

}  // namespace

// Sample position is always filled in. The other fields are set only when their state flag says
// the host value is valid; otherwise they stay empty, and TransportInfo derives beats and bar
// start where it can.
TransportInfo transport_from_vst3(const ProcessContext& c, float sample_rate) {
  TransportInfo t;
  t.sample_rate = sample_rate;
  t.playing = (c.state & ProcessContext::kPlaying) != 0;
  t.pos_samples = c.projectTimeSamples;  // always valid
  if (c.state & ProcessContext::kProjectTimeMusicValid) t.pos_beats = c.projectTimeMusic;
  if (c.state & ProcessContext::kBarPositionValid) t.bar_start = c.barPositionMusic;
  if (c.state & ProcessContext::kTempoValid) t.tempo = c.tempo;
  if (c.state & ProcessContext::kTimeSigValid)
    t.time_signature = TimeSignature{c.timeSigNumerator, c.timeSigDenominator};
  return t;
}

// The point storage is reserved here so that the audio thread never grows it.
Vst3Instance::Vst3Instance(const PluginDescription& description) : core_(description) {
  points_.reserve(max_points_per_block);
}

Vst3Instance::~Vst3Instance() {
  // This drops the reference taken in setComponentHandler.
  if (handler_) handler_->release();
}

// ---------------------------------------------------------------- FUnknown
tresult PLUGIN_API Vst3Instance::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  if (iid) {
    // FUnknown, IPluginBase and IComponent all map to the IComponent pointer, so every one of them
    // yields the same FUnknown identity.
    if (iid_equal(iid, FUnknown_iid) || iid_equal(iid, IPluginBase_iid) ||
        iid_equal(iid, IComponent_iid))
      found = static_cast<IComponent*>(this);
    else if (iid_equal(iid, IEditController_iid))
      found = static_cast<IEditController*>(this);
    else if (iid_equal(iid, IAudioProcessor_iid))
      found = static_cast<IAudioProcessor*>(this);
    else if (iid_equal(iid, IMidiMapping_iid))
      found = static_cast<IMidiMapping*>(this);
    else if (iid_equal(iid, INoteExpressionController_iid))
      found = static_cast<INoteExpressionController*>(this);
    else if (iid_equal(iid, IProcessContextRequirements_iid))
      found = static_cast<IProcessContextRequirements*>(this);
    else if (iid_equal(iid, IUnitInfo_iid))
      found = static_cast<IUnitInfo*>(this);
  }
  *obj = found;
  // On failure `*obj` is already null and no reference is added.
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Vst3Instance::addRef() {
  return refs_.add();
}

uint32 PLUGIN_API Vst3Instance::release() {
  return refs_.release([this] { delete this; });
}

tresult PLUGIN_API Vst3Instance::initialize(FUnknown*) {
  return kResultOk;
}
tresult PLUGIN_API Vst3Instance::terminate() {
  return kResultOk;
}

// ---------------------------------------------------------------- IComponent
tresult PLUGIN_API Vst3Instance::getControllerClassId(TUID) {
  // No separate controller class exists: the instance itself answers IEditController.
  return kNoInterface;
}
tresult PLUGIN_API Vst3Instance::setIoMode(IoMode) {
  return kResultOk;
}

int32 PLUGIN_API Vst3Instance::getBusCount(MediaType type, BusDirection dir) {
  if (type != kAudio) return 0;
  const AudioLayout& l = core_.layout();
  // Only audio buses exist, counted from the current layout, so the count changes after
  // setBusArrangements selects another layout.
  if (dir == kInput) return static_cast<int32>(input_port_count(l));
  if (dir == kOutput) return static_cast<int32>(output_port_count(l));
  return 0;
}

tresult PLUGIN_API Vst3Instance::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                            BusInfo& bus) {
  if (is_null(bus) || type != kAudio || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  // The record is zeroed before the port lookup, so a bad index leaves it all zeros.
  std::memset(&bus, 0, sizeof bus);
  const std::optional<LayoutPort> port = bus_of(core_.layout(), dir, index);
  if (!port) return kInvalidArgument;
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = static_cast<int32>(port->channels);
  copy_utf16(reinterpret_cast<char16_t*>(bus.name), std::size(bus.name), port->name);
  bus.busType = port->main ? kMain : kAux;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

// Only audio input bus 0 is routed, to output bus 0 on the same channel, and only when the layout
// has both a main input and a main output.
tresult PLUGIN_API Vst3Instance::getRoutingInfo(RoutingInfo& in_info, RoutingInfo& out_info) {
  if (is_null(in_info) || is_null(out_info)) return kInvalidArgument;
  std::memset(&out_info, 0, sizeof out_info);
  const AudioLayout& l = core_.layout();
  if (in_info.mediaType == kAudio && in_info.busIndex == 0 && l.main_input_channels > 0 &&
      l.main_output_channels > 0) {
    out_info.mediaType = kAudio;
    out_info.busIndex = 0;
    out_info.channel = in_info.channel;
    return kResultOk;
  }
  return kResultFalse;
}

tresult PLUGIN_API Vst3Instance::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
  if (type != kAudio) return kInvalidArgument;
  if (!bus_of(core_.layout(), dir, index)) return kInvalidArgument;
  return kResultOk;  // nothing recorded: every bus stays processed as declared
}

// Activation uses the rate and block size stored by setupProcessing, so setupProcessing must come
// first. Before that, the stored defaults are used.
tresult PLUGIN_API Vst3Instance::setActive(TBool state) {
  if (state)
    core_.activate(setup_sample_rate_, setup_max_frames_);
  else
    core_.deactivate();
  return kResultOk;
}

// The state is read from the stream's current position to its end. The position is measured by
// seeking to the end and back; the size must not exceed max_state_bytes; the bytes are read in one
// call; a short read fails.
tresult PLUGIN_API Vst3Instance::setState(IBStream* state) {
  if (!state) return kInvalidArgument;
  int64 pos = 0, end = 0, back = 0;
  if (state->tell(&pos) != kResultOk) return kResultFalse;
  if (state->seek(0, IBStream::kIBSeekEnd, &end) != kResultOk) return kResultFalse;
  if (state->seek(pos, IBStream::kIBSeekSet, &back) != kResultOk) return kResultFalse;
  if (end < pos || static_cast<uint64_t>(end - pos) > max_state_bytes) return kResultFalse;
  std::string doc(static_cast<std::size_t>(end - pos), '\0');
  int32 read = 0;
  if (!doc.empty()) {
    if (state->read(doc.data(), static_cast<int32>(doc.size()), &read) != kResultOk)
      return kResultFalse;
    if (read < static_cast<int32>(doc.size())) return kResultFalse;
  }
  return core_.load_state(doc) ? kResultOk : kResultFalse;
}

// The document is written in one call.
tresult PLUGIN_API Vst3Instance::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  auto doc = core_.save_state();
  if (!doc) return kResultFalse;
  int32 written = 0;
  // A stream that refuses the bytes or takes fewer of them has not saved the state.
  if (state->write(doc->data(), static_cast<int32>(doc->size()), &written) != kResultOk ||
      written != static_cast<int32>(doc->size()))
    return kResultFalse;
  return kResultOk;
}

// ---------------------------------------------------------------- IEditController
tresult PLUGIN_API Vst3Instance::setComponentState(IBStream* state) {
  // The component is its own controller: its state has been loaded already.
  return state ? kResultOk : kInvalidArgument;
}

int32 PLUGIN_API Vst3Instance::getParameterCount() {
  return static_cast<int32>(core_.params().size());
}

// Both title and short title carry the parameter's name. Every parameter is automatable and sits
// in the root unit.
tresult PLUGIN_API Vst3Instance::getParameterInfo(int32 index, ParameterInfo& info) {
  if (is_null(info) || index < 0 || static_cast<std::size_t>(index) >= core_.params().size())
    return kInvalidArgument;
  const Parameter& p = *core_.params().at(static_cast<std::size_t>(index)).parameter;
  std::memset(&info, 0, sizeof info);
  info.id = p.hash();
  copy_utf16(reinterpret_cast<char16_t*>(info.title), std::size(info.title), p.name());
  copy_utf16(reinterpret_cast<char16_t*>(info.shortTitle), std::size(info.shortTitle), p.name());
  copy_utf16(reinterpret_cast<char16_t*>(info.units), std::size(info.units), p.unit());
  info.stepCount = p.step_count();
  info.defaultNormalizedValue = p.default_normalized();
  info.unitId = kRootUnitId;
  info.flags = ParameterInfo::kCanAutomate;
  return kResultOk;
}

tresult PLUGIN_API Vst3Instance::getParamStringByValue(ParamID id, ParamValue value,
                                                       String128 string) {
  const Parameter* p = param_of(core_, id);
  if (!p || !string) return kInvalidArgument;
  // 128 is the length of String128.
  copy_utf16(reinterpret_cast<char16_t*>(string), 128,
             p->normalized_to_text(static_cast<float>(value), false));
  return kResultOk;
}

tresult PLUGIN_API Vst3Instance::getParamValueByString(ParamID id, TChar* string,
                                                       ParamValue& value) {
  const Parameter* p = param_of(core_, id);
  if (!p || !string || is_null(value)) return kInvalidArgument;
  const auto text = utf16_to_utf8(reinterpret_cast<const char16_t*>(string));
  // Text that is not valid UTF-16 is an invalid argument, while text the parameter cannot parse
  // gives kResultFalse.
  if (!text) return kInvalidArgument;
  const auto n = p->text_to_normalized(*text);
  if (!n) return kResultFalse;
  value = *n;
  return kResultOk;
}

ParamValue PLUGIN_API Vst3Instance::normalizedParamToPlain(ParamID id, ParamValue value) {
  Parameter* p = param_of(core_, id);
  if (!p) return 0.0;
  // Integer and Enum parameters share IntegerParameter's range. An unknown id maps to 0.
  if (p->kind() == ParameterKind::Float)
    return static_cast<RealParameter*>(p)->range().from_normalized(static_cast<float>(value));
  return static_cast<IntegerParameter*>(p)->range().from_normalized(static_cast<float>(value));
}

ParamValue PLUGIN_API Vst3Instance::plainParamToNormalized(ParamID id, ParamValue plain) {
  const Parameter* p = param_of(core_, id);
  return p ? p->plain_to_normalized(plain) : 0.0;
}

ParamValue PLUGIN_API Vst3Instance::getParamNormalized(ParamID id) {
  const Parameter* p = param_of(core_, id);
  return p ? p->unmodulated_normalized_value() : 0.0;
}

tresult PLUGIN_API Vst3Instance::setParamNormalized(ParamID id, ParamValue value) {
  Parameter* p = param_of(core_, id);
  if (!p) return kInvalidArgument;
  // This goes through the core, just as the process path and the editor writer do.
  core_.set_normalized(*p, static_cast<float>(value));
  return kResultOk;
}

tresult PLUGIN_API Vst3Instance::setComponentHandler(IComponentHandler* handler) {
  // Setting the same handler again is a no-op. The new handler gets its reference before the old
  // one is released, so passing the same object twice cannot free it.
  if (handler == handler_) return kResultOk;
  if (handler) handler->addRef();
  if (handler_) handler_->release();
  handler_ = handler;
  return kResultOk;
}

IPlugView* PLUGIN_API Vst3Instance::createView(FIDString name) {
  // A view exists only for the editor type and only when the core has an editor. The view writes
  // through `writer_`.
  if (name && std::strcmp(name, ViewType::kEditor) == 0 && core_.editor())
    return create_plug_view(*core_.editor(), writer_, static_cast<IEditController*>(this));
  return nullptr;
}

// ---------------------------------------------------------------- IAudioProcessor
tresult PLUGIN_API Vst3Instance::setBusArrangements(SpeakerArrangement* inputs, int32 num_ins,
                                                    SpeakerArrangement* outputs, int32 num_outs) {
  // Layouts are tried in description order, and the first match is selected. If nothing matches,
  // the current layout stays and the host gets kResultFalse.
  if (!inputs || !outputs || num_ins < 0 || num_outs < 0) return kInvalidArgument;
  const auto& layouts = core_.description().layouts;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (layout_matches(layouts[i], inputs, num_ins, outputs, num_outs)) {
      core_.select_layout(i);
      return kResultOk;
    }
  }
  return kResultFalse;
}

tresult PLUGIN_API Vst3Instance::getBusArrangement(BusDirection dir, int32 index,
                                                   SpeakerArrangement& arr) {
  if (is_null(arr)) return kInvalidArgument;
  const std::optional<LayoutPort> port = bus_of(core_.layout(), dir, index);
  if (!port) return kInvalidArgument;
  // The arrangement is built from the current layout's port, so it follows the layout chosen by
  // setBusArrangements.
  arr = arrangement_of(port->channels);
  return kResultOk;
}

tresult PLUGIN_API Vst3Instance::canProcessSampleSize(int32 size) {
  return size == kSample32 ? kResultOk : kResultFalse;
}

uint32 PLUGIN_API Vst3Instance::getLatencySamples() {
  return 0;
}

// The values are only stored here; setActive(true) hands them to the core. A block size of zero or
// less is stored as 0. The negated comparison also rejects a NaN rate.
tresult PLUGIN_API Vst3Instance::setupProcessing(ProcessSetup& setup) {
  if (is_null(setup)) return kInvalidArgument;
  if (setup.symbolicSampleSize != kSample32) return kResultFalse;
  if (!(setup.sampleRate > 0.0)) return kResultFalse;
  setup_sample_rate_ = static_cast<float>(setup.sampleRate);
  setup_max_frames_ =
      setup.maxSamplesPerBlock > 0 ? static_cast<uint32_t>(setup.maxSamplesPerBlock) : 0;
  return kResultOk;
}

tresult PLUGIN_API Vst3Instance::setProcessing(TBool) {
  return kResultOk;
}

namespace {

// The parameter changes of one VST3 process call, gathered from every queue and ordered by
// sample offset: each point is applied at its offset and cuts the block there.
class Vst3BlockEvents final : public BlockEvents {
 public:
  using Point = Vst3Instance::Point;

  // `points` is the instance's storage, reserved once; it never grows here.
  Vst3BlockEvents(InstanceCore& core, std::vector<Point>& points, IParameterChanges* changes,
                  const TransportInfo& transport)
      : BlockEvents(transport), core_(core), points_(points) {
    points_.clear();
    if (changes) collect(*changes);
  }

  // Every point at or before `pos` is applied, and the next point's offset ends the piece. Once
  // `pos` reaches `frames`, all remaining points are applied. Example: offsets 0, 64, 200 with
  // frames 128: pos 0 applies the first and returns 64, pos 64 applies the second and returns 128,
  // and pos 128 applies the third.
  uint32_t apply_due(uint32_t pos, uint32_t frames) override {
    while (next_ < points_.size() &&
           (static_cast<uint32_t>(points_[next_].offset) <= pos || pos >= frames)) {
      core_.set_normalized(*points_[next_].param, points_[next_].value);
      ++next_;
    }
    if (next_ < points_.size())
      return std::min(frames, static_cast<uint32_t>(points_[next_].offset));
    return frames;
  }

 private:
  // Points are gathered queue by queue. Unknown parameters and unreadable points are skipped, and
  // negative offsets are clamped to 0. `order` records the gathering order so that the sort keeps
  // it for equal offsets: a queue-0 point and a queue-1 point both at 10 stay in that order.
  void collect(IParameterChanges& changes) {
    const int32 queues = changes.getParameterCount();
    uint32_t order = 0;
    for (int32 q = 0; q < queues; ++q) {
      IParamValueQueue* queue = changes.getParameterData(q);
      if (!queue) continue;
      Parameter* p = param_of(core_, queue->getParameterId());
      if (!p) continue;
      const int32 count = queue->getPointCount();
      for (int32 i = 0; i < count; ++i) {
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(i, offset, value) != kResultOk) continue;
        if (points_.size() == points_.capacity()) {
          // When storage is full, the change takes effect before any audio of the block.
          core_.set_normalized(*p, static_cast<float>(value));  // no room: applied at once
          continue;
        }
        points_.push_back({std::max(offset, 0), order++, p, static_cast<float>(value)});
      }
    }
    std::sort(points_.begin(), points_.end(), [](const Point& a, const Point& b) {
      return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
  }

  InstanceCore& core_;
  std::vector<Point>& points_;
  std::size_t next_ = 0;
};

}  // namespace

tresult PLUGIN_API Vst3Instance::process(ProcessData& data) {
  if (is_null(data)) return kInvalidArgument;
  // Processing requires setActive(true) first.
  if (!core_.active()) return kNotInitialized;
  if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
  if (data.numSamples < 0) return kInvalidArgument;
  DenormalGuard denormals;

  const float sr = core_.sample_rate();
  TransportInfo transport;
  transport.sample_rate = sr;
  // Without a process context the transport keeps only the core's sample rate.
  if (data.processContext) transport = transport_from_vst3(*data.processContext, sr);
  // Parameter points are gathered before the ports are bound and before the pieces run.
  Vst3BlockEvents events(core_, points_, data.inputParameterChanges, transport);

  const auto frames = static_cast<uint32_t>(data.numSamples);
  auto count = [](int32 n) { return static_cast<uint32_t>(std::max(n, 0)); };
  core_.bind_ports(data.inputs, count(data.numInputs), data.outputs, count(data.numOutputs), frames,
                   port_of);
  if (data.outputs && data.numOutputs > 0 && data.inputs && data.numInputs > 0)
    data.outputs[0].silenceFlags = data.inputs[0].silenceFlags;
  // Normal, Tail and KeepAlive all map to kResultOk; only Error maps to kResultFalse.
  return core_.run_pieces(events, frames) == ProcessResult::Error ? kResultFalse : kResultOk;
}

uint32 PLUGIN_API Vst3Instance::getTailSamples() {
  return kNoTail;
}

// ---------------------------------------------------------------- IMidiMapping
tresult PLUGIN_API Vst3Instance::getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID&) {
  return kResultFalse;
}

// ---------------------------------------------------------------- INoteExpressionController
int32 PLUGIN_API Vst3Instance::getNoteExpressionCount(int32, int16) {
  return 0;
}
tresult PLUGIN_API Vst3Instance::getNoteExpressionInfo(int32, int16, int32,
                                                       NoteExpressionTypeInfo&) {
  return kInvalidArgument;
}
tresult PLUGIN_API Vst3Instance::getNoteExpressionStringByValue(int32, int16, NoteExpressionTypeID,
                                                                NoteExpressionValue, String128) {
  return kResultFalse;
}
tresult PLUGIN_API Vst3Instance::getNoteExpressionValueByString(int32, int16, NoteExpressionTypeID,
                                                                const TChar*,
                                                                NoteExpressionValue&) {
  return kResultFalse;
}

// ---------------------------------------------------------------- IProcessContextRequirements
uint32 PLUGIN_API Vst3Instance::getProcessContextRequirements() {
  using R = IProcessContextRequirements;
  // The host is asked for musical position, bar position, cycle, tempo, time signature and
  // transport state.
  return R::kNeedProjectTimeMusic | R::kNeedBarPositionMusic | R::kNeedCycleMusic | R::kNeedTempo |
         R::kNeedTimeSignature | R::kNeedTransportState;
}

// ---------------------------------------------------------------- IUnitInfo: one root unit
int32 PLUGIN_API Vst3Instance::getUnitCount() {
  return 1;
}

// A single unit exists, the root, and it has no program list.
tresult PLUGIN_API Vst3Instance::getUnitInfo(int32 index, UnitInfo& info) {
  if (index != 0 || is_null(info)) return kInvalidArgument;
  std::memset(&info, 0, sizeof info);
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  copy_utf16(reinterpret_cast<char16_t*>(info.name), std::size(info.name), "Root");
  info.programListId = kNoProgramListId;
  return kResultOk;
}

int32 PLUGIN_API Vst3Instance::getProgramListCount() {
  return 0;
}
tresult PLUGIN_API Vst3Instance::getProgramListInfo(int32, ProgramListInfo&) {
  return kInvalidArgument;
}
tresult PLUGIN_API Vst3Instance::getProgramName(ProgramListID, int32, String128) {
  return kInvalidArgument;
}
tresult PLUGIN_API Vst3Instance::getProgramInfo(ProgramListID, int32, Steinberg::Vst::CString,
                                                String128) {
  return kInvalidArgument;
}
tresult PLUGIN_API Vst3Instance::hasProgramPitchNames(ProgramListID, int32) {
  return kResultFalse;
}
tresult PLUGIN_API Vst3Instance::getProgramPitchName(ProgramListID, int32, int16, String128) {
  return kResultFalse;
}
UnitID PLUGIN_API Vst3Instance::getSelectedUnit() {
  return kRootUnitId;
}
tresult PLUGIN_API Vst3Instance::selectUnit(UnitID id) {
  return id == kRootUnitId ? kResultOk : kInvalidArgument;
}
// Every bus belongs to the root unit.
tresult PLUGIN_API Vst3Instance::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID& unit) {
  if (is_null(unit)) return kInvalidArgument;
  unit = kRootUnitId;
  return kResultOk;
}
tresult PLUGIN_API Vst3Instance::setUnitProgramData(int32, int32, IBStream*) {
  return kResultFalse;
}

// ---------------------------------------------------------------- the editor's writer
void Vst3ParamWriter::begin_gesture(Parameter& p) {
  // Nothing is sent while the host has not set a component handler.
  if (auto* h = instance_.component_handler()) h->beginEdit(p.hash());
}

// The value reported to the host is read back from the parameter after the core has set it, rather
// than the `normalized` argument.
void Vst3ParamWriter::write_normalized(Parameter& p, float normalized) {
  instance_.core().set_normalized(p, normalized);
  if (auto* h = instance_.component_handler())
    h->performEdit(p.hash(), p.unmodulated_normalized_value());
}

void Vst3ParamWriter::end_gesture(Parameter& p) {
  if (auto* h = instance_.component_handler()) h->endEdit(p.hash());
}

}  // namespace tw::framework::vst3

// One VST3 plug-in instance: a single object that is its own component, edit controller and
// audio processor, over the shared instance core.
#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstnoteexpression.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <vector>

#include "framework/param_writer.h"
#include "framework/plugin.h"
#include "framework/vst3/com.h"
#include "framework/wrapper_common.h"

namespace tw::framework::vst3 {

// Declared ahead so that Vst3ParamWriter, which is defined first, can hold a reference to the
// instance that owns it.
class Vst3Instance;

// The editor's parameter writer for VST3: the value changes at once and the host's component
// handler hears beginEdit / performEdit / endEdit on the calling (UI) thread.
class Vst3ParamWriter final : public ParameterWriter {
 public:
  // The writer keeps only a reference and no count of its own, so it must not outlive the
  // instance. As the instance's member writer_, it is built from *this and ends with it.
  explicit Vst3ParamWriter(Vst3Instance& instance) : instance_(instance) {}
  // VST3 hosts expect performEdit for a parameter only between beginEdit and endEdit for the same
  // id. Callers must therefore open a gesture with begin_gesture, write inside it, and close it
  // with end_gesture, in that order.
  void begin_gesture(Parameter& p) override;
  void write_normalized(Parameter& p, float normalized) override;
  void end_gesture(Parameter& p) override;

 private:
  // It binds during the owning instance's own construction, so until that finishes only the
  // reference itself may be stored, never used.
  Vst3Instance& instance_;
};

// The transport of a VST3 process context, as far as its valid flags reach.
TransportInfo transport_from_vst3(const Steinberg::Vst::ProcessContext& c, float sample_rate);

// One object carries seven interface bases that share a single refs_. queryInterface must return
// the base subobject pointer that matches each iid, because the same object seen as IComponent and
// as IEditController sits at different addresses.
class Vst3Instance final : public Steinberg::Vst::IComponent,
                           public Steinberg::Vst::IEditController,
                           public Steinberg::Vst::IAudioProcessor,
                           public Steinberg::Vst::IMidiMapping,
                           public Steinberg::Vst::INoteExpressionController,
                           public Steinberg::Vst::IProcessContextRequirements,
                           public Steinberg::Vst::IUnitInfo {
 public:
  // The destructor is private, so an instance can only live on the heap and end through release.
  explicit Vst3Instance(const PluginDescription& description);

  InstanceCore& core() { return core_; }
  // Null until the host calls setComponentHandler. Every edit report must check it first, because
  // a host may open the editor or change values before it supplies a handler.
  Steinberg::Vst::IComponentHandler* component_handler() { return handler_; }
  ParameterWriter& writer() { return writer_; }

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  // Once the shared count reaches zero here, the whole object goes, together with every interface
  // it serves.
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginBase (shared by the component and the controller)
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID class_id) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                          Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type,
                                           Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                           Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& in_info,
                                               Steinberg::Vst::RoutingInfo& out_info) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type,
                                            Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index,
                                            Steinberg::TBool state) override;
  // In VST3 a host calls setupProcessing before setActive(true), and calls setProcessing only
  // while the component is active. Settings recorded from setupProcessing are therefore in place
  // by the time activation happens.
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  // Also IEditController::setState / getState: the same document serves both.
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // IEditController
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 index,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue value,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& value) override;
  // VST3 normalized values lie in [0, 1]. The plain value is the same setting in the parameter's
  // own range, for example in seconds or decibels.
  Steinberg::Vst::ParamValue PLUGIN_API
  normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::Vst::ParamValue PLUGIN_API
  plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plain) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API
  setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  // VST3 hosts ask for the editor view by the name "editor". In the IPlugView protocol, the
  // returned view's reference belongs to the caller, and null means no view of that name.
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 num_ins,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 num_outs) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir,
                                                  Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  // VST3 hosts ask this with kSample32 or kSample64, once for each sample size they could use in
  // process.
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 size) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  // The setup gives the sample rate as a double and the block size as an int32. The fields that
  // keep them, setup_sample_rate_ and setup_max_frames_, are a float and a uint32.
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  // Runs on the host's audio thread, so it must not allocate. This is why points_ has its room
  // reserved ahead of time.
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // IMidiMapping
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 bus,
                                                            Steinberg::int16 channel,
                                                            Steinberg::Vst::CtrlNumber number,
                                                            Steinberg::Vst::ParamID& id) override;

  // INoteExpressionController
  Steinberg::int32 PLUGIN_API getNoteExpressionCount(Steinberg::int32 bus,
                                                     Steinberg::int16 channel) override;
  Steinberg::tresult PLUGIN_API
  getNoteExpressionInfo(Steinberg::int32 bus, Steinberg::int16 channel, Steinberg::int32 index,
                        Steinberg::Vst::NoteExpressionTypeInfo& info) override;
  Steinberg::tresult PLUGIN_API getNoteExpressionStringByValue(
      Steinberg::int32 bus, Steinberg::int16 channel, Steinberg::Vst::NoteExpressionTypeID id,
      Steinberg::Vst::NoteExpressionValue value, Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getNoteExpressionValueByString(
      Steinberg::int32 bus, Steinberg::int16 channel, Steinberg::Vst::NoteExpressionTypeID id,
      const Steinberg::Vst::TChar* string, Steinberg::Vst::NoteExpressionValue& value) override;

  // IProcessContextRequirements
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  // IUnitInfo
  Steinberg::int32 PLUGIN_API getUnitCount() override;
  Steinberg::tresult PLUGIN_API getUnitInfo(Steinberg::int32 index,
                                            Steinberg::Vst::UnitInfo& info) override;
  Steinberg::int32 PLUGIN_API getProgramListCount() override;
  Steinberg::tresult PLUGIN_API getProgramListInfo(Steinberg::int32 index,
                                                   Steinberg::Vst::ProgramListInfo& info) override;
  Steinberg::tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID list,
                                               Steinberg::int32 program,
                                               Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID list,
                                               Steinberg::int32 program,
                                               Steinberg::Vst::CString attribute,
                                               Steinberg::Vst::String128 value) override;
  Steinberg::tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID list,
                                                     Steinberg::int32 program) override;
  Steinberg::tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID list,
                                                    Steinberg::int32 program,
                                                    Steinberg::int16 pitch,
                                                    Steinberg::Vst::String128 name) override;
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
  Steinberg::tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID id) override;
  Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type,
                                             Steinberg::Vst::BusDirection dir, Steinberg::int32 bus,
                                             Steinberg::int32 channel,
                                             Steinberg::Vst::UnitID& unit) override;
  Steinberg::tresult PLUGIN_API setUnitProgramData(Steinberg::int32 list_or_unit,
                                                   Steinberg::int32 program,
                                                   Steinberg::IBStream* data) override;

  // One parameter change of a block: its offset, its place among the host's points, the value.
  struct Point {
    // The sample position within the block at which the change applies, as an int32 like the
    // offsets in the host's parameter queues.
    int32_t offset;
    // Points from several parameters' queues sit in one vector, so offset alone cannot restore the
    // host's sequence among points at the same sample. This counter can.
    uint32_t order;
    // Not owned by the point, so it must stay valid for as long as the block's points are in use.
    Parameter* param;
    // A float, whereas the host's queues carry double ParamValue, so the value is narrowed when it
    // is stored here.
    float value;
  };

 private:
  // Private, so no caller can delete the instance through an interface pointer. Ending it is left
  // to release.
  ~Vst3Instance();

  // The single count for all seven interfaces. An addRef through any one of them keeps the whole
  // object alive.
  RefCount refs_;
  // Declared before writer_, and members are built in declaration order, so core_ already exists
  // when writer_ is made.
  InstanceCore core_;
  // Made from *this while the instance is still under construction. This works because the
  // writer's constructor only stores the reference.
  Vst3ParamWriter writer_{*this};
  Steinberg::Vst::IComponentHandler* handler_ = nullptr;
  // Gives a defined rate before setupProcessing has supplied the real one.
  float setup_sample_rate_ = 44100.0f;
  // Zero until setupProcessing sets it, so any sizing that depends on it has nothing to go on
  // before then.
  uint32_t setup_max_frames_ = 0;
  // clear() on a std::vector keeps its capacity. As long as a block's points stay within the
  // reserved count, push_back never allocates.
  std::vector<Point> points_;  // capacity reserved at construction; never grows on the audio thread
};

}  // namespace tw::framework::vst3

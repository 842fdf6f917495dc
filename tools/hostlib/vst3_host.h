// A VST3 host for tests, benchmarks and the demo: the module's factory, one instance with its
// three main interfaces, a memory IBStream, parameter changes, a recording component handler,
// and a processor that owns the buses' buffers and the process context of one block.
#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostlib/module_loader.h"

namespace tw::host {

// queryInterface of a host object that offers FUnknown and one interface, `own`.
template <class I>
Steinberg::tresult answer_query(I* self, const Steinberg::TUID iid, const Steinberg::TUID own,
                                void** obj) {
  if (!obj) return Steinberg::kInvalidArgument;
  if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown_iid) ||
      Steinberg::FUnknownPrivate::iidEqual(iid, own)) {
    self->addRef();
    *obj = self;
    return Steinberg::kResultOk;
  }
  *obj = nullptr;
  return Steinberg::kNoInterface;
}

// Reference counting for host objects that live on the stack or in a member: counted, never
// deleted by release().
#define TW_HOST_REFCOUNT                            \
  Steinberg::uint32 PLUGIN_API addRef() override {  \
    return ++refs;                                  \
  }                                                 \
  Steinberg::uint32 PLUGIN_API release() override { \
    return --refs;                                  \
  }                                                 \
  std::atomic<Steinberg::uint32> refs{1};

class Vst3MemoryStream final : public Steinberg::IBStream {
 public:
  Vst3MemoryStream() = default;
  explicit Vst3MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  TW_HOST_REFCOUNT
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 n,
                                     Steinberg::int32* got) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 n,
                                      Steinberg::int32* written) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                     Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  std::vector<uint8_t> data;
  Steinberg::int64 pos = 0;
  // Fault injection: a write takes at most this many bytes; writes fail; reads return at most.
  Steinberg::int32 write_limit = INT32_MAX;
  bool fail_writes = false;
  Steinberg::int32 read_limit = INT32_MAX;
  bool fail_tell = false;
};

class Vst3ParamQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  explicit Vst3ParamQueue(Steinberg::Vst::ParamID id) : id_(id) {}
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  TW_HOST_REFCOUNT
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
  Steinberg::int32 PLUGIN_API getPointCount() override {
    return static_cast<Steinberg::int32>(points_.size());
  }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;
  void clear() { points_.clear(); }

 private:
  Steinberg::Vst::ParamID id_;
  std::vector<std::pair<Steinberg::int32, double>> points_;
};

class Vst3ParamChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  TW_HOST_REFCOUNT
  Steinberg::int32 PLUGIN_API getParameterCount() override {
    return static_cast<Steinberg::int32>(queues_.size());
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;
  void add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);
  void clear() { queues_.clear(); }
  // Keeps the queues (and their storage) but empties them.
  void clear_points() {
    for (auto& q : queues_) q->clear();
  }

 private:
  std::vector<std::unique_ptr<Vst3ParamQueue>> queues_;
};

// Records what the plug-in tells the host through IComponentHandler.
class Vst3ComponentHandler final : public Steinberg::Vst::IComponentHandler {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  TW_HOST_REFCOUNT
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  struct Edit {
    char kind;  // 'b' begin, 'p' perform, 'e' end
    Steinberg::Vst::ParamID id;
    double value;
  };
  std::vector<Edit> edits;
};

class Vst3Module {
 public:
  explicit Vst3Module(const std::string& bundle_or_binary);
  ~Vst3Module();
  bool ok() const { return factory_ != nullptr; }
  const std::string& error() const { return error_; }
  // The module's factory (one reference held by this object).
  Steinberg::IPluginFactory* factory() const { return factory_; }
  // A fresh factory from GetPluginFactory (the caller releases it).
  Steinberg::IPluginFactory* new_factory() const;

 private:
  LoadedModule module_;
  Steinberg::IPluginFactory* factory_ = nullptr;
  bool (*exit_)() = nullptr;
  std::string error_;
};

// One instance: IComponent, IAudioProcessor and IEditController, initialised. The controller is
// the component itself when it offers one; otherwise it is made from the component's controller
// class and the two are connected through IConnectionPoint, as hosts do.
class Vst3Plugin {
 public:
  // `context` goes to initialize (a host application, or none).
  Vst3Plugin(Steinberg::IPluginFactory* factory, const Steinberg::TUID class_id,
             Steinberg::FUnknown* context = nullptr);
  ~Vst3Plugin();
  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  bool ok() const { return component && processor && controller; }
  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IAudioProcessor* processor = nullptr;
  Steinberg::Vst::IEditController* controller = nullptr;
  Vst3ComponentHandler handler;

  // setupProcessing + setActive(true) + setProcessing(true).
  bool activate(double sample_rate, Steinberg::int32 max_frames);
  void deactivate();
  std::optional<std::vector<uint8_t>> save();
  bool load(const std::vector<uint8_t>& bytes);
  std::string value_text(Steinberg::Vst::ParamID id, double normalized);

 private:
  // The controller and connection points of a component and controller apart.
  void connect_separate_controller(Steinberg::IPluginFactory* factory,
                                   Steinberg::FUnknown* context);
  bool separate_controller_ = false;
  Steinberg::Vst::IConnectionPoint* component_point_ = nullptr;
  Steinberg::Vst::IConnectionPoint* controller_point_ = nullptr;
  bool active_ = false;
};

// The buffers of the main input, `aux_buses` side-chain inputs and the main output.
class Vst3Processor {
 public:
  Vst3Processor(Steinberg::int32 channels, Steinberg::int32 aux_buses, Steinberg::int32 max_frames);

  std::vector<std::vector<float>>& input(std::size_t bus) { return in_[bus]; }
  std::vector<std::vector<float>>& output() { return out_; }
  Vst3ParamChanges changes;
  Vst3ParamChanges out_changes;
  std::optional<Steinberg::Vst::ProcessContext> context;
  // The channel count reported per input bus (0 with null buffers: a bus the host left empty).
  std::vector<Steinberg::int32> input_channel_counts;

  Steinberg::tresult run(Steinberg::Vst::IAudioProcessor* processor, Steinberg::int32 frames,
                         bool in_place = false);

 private:
  Steinberg::int32 channels_;
  std::vector<std::vector<std::vector<float>>> in_;
  std::vector<std::vector<float>> out_;
  std::vector<std::vector<float*>> in_ptrs_;
  std::vector<float*> out_ptrs_;
  std::vector<Steinberg::Vst::AudioBusBuffers> in_bufs_;
  Steinberg::Vst::AudioBusBuffers out_buf_;
};

// A process context at `beats` with the tempo and 4/4, project time, bar position and tempo valid.
Steinberg::Vst::ProcessContext make_vst3_context(double beats, double tempo, double sample_rate,
                                                 bool playing);

// UTF-16 (VST3 String128 and friends) to UTF-8, for ASCII checks in tests.
std::string to_utf8(const Steinberg::Vst::TChar* s);
std::u16string to_utf16(const std::string& s);

}  // namespace tw::host

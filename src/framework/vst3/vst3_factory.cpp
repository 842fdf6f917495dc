// The VST3 factory object and createInstance.
#include "framework/vst3/vst3_factory.h"

#include <atomic>
#include <cstring>

#include "framework/logging.h"
#include "framework/vst3/com.h"
#include "framework/vst3/vst3_instance.h"
#include "framework/vst3/vst3_records.h"

namespace tw::framework::vst3 {

using namespace Steinberg;

namespace {

// The factory hands out the one plug-in class described by the PluginDescription. It holds only a
// reference to that description, so the description must outlive the factory.
class Factory final : public IPluginFactory3 {
 public:
  explicit Factory(const PluginDescription& d) : description_(d) {}

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (!obj) return kInvalidArgument;
    // IPluginFactory3 derives from the earlier factory interfaces, so one pointer answers all four
    // ids.
    if (iid_equal(iid, FUnknown_iid) || iid_equal(iid, IPluginFactory_iid) ||
        iid_equal(iid, IPluginFactory2_iid) || iid_equal(iid, IPluginFactory3_iid)) {
      addRef();
      *obj = static_cast<IPluginFactory3*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return refs_.add(); }
  // The destructor is private, so the last release() is the only way the object is deleted.
  uint32 PLUGIN_API release() override { return refs_.release([this] { delete this; }); }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    return fill_factory_info(description_.identity, info);
  }
  int32 PLUGIN_API countClasses() override { return 1; }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
    return fill_class_info(description_.identity, index, info);
  }
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
    return create_instance(description_, cid, iid, obj);
  }
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
    return fill_class_info2(description_.identity, index, info);
  }
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
    return fill_class_info_unicode(description_.identity, index, info);
  }
  // The host context is accepted and not kept.
  tresult PLUGIN_API setHostContext(FUnknown*) override { return kResultOk; }

 private:
  ~Factory() = default;
  const PluginDescription& description_;
  RefCount refs_;
};

}  // namespace

IPluginFactory* new_factory(const PluginDescription& description) {
  return new Factory(description);
}

// The class id is compared as the raw bytes of a TUID, and it is checked before the interface id.
// An unknown class leaves `obj` untouched.
tresult create_instance(const PluginDescription& description, FIDString cid, FIDString iid,
                        void** obj) {
  if (!cid || !obj) return kInvalidArgument;
  TUID ours;
  class_id_tuid(description.identity, ours);
  if (std::memcmp(cid, ours, sizeof ours) != 0) return kInvalidArgument;
  if (!iid) {
    *obj = nullptr;
    return kInvalidArgument;
  }
  // Reference counting: the new instance holds 1. A successful queryInterface raises it to 2, and
  // the release below leaves 1 for the host. If queryInterface fails, the count drops to 0 and the
  // instance is deleted.
  auto* instance = new Vst3Instance(description);  // one reference, ours
  const tresult r = instance->queryInterface(iid, obj);
  instance->release();  // the host keeps the reference queryInterface added, if any
  if (r != kResultOk) *obj = nullptr;
  return r;
}

// Runs module_startup and always reports success. module_exit does nothing and also reports
// success.
bool module_entry() {
  module_startup();
  return true;
}

bool module_exit() {
  return true;
}

}  // namespace tw::framework::vst3

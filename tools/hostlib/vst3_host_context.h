// The host context a VST3 plug-in receives in initialize: IHostApplication, which names the
// host and makes the IMessage and IAttributeList objects that a component, its controller and
// its view send each other through IConnectionPoint.
#pragma once

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "hostlib/vst3_host.h"

namespace tw::host {

class Vst3HostApplication final : public Steinberg::Vst::IHostApplication {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  TW_HOST_REFCOUNT
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  // Makes an IMessage or an IAttributeList (cid and iid both name the interface); the caller
  // holds the one reference.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                               void** obj) override;
};

}  // namespace tw::host

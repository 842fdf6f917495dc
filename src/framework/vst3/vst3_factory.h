// The VST3 plug-in factory (IPluginFactory, 2 and 3) of one plug-in class.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include "framework/plugin.h"

namespace tw::framework::vst3 {

// A new factory object with one reference that belongs to the caller (GetPluginFactory).
Steinberg::IPluginFactory* new_factory(const PluginDescription& description);

// createInstance: the class id in this platform's TUID layout; nine interface ids; an instance
// that offers none of them is destroyed again.
Steinberg::tresult create_instance(const PluginDescription& description, Steinberg::FIDString cid,
                                   Steinberg::FIDString iid, void** obj);

bool module_entry();
bool module_exit();

}  // namespace tw::framework::vst3

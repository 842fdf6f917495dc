// The plug-in's parameter set: "Input Gain", "Length", "Scale", "Timing" and the editor state.
#pragma once

#include <memory>
#include <vector>

#include "framework/editor_state.h"
#include "framework/params.h"

namespace tw::core {

enum class SyncTiming : int32_t { Beat = 0, Bar = 1 };

struct ScopeParams {
  ScopeParams();

  std::shared_ptr<framework::EditorState> editor_state;
  framework::RealParameter free_gain;
  framework::RealParameter scrollspeed;
  framework::IntegerParameter scaling;
  framework::ChoiceParameter sync_timing;
};

std::shared_ptr<ScopeParams> new_scope_params();

// "free_gain", "scrollspeed", "scaling", "Sync Timing": the order is the index hosts see.
std::vector<framework::ParamEntry> parameter_list(ScopeParams& params);

}  // namespace tw::core

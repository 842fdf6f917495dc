// Module entry: binds the scope plug-in to the framework and exports the entry points.
// (The CLAP and VST3 entry points are added with the wrappers.)
#include "core/plugin_identity.h"

// The sound plugins between their start and their end.
#pragma once

#include "frontend/audio/device_mixer.h"
#include "frontend/audio/dsp.h"
#include "frontend/registry.h"

namespace frontend {

// The platform's, less those that failed to start.
extern std::vector<DspPlugin> usable_dsp_plugins;
extern std::vector<MixerPlugin> usable_mixer_plugins;

/// Starts `plugins` and registers their options. Returns those that work, and warns when none of that `kind` does.
template <typename Plugin>
std::vector<Plugin> plugin_manager_init_plugins(const char* kind, std::span<const Plugin> plugins,
                                                OptionRegistry& registry) {
    std::vector<Plugin> usable;
    for (const Plugin& plugin : plugins) {
        if (rc_register(registry, plugin.options) && (!plugin.init || plugin.init()))
            usable.push_back(plugin);
        else
            rc_unregister(registry, plugin.options);
    }
    if (usable.empty()) std::fprintf(stderr, "warning: no %s plugins available\n", kind);
    return usable;
}

template <typename Plugin>
void plugin_manager_exit_plugins(const std::vector<Plugin>& usable, OptionRegistry& registry) {
    for (const Plugin& plugin : usable) {
        rc_unregister(registry, plugin.options);
        if (plugin.exit) plugin.exit();
    }
}

} // namespace frontend

// The choice among compiled-in plugins of one kind.
#pragma once

#include "frontend/columns.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace frontend {

struct OptionRecord;

/// A plugin that answers a `Request` with an `Instance`. A manager would keep its plugins in a table that grows 512 at
/// a time, and refuse with a message one whose kind is not its own; here the kind is the record's type, so that the
/// compiler refuses such a plugin, and each kind's plugins are a list of their own.
template <typename Instance, typename Request> struct PluginRecord {
    const char* name = nullptr;
    const char* description = nullptr;
    std::optional<Instance> (*create_instance)(const Request&) = nullptr;
    int priority = 0; ///< higher is tried first
    std::span<const OptionRecord> options;
    bool (*init)() = nullptr; ///< a plugin for which it fails is not used
    void (*exit)() = nullptr;
};

/// The first instance that a plugin creates. With a name, only the plugin of that name is tried.
template <typename Instance, typename Request>
std::optional<Instance> plugin_manager_create_instance(const char* kind,
                                                       std::span<const PluginRecord<Instance, Request>> plugins,
                                                       std::string_view name, const Request& request) {
    std::vector ordered(plugins.begin(), plugins.end());
    std::ranges::stable_sort(ordered, [](const auto& a, const auto& b) { return a.priority > b.priority; });
    for (const auto& plugin : ordered) {
        if (!name.empty() && name != plugin.name) continue;
        if (auto instance = plugin.create_instance(request)) {
            if (name.empty()) std::fprintf(stderr, "info: %s: using %s plugin\n", kind, plugin.name);
            return instance;
        }
    }
    return std::nullopt;
}

void plugin_manager_list_plugins(const auto& plugins, std::FILE* file) {
    for (const auto& plugin : plugins) fprint_columns(file, plugin.name, plugin.description);
}

} // namespace frontend

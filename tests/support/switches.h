// Sets a running machine's switches, as the user does in the menus.
#pragma once

#include "input/port_list.h"

#include <gtest/gtest.h>

inline void set_switch(std::string_view name, u16 value) {
    for (InputPort& entry : input_ports()) {
        if (!entry.name || entry.name != name) continue;
        entry.default_value = value;
        return;
    }
    ADD_FAILURE() << "no switch is called " << name;
}

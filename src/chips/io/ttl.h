// Four parts of the 74 series, for machines that are wired from them. Instance numbers wrap around, except that a
// `_config` ignores one that does not exist. Callbacks read the outputs themselves.
#pragma once

#include "base/types.h"

/// Setting an input of these chips changes nothing until `_update`, which calls this if an output has changed, and
/// always the first time. Every input starts high.
struct TtlInterface {
    void (*output_cb)() = nullptr;
};

// Twelve 7474 D flip-flops. Clear and preset are active low.

using TTL7474Interface = TtlInterface;
void TTL7474_config(int which, const TTL7474Interface& interface = {});
void TTL7474_clear_w(int which, bool level);
void TTL7474_preset_w(int which, bool level);
void TTL7474_clock_w(int which, bool level);
void TTL7474_d_w(int which, bool level);
void TTL7474_update(int which);
bool TTL7474_output_r(int which);
bool TTL7474_output_comp_r(int which);

// Four 74153 dual 4-to-1 multiplexers. The enables are active low.

using TTL74153Interface = TtlInterface;
void TTL74153_config(int which, const TTL74153Interface& interface = {});
void TTL74153_a_w(int which, bool level);
void TTL74153_b_w(int which, bool level);
void TTL74153_input_line_w(int which, int section, int line, bool level);
void TTL74153_enable_w(int which, int section, bool level);
void TTL74153_update(int which);
bool TTL74153_output_r(int which, int section);

// Four 74148 8-to-3 priority encoders. Every pin is active low.

using TTL74148Interface = TtlInterface;
void TTL74148_config(int which, const TTL74148Interface& interface = {});
void TTL74148_input_line_w(int which, int line, bool level);
void TTL74148_enable_input_w(int which, bool level);
void TTL74148_update(int which);
int TTL74148_output_r(int which);
bool TTL74148_output_valid_r(int which);
bool TTL74148_enable_output_r(int which);

// Four 74123 retriggerable one-shots, which follow their inputs at once. Inputs and output start high.

struct TTL74123Interface {
    double res = 0; ///< in ohms
    double cap = 0; ///< in farads
    void (*output_changed_cb)() = nullptr;
};

void TTL74123_config(int which, const TTL74123Interface& interface);
void TTL74123_unconfig();
// A pulse of 0.68 RC starts when these come to be high, low and high, and ends early when one of them leaves.
void TTL74123_trigger_w(int which, bool level);
void TTL74123_trigger_comp_w(int which, bool level);
void TTL74123_reset_comp_w(int which, bool level);
bool TTL74123_output_r(int which);
inline bool TTL74123_output_comp_r(int which) { return !TTL74123_output_r(which); }

// Keeps keys, switches, coin counters and mixer levels from one run to the next.
#pragma once

/// Applies the stored settings and computes the ports once. Follows input_port_allocate. True when the system has a
/// settings file, which is to say that it has run before.
bool load_input_port_settings();

void save_input_port_settings();

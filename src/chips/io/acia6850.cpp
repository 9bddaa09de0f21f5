// The MC6850 ACIA connector.
#include "chips/io/acia6850.h"

#include <array>

namespace {

struct {
    std::array<const Acia6850Interface*, MAX_ACIA6850> interfaces{};
} acias;

// Null means either an index outside 0 to 3 or an instance not configured, so callers need one
// test.
const Acia6850Interface* interface_of(int which) {
    return which >= 0 && which < MAX_ACIA6850 ? acias.interfaces[which] : nullptr;
}

} // namespace

void acia6850_config(int which, const Acia6850Interface* interface) {
    if (which >= 0 && which < MAX_ACIA6850) acias.interfaces[which] = interface;
}

// Until the next acia6850_config, reads give 0 and writes are dropped.
void acia6850_unconfig() { acias = {}; }

void acia6850_reset() {}

u8 acia6850_read(int which, Offset offset) {
    const Acia6850Interface* acia = interface_of(which);
    if (!acia) return 0;
    // The offset is not masked, so a map that mirrors the two registers must reduce it first.
    if (offset == 0 && acia->status_r) return acia->status_r();
    if (offset == 1 && acia->receive_r) return acia->receive_r();
    return 0;
}

void acia6850_write(int which, Offset offset, u8 data) {
    const Acia6850Interface* acia = interface_of(which);
    if (!acia) return;
    // An offset of 2, say, matches neither test, and the write is dropped.
    if (offset == 0 && acia->control_w) acia->control_w(data);
    if (offset == 1 && acia->transmit_w) acia->transmit_w(data);
}

// The interrupt daisy chain of the Z80 family.
#include "cpu/z80/daisy_chain.h"

#include <algorithm>

namespace z80 {
namespace {

constexpr int IDLE_BUS = 0xFF;

// Numbers outside the chain give an entry whose callbacks are all null, so callers need only test
// the callback.
Z80DaisyChainEntry device_at(const DaisyChain& chain, int number) {
    return chain.holds(number) ? chain.devices[number] : Z80DaisyChainEntry{};
}

} // namespace

void DaisyChain::attach(Z80DaisyChain list) {
    for (const Z80DaisyChainEntry& device : list.first(std::min(list.size(), devices.size()))) {
        // Counting starts at `irq_max`, so the four slots suffice only if the chain was empty.
        devices[irq_max++] = device;
        if (device.reset) {
            device.reset(device.param);
        }
    }
}

bool DaisyChain::report(int vector) {
    const int reporter = vector >> 8;
    const u8 state = static_cast<u8>(vector);
    // Repeating a state returns false even while that device's request is still pending.
    if (reporter < 0 || reporter >= MAX_DEVICES || int_state[reporter] == state) {
        return false;
    }
    int_state[reporter] = state;

    // A device in service masks every request before it in the list; of the requests after it, the last wins.
    request_irq = service_irq = NO_DEVICE;
    // With states request, in service, request for devices 0 to 2, this ends with `service_irq` 1
    // and `request_irq` 2.
    for (s8 device = 0; holds(device); ++device) {
        if (int_state[device] & Z80_INT_IN_SERVICE) {
            request_irq = NO_DEVICE;
            service_irq = device;
        }
        if (int_state[device] & Z80_INT_REQUEST) {
            request_irq = device;
        }
    }
    return requesting();
}

int DaisyChain::acknowledge() {
    const Z80DaisyChainEntry device = device_at(*this, request_irq);
    const int vector = device.acknowledge ? device.acknowledge(device.param) : IDLE_BUS;
    // `int_state` keeps its request bit, so the next changed report finds the request again unless
    // the device has cleared it.
    request_irq = NO_DEVICE;
    return vector;
}

void DaisyChain::notify_reti(int number) const {
    const Z80DaisyChainEntry device = device_at(*this, number);
    if (device.reti_notify) {
        device.reti_notify(device.param);
    }
}

} // namespace z80

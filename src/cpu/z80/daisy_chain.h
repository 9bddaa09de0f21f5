// The interrupt daisy chain of the Z80 family: which peripheral is asking for service, and which is being served.
#pragma once

#include "base/types.h"

#include <array>
#include <span>

/// The bits of a device's interrupt state.
constexpr int Z80_INT_REQUEST = 0x01;
constexpr int Z80_INT_IN_SERVICE = 0x02;

/// A device reports a new state by asserting line 0 with this as the vector. `device` is its place in the chain.
constexpr int z80_daisy_vector(int device, int state) { return device << 8 | state; }

struct Z80DaisyChainEntry {
    void (*reset)(int param) = nullptr;
    /// Returns the vector that the device puts on the bus.
    int (*acknowledge)(int param) = nullptr;
    /// Tells the device in service that RETI has ended its handler.
    void (*reti_notify)(int param) = nullptr;
    int param = 0;
};

/// What the reset parameter of a Z80 or a Z180 points to: `constexpr Z80DaisyChain chain = entries;` and then
/// `.reset_param = &chain`. Only the first four devices count, and the last of them has the highest priority.
using Z80DaisyChain = std::span<const Z80DaisyChainEntry>;

namespace z80 {

struct DaisyChain {
    static constexpr int MAX_DEVICES = 4;
    static constexpr s8 NO_DEVICE = -1;

    u8 irq_max = 0; ///< the number of devices
    s8 request_irq = NO_DEVICE;
    s8 service_irq = NO_DEVICE;
    std::array<u8, MAX_DEVICES> int_state{};
    std::array<Z80DaisyChainEntry, MAX_DEVICES> devices{};

    bool present() const { return irq_max > 0; }
    /// The numbers in here may come from a loaded state, so every use asks this first.
    bool holds(int device) const { return device >= 0 && device < irq_max && device < MAX_DEVICES; }
    bool requesting() const { return request_irq >= 0; }

    /// Adds the devices to an empty chain, and resets each.
    void attach(Z80DaisyChain list);
    /// Takes in a `z80_daisy_vector`. True if that changed something and left a device requesting.
    bool report(int vector);
    /// Fetches the vector of the requesting device.
    int acknowledge();
    void notify_reti(int number) const;
};

} // namespace z80

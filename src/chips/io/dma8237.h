// Two 8237 DMA controllers and the page registers of the PC and the AT. A controller runs nothing by itself: a device
// sets its request bit in `status`, and takes steps until terminal count clears it. Memory is that of CPU 0.
#pragma once

#include "chips/io/pins.h"

#include <array>

enum class DmaTransfer : u8 { VERIFY, TO_MEMORY, FROM_MEMORY, ILLEGAL };

struct Dma8237Channel {
    u16 address = 0, base_address = 0;
    u16 count = 0, base_count = 0; ///< one less than the bytes to move
    s8 increment = 1;
    DmaTransfer transfer = DmaTransfer::VERIFY;
    u32 page = 0; ///< added to the address
};

struct Dma8237 {
    int address_bits = 20;
    std::array<Dma8237Channel, 4> channels;
    u8 status = 0; ///< see dma8237_done_bit and dma8237_request_bit
    u8 mask = 0;   ///< both halves have a bit for each masked channel; steps take no notice of it
    u8 command = 0;
    u8 temporary = 0;
    bool high_byte_next = false;
};

constexpr u8 dma8237_done_bit(int channel) { return 0x01 << channel; }
constexpr u8 dma8237_request_bit(int channel) { return 0x10 << channel; }

inline std::array<Dma8237, 2> dma8237;

/// Starts a controller afresh, on 20 or 24 address bits. dma8237_reset follows, at each machine init.
void dma8237_config(Dma8237& dma, int address_bits);
void dma8237_reset(Dma8237& dma);

/// A step from a device into memory. True at terminal count.
bool dma8237_read(Dma8237& dma, int channel, u8 byte);
/// A step from memory to a device; FF if the channel is not set up for that.
u8 dma8237_write(Dma8237& dma, int channel);

/// Sixteen registers, mirrored.
u8 dma8237_r(int which, Offset offset);
void dma8237_w(int which, Offset offset, u8 data);
/// The same on every other address.
inline u8 dma8237_at_r(int which, Offset offset) { return dma8237_r(which, offset / 2); }
inline void dma8237_at_w(int which, Offset offset, u8 data) { dma8237_w(which, offset / 2, data); }

inline constexpr auto dma8237_0_r = bound<dma8237_r, 0>;
inline constexpr auto dma8237_0_w = bound<dma8237_w, 0>;
inline constexpr auto dma8237_at_1_r = bound<dma8237_at_r, 1>;
inline constexpr auto dma8237_at_1_w = bound<dma8237_at_w, 1>;

// The PC's four page registers, of four bits.
inline constexpr auto pc_page_r = constant_r<0xFF>;
void pc_page_w(Offset offset, u8 data);

// The AT's sixteen, of which the first takes the self-test code.
u8 at_page_r(Offset offset);
void at_page_w(Offset offset, u8 data);

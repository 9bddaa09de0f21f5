// The 48K Spectrum. Its ULA answers at every even port, with the keyboard, the border, the beeper and the tape.
#include "systems/spectrum/machine.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/sound/speaker.h"
#include "core/frame_timing.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/ports.h"
#include "input/typing.h"
#include "systems/spectrum/border.h"

namespace spectrum {
namespace {

enum UlaOutput : u8 { BORDER = 0x07, MIC = 0x08, SPEAKER = 0x10 };
enum UlaInput : u8 { KEYS = 0x1F, EAR = 0x40 };

constexpr u8 CAPS_SHIFT = 0x01, SYMBOL_SHIFT = 0x02; // in the first and the last half-row
constexpr int EAR_THRESHOLD = 256;

u8 ula_outputs = 0;

/// A 1 for each key that is down.
u8 keys_down(int port) { return ~readinputport(port) & KEYS; }

/// The keys that the later keyboards added close two contacts: a shift key's and another's.
u8 half_row_down(int row) {
    const u8 own = keys_down(HALF_ROW_PORTS + row);
    switch (row) {
    case 0: {
        const bool shifted = keys_down(CAPS_1_TO_5_PORT) | keys_down(CAPS_0_TO_6_PORT) | keys_down(CAPS_SPACE_PORT);
        return own | (shifted ? CAPS_SHIFT : 0);
    }
    case 3: return own | keys_down(CAPS_1_TO_5_PORT);
    case 4: return own | keys_down(CAPS_0_TO_6_PORT);
    case 5: return own | keys_down(SYMBOL_P_PORT);
    case 7: {
        const bool shifted = keys_down(SYMBOL_P_PORT) | keys_down(SYMBOL_SPACE_PORT);
        return own | keys_down(CAPS_SPACE_PORT) | keys_down(SYMBOL_SPACE_PORT) | (shifted ? SYMBOL_SHIFT : 0);
    }
    default: return own;
    }
}

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0xFFFF, HANDLER_RAM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0xFFFF, HANDLER_RAM},
};

} // namespace

constinit const std::span<const ReadRange8> spectrum_readmem = read_map;
constinit const std::span<const WriteRange8> spectrum_writemem = write_map;

// The machine needs no hook on the processor's fetches. Its display is plain RAM, so code runs from there like any
// other. An instruction at 0xFFFF that goes on at 0x0001 should go on at 0xFFF4 instead, which is where a JR at 0xFFFF
// lands when it takes the ROM's first byte, DI (0xF3), as its offset. This processor reads operands across the top of
// memory itself, so the JR gets there unaided; with a ROM that began with another byte it would land elsewhere, and
// other instructions at 0xFFFF go on at 0x0001.
void machine_init_spectrum() { board = {.screen = memory_region(REGION_CPU1).subspan(DISPLAY_ADDRESS)}; }

void spectrum_power_on() {
    ula_outputs = 0;
    inputx_set_pace({.same_key_delay = 0.15}); // the ROM takes a key that is back within five frames to be still held
}

u8 spectrum_port_fe_r(Offset port) {
    u8 lines = 0xFF;
    for (int row = 0; row < 8; ++row)
        if (!bit(port, 8 + row)) lines &= ~half_row_down(row);

    if (device_input(cassette_slot()) >= EAR_THRESHOLD) lines &= ~EAR;
    if (readinputport(SETTINGS_PORT) & ISSUE_3) lines ^= EAR;
    return lines;
}

void spectrum_port_fe_w(Offset, u8 data) {
    const u8 changed = data ^ ula_outputs;
    ula_outputs = data;
    if (changed & BORDER) record_border_color(data & BORDER);
    if (changed & SPEAKER) speaker_level_w(0, data & SPEAKER ? 1 : 0);
    if (changed & MIC) device_output(cassette_slot(), data & MIC ? -32768 : 32767);
}

void ula_set_border(u8 color) {
    ula_outputs = (ula_outputs & ~BORDER) | (color & BORDER);
    set_last_border_color(color & BORDER);
}

std::optional<u8> read_joystick(u8 address) {
    switch (address) {
    case 0x1F: return readinputport(KEMPSTON_PORT) & 0x1F;
    case 0x7F: return readinputport(FULLER_PORT) | 0x70;
    case 0xDF: return readinputport(MIKROGEN_PORT) | 0xE0;
    default: return std::nullopt;
    }
}

u8 read_floating_bus() {
    const unsigned line = cpu_getscanline();
    return line < 192 ? board.screen[ATTRIBUTE_OFFSET + line / 8 * 32] : 0xFF;
}

u8 spectrum_port_r(Offset port) {
    if (!bit(port, 0)) return spectrum_port_fe_r(port);
    const std::optional<u8> joystick = read_joystick(low_byte(port));
    return joystick ? *joystick : read_floating_bus();
}

void spectrum_port_w(Offset port, u8 data) {
    if (!bit(port, 0)) return spectrum_port_fe_w(port, data);
    logerror("Write %02x to Port: %04x\n", data, port);
}

void map_memory(int read_bank, int write_bank, std::span<u8> memory, bool writable) {
    cpu_setbank(read_bank, memory);
    if (writable) cpu_setbank(write_bank, memory);
    memory_set_bankhandler_w(write_bank, 0, writable ? bank_handler(write_bank) : HANDLER_NOP);
}

} // namespace spectrum

// The TLC34076 palette DAC.
#include "chips/io/tlc34076.h"

#include "base/log.h"
#include "core/machine.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

enum Register {
    WRITE_ADDRESS,
    COLOR_DATA,
    PIXEL_MASK,
    READ_ADDRESS,
    GENERAL_CONTROL = 8,
    INPUT_CLOCK,
    OUTPUT_CLOCK,
    MULTIPLEXER,
    PALETTE_PAGE,
    TEST = 14,
    RESET,
};

using Color = std::array<u8, 3>;

struct {
    bool six_bits = true;
    std::array<u8, 16> registers{};
    std::array<Color, 256> palette{};
    Color color{}; // on its way in or out
    int components_written = 0, components_read = 0;
} dac;

void reset_registers() {
    dac.registers[PIXEL_MASK] = 0xFF;
    dac.registers[GENERAL_CONTROL] = 0x03;
    dac.registers[OUTPUT_CLOCK] = 0x3F;
    dac.registers[MULTIPLEXER] = 0x2D;
    for (const Register number : {INPUT_CLOCK, PALETTE_PAGE, TEST, RESET}) dac.registers[number] = 0;
}

u8 widen(u8 component) { return dac.six_bits ? component << 2 | component >> 4 : component; }

/// Those that show one entry, or all of them. The pixel mask chooses the entry that a pen shows, as it masks the pixels
/// on their way to the palette: were each pen to show its own entry, the mask would change nothing that is seen.
void refresh_pens(std::optional<u8> only_entry = {}) {
    for (int pen = 0; pen < std::min(Machine->description->palette_size, 256); ++pen) {
        const u8 entry = pen & dac.registers[PIXEL_MASK];
        const auto [red, green, blue] = dac.palette[entry];
        if (only_entry.value_or(entry) == entry) palette_set_color(pen, widen(red), widen(green), widen(blue));
    }
}

void write_component(u8 data) {
    dac.color[dac.components_written++] = data;
    if (dac.components_written < 3) return;
    dac.components_written = 0;
    const u8 entry = dac.registers[WRITE_ADDRESS]++;
    dac.palette[entry] = dac.color;
    refresh_pens(entry);
}

} // namespace

void tlc34076_reset(int dac_width) {
    if (dac_width != 6 && dac_width != 8) logerror("tlc34076_reset: dacwidth must be 6 or 8!\n");
    dac.six_bits = dac_width != 8;
    reset_registers();
}

u8 tlc34076_r(Offset offset) {
    if (offset % 16 != COLOR_DATA) return dac.registers[offset % 16];
    if (dac.components_read == 0) dac.color = dac.palette[dac.registers[READ_ADDRESS]];
    const u8 component = dac.color[dac.components_read++];
    if (dac.components_read == 3) {
        dac.components_read = 0;
        ++dac.registers[READ_ADDRESS];
    }
    return component;
}

void tlc34076_w(Offset offset, u8 data) {
    dac.registers[offset % 16] = data;
    switch (offset % 16) {
    case WRITE_ADDRESS: dac.components_written = 0; break;
    case COLOR_DATA: write_component(data); break;
    case READ_ADDRESS: dac.components_read = 0; break;
    case RESET: reset_registers(); [[fallthrough]];
    case PIXEL_MASK:
    case PALETTE_PAGE: refresh_pens(); break;
    }
}

// The Fairchild Channel F: an F8 that writes its 128 x 64 picture of 2-bit pixels a pixel at a time through its
// ports, reads the console's buttons and two hand controllers through the same ports, and picks one of three tones.
#include <algorithm>
#include <array>

#include "core/machine.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "sound/sound.h"
#include "sound/streams.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/palette.h"

namespace channelf {
namespace {

// Emulates the console's port hardware, display and tone generator around one shared board state.
// A program latches a pixel value, a column and a row through ports 1, 4 and 5, then writes port 0
// with the strobe bit set to store the pixel, so those three writes have to come first. The top
// two bits of port 5 also choose the tone, which the sound callback reads as it fills samples.
// Each video update redraws the whole visible picture from the stored pixels, so nothing tracks
// what changed.
constexpr int COLUMNS = 128, ROWS = 64, PALETTE_COLUMN = 125;
constexpr Rect VISIBLE = {2, 223, 0, 127};
constexpr u8 WRITE_STROBE = 0x20, CONTROLLERS_OFF = 0x40;

// The port writes mask row to 0-63 and column to 0-127 before storing them, so the largest index,
// 63 * 128 + 127 = 8191, is the last element of videoram. A wider mask would need a bounds check
// at the strobe.
struct Board {
    // Indexed by port number, so elements 2 and 3 go unused.
    std::array<u8, 6> latches{}; ///< ports 0, 1, 4 and 5
    int row = 0, column = 0, value = 0;
    std::array<u8, COLUMNS * ROWS> videoram{};
    int tone = 0;
    // Position in the waveform, kept between calls so that a tone carries on across sample buffers
    // instead of restarting in each.
    int counter = 0;
    int stream = NO_STREAM;
} board;

// Ports

u8 channelf_port_0_r(Offset) { return u8(~readinputport(0) | board.latches[0]); }

// Inputs are active high here and inverted for the program, so a pressed button reads 0 unless the
// latch holds a 1 in that bit. With the controllers off, bits 6 and 7 are forced to 1 before the
// inversion and so read back the latch alone.
u8 channelf_port_1_r(Offset) {
    u16 controller = readinputport(1);
    if (board.latches[0] & CONTROLLERS_OFF) controller |= 0xC0;
    return u8(~controller | board.latches[1]);
}

u8 channelf_port_4_r(Offset) {
    // 0xFF inverts to 0, which leaves just the latch to be read when the controllers are off.
    const u16 controller = board.latches[0] & CONTROLLERS_OFF ? 0xFF : readinputport(2);
    return u8(~controller | board.latches[4]);
}

u8 channelf_port_5_r(Offset) { return board.latches[5]; }

void channelf_port_0_w(Offset, u8 data) {
    board.latches[0] = data;
    // The strobe is a level and not an edge: every write with bit 5 set stores the current value
    // at the current cell, whatever the bit was before.
    if (data & WRITE_STROBE) board.videoram[board.row * COLUMNS + board.column] = u8(board.value);
}

void channelf_port_1_w(Offset, u8 data) {
    board.latches[1] = data;
    // The top two bits arrive inverted: 0x40 becomes 0xBF, and shifted down by six gives pixel
    // value 2. The mask drops the high bits that promotion to int sets in ~data.
    board.value = (~data & 0xFF) >> 6;
}

void channelf_port_4_w(Offset, u8 data) {
    board.latches[4] = data;
    // Also inverted: 0x7F selects column 0 and 0x00 column 127. Bit 7 plays no part.
    board.column = ~data & 0x7F;
}

void channelf_sound_w(int tone) {
    if (tone == board.tone) return;
    // Samples up to this moment must be made with the old tone, so the stream is brought up to
    // date before the tone changes.
    stream_update(board.stream);
    board.tone = tone;
}

// One write sets both the tone and the row: 0x80 chooses tone 2 and row 63, as the low six bits
// are inverted. Moving to another row therefore has to repeat the tone bits to keep a sound going.
void channelf_port_5_w(Offset, u8 data) {
    board.latches[5] = data;
    channelf_sound_w(data >> 6);
    board.row = ~data & 0x3F;
}

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x0FFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x07FF, HANDLER_ROM},
};

constexpr ReadRange8 port_read_map[] = {
    {0x00, 0x00, channelf_port_0_r},
    {0x01, 0x01, channelf_port_1_r},
    {0x04, 0x04, channelf_port_4_r},
    {0x05, 0x05, channelf_port_5_r},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00, 0x00, channelf_port_0_w},
    {0x01, 0x01, channelf_port_1_w},
    {0x04, 0x04, channelf_port_4_w},
    {0x05, 0x05, channelf_port_5_w},
};

// Video

constexpr Rgb colors[8] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xBFBFBF, 0xBFFFBF, 0xBFBFFF};
/// Palette base plus pixel value to palette entry.
constexpr u8 color_map[16] = {0, 1, 1, 1, 7, 4, 2, 3, 5, 4, 2, 3, 6, 4, 2, 3};

void palette_init_channelf(std::span<u16>, std::span<const u8>) { palette_set_colors(0, colors); }

/// The picture starts black.
bool video_start_channelf() {
    board.videoram.fill(0);
    return true;
}

/// Columns 125 and 126 of a row choose its palette.
int palette_base(const u8* row) {
    // The two pixel values form a number from 0 to 15, the first counting fours: 2 then 0 gives 8
    // and so base 4. Combinations without a case fall back to base 0, where values 1 to 3 are all
    // white.
    switch (4 * (row[PALETTE_COLUMN] & 3) + (row[PALETTE_COLUMN + 1] & 3)) {
    case 3: return 8;
    case 8: return 4;
    case 15: return 12;
    default: return 0;
    }
}

void video_update_channelf(Bitmap& bitmap, const Rect&) {
    // Each cell is two pixels wide and two lines tall; only the columns wholly inside the visible area are drawn.
    constexpr int first = (VISIBLE.min_x + 1) / 2, last = (VISIBLE.max_x - 1) / 2;
    // With the visible area at 2 to 223, first is 1 and last is 111, so the palette columns 125
    // and 126 are never drawn.
    for (int r = 0; r < ROWS; ++r) {
        const u8* row = &board.videoram[r * COLUMNS];
        const int base = palette_base(row);
        std::array<u16, 4> pens;
        // Looked up anew for each row because each can have its own palette. With base 8, pixel
        // value 0 takes color_map[8], entry 5, a light grey.
        for (int i = 0; i < 4; ++i) pens[i] = u16(Machine->pens[color_map[base + i]]);
        u16* upper = bitmap.row(2 * r);
        for (int c = first; c <= last; ++c) upper[2 * c] = upper[2 * c + 1] = pens[row[c] & 3];
        std::copy(upper + 2 * first, upper + 2 * last + 2, bitmap.row(2 * r + 1) + 2 * first);
    }
}

// Sound

constexpr s16 AMPLITUDE = 32767;

/// Tone 1 is near 2 kHz, tone 2 near 1 kHz, and tone 3 near 500 Hz gated at 120 Hz; tone 0 is silence.
void channelf_sh_update(int, std::span<s16> samples) {
    const int half = Machine->sample_rate / 2;
    // Lengths in samples. At 48000 Hz they are 25, 50, 100 and 400, so tone 1 repeats at 1920 Hz
    // and tone 2 at 960 Hz.
    const int q1 = half / 960, q2 = half / 480, q3 = half / 240, q4 = half / 60;
    // A sample rate below 1920 makes q1 zero, and the remainders below would divide by it.
    if (board.tone == 0 || q1 == 0) {
        std::ranges::fill(samples, s16{0});
        ++board.counter;
        return;
    }
    for (s16& sample : samples) {
        const int k = board.counter++;
        switch (board.tone) {
        case 1: sample = k % q1 < q1 / 2 ? 0 : AMPLITUDE; break;
        case 2: sample = k % q2 < q1 ? 0 : AMPLITUDE; break;
        // At 48000 Hz this is high for 50 samples of each 100, but only in the first 200 of each
        // 400.
        default: sample = k % q4 < q4 / 2 && k % q3 < q2 ? AMPLITUDE : 0; break;
        }
    }
}

bool channelf_sh_custom_start(const SoundSlot&) {
    board.stream = NO_STREAM;
    // With sound disabled no stream is made, yet the start still succeeds.
    if (Machine->sample_rate != 0)
        board.stream = stream_init("Digital out", 50, Machine->sample_rate, 0, channelf_sh_update);
    return true;
}

constexpr CustomSoundInterface sound_interface = {.start = channelf_sh_custom_start};

// clang-format off
constexpr PortDefinitionEntry input_ports[] = {
    port_start(ACTIVE_HIGH),
    port_key(0x01, "P1 Start", KEYCODE_1),
    port_key(0x02, "P1 Button 5", KEYCODE_2),
    port_key(0x04, "P1 Button 6", KEYCODE_3),
    port_key(0x08, "P1 Button 7", KEYCODE_4),

    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_JOYSTICK_RIGHT, "P1 Right"),
    port_bit(0x02, P1_JOYSTICK_LEFT, "P1 Left"),
    port_bit(0x04, P1_JOYSTICK_DOWN, "P1 Down"),
    port_bit(0x08, P1_JOYSTICK_UP, "P1 Up"),
    port_bit(0x10, P1_BUTTON4, "P1 Button 4"),
    port_bit(0x20, P1_BUTTON3, "P1 Button 3"),
    port_bit(0x40, P1_BUTTON2, "P1 Button 2"),
    port_bit(0x80, P1_BUTTON1, "P1 Button 1"),

    port_start(ACTIVE_HIGH),
    port_bit(0x01, P1_JOYSTICK_RIGHT).player(2),
    port_bit(0x02, P1_JOYSTICK_LEFT).player(2),
    port_bit(0x04, P1_JOYSTICK_DOWN).player(2),
    port_bit(0x08, P1_JOYSTICK_UP).player(2),
    port_bit(0x10, P1_BUTTON4).player(2),
    port_bit(0x20, P1_BUTTON3).player(2),
    port_bit(0x40, P1_BUTTON2).player(2),
    port_bit(0x80, P1_BUTTON1).player(2),
};
// clang-format on

void construct_channelf(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_F8,
        .clock_hz = 1'789'772,
        .read_map = read_map,
        .write_map = write_map,
        .port_read_map = port_read_map,
        .port_write_map = port_write_map,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // The 128 x 64 cells doubled both ways.
    machine.set_screen(256, 128, VISIBLE);
    machine.palette_size = 8;
    machine.palette_init = palette_init_channelf;
    machine.video_start = video_start_channelf;
    machine.video_update = video_update_channelf;
    machine_add_sound(machine, nullptr, sound_interface);
}

void device_config_channelf(DeviceConfigBlock& config) {
    // The cartridge sits at 0x0800, straight after the two 1 KiB system ROMs, and fills the rest
    // of what read_map exposes.
    config.add(cartslot_dump<CartridgeLayout{REGION_CPU1, 0x0800, 2_KiB, 2_KiB}>({.extensions = "bin"}));
}

/// The latches, the tone and the picture keep their values over a reset.
void init_channelf() { board = {}; }

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("sl31253.rom", 0x0000, 0x0400, crc(0x04694ED9)),
    rom_file("sl31254.rom", 0x0400, 0x0400, crc(0x9C047BA3)),
};

const SystemDriver driver_channelf = {
    .source_file = "systems/channelf",
    .name = "channelf",
    .description = "Channel F",
    .year = "1976",
    .maker = "Fairchild",
    .machine_constructor = construct_channelf,
    .input_port_list = input_ports,
    .init = init_channelf,
    .rom_list = roms,
    .device_config_constructor = device_config_channelf,
};

constexpr const SystemDriver* records[] = {&driver_channelf};

} // namespace
} // namespace channelf

extern constinit const Family channelf_family = {.runnable = channelf::records};

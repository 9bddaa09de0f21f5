// The Laser 110/210/310's machine: the output latch (speaker, tape, video mode), the keyboard rows under the
// latch's addresses, the joysticks, the RAM module and the disk-operating ROM chosen by switches, the MC6847 and
// the "vz" snapshots.
#include "base/log.h"
#include "chips/sound/speaker.h"
#include "chips/video/m6847.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "systems/vtech1/vtech1.h"
#include "video/palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vtech1 {
namespace {

constexpr Offset DOS_ROM = 0x4000;
constexpr std::size_t DOS_ROM_SIZE = 8_KiB;
constexpr double TAPE_THRESHOLD = 0.008;
constexpr int FIRST_BLANK_LINE = 192;

enum LatchBit : u8 {
    SPEAKER_A = 0x01,
    TAPE_OUT = 0x06,
    GRAPHICS = 0x08,
    BACKGROUND = 0x10,
    SPEAKER_B = 0x40,
};

constexpr s16 SPEAKER_LEVELS[] = {-32'768, 0, 32'767, 0};
constexpr double TAPE_LEVELS[] = {1.0, 0.5, -0.5, -1.0};

struct State {
    int vtech1_latch = -1;      ///< so that the first write changes every bit
    u8 vtech1_cassette_bit = 0; ///< 0 or 0x40, kept between the thresholds
};

State state;

constexpr Rgb PALETTE[13] = {
    make_rgb(0x00, 0x00, 0x00), make_rgb(0x00, 0xE0, 0x00), make_rgb(0xD0, 0xFF, 0x00), make_rgb(0x00, 0x00, 0xFF),
    make_rgb(0xFF, 0x00, 0x00), make_rgb(0xE0, 0xE0, 0x90), make_rgb(0x00, 0xFF, 0xA0), make_rgb(0xFF, 0x00, 0xFF),
    make_rgb(0xF0, 0x70, 0x00), make_rgb(0x00, 0x40, 0x00), make_rgb(0x00, 0xE0, 0x18), make_rgb(0x40, 0x10, 0x00),
    make_rgb(0xFF, 0xC4, 0x18),
};

void vtech1_charproc(u8 code) {
    m6847_inv_w(0, code & 0x40);
    m6847_as_w(0, code & 0x80);
    m6847_intext_w(0, 0);
}

void install(Offset start, Offset end, HandlerNumber handler) {
    install_mem_read_handler(0, start, end, handler);
    install_mem_write_handler(0, start, end, handler);
}

/// The machine reads the ROM's length of the file, and a longer one gives its first 8 KiB. One in the system's archive
/// is not inflated for them, as its length may reach gigabytes: a longer member opens empty at its length, and is told
/// as too long and left out, as a missing ROM is, where it would read nothing into the ROM's area
/// without a word.
void load_dos_rom() {
    const std::string system = Machine->driver->name;
    const FilePtr file = kalp_fopen(system, "vzdos.rom", FT_SOFTWARE, FileMode::READ, DOS_ROM_SIZE);
    if (!file || !kalp_fmember_within(*file, DOS_ROM_SIZE, "disk ROM " + system + ".zip/vzdos.rom")) return;
    kalp_fread(*file, memory_region(REGION_CPU1).subspan(DOS_ROM, DOS_ROM_SIZE));
}

/// The RAM module's range holds memory or nothing; the disk-operating ROM is read again, when it is there. The
/// speaker's four levels are set here, once the sound has started.
void machine_init_vtech1(Offset expansion_start, Offset expansion_end) {
    speaker_sh_init(0, SPEAKER_LEVELS);
    const u8 switches = u8(readinputport(SWITCHES_PORT));
    install(expansion_start, expansion_end, switches & RAM_MODULE ? HANDLER_RAM : HANDLER_NOP);
    if (switches & DOS_EXTENSION) {
        vtech1_fdc_clear_buffer();
        load_dos_rom();
    }
}

} // namespace

void machine_init_laser110() { machine_init_vtech1(0x8000, 0xBFFF); }
void machine_init_laser210() { machine_init_vtech1(0x9000, 0xCFFF); }
void machine_init_laser310() { machine_init_vtech1(0xB800, 0xF7FF); }

void vtech1_latch_w(Offset, u8 data) {
    logerror("vtech1_latch_w $%02X\n", data);
    const int changed = state.vtech1_latch ^ data;
    if (changed & TAPE_OUT) cassette_output(cassette_slot(), TAPE_LEVELS[data >> 1 & 3]);
    if (changed & (SPEAKER_A | SPEAKER_B)) speaker_level_w(0, (data & 1) | (data >> 5 & 2));
    if (changed & (GRAPHICS | BACKGROUND)) {
        m6847_ag_w(0, data & GRAPHICS);
        m6847_css_w(0, data & BACKGROUND);
        m6847_set_cannonical_row_height();
        if (changed & BACKGROUND) logerror("vtech1_latch_w: change background %d\n", data >> 4 & 1);
        if (changed & GRAPHICS) logerror("vtech1_latch_w: change mode to %s\n", data & GRAPHICS ? "gfx" : "text");
    }
    state.vtech1_latch = data;
}

/// Each clear bit of the address's low byte selects a row; the rows selected are ANDed. The editing keys press
/// their combinations of CTRL with a letter.
u8 vtech1_keyboard_r(Offset offset) {
    const auto row = [](int n) { return u8(readinputport(FIRST_ROW_PORT + n)); };
    const u8 edit = u8(readinputport(EDIT_KEYS_PORT));
    u8 data = 0xFF;
    if (!(offset & 0x01)) data &= row(0);
    if (!(offset & 0x02)) {
        data &= row(1);
        if (edit != 0xFF) data &= ~0x04;
    }
    if (!(offset & 0x04)) data &= row(2);
    if (!(offset & 0x08)) data &= row(3);
    if (!(offset & 0x10)) {
        data &= row(4) & (edit | 0xC5);
        if (!(edit & 0x04)) data &= ~0x20;
    }
    if (!(offset & 0x20)) data &= row(5);
    if (!(offset & 0x40)) data &= row(6);
    if (!(offset & 0x80)) {
        data &= row(7);
        if (!(edit & 0x80)) data &= ~0x04;
        if (!(edit & 0x40)) data &= ~0x10;
        if (!(edit & 0x01)) data &= ~0x02;
    }

    if (cpu_getscanline() >= FIRST_BLANK_LINE) data &= ~0x80;

    const double level = cassette_input(cassette_slot());
    if (!(level >= -TAPE_THRESHOLD)) state.vtech1_cassette_bit = 0x00;
    if (!(level <= TAPE_THRESHOLD)) state.vtech1_cassette_bit = 0x40;
    return data & ~state.vtech1_cassette_bit;
}

u8 vtech1_joystick_r(Offset offset) {
    u8 data = 0xFF;
    for (int stick = 0; stick < 4; ++stick)
        if (!(offset >> stick & 1)) data &= u8(readinputport(FIRST_JOYSTICK_PORT + stick));
    return data;
}

void vtech1_interrupt() { cpu_set_irq_line(0, 0, PULSE_LINE); }

/// Once a run, at power-on: the latch and the tape bit last through resets.
bool video_start_vtech1() {
    state = {};
    vtech1_fdc_power_on();
    return video_start_m6847({
        .type = M6847_ORIGINAL_PAL,
        .ram = memory_region(REGION_CPU1).subspan(VIDEO_RAM),
        .character_callback = vtech1_charproc,
    });
}

void palette_init_vtech1(std::span<u16> color_table, std::span<const u8> color_prom) {
    palette_init_m6847(color_table, color_prom);
    palette_set_colors(0, PALETTE);
}

/// The same colours in grey, for the monochrome Laser 110.
void palette_init_laser110(std::span<u16> color_table, std::span<const u8> color_prom) {
    palette_init_m6847(color_table, color_prom);
    for (int index = 0; index < 13; ++index) {
        const Rgb colour = PALETTE[index];
        const auto grey = u8(0.299 * rgb_red(colour) + 0.587 * rgb_green(colour) + 0.114 * rgb_blue(colour));
        palette_set_color(index, grey, grey, grey);
    }
}

/// Header: bytes 0-20 hold the name and are not looked at, byte 21 the kind (0xF0 BASIC, anything else machine
/// code), bytes 22 and 23 the load address; the data follow. The data must end within the address space: the
/// machine's loader would take the end as a 16-bit address that wraps, and copy on past the end of memory.
bool snapshot_load_vtech1(ImageSlot& image, std::span<const u8> file) {
    constexpr std::size_t HEADER = SNAPSHOT_HEADER, KIND_AT = 21, START_AT = 22;
    constexpr u8 BASIC = 0xF0;
    logerror("VTECH snapshot_init\n");
    if (file.size() < HEADER) return image_refuse(image, "a snapshot has a header of %zu bytes", HEADER);
    const unsigned start = file[START_AT] | file[START_AT + 1] << 8;
    const std::size_t length = file.size() - HEADER;
    if (start + length > 0x10000)
        return image_refuse(image, "the snapshot's %zu bytes from %04X pass the end of memory", length, start);
    const unsigned end = unsigned(start + length) & 0xFFFF;
    std::span<u8> memory = memory_region(REGION_CPU1);
    std::ranges::copy(file.subspan(HEADER), memory.begin() + start);

    const auto put_word = [&](Offset at, unsigned value) {
        memory[at] = u8(value);
        memory[at + 1] = u8(value >> 8);
    };
    if (file[KIND_AT] == BASIC) {
        logerror("VTECH1 BASIC snapshot %04x-%04x\n", start, end);
        put_word(0x78A4, start);
        for (const Offset at : {0x78F9, 0x78FB, 0x78FD}) put_word(at, end);
    } else {
        logerror("VTECH1 MCODE snapshot %04x-%04x\n", start, end);
        put_word(0x788E, start);
    }
    return true;
}

} // namespace vtech1

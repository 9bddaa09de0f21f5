// The Kaypro 2x as a CP/M machine: a Z80 at 4 MHz over 64 KiB of RAM, a console of three ports that lead to a
// terminal and a queue of keys on the host, and the BIOS done by the host through port 0x70, with four KAY2 drives.
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/basicdsk_device.h"
#include "media/floppy_drive.h"
#include "sound/sound.h"
#include "sound/streams.h"
#include "systems/families.h"
#include "systems/kaypro/kaypro.h"
#include "ui/user_interface.h"
#include "video/gfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <bit>

namespace kaypro {
namespace {

// Turns host keys into codes for the Z80, sounds the console's click and bell, and describes the
// whole machine to the emulator. Once a frame kaypro_interrupt compares the input ports with the
// rows in `keys` and passes at most one code to kaypro_conin_w, which queues it and starts the
// click. The BIOS takes codes out again through ports 0x6C and 0x6D. The bell and the click share
// `beeper`, whose levels beeper_generate turns into samples. init_kaypro clears the state of a run
// and has to come before machine_init_kaypro, which has cpm_init lay the BIOS into RAM.
constexpr int CLOCK = 4'000'000;
constexpr int KEY_ROWS = 10;

// ---- The key queue: sixteen places, of which fifteen can hold a code.

struct Keys {
    std::array<u8, 16> queue{};
    // Equal indices mean an empty queue, so one place must stay free: were all sixteen filled,
    // full would look like empty.
    int write = 0, read = 0;
    std::array<u8, KEY_ROWS> rows{}; ///< as last recorded
    // The code that a held key sends again, and its bit in `repeat_row`; a code of 0 means that
    // nothing repeats.
    u8 repeat_code = 0, repeat_mask = 0;
    // `countdown` runs in frames; `reload` is what it starts from next, 30 after a press and 4
    // once the key repeats.
    int repeat_row = 0, countdown = 0, reload = 0;
};

Keys keys;

struct Beeper {
    // -1 while there is no stream, which beeper_update checks before it uses the number.
    int stream = -1;
    int bell_level = 0, bell_phase = 0, click_level = 0, click_phase = 0;
};

Beeper beeper;

// Sets the level alone; the click is heard when beeper_generate next fills samples.
void kaypro_click() { beeper.click_level = 0x3000; }

// ---- The keyboard: ten rows, the state of shift, control and caps lock choosing the code.

using Rows = std::array<std::array<u8, 8>, KEY_ROWS>;

// clang-format off
constexpr Rows PLAIN = {{
    {0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}, {0x38, 0x39, 0x30, 0x2D, 0x3D, 0x60, 0x08, 0x09},
    {0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69}, {0x6F, 0x70, 0x5B, 0x5D, 0x0D, 0x7F, 0x00, 0x00},
    {0x61, 0x73, 0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B}, {0x6C, 0x3B, 0x27, 0x5C, 0x00, 0x7A, 0x78, 0x63},
    {0x76, 0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0x00}, {0x0A, 0x20, 0x2D, 0x2C, 0x0D, 0x2E, 0x30, 0x31},
    {0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39}, {0x0B, 0x0D, 0x08, 0x0C, 0x00, 0x00, 0x00, 0x00},
}};
constexpr Rows SHIFT = {{
    {0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26}, {0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x7E, 0x08, 0x09},
    {0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49}, {0x4F, 0x50, 0x7B, 0x7D, 0x0D, 0x7F, 0x00, 0x00},
    {0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B}, {0x4C, 0x3A, 0x22, 0x7C, 0x00, 0x5A, 0x58, 0x43},
    {0x56, 0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0x00}, PLAIN[7], PLAIN[8], PLAIN[9],
}};
// Letters keep the low five bits of their plain code, so 0x71 becomes 0x11; the first two rows and
// the last three are the plain ones.
constexpr Rows CONTROL = {{
    PLAIN[0], PLAIN[1],
    {0x11, 0x17, 0x05, 0x12, 0x14, 0x19, 0x15, 0x09}, {0x0F, 0x10, 0x1B, 0x1D, 0x0D, 0x7F, 0x00, 0x00},
    {0x01, 0x13, 0x04, 0x06, 0x07, 0x08, 0x0A, 0x0B}, {0x0C, 0x3B, 0x27, 0x1C, 0x00, 0x1A, 0x18, 0x03},
    {0x16, 0x02, 0x0E, 0x0D, 0x2C, 0x2E, 0x2F, 0x00}, PLAIN[7], PLAIN[8], PLAIN[9],
}};
// The 0x00 at row 0, bit 2 is a code to be sent, unlike the zeros elsewhere, which stand for no
// code; kaypro_interrupt tells it apart by its place.
constexpr Rows CONTROL_SHIFT = {{
    {0x1B, 0x21, 0x00, 0x23, 0x24, 0x25, 0x1E, 0x26}, {0x2A, 0x28, 0x29, 0x1F, 0x2B, 0x7E, 0x08, 0x09},
    CONTROL[2], CONTROL[3], CONTROL[4],
    {0x0C, 0x3A, 0x22, 0x1C, 0x00, 0x1A, 0x18, 0x03}, {0x16, 0x02, 0x0E, 0x0D, 0x2C, 0x2E, 0x2F, 0x00},
    PLAIN[7], PLAIN[8], PLAIN[9],
}};
// clang-format on

/// Caps lock with no other key: the letters in capitals.
constexpr Rows capitals(Rows rows) {
    // `rows` is a copy, so PLAIN itself keeps its small letters. 0x71 becomes 0x51, while digits
    // and punctuation fall outside the range and stay.
    for (auto& row : rows)
        for (u8& code : row)
            if (code >= 'a' && code <= 'z') code = u8(code - 'a' + 'A');
    return rows;
}

/// By state: 1 shift, 2 control, 4 caps lock.
constexpr std::array<Rows, 8> KEY_TABLE = {PLAIN,           SHIFT, CONTROL, CONTROL_SHIFT,
                                           capitals(PLAIN), SHIFT, CONTROL, CONTROL_SHIFT};

// Reads the recorded rows, not the ports, so a shift or control key counts only from the frame
// after the one that recorded it.
int key_state() {
    int state = 0;
    if (keys.rows[5] & 0x10 || keys.rows[6] & 0x80) state |= 1;
    if (keys.rows[3] & 0x40) state |= 2;
    if (keys.rows[3] & 0x80) state |= 4;
    return state;
}

/// Once a frame: the first row that changed, from the last, gives at most one code.
void kaypro_interrupt() {
    // Keys pressed meanwhile are not recorded; a key still down afterwards shows up as a change
    // then.
    if (setup_active() || onscrd_active()) return;
    if (keys.countdown) {
        // A press sets 30, so the first repeat comes 30 frames later, half a second at 60 frames.
        // After that one frame loads the 4 and four count it down, giving a repeat every 5 frames,
        // 12 a second.
        if (keys.countdown-- == 1) keys.reload = 4;
    } else if (keys.reload) {
        keys.countdown = keys.reload;
    }
    int row = KEY_ROWS - 1;
    u8 value = 0, changed = 0;
    for (; row >= 0; --row) {
        // Port 0 holds no keys, so row 0 is port 1 and row 9 is port 10.
        value = u8(readinputport(row + 1));
        // Stops at one row; changes in lower rows still differ from their record and are found in
        // later frames.
        if ((changed = u8(value ^ keys.rows[std::size_t(row)]))) break;
    }
    if (row < 0) {
        // `countdown` is 0 here only in the frame in which it ran out, as the next one loads it
        // from `reload` again.
        if (keys.repeat_code && keys.rows[std::size_t(keys.repeat_row)] & keys.repeat_mask && !keys.countdown)
            kaypro_conin_w(0, keys.repeat_code);
        return;
    }
    // Any change ends the repeat, even the release of another key or the press of a shift key.
    keys.reload = 0;
    keys.repeat_mask = 0;
    keys.repeat_code = 0;
    keys.repeat_row = row;
    u8& recorded = keys.rows[std::size_t(row)];
    // `recorded` still has the state before the change, so its inverse is the new one; this must
    // run before the row is updated.
    if (row == 3 && changed == 0x80) set_led_status(1, !(recorded & 0x80));
    if (changed & value) {
        // Takes the lowest new key. With 0x06 newly down, bit 1 is sent now, and bit 2, left out
        // of the record, is found in the next frame.
        const int bit = std::countr_zero(u8(changed & value));
        keys.repeat_mask = u8(1 << bit);
        keys.repeat_code = KEY_TABLE[std::size_t(key_state())][std::size_t(row)][std::size_t(bit)];
        if (keys.repeat_code) {
            keys.reload = 30;
            kaypro_conin_w(0, keys.repeat_code);
        } else if (row == 0 && changed == 0x04) {
            kaypro_conin_w(0, 0x00); // control and shift with the 2 key send NUL
        }
        recorded |= keys.repeat_mask;
    } else {
        // Only releases are left, so the whole row can be recorded at once.
        recorded = value;
    }
    keys.countdown = keys.reload;
}

// ---- The beeper: a bell of 500 Hz and a click of 1000 Hz, each dying away.

void beeper_generate(int, std::span<s16> samples) {
    const int rate = Machine->sample_rate;
    for (s16& sample : samples) {
        // The level flips 1000 times a second, and two flips make one wave, hence 500 Hz. Carrying
        // the remainder in the phase keeps the pitch right at rates that 1000 does not divide.
        if ((beeper.bell_phase -= 1000) < 0) {
            beeper.bell_phase += rate;
            // Comes to -127/128 of the level: 12288 becomes -12192. The division rounds towards
            // zero, so the sound does end in silence.
            beeper.bell_level = (beeper.bell_level - 128 * beeper.bell_level) / 128;
        }
        if ((beeper.click_phase -= 2000) < 0) {
            beeper.click_phase += rate;
            // Loses a quarter at each flip, 12288 to -9216, and so dies away much sooner than the
            // bell.
            beeper.click_level = -3 * beeper.click_level / 4;
        }
        // Both levels start at 0x3000 and only shrink, so their sum stays within 0x6000 and fits a
        // signed 16-bit sample.
        sample = s16(u16(beeper.bell_level + beeper.click_level));
    }
}

bool beeper_start(const SoundSlot&) {
    beeper = {};
    // With a sample rate of 0 no stream is made, and the start still reports success.
    if (Machine->sample_rate) beeper.stream = stream_init("Beeper", 100, Machine->sample_rate, 0, beeper_generate);
    return true;
}

void beeper_update() {
    if (beeper.stream >= 0) stream_update(beeper.stream);
}

constexpr CustomSoundInterface beeper_sound = {.start = beeper_start, .update = beeper_update};

// ---- The machine.

constexpr ReadRange8 reads[] = {{0x0000, 0xFFFF, HANDLER_RAM}};
// Programs can overwrite the BIOS too. A warm boot lays down its code, the command processor and
// the BDOS again, but not the drive tables, which only cpm_init writes.
constexpr WriteRange8 writes[] = {{0x0000, 0xFFFF, HANDLER_RAM}};

// The BIOS reads the console through these same ports from the host's side, so the numbers must
// match its CONSOLE_ constants.
constexpr ReadRange8 readport_kaypro[] = {
    {0x6C, 0x6C, kaypro_const_r},
    {0x6D, 0x6D, kaypro_conin_r},
    {0x6E, 0x6E, kaypro_conout_r},
    {0x70, 0x70, cpm_bios_command_r},
};

// Port 0x70 must match the OUT instruction that install_bios_code writes at the trap.
constexpr WriteRange8 writeport_kaypro[] = {
    {0x6C, 0x6C, kaypro_const_w},
    {0x6D, 0x6D, kaypro_conin_w},
    {0x6E, 0x6E, kaypro_conout_w},
    {0x70, 0x70, cpm_bios_command_w},
};

constexpr GfxDecodeLayout glyph_layout = gfx_byte_characters(16, 1024);

constexpr GfxDecodeEntry glyphs[] = {{REGION_GFX1, 0, &glyph_layout, 0, 4}};

// Colours 3 and 4 repeat 1 and 2, which gives the blinking pairs entries of their own.
constexpr Rgb PALETTE[9] = {
    make_rgb(0, 0, 0),   make_rgb(0, 240, 0), make_rgb(0, 120, 0),     make_rgb(0, 240, 0),     make_rgb(0, 120, 0),
    make_rgb(240, 0, 0), make_rgb(0, 0, 240), make_rgb(120, 120, 120), make_rgb(240, 240, 240),
};

/// Normal, half intensity, blinking and blinking half intensity, each on black.
void palette_init_kaypro(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, PALETTE);
    // Pairs of background and ink: the second pair, 0 and 2, is half intensity.
    constexpr u16 TABLE[8] = {0, 1, 0, 2, 0, 3, 0, 4};
    std::copy_n(TABLE, std::min(color_table.size(), std::size(TABLE)), color_table.begin());
}

/// Glyphs 256-511 are the font underlined, 512-1023 the first 512 reversed. The keys and the BIOS start afresh with
/// the run; resets keep them.
void init_kaypro() {
    keys = {};
    // Clears the drives' formats and the printer's file as well, so it must not run after
    // cpm_init.
    cpm_start_run();
    const std::span<u8> font = memory_region(REGION_GFX1);
    // The loops below write up to 0x3FFF.
    if (font.size() < 0x4000) return;
    // Inverts the last of each glyph's 16 lines: glyph 65 at 0x0410 is copied to 0x1410 as glyph
    // 321, with the byte at 0x141F inverted.
    for (std::size_t i = 0; i < 0x1000; ++i) font[0x1000 + i] = i % 16 == 15 ? u8(~font[i]) : font[i];
    // Must follow the loop above, as it reverses the underlined glyphs too.
    for (std::size_t i = 0; i < 0x2000; ++i) font[0x2000 + i] = u8(~font[i]);
}

void machine_init_kaypro() {
    set_led_status(1, true);
    set_led_status(1, false);
    constexpr std::array<std::string_view, CPM_DRIVES> drives = {"KAY2", "KAY2", "KAY2", "KAY2"};
    // Four KAY2 drives take 16 + 25 bytes of vectors each, 164 in all, far below the limit. The
    // Z80 then starts at 0x0000, where cpm_init has put a jump to the cold boot entry.
    cpm_init(drives);
}

// cpm_init opens cpm.lst for the printer; this is where it is committed.
void machine_stop_kaypro() { cpm_exit(); }

void construct_kaypro(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_Z80,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = readport_kaypro,
                                 .port_write_map = writeport_kaypro,
                                 .vblank_routine = kaypro_interrupt,
                             });
    // The key repeat is counted in frames, so another rate would change its speed.
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    // About 16,667 clocks a slice. A program waiting for a key gives up the rest of its slice and
    // asks again in the next.
    machine.slices_per_frame = 4;
    machine.machine_init = machine_init_kaypro;
    machine.machine_stop = machine_stop_kaypro;
    machine.set_screen(640, 400);
    machine.gfx_decode_list = glyphs;
    machine.palette_size = 9;
    // Must match the eight entries of TABLE in palette_init_kaypro, as `palette_size` must match
    // PALETTE.
    machine.color_table_len = 8;
    machine.palette_init = palette_init_kaypro;
    machine.video_start = video_start_kaypro;
    machine.video_update = video_update_kaypro;
    machine_add_sound(machine, nullptr, beeper_sound);
}

void device_config_kaypro(DeviceConfigBlock& config) {
    // The loader accepts only new disks and images of 409,600 bytes, the size of a KAY2 disk, so
    // it has to change together with the formats in machine_init_kaypro.
    config.add(basicdsk_floppy_specify(CPM_DRIVES, "dsk", device_load_cpm_floppy, IMAGE_RW_OR_READ_OR_CREATE));
}

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_unused(0xFF).resting(0xFF),

    port_start(),
    port_key(0x01, "ESC", KEYCODE_ESC),
    port_key(0x02, "1  !", KEYCODE_1, '1', '!'),
    port_key(0x04, "2  \"", KEYCODE_2, '2', '"'),
    port_key(0x08, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x10, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x20, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x40, "6  &", KEYCODE_6, '6', '&'),
    port_key(0x80, "7  '", KEYCODE_7, '7', '\''),

    port_start(),
    port_key(0x01, "8  *", KEYCODE_8, '8', '*'),
    port_key(0x02, "9  (", KEYCODE_9, '9', '('),
    port_key(0x04, "0  )", KEYCODE_0, '0', ')'),
    port_key(0x08, "-  _", KEYCODE_MINUS, '-', '_'),
    port_key(0x10, "=  +", KEYCODE_EQUALS, '=', '+'),
    port_key(0x20, "`  ~", KEYCODE_TILDE, '`', '~'),
    port_key(0x40, "BACK SPACE", KEYCODE_BACKSPACE, 8),
    port_key(0x80, "TAB", KEYCODE_TAB, '\t'),

    port_start(),
    port_key(0x01, "q  Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x02, "w  W", KEYCODE_W, 'w', 'W'),
    port_key(0x04, "e  E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "r  R", KEYCODE_R, 'r', 'R'),
    port_key(0x10, "t  T", KEYCODE_T, 't', 'T'),
    port_key(0x20, "y  Y", KEYCODE_Y, 'y', 'Y'),
    port_key(0x40, "u  U", KEYCODE_U, 'u', 'U'),
    port_key(0x80, "i  I", KEYCODE_I, 'i', 'I'),

    port_start(),
    port_key(0x01, "o  O", KEYCODE_O, 'o', 'O'),
    port_key(0x02, "p  P", KEYCODE_P, 'p', 'P'),
    port_key(0x04, "[  {", KEYCODE_OPENBRACE, '[', '{'),
    port_key(0x08, "]  }", KEYCODE_CLOSEBRACE, ']', '}'),
    port_key(0x10, "RETURN", KEYCODE_ENTER, '\n'),
    port_key(0x20, "DEL", KEYCODE_DEL),
    port_key(0x40, "CTRL", KEYCODE_LCONTROL),
    port_key(0x80, "CAPS LOCK", KEYCODE_CAPSLOCK).with(IPF_TOGGLE),

    port_start(),
    port_key(0x01, "a  A", KEYCODE_A, 'a', 'A'),
    port_key(0x02, "s  S", KEYCODE_S, 's', 'S'),
    port_key(0x04, "d  D", KEYCODE_D, 'd', 'D'),
    port_key(0x08, "f  F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "g  G", KEYCODE_G, 'g', 'G'),
    port_key(0x20, "h  H", KEYCODE_H, 'h', 'H'),
    port_key(0x40, "j  J", KEYCODE_J, 'j', 'J'),
    port_key(0x80, "k  K", KEYCODE_K, 'k', 'K'),

    port_start(),
    port_key(0x01, "l  L", KEYCODE_L, 'l', 'L'),
    port_key(0x02, ";  :", KEYCODE_COLON, ';', ':'),
    port_key(0x04, "'  \"", KEYCODE_QUOTE, '\''),
    port_key(0x08, "\\  |", KEYCODE_BACKSLASH, '\\', '|'),
    port_key(0x10, "SHIFT (L)", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x20, "z  Z", KEYCODE_Z, 'z', 'Z'),
    port_key(0x40, "x  X", KEYCODE_X, 'x', 'X'),
    port_key(0x80, "c  C", KEYCODE_C, 'c', 'C'),

    port_start(),
    port_key(0x01, "v  V", KEYCODE_V, 'v', 'V'),
    port_key(0x02, "b  B", KEYCODE_B, 'b', 'B'),
    port_key(0x04, "n  N", KEYCODE_N, 'n', 'N'),
    port_key(0x08, "m  M", KEYCODE_M, 'm', 'M'),
    port_key(0x10, ",  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x20, ".  >", KEYCODE_STOP, '.', '>'),
    port_key(0x40, "/  ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x80, "SHIFT (R)", KEYCODE_RSHIFT),

    port_start(),
    port_key(0x01, "LINE FEED", KEYCODE_HOME),
    port_key(0x02, "SPACE", KEYCODE_SPACE, ' '),
    port_key(0x04, "- (KP)", KEYCODE_MINUS_PAD),
    port_key(0x08, ", (KP)", KEYCODE_PLUS_PAD),
    port_key(0x10, "ENTER (KP)", KEYCODE_ENTER_PAD),
    port_unused(0x20),
    port_key(0x40, "0 (KP)", KEYCODE_0_PAD),
    port_key(0x80, "1 (KP)", KEYCODE_1_PAD),

    port_start(),
    port_key(0x01, "2 (KP)", KEYCODE_2_PAD),
    port_key(0x02, "3 (KP)", KEYCODE_3_PAD),
    port_key(0x04, "4 (KP)", KEYCODE_4_PAD),
    port_key(0x08, "5 (KP)", KEYCODE_5_PAD),
    port_key(0x10, "6 (KP)", KEYCODE_6_PAD),
    port_key(0x20, "7 (KP)", KEYCODE_7_PAD),
    port_key(0x40, "8 (KP)", KEYCODE_8_PAD),
    port_key(0x80, "9 (KP)", KEYCODE_9_PAD),

    port_start(),
    port_key(0x01, "UP", KEYCODE_UP),
    port_key(0x02, "DOWN", KEYCODE_DOWN),
    port_key(0x04, "LEFT", KEYCODE_LEFT),
    port_key(0x08, "RIGHT", KEYCODE_RIGHT),
    port_unused(0xF0),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_region(REGION_GFX1, 0x4000),
    rom_file("kaypro2x.fnt", 0x0000, 0x1000, crc(0x5F72DA5B)),
    rom_region(REGION_CPU2, 0x1600),
    rom_file("cpm62k.sys", 0x0000, 0x1600, crc(0xD10CD036)),
};

// `name` is also what cpm_init passes to kalp_fopen for the printer's file.
const SystemDriver driver_kaypro = {
    .source_file = "systems/kaypro",
    .name = "kaypro",
    .description = "Kaypro 2x",
    .year = "1982",
    .maker = "Non Linear Systems",
    .machine_constructor = construct_kaypro,
    .input_port_list = controls,
    .init = init_kaypro,
    .rom_list = roms,
    .device_config_constructor = device_config_kaypro,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_kaypro};

} // namespace

// ---- The console's ports.

u8 kaypro_const_r(Offset) { return keys.read == keys.write ? 0x00 : 0xFF; }

void kaypro_const_w(Offset, u8 data) {
    // Bit 0 discards the waiting codes; a key held down goes on repeating into the emptied queue.
    if (data & 1) keys.read = keys.write;
}

u8 kaypro_conin_r(Offset) {
    // An empty queue reads like a queued NUL; only the status port tells them apart, which is why
    // the BIOS asks it first.
    if (keys.read == keys.write) return 0x00;
    const u8 code = keys.queue[std::size_t(keys.read)];
    keys.read = (keys.read + 1) % 16;
    return code;
}

/// A full queue drops the code and rings.
void kaypro_conin_w(Offset, u8 data) {
    kaypro_click();
    // The place at `write` is free even when the queue is full, so storing before the test loses
    // no waiting code.
    keys.queue[std::size_t(keys.write)] = data;
    keys.write = (keys.write + 1) % 16;
    if (keys.write == keys.read) {
        // With `read` 0 and `write` 15 the step gives 0, which would look empty; going back to 15
        // leaves the new code outside the queue. Adding 15 rather than taking 1 keeps the index
        // from going negative.
        keys.write = (keys.write + 15) % 16;
        kaypro_bell();
    }
}

// Sets the full level again, so a bell during a bell starts the fading over.
void kaypro_bell() { beeper.bell_level = 0x3000; }

} // namespace kaypro

// A const object at namespace scope is private to its source file by default; `extern` lets others
// link to it.
extern constinit const Family kaypro_family = {.runnable = kaypro::records};

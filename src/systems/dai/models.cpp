// The DAI Personal Computer: an 8080 at 2 MHz with 48 KiB of RAM, 8 KiB of fixed ROM and four 4 KiB pages at 0xE000,
// a display list drawn by its own video hardware, three tone oscillators and noise, a TMS5501, an 8253 that clocks
// the oscillators, an 8255 and a socket for an arithmetic processor that is left empty.
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "chips/io/tms5501.h"
#include "chips/sound/wave.h"
#include "input/port_definitions.h"
#include "media/cassette.h"
#include "systems/dai/dai.h"
#include "systems/families.h"

namespace dai {
namespace {

// Reads of 0xF000-0xF7FF give 0, unlike the empty arithmetic socket at 0xFB00, whose handler gives
// 0xFF.
u8 nothing_r(Offset) { return 0; }
// Stores to the same range are dropped, so a program may write there without changing any state.
void nothing_w(Offset, u8) {}

// Bank 1 is the RAM and bank 2 the page window; both have contents only once machine_init_dai has
// set them. A page is 4 KiB from 0x10000 in the processor's region: writing 0x80 to 0xFD06 selects
// page 0x80 >> 6 = 2, so 0xE000 then reads what lies at 0x12000. The devices have 256 addresses
// each, and the discrete port looks at the low four bits alone, so 0xFD16 acts as 0xFD06.
constexpr ReadRange8 dai_readmem[] = {
    {0x0000, 0xBFFF, HANDLER_BANK1}, {0xC000, 0xDFFF, HANDLER_ROM},
    {0xE000, 0xEFFF, HANDLER_BANK2}, {0xF000, 0xF7FF, nothing_r},
    {0xF800, 0xF8FF, HANDLER_RAM},   {0xFB00, 0xFBFF, amd9511_r},
    {0xFC00, 0xFCFF, pit8253_0_r},   {0xFD00, 0xFDFF, dai_io_discrete_devices_r},
    {0xFE00, 0xFEFF, ppi8255_0_r},   {0xFF00, 0xFFFF, tms5501_0_r},
};

// The ranges match those of the read map and have to be changed together with them. Bank 2 stands
// here too, but machine_init_dai gives its writes to HANDLER_ROM, so that a store to the window is
// treated as one to ROM and not as one to a bank of RAM.
constexpr WriteRange8 dai_writemem[] = {
    {0x0000, 0xBFFF, HANDLER_BANK1}, {0xC000, 0xDFFF, HANDLER_ROM},
    {0xE000, 0xEFFF, HANDLER_BANK2}, {0xF000, 0xF7FF, nothing_w},
    {0xF800, 0xF8FF, HANDLER_RAM},   {0xFB00, 0xFBFF, amd9511_w},
    {0xFC00, 0xFCFF, pit8253_0_w},   {0xFD00, 0xFDFF, dai_io_discrete_devices_w},
    {0xFE00, 0xFEFF, ppi8255_0_w},   {0xFF00, 0xFFFF, tms5501_0_w},
};

// One level for one deck, matching the single cassette device that device_config_dai adds.
constexpr WaveInterface tape_sound = {.mixing_levels = {50}};

// The hooks named here differ in when they may clear things: video_start_dai empties the colour
// registers and the keyboard latch once a run, while machine_init_dai sets up banks, chips and
// counters and leaves those two alone.
void construct_dai(MachineDescription& machine) {
    // This has to be processor 0, which machine.cpp names when it installs the opcode handler,
    // raises the interrupt line and sets the program counter. An 8080 starts at address 0, which
    // is RAM here, so machine_init_dai queues a timer that moves it to 0xC000. CLOCK also feeds
    // the TMS5501 and the three counters, so changing it shifts key timing and pitch as well.
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_8080,
                                 .clock_hz = CLOCK,
                                 .read_map = dai_readmem,
                                 .write_map = dai_writemem,
                             });
    // A frame lasts 20,000 microseconds, or 40,000 cycles at 2 MHz.
    machine.frame_rate = 50;
    // An eighth of the frame, or 5,000 cycles. The program learns of the blank through bit 0x04 of
    // the signals port, which dai_opbase passes on to the TMS5501.
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_dai;
    // The rectangle's bounds are inclusive, hence the -1. The width must hold the 1056 pixels a
    // line is drawn with, such as 66 blocks of 8 dots at 2 pixels each.
    machine.set_screen(SCREEN_WIDTH, SCREEN_HEIGHT, Rect{0, SCREEN_WIDTH - 1, 0, VISIBLE_LINES - 1});
    machine.palette_size = PALETTE_SIZE;
    machine.color_table_len = COLOR_TABLE_SIZE;
    machine.palette_init = palette_init_dai;
    machine.video_start = video_start_dai;
    machine.video_update = video_update_dai;
    machine_add_sound(machine, nullptr, tape_sound);
    machine_add_sound(machine, nullptr, dai_sound_interface);
}

// 48 KiB is 0xC000 bytes, just what bank 1 covers up to 0xBFFF. The display list starts at that
// last byte, and list_byte goes by the size of this RAM to choose between reading it directly and
// asking the processor's bus.
void device_config_dai(DeviceConfigBlock& config) {
    config.add_ram(48_KiB);
    config.add(cassette_device_specify());
}

// ---- The keyboard: eight rows of seven keys, 1 while held, and the signals port.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(),
    port_key(0x01, "0", KEYCODE_0, '0'),
    port_key(0x02, "8  (", KEYCODE_8, '8', '('),
    port_key(0x04, "Return", KEYCODE_ENTER, '\r'),
    port_key(0x08, "H  h", KEYCODE_H, 'H', 'h'),
    port_key(0x10, "P  p", KEYCODE_P, 'P', 'p'),
    port_key(0x20, "X  x", KEYCODE_X, 'X', 'x'),
    port_key(0x40, "Up", KEYCODE_UP),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "1  !", KEYCODE_1, '1', '!'),
    port_key(0x02, "9  )", KEYCODE_9, '9', ')'),
    port_key(0x04, "A  a", KEYCODE_A, 'A', 'a'),
    port_key(0x08, "I  i", KEYCODE_I, 'I', 'i'),
    port_key(0x10, "Q  q", KEYCODE_Q, 'Q', 'q'),
    port_key(0x20, "Y  y", KEYCODE_Y, 'Y', 'y'),
    port_key(0x40, "Down", KEYCODE_DOWN),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "2  \"", KEYCODE_2, '2', '"'),
    port_key(0x02, ":  *", KEYCODE_QUOTE, ':', '*'),
    port_key(0x04, "B  b", KEYCODE_B, 'B', 'b'),
    port_key(0x08, "J  j", KEYCODE_J, 'J', 'j'),
    port_key(0x10, "R  r", KEYCODE_R, 'R', 'r'),
    port_key(0x20, "Z  z", KEYCODE_Z, 'Z', 'z'),
    port_key(0x40, "Left", KEYCODE_LEFT),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "3  #", KEYCODE_3, '3', '#'),
    port_key(0x02, ";  +", KEYCODE_COLON, ';', '+'),
    port_key(0x04, "C  c", KEYCODE_C, 'C', 'c'),
    port_key(0x08, "K  k", KEYCODE_K, 'K', 'k'),
    port_key(0x10, "S  s", KEYCODE_S, 'S', 's'),
    port_key(0x20, "[  ]", KEYCODE_OPENBRACE, '[', ']'),
    port_key(0x40, "Right", KEYCODE_RIGHT),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "4  $", KEYCODE_4, '4', '$'),
    port_key(0x02, ",  <", KEYCODE_COMMA, ',', '<'),
    port_key(0x04, "D  d", KEYCODE_D, 'D', 'd'),
    port_key(0x08, "L  l", KEYCODE_L, 'L', 'l'),
    port_key(0x10, "T  t", KEYCODE_T, 'T', 't'),
    port_key(0x20, "^  ~", KEYCODE_CLOSEBRACE, '^', '~'),
    port_key(0x40, "Tab", KEYCODE_TAB, '\t'),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "5  %", KEYCODE_5, '5', '%'),
    port_key(0x02, "-  =", KEYCODE_MINUS, '-', '='),
    port_key(0x04, "E  e", KEYCODE_E, 'E', 'e'),
    port_key(0x08, "M  m", KEYCODE_M, 'M', 'm'),
    port_key(0x10, "U  u", KEYCODE_U, 'U', 'u'),
    port_key(0x20, "Space", KEYCODE_SPACE, ' '),
    port_key(0x40, "Ctrl", KEYCODE_LCONTROL),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "6  &", KEYCODE_6, '6', '&'),
    port_key(0x02, ".  >", KEYCODE_STOP, '.', '>'),
    port_key(0x04, "F  f", KEYCODE_F, 'F', 'f'),
    port_key(0x08, "N  n", KEYCODE_N, 'N', 'n'),
    port_key(0x10, "V  v", KEYCODE_V, 'V', 'v'),
    port_key(0x20, "Rept", KEYCODE_LALT),
    port_key(0x40, "Break", KEYCODE_ESC),
    port_unused(0x80),

    port_start(),
    port_key(0x01, "7  '", KEYCODE_7, '7', '\''),
    port_key(0x02, "/  ?", KEYCODE_SLASH, '/', '?'),
    port_key(0x04, "G  g", KEYCODE_G, 'G', 'g'),
    port_key(0x08, "O  o", KEYCODE_O, 'O', 'o'),
    port_key(0x10, "W  w", KEYCODE_W, 'W', 'w'),
    port_key(0x20, "Char del", KEYCODE_BACKSPACE, '\b'),
    port_key(0x40, "Shift", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}, TYPED_SHIFT_1),
    port_unused(0x80),

    port_start(),
    port_unused(0x03),
    port_bit(0x04, IPT_VBLANK),
    port_unused(0x08),
    port_bit(0x10, P1_BUTTON1),
    port_bit(0x20, port_type_for_player(P1_BUTTON1, 2)),
    port_unused(0xC0),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("dai.bin", 0xC000, 0x2000, crc(0xCA71A7D5)),
    rom_file("dai00.bin", 0x10000, 0x1000, crc(0xFA7D39AC)),
    rom_file("dai01.bin", 0x11000, 0x1000, crc(0xCB5809F2)),
    rom_file("dai02.bin", 0x12000, 0x1000, crc(0x03F72D4A)),
    rom_file("dai03.bin", 0x13000, 0x1000, crc(0xC475C96F)),
    rom_region(REGION_GFX1, 0x2000),
    rom_file("nch.bin", 0, 0x1000, crc(0xA9F5B30B)),
};

// Ports are numbered by their place in `controls`: bit n of the keyboard latch selects port n, and
// port 8 holds the signals. A latch of 0x05 therefore merges rows 0 and 2, where "0" and "2" both
// show as bit 0x01. A port added before the signals would break both uses.
const SystemDriver driver_dai = {
    .source_file = "systems/dai",
    .name = "dai",
    .description = "DAI Personal Computer",
    .year = "1978",
    .maker = "Data Applications International",
    .machine_constructor = construct_dai,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = device_config_dai,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_dai};

} // namespace
} // namespace dai

// A const object is local to its file unless declared extern, and drivers.cpp has to link to this
// one. With constinit it is complete before any run-time initialisation, so the lists gathered
// there can read it whatever order the files are initialised in.
extern constinit const Family dai_family = {.runnable = dai::records};

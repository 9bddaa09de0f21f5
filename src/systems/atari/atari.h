// The Atari 400, 800, 800XL and 5200: what the family's files share. ANTIC walks a display list and fetches the
// playfield a line at a time, GTIA lays the players and missiles over it and gives each colour clock its colour, and
// the board around them maps memory, scans the keyboard and talks to the disk drives over POKEY's serial port.
#pragma once

#include "core/memory_map.h"
#include "core/timer.h"
#include "input/port_definitions.h"
#include "media/device.h"

#include <array>
#include <span>

class Bitmap;
struct Rect;

namespace atari {

enum Model : u8 { MODEL_5200, MODEL_400, MODEL_800, MODEL_800XL };

enum InputPort { CONSOLE_PORT, STICKS_1_2, STICKS_3_4, TRIGGERS, KEYS, POTS = 8 };

// The CPU's region: the address space, then the cartridges' storage, then on the 800XL its operating system.
inline constexpr u32 LEFT_CART = 0x10000, RIGHT_CART = 0x12000, XL_OS = 0x14000;
inline constexpr u32 REGION_SIZE = 0x14000, XL_REGION_SIZE = 0x18000;

inline constexpr int CPU_CLOCK = 1'789'790;
inline constexpr int NTSC_LINES = 262, PAL_LINES = 312;
/// The display list is read on these lines.
inline constexpr int FIRST_DISPLAY_LINE = 8, VBLANK_LINE = 248;

using Renderer = void (*)();

/// The timed steps of a line after its start, each with a timer of its own.
enum LineStep { STEP_DLI, STEP_RENDER, STEP_STEAL, STEP_DONE, LINE_STEPS };

/// ANTIC's state, and the colour-clock line that it and GTIA build.
struct Antic {
    u32 command = 0;       ///< the display-list instruction of the mode line, 0 when none is read
    u32 stolen_cycles = 0; ///< the CPU cycles that this line's fetches take
    u32 vscroll_latch = 0, hscroll_latch = 0;
    int lines_left = 0; ///< of the mode line; at 0 or below the next instruction is read
    u32 charset_base = 0;
    u8 char_and = 0xFF, char_xor = 0; ///< what CHACTL does to inverse characters
    u32 scanline = 0;
    u32 dl_page = 0, dl_offset = 0;       ///< the display list counter wraps within 1 KB
    u32 video_page = 0, video_offset = 0; ///< the memory scan counter wraps within 4 KB
    u32 pm_base_double = 0, pm_base_single = 0;
    std::array<u8, 16> read_regs{}, write_regs{};
    u8 char_row = 0;
    bool wsync_pending = false;
    Renderer renderer = nullptr;
    std::array<Timer, LINE_STEPS> line_timers{};

    std::array<u8, 288> color_clocks{}; ///< a colour code for each colour clock
    bool blank = false;                 ///< clocks 32-223 hold code 0 alone, as a blank line leaves them
    /// A high-resolution line (modes 2, 3 and 15) keeps its playfield as bytes of eight half-clock pixels, which are
    /// drawn as they stand unless something needs the colour codes of its clocks first (see `antic_expand_hires`).
    std::array<u8, 48> hires_bytes{};
    bool hires_pending = false;          ///< the playfield's clocks are still in `hires_bytes`
    u8 hires_base = 0;                   ///< the code of the clock with no half lit: 0x40 for text, 0x80 for graphics
    u8 hires_first = 0, hires_count = 0; ///< the playfield's first colour clock, and its bytes
    std::array<u8, 288> pm_bits{};       ///< the players and missiles on each colour clock
    /// For each colour code, the palette entries of its left and right pixel.
    std::array<std::array<u8, 2>, 256> color_lookup{};
    /// The same as the two pixels of the work bitmap, side by side in memory.
    std::array<u64, 256> pixel_pairs{};
};

/// GTIA's registers and objects.
struct Gtia {
    std::array<u8, 32> read_regs{};
    std::array<u8, 8> hpos{}; ///< players 0-3, then missiles 0-3
    std::array<u8, 4> sizep{};
    u8 sizem = 0;
    std::array<std::array<u8, 2>, 5> graf{}; ///< GRAFP0-3 and GRAFM: as written, and as of the last line
    std::array<u8, 4> colpm{}, colpf{};
    u8 colbk = 0;
    u8 prior = 0, vdelay = 0, gractl = 0, hitclr = 0, consol = 0;
    /// What each object shows now, nothing where it lies wholly outside the clocks that GTIA looks at; a missile's
    /// two bits are at the top.
    std::array<u8, 8> object_graphics{};
    std::array<u8, 8> shown_mask{}; ///< 0xFF for each object that reaches into those clocks at its place and size
    std::array<u8, 8> vdelay_select{};
    bool mode_colors_stale = true; ///< the colour lookup's codes of GTIA's modes lag behind the background
};

/// What the board keeps between frames.
struct Board {
    Model model = MODEL_800;
    bool left_cart = false;    ///< a cartridge in the left slot
    bool left_16k = false;     ///< that fills 0x8000-0xBFFF
    bool right_slot = false;   ///< a cartridge in the 800's right slot
    u8 port_b = 0;             ///< the 800XL's memory control, as last applied
    u8 tv_artifacts = 0;       ///< 0 or 0x40
    bool command_line = false; ///< the serial bus's command line: true while it is high
};

/// The keyboard's memory, which a reset does not clear.
struct Scanner {
    u8 last_key = 0xFF;
    u8 last_cursor_mode = 0xAA; ///< neither of the real ones, so that the first scan notes the mode
    u8 last_keypad_key = 0xFF;
};

struct AtariState {
    Antic antic;
    Gtia gtia;
    Board board;
    Scanner scanner;
};

extern AtariState atari_state; // machine.cpp

// antic.cpp

u8 MRA_ANTIC(Offset offset);
void MWA_ANTIC(Offset offset, u8 data);
void antic_reset();
/// The display list's step at the start of a line; it times the rest of the line.
void antic_fetch_line();
void antic_fetch_pm();
void antic_mode_0_xx();
/// Gives the clocks of a high-resolution line kept as bytes their colour codes.
void antic_expand_hires();
/// Once a run, before the first line.
void antic_start_timers();
/// After so many of ANTIC's cycles, 114 to the core's scanline period.
void antic_after_cycles(u32 cycles, LineStep step);

// gtia.cpp

u8 MRA_GTIA(Offset offset);
void MWA_GTIA(Offset offset, u8 data);
void gtia_reset();
/// ANTIC's player and missile DMA of a line, which writes GRAFM with `graphics[0]` when it fetched the missiles and
/// GRAFP0-3 with the next four when it fetched the players.
void gtia_dma_w(const std::array<u8, 5>& graphics, bool missiles, bool players);
void gtia_render();
/// Brings the colour lookup's codes of GTIA's own modes up to date, before a line that may show them is drawn.
void gtia_update_mode_colors();
void gtia_update_triggers(Model model);

// video.cpp

void a400_interrupt();
void a800_interrupt();
void a800xl_interrupt();
void a5200_interrupt();
void antic_scanline_render(int);
void antic_steal_cycles(int);
void antic_line_done(int);
bool video_start_atari();
void video_update_atari(Bitmap& bitmap, const Rect& clip);
/// A message at the bottom of the screen for half a second.
[[gnu::format(printf, 1, 2)]] void atari_frame_message(const char* format, ...);

// machine.cpp

extern const ReadMap readmem_a400, readmem_a800, readmem_a800xl, readmem_5200;
extern const WriteMap writemem_a400, writemem_a800, writemem_a800xl, writemem_5200;
void machine_init_a400();
void machine_init_a800();
void machine_init_a800xl();
void machine_init_a5200();
/// What the cartridge window at 0xA000 shows: 1 the left cartridge, 2 the right one, anything else the memory below.
void atari_select_cart_window(int choice);
void atari_interrupt_cb(u8 sources);
void a800_handle_keyboard();
void a5200_handle_keypads();

// cartridges.cpp

bool device_load_a800_cart(ImageSlot& image, std::span<const u8> file);
void device_unload_a800_cart(ImageSlot& image);
bool device_load_a5200_cart(ImageSlot& image, std::span<const u8> file);
void device_unload_a5200_cart(ImageSlot& image);

// disk.cpp

DeviceDescriptor atari_floppy_specify();
u8 atari_serin_r(Offset offset);
void atari_serout_w(Offset offset, u8 data);
/// The command line goes low: a command frame follows.
void a800_serial_begin();
/// The command line is released: the frame is complete.
void a800_serial_command();

// inputs.cpp

extern const std::span<const PortDefinitionEntry> a800_ports, a800xl_ports, a5200_ports;

} // namespace atari

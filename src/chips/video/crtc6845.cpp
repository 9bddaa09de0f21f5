// The 6845 behind its two ports.
#include "chips/video/crtc6845.h"

#include "chips/video/crtc6845_registers.h"
#include "core/state.h"
#include "core/timer.h"
#include "video/generic.h"
#include "video/screen.h"

#include <array>

using namespace mc6845;

// Holds the registers of a 6845 and answers its two ports: an even offset selects a register, an
// odd one reads or writes it through a mask. A write to a cursor register reports the cursor to
// the machine's callback, and one to another register schedules a full refresh. The state lives in
// a single chip, which crtc6845_init sets up and the exported pointer refers to. Blinking has no
// timer of its own here: it advances when crtc6845_time is called.
struct Crtc6845Chip {
    Crtc6845Config config;
    std::array<u8, REGISTERS> registers{};
    u8 index = 0;
    double last_blink_time = 0;
    bool blink_phase = false;
};

namespace {

constexpr u8 write_masks[REGISTERS] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x1F, 0x7F, 0x7F, 0x3F,
                                       0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF, 0xFF, 0xFF};
// R12 to R17 can be read back. The lower registers read as 0, and a number past the last register
// reads as 0xFF.
constexpr u8 read_masks[REGISTERS] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF};

constexpr std::array<u8, REGISTERS> fixed_timing = {113, 80, 90, 10, 127, 6, 100, 112, 2};
constexpr int FIXED_LINES = 200;
// Frames between two flips of the phase, so a full cycle of on and off takes 32 frames, or 64 for
// the slow blink.
constexpr int FRAMES_PER_BLINK = 16;

Crtc6845Chip the_chip;

void report_cursor(const Crtc6845Chip* chip) {
    if (chip->config.cursor_callback) chip->config.cursor_callback(crtc6845_get_cursor(chip));
}

int clocks_per_frame(const Crtc6845Chip* chip) {
    const Registers registers = chip->registers;
    const int lines = registers[VERTICAL_TOTAL] * crtc6845_get_char_height(chip) + registers[VERTICAL_ADJUST];
    const int clocks = (registers[HORIZONTAL_TOTAL] + 1) * lines;
    return registers[MODE] & MODE_INTERLACE ? clocks / 2 : clocks;
}

void write_register(Crtc6845Chip* chip, int number, u8 data) {
    const bool fixed = chip->config.personality == CRTC6845_FIXED_TIMING;
    // A write reaches only the bits of its mask; the others keep what the machine itself may have set there.
    if (!fixed || number > MODE) {
        u8& value = chip->registers[number];
        value = u8((value & ~write_masks[number]) | (data & write_masks[number]));
    }
    // Must follow the store above, since the height comes from the register just written. A last
    // row of 7 gives 200 / 8 = 25 rows; a last row of 0 gives 200, which is more than the write
    // mask of R6 lets through.
    if (fixed && number == LAST_ROW_ADDRESS)
        crtc6845_set_char_lines(chip, FIXED_LINES / crtc6845_get_char_height(chip));

    if (number == CURSOR_START || number == CURSOR_END || number == CURSOR_HIGH || number == CURSOR_LOW)
        report_cursor(chip);
    else
        schedule_full_refresh();
}

/// Renderers index their memory by these registers. R6 is left alone: it can be set beyond its mask.
void postload() {
    for (int number = LAST_ROW_ADDRESS; number < REGISTERS; ++number) the_chip.registers[number] &= write_masks[number];
    schedule_full_refresh();
    videoram_mark_all_dirty();
}

} // namespace

Crtc6845Chip* const crtc6845 = &the_chip;

Crtc6845Chip* crtc6845_init(const Crtc6845Config& config) {
    // Blinks are timed from this moment. From time 0, crtc6845_time would have a backlog of
    // periods to work off, one flip at each call.
    the_chip = {.config = config, .last_blink_time = timer_get_time()};
    if (config.personality == CRTC6845_FIXED_TIMING) the_chip.registers = fixed_timing;
    StateSection("crtc6845").add("REGS", the_chip.registers).add("IDX", the_chip.index);
    state_save_register_func_postload(postload);
    return crtc6845;
}

void crtc6845_set_clock(Crtc6845Chip* chip, int clock_hz) {
    chip->config.clock_hz = clock_hz;
    schedule_full_refresh();
}

u8 crtc6845_port_r(const Crtc6845Chip* chip, Offset offset) {
    if (offset % 2 == 0) return chip->index;
    const int number = chip->index & REGISTER_NUMBER;
    return number < REGISTERS ? chip->registers[number] & read_masks[number] : 0xFF;
}

void crtc6845_port_w(Crtc6845Chip* chip, Offset offset, u8 data) {
    if (offset % 2 == 0)
        chip->index = data;
    else if (const int number = chip->index & REGISTER_NUMBER; number < REGISTERS)
        write_register(chip, number, data);
}

u8 crtc6845_0_port_r(Offset offset) { return crtc6845_port_r(crtc6845, offset); }
void crtc6845_0_port_w(Offset offset, u8 data) { crtc6845_port_w(crtc6845, offset, data); }

void crtc6845_time(Crtc6845Chip* chip) {
    const int frames = FRAMES_PER_BLINK * (cursor_mode(chip->registers) == CURSOR_SLOW_BLINK ? 2 : 1);
    const double period = time_in_hz(chip->config.clock_hz) * clocks_per_frame(chip) * frames;
    // A frame has no lines while the vertical registers are all 0, which makes the period 0.
    // Without the first test the cursor would then flip at almost every call.
    if (period == 0 || timer_get_time() - chip->last_blink_time <= period) return;
    // Moves on by one period instead of to the present, so a late call does not delay the blinks
    // after it. One call flips the phase once at most, however many periods have passed.
    chip->last_blink_time += period;
    report_cursor(chip);
    chip->blink_phase = !chip->blink_phase;
}

int crtc6845_get_char_columns(const Crtc6845Chip* chip) { return chip->registers[HORIZONTAL_DISPLAYED]; }
int crtc6845_get_char_lines(const Crtc6845Chip* chip) { return chip->registers[VERTICAL_DISPLAYED]; }
int crtc6845_get_start(const Crtc6845Chip* chip) { return start_address(chip->registers); }
Crtc6845Personality crtc6845_get_personality(const Crtc6845Chip* chip) { return chip->config.personality; }

int crtc6845_get_char_height(const Crtc6845Chip* chip) { return chip->registers[LAST_ROW_ADDRESS] + 1; }

Crtc6845Cursor crtc6845_get_cursor(const Crtc6845Chip* chip) {
    const CursorMode mode = cursor_mode(chip->registers);
    // A steady cursor ignores the phase, a hidden one is off in both phases, and the other modes
    // follow it.
    return {.on = mode == CURSOR_STEADY || (mode != CURSOR_HIDDEN && chip->blink_phase),
            .address = cursor_address(chip->registers),
            .top = cursor_top(chip->registers),
            .bottom = chip->registers[CURSOR_END]};
}

// This and the next setter store the value directly, past the write masks and the lock on fixed
// timing, and schedule no refresh themselves.
void crtc6845_set_char_columns(Crtc6845Chip* chip, u8 columns) { chip->registers[HORIZONTAL_DISPLAYED] = columns; }
void crtc6845_set_char_lines(Crtc6845Chip* chip, u8 lines) { chip->registers[VERTICAL_DISPLAYED] = lines; }

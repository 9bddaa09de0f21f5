// The 6845 as its counters and comparators.
#include "chips/video/crtc6845_clocked.h"

#include "chips/video/crtc6845_registers.h"

#include <algorithm>
#include <utility>

using namespace mc6845;

namespace {

// Indexed by register number, with sixteen entries, so `crtc6845_register_w` ignores numbers 16 to
// 31. Dropped bits never reach a comparison: 0xFF written to R4 is kept as 0x7F, within the range
// of the 7-bit row counter.
constexpr u8 write_masks[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x1F, 0x7F, 0x7F,
                              0xF3, 0x1F, 0x7F, 0x1F, 0x3F, 0xFF, 0x3F, 0xFF};

constexpr u16 ADDRESS_MASK = 0x3FFF;
constexpr int SKEW_OFF = 3;
constexpr int BLINK_FRAMES = 50, LAST_HIDDEN_FRAME = 25;

Crtc6845Outputs outputs;
Crtc6845State crtc;

int reg(Register number) { return crtc.registers[number]; }

void report(Crtc6845Outputs::Output output, int value) {
    if (output) output(value);
}

bool displaying() { return crtc.horizontal_display && crtc.vertical_display; }

// `direction` is one of the two flags that `displaying` joins, and only a change of their
// conjunction starts a delay. Skew 0 gives a delay of 1, which expires later in the same clock;
// skew 1 waits one clock more. A skew of 3 bars switching on but not switching off, so an output
// that is already on still ends.
void set_display(u8& direction, bool on) {
    const bool before = displaying();
    direction = on;
    if (displaying() == before) return;
    const int skew = bits(reg(MODE), 4, 2);
    if (before)
        crtc.display_off_delay = skew + 1;
    else if (skew != SKEW_OFF)
        crtc.display_on_delay = skew + 1;
}

void set_horizontal_sync(bool on) { report(outputs.horizontal_sync, crtc.horizontal_sync = on); }
void set_vertical_sync(bool on) { report(outputs.vertical_sync, crtc.vertical_sync = on); }

// The start registers are read only here, so a new start address waits for the next frame.
void start_frame() {
    crtc.row_address = crtc.row = 0;
    set_display(crtc.vertical_display, true);
    crtc.memory_address = crtc.row_start = crtc.next_row_start = start_address(crtc.registers);
}

// `last_row` was set when row R4 began, so finding it set means that row has ended: R4 = 38 gives
// 39 rows. The comparisons come after `start_frame` so that they see row 0 of a new frame. During
// the adjustment the row counter runs on, but cannot mark another last row.
void start_row() {
    crtc.memory_address = crtc.row_start = crtc.next_row_start;
    crtc.row_address = 0;
    crtc.row = (crtc.row + 1) & 0x7F;
    if (std::exchange(crtc.last_row, false)) {
        crtc.adjust_count = 0;
        if (reg(VERTICAL_ADJUST) != 0)
            crtc.in_adjust = true;
        else
            start_frame();
    }
    if (crtc.row == reg(VERTICAL_TOTAL) && !crtc.in_adjust) crtc.last_row = true;
    if (crtc.row == reg(VERTICAL_DISPLAYED)) set_display(crtc.vertical_display, false);
    if (crtc.row == reg(VERTICAL_SYNC_POSITION)) set_vertical_sync(true);
}

void start_line() {
    crtc.column = 0;
    set_display(crtc.horizontal_display, true);
    crtc.memory_address = crtc.row_start;
    const int step = (reg(MODE) & MODE_INTERLACE_VIDEO) == MODE_INTERLACE_VIDEO ? 2 : 1;
    crtc.row_address = (crtc.row_address + step) & ROW_ADDRESS_MASK;
    if (crtc.in_adjust) crtc.adjust_count = (crtc.adjust_count + 1) & ROW_ADDRESS_MASK;
    if (crtc.vertical_sync) crtc.vertical_sync_count = (crtc.vertical_sync_count + 1) & 0x0F;
    // Worked out before `start_row`, which may raise the sync with its count at 0; a width of 0
    // would otherwise match at once instead of after 16 lines.
    const bool sync_is_over = crtc.vertical_sync && crtc.vertical_sync_count == reg(SYNC_WIDTHS) >> 4; // 0 is 16

    if (std::exchange(crtc.end_of_row, false)) start_row();
    if (sync_is_over) {
        crtc.vertical_sync_count = 0;
        set_vertical_sync(false);
    }
    if (crtc.in_adjust && crtc.adjust_count == reg(VERTICAL_ADJUST)) {
        crtc.in_adjust = false;
        start_frame();
        // `start_row` compared the row before this frame began, so row 0 has to be compared again
        // here.
        if (crtc.row == reg(VERTICAL_SYNC_POSITION)) set_vertical_sync(true);
    }
    // Only a mark: the row ends when the next line starts, so R9 = 7 gives 8 lines.
    if (crtc.row_address == reg(LAST_ROW_ADDRESS)) crtc.end_of_row = true;
    report(outputs.row_address, crtc.row_address);
}

// The count advances before the sync can start, so the first column counts as 0: width 4 at
// position 90 covers columns 90 to 93. A width of 0 starts no sync.
void clock_horizontal_sync() {
    const int width = reg(SYNC_WIDTHS) & 0x0F;
    if (crtc.horizontal_sync) crtc.horizontal_sync_count = (crtc.horizontal_sync_count + 1) & 0x0F;
    if (crtc.column == reg(HORIZONTAL_SYNC_POSITION) && width != 0) set_horizontal_sync(true);
    if (crtc.horizontal_sync && crtc.horizontal_sync_count == width) {
        crtc.horizontal_sync_count = 0;
        set_horizontal_sync(false);
    }
}

// True only on the clock that takes the delay from 1 to 0; an idle 0 stays put.
bool expires(u8& delay) { return delay != 0 && --delay == 0; }

void clock_cursor() {
    if (crtc.memory_address == cursor_address(crtc.registers) && displaying() &&
        crtc.row_address >= cursor_top(crtc.registers) && crtc.row_address <= reg(CURSOR_END)) {
        const int skew = bits(reg(MODE), 6, 2);
        if (skew != SKEW_OFF) crtc.cursor_delay = skew + 1;
    }
    // The cursor lasts one clock, and the old one ends before another can begin.
    if (crtc.cursor_output) {
        crtc.cursor_output = false;
        report(outputs.cursor, 0);
        report(outputs.cursor_state, 0);
    }
    // A hidden cursor's start is dropped, not kept for later: kept, it would show wherever the beam was when the
    // cursor was next made visible.
    if (expires(crtc.cursor_delay) && cursor_mode(crtc.registers) != CURSOR_HIDDEN) {
        const bool visible = crtc.frame_count > LAST_HIDDEN_FRAME;
        // Set in the hidden half too, so that the next clock reports the end to `cursor_state`.
        crtc.cursor_output = true;
        if (visible) report(outputs.cursor, 1);
        report(outputs.cursor_state, 2 + visible);
    }
}

} // namespace

void crtc6845_config(const Crtc6845Outputs& new_outputs) {
    outputs = new_outputs;
    crtc6845_reset();
}

// Clears the registers as well, but keeps the outputs and reports nothing to them.
void crtc6845_reset() { crtc = {}; }

void crtc6845_address_w(Offset, u8 data) { crtc.address_register = data & REGISTER_NUMBER; }

void crtc6845_register_w(Offset, u8 data) {
    const u8 number = crtc.address_register;
    if (number < std::size(write_masks)) crtc.registers[number] = data & write_masks[number];
}

u8 crtc6845_register_r(Offset) {
    const u8 number = crtc.address_register;
    return number >= CURSOR_HIGH && number < REGISTERS ? crtc.registers[number] : 0;
}

void crtc6845_clock() {
    crtc.memory_address = (crtc.memory_address + 1) & ADDRESS_MASK;
    ++crtc.column;
    if (crtc.end_of_line) start_line();
    // Acted on at the next clock, so R0 = 113 gives 114 characters a line.
    crtc.end_of_line = crtc.column == reg(HORIZONTAL_TOTAL);
    if (crtc.column == reg(HORIZONTAL_DISPLAYED)) {
        // The address is now R1 characters past the row's start. If the column never reaches R1,
        // this is skipped and the next row repeats the same addresses.
        crtc.next_row_start = crtc.memory_address;
        set_display(crtc.horizontal_display, false);
    }
    clock_horizontal_sync();
    report(outputs.memory_address, crtc6845_memory_address_r());
    clock_cursor();
    if (expires(crtc.display_on_delay)) report(outputs.display_enable, crtc.display_output = true);
    if (expires(crtc.display_off_delay)) report(outputs.display_enable, crtc.display_output = false);
}

int crtc6845_clock_quietly(int limit) {
    if (limit <= 0 || crtc.end_of_line || outputs.memory_address || crtc.cursor_output || crtc.cursor_delay ||
        crtc.display_on_delay || crtc.display_off_delay)
        return 0;
    // The number of clocks until a comparison succeeds, that clock included.
    const auto until = [](int target, int now, int period) {
        // The period must be a power of two for the mask to wrap: from column 250 to 5 is 11
        // clocks. Counters move before they are compared, so a distance of 0 means a whole period.
        const int distance = (target - now) & (period - 1);
        return distance == 0 ? period : distance;
    };
    int first_event =
        std::min(until(reg(HORIZONTAL_TOTAL), crtc.column, 256), until(reg(HORIZONTAL_DISPLAYED), crtc.column, 256));
    const int width = reg(SYNC_WIDTHS) & 0x0F;
    if (width != 0) first_event = std::min(first_event, until(reg(HORIZONTAL_SYNC_POSITION), crtc.column, 256));
    if (crtc.horizontal_sync) first_event = std::min(first_event, until(width, crtc.horizontal_sync_count, 16));
    if (displaying() && crtc.row_address >= cursor_top(crtc.registers) && crtc.row_address <= reg(CURSOR_END))
        first_event = std::min(first_event, until(cursor_address(crtc.registers), crtc.memory_address, 0x4000));

    // Stops one clock short of the event, leaving that to `crtc6845_clock`: from column 10 with
    // the nearest match at 80, it takes 69 and ends at 79.
    const int quiet = std::min(first_event - 1, limit);
    crtc.memory_address = (crtc.memory_address + quiet) & ADDRESS_MASK;
    crtc.column = u8(crtc.column + quiet);
    if (crtc.horizontal_sync) crtc.horizontal_sync_count = (crtc.horizontal_sync_count + quiet) & 0x0F;
    return quiet;
}

void crtc6845_frameclock() { crtc.frame_count = (crtc.frame_count + 1) % BLINK_FRAMES; }

Crtc6845State crtc6845_get_state() { return crtc; }
// No output is called, so a machine that follows levels through the callbacks must read them back
// afterwards.
void crtc6845_set_state(const Crtc6845State& state) { crtc = state; }

// Masked again because `start_frame` loads the address unmasked, and a state that was set may hold
// register bits that a write would have dropped.
int crtc6845_memory_address_r() { return crtc.memory_address & ADDRESS_MASK; }
int crtc6845_row_address_r() { return crtc.row_address & ROW_ADDRESS_MASK; }
bool crtc6845_horizontal_sync_r() { return crtc.horizontal_sync; }
bool crtc6845_vertical_sync_r() { return crtc.vertical_sync; }
// The skewed output, which can lag behind the flags that `displaying` reads.
bool crtc6845_display_enabled_r() { return crtc.display_output; }
bool crtc6845_cursor_enabled_r() { return crtc.cursor_output; }

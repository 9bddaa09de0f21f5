// The V9938's command engine. Each scanline pays for some steps; a step that cannot be paid in full waits, as a debt.
#include "base/log.h"
#include "chips/video/v9938_internal.h"

#include <algorithm>

namespace v9938 {
namespace {

constexpr int BUDGET_PER_LINE = 13662;
constexpr int X_MASK = 0x1FF, Y_MASK = 0x3FF, COUNT_MASK = 0x3FF;

// The high four bits of a command. The order matters: from HMMV on, commands move whole bytes, and
// the numbers index `commands`.
enum Opcode { ABRT = 0, POINT = 4, PSET, SRCH, LINE, LMMV, LMMM, LMCM, LMMC, HMMV, HMMM, YMMM, HMMC };
// The low four bits of a command. TRANSPARENT is a flag added to one of the others.
enum Operation { SET, AND, OR, XOR, NOT, TRANSPARENT = 8 };

constexpr const char* operation_names[16] = {"SET ", "AND ", "OR  ", "XOR ", "NOT ", "NOP ", "NOP ", "NOP ",
                                             "TSET", "TAND", "TOR ", "TXOR", "TNOT", "NOP ", "NOP ", "NOP "};

/// What a step costs: by display on (1), sprites off (2) and 50 Hz (4).
using Costs = std::array<u16, 8>;
constexpr Costs SRCH_COSTS = {818, 1025, 818, 830, 696, 854, 696, 684};
constexpr Costs LINE_COSTS = {1063, 1259, 1063, 1161, 904, 1026, 904, 953};
constexpr Costs LMMV_COSTS = {873, 1135, 873, 1056, 732, 909, 732, 854};
constexpr Costs LMMM_COSTS = {1160, 1599, 1160, 1172, 964, 1257, 964, 977};
constexpr Costs HMMV_COSTS = {439, 549, 439, 531, 366, 439, 366, 427};
constexpr Costs HMMM_COSTS = {818, 1111, 818, 854, 684, 879, 684, 708};
constexpr Costs YMMM_COSTS = {586, 952, 586, 610, 488, 720, 488, 500};

// ---- Pixels.

struct Layout {
    int pixel_shift; ///< a byte holds 1 << this many pixels
    int width;
    bool interleaved;

    int pixels_per_byte() const { return 1 << pixel_shift; }
    int depth() const { return 8 >> pixel_shift; }
    u8 color_mask() const { return u8(low_mask(depth())); }
    // The leftmost pixel is in the highest bits: in GRAPHIC 4, an even x is shifted by 4 and an
    // odd x by 0.
    int position_in_byte(int x) const { return (~x & (pixels_per_byte() - 1)) * depth(); }
};

bool in_bitmap_mode() { return vdp.mode >= GRAPHIC_4 && vdp.mode <= GRAPHIC_7; }

/// A command that outlives the bitmap modes goes on as in GRAPHIC 4.
const Layout& layout() {
    // In the order of the modes from GRAPHIC 4 on. The widths must be powers of two, since
    // `byte_at` and `off_screen` use them as bit masks.
    static constexpr Layout layouts[] = {{1, 256, false}, {2, 512, false}, {1, 512, true}, {0, 256, true}};
    return layouts[in_bitmap_mode() ? vdp.mode - GRAPHIC_4 : 0];
}

struct Cursor {
    int x = 0, y = 0;
    bool in_expansion = false;
    // Taken from the starting x when a cursor is made; `walk` returns to it for each new row.
    int first_x = x;
};

// In GRAPHIC 5, x 9 and y 10 give (10 * 512 + 9) >> 2 = 1282. An x beyond the width wraps within
// its row, and the address wraps within the memory.
u8& byte_at(const Cursor& at) {
    const Layout& screen = layout();
    const u32 address = (u32(at.y) * screen.width + (at.x & (screen.width - 1))) >> screen.pixel_shift;
    if (!at.in_expansion) return vram[screen.interleaved ? interleave(address) : address % VRAM_SIZE];
    if (has_expansion()) return expansion[address % EXPANSION_SIZE];
    static u8 open_bus;
    // The caller needs a byte to refer to even without memory. Setting it again on each call makes
    // reads give 0xFF and loses writes.
    return open_bus = 0xFF;
}

u8 point(const Cursor& at) { return byte_at(at) >> layout().position_in_byte(at.x) & layout().color_mask(); }

void pset(const Cursor& at, u8 color, int operation) {
    // Tests the incoming colour, not the one already there.
    if (operation & TRANSPARENT && color == 0) return;
    const int position = layout().position_in_byte(at.x);
    const int mask = layout().color_mask() << position, dot = color << position & mask;
    u8& byte = byte_at(at);
    // Only the bits of one pixel change. Operations 5 to 7 match no case and leave the byte alone.
    switch (operation & ~TRANSPARENT) {
    case SET: byte = (byte & ~mask) | dot; break;
    case AND: byte &= dot | ~mask; break;
    case OR: byte |= dot; break;
    case XOR: byte ^= dot; break;
    // Stores the complement of the incoming colour: with four bits a pixel, 3 is written as 12.
    case NOT: byte = (byte | mask) ^ dot; break;
    }
}

// ---- Steps. Each returns whether the command is complete, and has then written its registers back.

struct Command {
    const char* name;
    // Null for the commands that `command_start` finishes by itself; these have no costs either.
    bool (*step)() = nullptr;
    const Costs* costs = nullptr;
    bool waits_for_processor = false;
};

struct V9938CommandState {
    const Command* command = nullptr; ///< the one that is running
    Cursor source, destination;
    int step_x = 1, step_y = 1;
    int count_x = 0, count_y = 0; ///< LINE: the long and the short side
    int done_x = 0;
    int line_error = 0;
    int width = 0;
    u8 color = 0;
    int operation = SET;
    bool search_other = false;
};

V9938CommandState engine;
// Kept apart from `engine`, so that starting a new command does not wipe out a debt.
int budget = 1;

int read_pair(Register low, int mask) { return make_word(vdp.registers[low + 1], vdp.registers[low]) & mask; }

void write_pair(Register low, int value) {
    vdp.registers[low] = low_byte(value);
    // A y that has run off the top wraps to ten bits: -1 is written back as 1023.
    vdp.registers[low + 1] = high_byte(value & Y_MASK);
}

// One bit tells both edges: with a width of 256, x 256 has it set, and so has -1.
bool off_screen(const Cursor& cursor) { return cursor.x & engine.width; }

/// Moves the cursors on through a rectangle. Rows also end at the edge of the screen, and the command at its top.
template <bool source, bool destination> bool walk() {
    engine.source.x += source ? engine.step_x : 0;
    engine.destination.x += destination ? engine.step_x : 0;
    const bool at_edge = (source && off_screen(engine.source)) || (destination && off_screen(engine.destination));
    // The count goes up before it is compared, so a `count_x` of 0 is never met and the row runs
    // to the edge.
    if (++engine.done_x != engine.count_x && !at_edge) return false;

    engine.done_x = 0;
    for (Cursor* cursor : {&engine.source, &engine.destination}) {
        cursor->x = cursor->first_x;
        cursor->y += engine.step_y;
    }
    // Likewise a `count_y` of 0 becomes 1023 here, which makes 1024 rows unless the top ends them
    // sooner.
    engine.count_y = (engine.count_y - 1) & COUNT_MASK;
    const bool at_top = (source && engine.source.y < 0) || (destination && engine.destination.y < 0);
    if (engine.count_y != 0 && !at_top) return false;

    write_pair(COUNT_Y, engine.count_y);
    if (source) write_pair(SOURCE_Y, engine.source.y);
    if (destination) write_pair(DESTINATION_Y, engine.destination.y);
    return true;
}

constexpr auto walk_source = walk<true, false>, walk_destination = walk<false, true>, walk_both = walk<true, true>;

bool search() {
    // Looks for the colour itself or, with `search_other`, for the first pixel that differs from
    // it.
    const bool found = (point(engine.source) == engine.color) != engine.search_other;
    if (!found) {
        engine.source.x += engine.step_x;
        if (!off_screen(engine.source)) return false;
    }
    set_bits(vdp.status[2], S2_FOUND, found);
    vdp.status[FOUND_X] = low_byte(engine.source.x);
    // The unused high bits read as 1.
    vdp.status[FOUND_X + 1] = high_byte(engine.source.x) | 0xFE;
    return true;
}

// The error falls by the short side at each step, and when it drops below 0 the pen also moves
// along the short side and the long side is added. With sides 4 and 2 it starts at 1 and goes 3,
// 1, 3, 1: two diagonal moves in four.
bool line() {
    Cursor& pen = engine.destination;
    pset(pen, engine.color, engine.operation);

    engine.line_error -= engine.count_y;
    const bool diagonal = engine.line_error < 0, steep = reg(ARGUMENT) & R45_STEEP;
    engine.line_error = (engine.line_error + (diagonal ? engine.count_x : 0)) & COUNT_MASK;
    if (diagonal || !steep) pen.x += engine.step_x;
    if (diagonal || steep) pen.y += engine.step_y;

    // Compared before counting up, so a long side of 4 draws five pixels, both ends included.
    if (engine.done_x++ != engine.count_x && !off_screen(pen)) return false;
    write_pair(DESTINATION_Y, pen.y);
    return true;
}

bool fill_pixel() {
    pset(engine.destination, engine.color, engine.operation);
    return walk_destination();
}

// Each pixel is read after the earlier ones were written, so where the rectangles overlap the
// result depends on the direction.
bool copy_pixel() {
    pset(engine.destination, point(engine.source), engine.operation);
    return walk_both();
}

bool fill_byte() {
    byte_at(engine.destination) = engine.color;
    return walk_destination();
}

bool copy_byte() {
    byte_at(engine.destination) = byte_at(engine.source);
    return walk_both();
}

// The register and S#7 must stay equal, for the processor reads the colour through the status.
u8 set_color_register(u8 color) { return vdp.registers[COMMAND_COLOR] = vdp.status[STATUS_COLOR] = color; }
u8 mask_color_register() { return set_color_register(reg(COMMAND_COLOR) & layout().color_mask()); }

bool send_pixel() {
    set_color_register(point(engine.source));
    return walk_source();
}

// Reads the register anew at each step, unlike `fill_pixel`, because the processor puts a new
// colour there for each pixel.
bool receive_pixel() {
    pset(engine.destination, mask_color_register(), engine.operation);
    return walk_destination();
}

bool receive_byte() {
    byte_at(engine.destination) = vdp.registers[COMMAND_COLOR];
    return walk_destination();
}

// The place in the table is the opcode, so the order must match `Opcode`.
constexpr Command commands[16] = {
    {" ABRT"},
    {" ????"},
    {" ????"},
    {" ????"},
    {"POINT"},
    {" PSET"},
    {" SRCH", search, &SRCH_COSTS},
    {" LINE", line, &LINE_COSTS},
    {" LMMV", fill_pixel, &LMMV_COSTS},
    {" LMMM", copy_pixel, &LMMM_COSTS},
    {" LMCM", send_pixel, &LMMV_COSTS, true},
    {" LMMC", receive_pixel, &LMMV_COSTS, true},
    {" HMMV", fill_byte, &HMMV_COSTS},
    {" HMMM", copy_byte, &HMMM_COSTS},
    {" YMMM", copy_byte, &YMMM_COSTS},
    {" HMMC", receive_byte, &HMMV_COSTS, true},
};

// ---- Running.

void stop() {
    engine.command = nullptr;
    vdp.status[2] &= ~S2_EXECUTING;
}

// Goes on with the current command as far as the budget allows. It is called at a command's start,
// at each scanline and at each transfer, and does nothing without a command or while a debt
// remains.
void run() {
    if (!engine.command || budget <= 0) return;
    picture_changed(); // most commands write the memory
    const Command& command = *engine.command;
    const int cost = (*command.costs)[bool(reg(MODE_1) & R1_DISPLAY) + 2 * bool(reg(MODE_2) & R8_NO_SPRITES) +
                                      4 * bool(reg(MODE_3) & R9_50_HZ)];
    if (command.waits_for_processor) {
        // The bit is still set, so the processor has not yet answered the last step.
        // `command_transfer` clears it, and each clearing allows one step. If the budget is used
        // up by then, the step waits for a later `command_tick`.
        if (vdp.status[2] & S2_TRANSFER_READY) return;
        vdp.status[2] |= S2_TRANSFER_READY;
        budget -= cost;
        if (command.step()) stop();
        return;
    }

    // The mode may have changed since the command began.
    engine.width = layout().width;
    // The cost is taken before the step. At 439 a step, a full budget allows 31 and leaves 53; the
    // next charge brings it to -386 and ends the loop without a step.
    while (engine.command && (budget -= cost) > 0)
        if (command.step()) stop();
}

void load_registers(Opcode opcode, int operation) {
    const u32 argument = reg(ARGUMENT);
    // Byte commands count and move in whole bytes: in GRAPHIC 5, a width of 10 pixels becomes 2
    // steps of 4.
    const int pixels_per_step = opcode >= HMMV ? layout().pixels_per_byte() : 1;
    engine = {
        .command = &commands[opcode],
        .source = {read_pair(SOURCE_X, X_MASK), read_pair(SOURCE_Y, Y_MASK), bool(argument & R45_EXPANSION_SOURCE)},
        .destination = {read_pair(DESTINATION_X, X_MASK), read_pair(DESTINATION_Y, Y_MASK),
                        bool(argument & R45_EXPANSION_DESTINATION)},
        .step_x = argument & R45_LEFTWARDS ? -pixels_per_step : pixels_per_step,
        .step_y = argument & R45_UPWARDS ? -1 : 1,
        .count_x = read_pair(COUNT_X, COUNT_MASK) / pixels_per_step,
        .count_y = read_pair(COUNT_Y, COUNT_MASK),
        .width = layout().width,
        .color = vdp.registers[COMMAND_COLOR],
        .operation = operation,
        .search_other = bool(argument & R45_SEARCH_OTHER),
    };
    engine.line_error = (engine.count_x - 1) >> 1;
    // A search has only a source, but its memory is chosen by the destination's bit.
    if (opcode == SRCH) engine.source.in_expansion = engine.destination.in_expansion;
    if (opcode == YMMM) { // a copy straight up or down, of rows that run to the edge
        engine.source = {engine.destination.x, engine.source.y, engine.destination.in_expansion};
        engine.count_x = 0;
    }
}

void report_command(u8 command) {
    const u32 argument = reg(ARGUMENT);
    const bool expanded = argument & (R45_EXPANSION_PORT | R45_EXPANSION_DESTINATION | R45_EXPANSION_SOURCE);
    logerror("V9938: Opcode %02Xh %s-%s (%d,%d)->(%d,%d),%d [%d,%d]%s\n", command, commands[command >> 4].name,
             operation_names[command & 0x0F], read_pair(SOURCE_X, X_MASK), read_pair(SOURCE_Y, Y_MASK),
             read_pair(DESTINATION_X, X_MASK), read_pair(DESTINATION_Y, Y_MASK), reg(COMMAND_COLOR),
             read_pair(COUNT_X, COUNT_MASK) * (argument & R45_LEFTWARDS ? -1 : 1),
             read_pair(COUNT_Y, COUNT_MASK) * (argument & R45_UPWARDS ? -1 : 1), expanded ? " on ExtVRAM" : "");
}

} // namespace

void command_init() {
    engine = {};
    budget = 1;
}

void command_start(u8 command) {
    if (!in_bitmap_mode()) return;
    const auto opcode = Opcode(command >> 4);
    // Must come before `load_registers`, which copies the colour into the engine. Byte commands
    // keep all eight bits, since these hold several pixels.
    if (opcode != ABRT && opcode < HMMV) mask_color_register();
    if (logging()) report_command(command);
    if (opcode != ABRT && opcode < POINT) {
        logerror("V9938: Unrecognized opcode %02Xh\n", command);
        // Leaves a running command undisturbed, as the engine has not been loaded yet.
        return;
    }

    // Replaces whatever was running. ABRT needs nothing more: it has no step, so `stop` follows
    // below.
    load_registers(opcode, command & 0x0F);
    picture_changed();
    if (opcode == POINT) set_color_register(point(engine.source));
    if (opcode == PSET) pset(engine.destination, engine.color, engine.operation);
    // Set before `run`, which may complete the command at once and clear the bit again.
    vdp.status[2] |= S2_EXECUTING;
    if (engine.command->step)
        run();
    else
        stop();
}

void command_tick() {
    // Budget left over is lost, but a debt carries on: from -386 the new line starts with 13276.
    budget = std::min(budget, 0) + BUDGET_PER_LINE;
    run();
}

void command_transfer() {
    vdp.status[2] &= ~S2_TRANSFER_READY;
    run();
}

} // namespace v9938

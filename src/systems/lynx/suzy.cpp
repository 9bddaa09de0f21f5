// Suzy: the sprite engine that draws chains of sprites into the frame buffer, the multiplier and divider, the joypad
// and the cartridge's data port.
#include "base/bits.h"
#include "base/log.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "systems/lynx/lynx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace lynx {
namespace {

// Registers, from $FC00.
enum SuzyRegister : u8 {
    HOFF = 0x04,
    VOFF = 0x06,
    VIDBAS = 0x08,
    COLLBAS = 0x0A,
    SCBNEXT = 0x10,
    COLLOFF = 0x24,
    MATH_B = 0x52,
    MATH_A = 0x54,
    DIVISOR = 0x56,
    PRODUCT = 0x60,
    ACCUMULATOR = 0x6C,
    SUZYHREV = 0x88,
    SPRGO = 0x91,
    SPRSYS = 0x92,
    JOYSTICK = 0xB0,
    SWITCHES = 0xB1,
    RCART = 0xB2,
};

constexpr u8 SPRGO_START = 0x01, SPRGO_MARK_DRAWN = 0x20;
constexpr u8 SPRSYS_BUSY = 0x01, SPRSYS_LEFT_HANDED = 0x08, SPRSYS_NO_COLLIDE = 0x20, SPRSYS_ACCUMULATE = 0x40,
             SPRSYS_SIGNED = 0x80;

// The sprite control block.
constexpr u8 CONTROL0_VFLIP = 0x10, CONTROL0_HFLIP = 0x20;
constexpr u8 CONTROL1_SKIP = 0x04, CONTROL1_KEEP_PENS = 0x08, CONTROL1_RELOAD_DEPTH = 0x30, CONTROL1_TILT = 0x10,
             CONTROL1_STRETCH = 0x20, CONTROL1_LITERAL = 0x80;
constexpr u8 COLLISION_NONE = 0x20;
constexpr u8 DEPOSITARY_DRAWN = 0x80;

constexpr u8 UP = 0x80, DOWN = 0x40, LEFT = 0x20, RIGHT = 0x10;

/// A busy bit stays up this many CPU cycles for each access the run made.
constexpr int CYCLES_PER_ACCESS = 20;
/// A chain of blocks or lines that loops, or data that never ends, still ends the run.
/// Beyond this much work (accesses and source rows, some 20 s of the CPU's time) the engine gives up.
constexpr int MAX_WORK = 1 << 22;
/// Beyond a line's greatest reach: 255 bytes of 1-bit pixels, each 256 places wide.
constexpr int FAR_OFF_SCREEN = 1 << 24;

struct Suzy {
    std::array<u8, 256> registers{};
    bool overflow = false;
    std::array<u8, 16> pens{}; ///< kept from run to run
    double start_time = 0;     ///< of the run whose busy time has not been read as over
    bool pending = false;
    int accesses = 0;
} suzy;

u16 word_at(u8 offset) { return suzy.registers[offset] | suzy.registers[offset + 1] << 8; }
u32 long_at(u8 offset) { return word_at(offset) | u32(word_at(offset + 2)) << 16; }
void store_word(u8 offset, u16 value) {
    suzy.registers[offset] = low_byte(value);
    suzy.registers[offset + 1] = high_byte(value);
}
void store_long(u8 offset, u32 value) {
    store_word(offset, u16(value));
    store_word(offset + 2, u16(value >> 16));
}

void multiply() {
    const bool is_signed = suzy.registers[SPRSYS] & SPRSYS_SIGNED;
    const u16 a = word_at(MATH_A), b = word_at(MATH_B);
    const u32 product = is_signed ? u32(s32(s16(a)) * s32(s16(b))) : u32(a) * b;
    store_long(PRODUCT, product);
    if (!(suzy.registers[SPRSYS] & SPRSYS_ACCUMULATE)) return;
    const u64 sum = u64(long_at(ACCUMULATOR)) + product;
    store_long(ACCUMULATOR, u32(sum));
    if (sum >> 32) suzy.overflow = true;
}

void divide() {
    suzy.overflow = false;
    const u32 dividend = long_at(PRODUCT);
    const u16 divisor = word_at(DIVISOR);
    u32 quotient = 0xFFFFFFFF, remainder = 0;
    if (divisor == 0) {
        suzy.overflow = true;
    } else {
        quotient = dividend / divisor;
        remainder = dividend % divisor;
    }
    store_long(MATH_B, quotient);
    store_word(ACCUMULATOR, u16(remainder));
    store_word(ACCUMULATOR + 2, 0);
}

/// The directions follow the screen's rotation, and then the hand that holds the pad.
u8 joystick() {
    const u8 value = u8(readinputport(PORT_JOYSTICK));
    u8 directions = value & 0xF0;
    const auto moved = [&](u8 to_up, u8 to_left, u8 to_down, u8 to_right) {
        return u8((directions & UP ? to_up : 0) | (directions & LEFT ? to_left : 0) |
                  (directions & DOWN ? to_down : 0) | (directions & RIGHT ? to_right : 0));
    };
    if (lynx_rotate == 1) directions = moved(LEFT, DOWN, RIGHT, UP);
    if (lynx_rotate == 2) directions = moved(RIGHT, UP, LEFT, DOWN);
    if (suzy.registers[SPRSYS] & SPRSYS_LEFT_HANDED) directions = moved(DOWN, RIGHT, UP, LEFT);
    return (value & 0x0F) | directions;
}

u8 cartridge_data() {
    CartridgePort& port = cartridge_port;
    const u32 address = (port.bank * port.granularity + port.offset) & (CARTRIDGE_AREA_SIZE - 1);
    port.offset = (port.offset + 1) & (port.granularity - 1);
    const std::span<const u8> area = memory_region(REGION_USER1);
    return address < area.size() ? area[address] : 0xFF;
}

u8 status() {
    if (suzy.pending && int((timer_get_time() - suzy.start_time) * CPU_CLOCK) > CYCLES_PER_ACCESS * suzy.accesses) {
        suzy.registers[SPRSYS] &= ~SPRSYS_BUSY;
        suzy.pending = false;
    }
    return (suzy.registers[SPRSYS] & 0x3F) | (suzy.overflow ? 0x40 : 0);
}

// ---- The sprite engine.

/// What one run of the chain works with.
struct Run {
    std::span<u8> ram;
    u16 screen = 0, collision = 0;
    int horizontal_offset = 0, vertical_offset = 0;
    int accesses = 0;
    int rows = 0; ///< source rows stepped over, drawn or not

    bool worn_out() const { return accesses + rows > MAX_WORK; }

    // Carried from sprite to sprite unless a block reloads them.
    u16 horizontal_size = 0x0100, vertical_size = 0x0100, stretch = 0, tilt = 0;

    // Of the sprite being drawn.
    u16 depositary = 0, data = 0;
    int type = 0;
    bool collides = false;
    u8 collision_number = 0;
    int start_x = 0, start_y = 0;
    int bits_per_pixel = 1;
    bool literal = false;
    bool drawn = false;

    u8 byte(u16 address) const { return ram[address]; }
    u16 word(u16 address) const { return ram[address] | ram[u16(address + 1)] << 8; }

    // The row being drawn, in the screen and in the collision buffer.
    u16 screen_row = 0, collision_row = 0;
    bool whole_row = false; ///< whether the line just drawn wrote every place of its row

    /// Pixel x of the row at `row`: the high nibble for even x.
    u8& pair(u16 row, int x) const { return ram[u16(row + (x >> 1))]; }
    static int shift(int x) { return x & 1 ? 0 : 4; }
    u8 nibble(u16 row, int x) const { return pair(row, x) >> shift(x) & 15; }
    void set_nibble(u16 row, int x, u8 value) const {
        u8& both = pair(row, x);
        both = u8((both & ~(15 << shift(x))) | value << shift(x));
    }

    template <int kind> void draw(int x, u8 pen) {
        set_nibble(screen_row, x, kind == 6 ? nibble(screen_row, x) ^ pen : pen);
        accesses += 1;
    }
    /// Writes one pen into `count` places from `first` on, in either direction.
    void fill(int first, int count, int direction, u8 pen) const {
        int x = direction > 0 ? first : first - (count - 1);
        const int end = x + count;
        u8* const memory = ram.data(); // held apart from the members, which the stores might otherwise reach
        const u16 row = screen_row;
        const auto at = [=](int place) -> u8& { return memory[u16(row + (place >> 1))]; };
        if (count <= 4) { // a place at a time
            for (; x < end; ++x) {
                u8& both = at(x);
                both = x & 1 ? u8((both & 0xF0) | pen) : u8((both & 0x0F) | pen << 4);
            }
            return;
        }
        if (x & 1) {
            u8& both = at(x++);
            both = u8((both & 0xF0) | pen);
        }
        const u16 start = u16(row + (x >> 1));
        const int bytes = (end - x) >> 1;
        if (bytes >= 8 && start + bytes <= 0x10000) {
            std::memset(&memory[start], pen * 0x11, bytes);
            x += 2 * bytes;
        }
        for (; x + 1 < end; x += 2) at(x) = u8(pen * 0x11);
        if (x < end) {
            u8& both = at(x);
            both = u8((both & 0x0F) | pen << 4);
        }
    }
    /// Of `count` places from `place` on in `direction`, those on the screen: moves `place` to the first of them and
    /// returns how many there are, 0 or less for none.
    static int clip_to_screen(int& place, int count, int direction) {
        const int before = direction > 0 ? -place : place - (SCREEN_WIDTH - 1);
        if (before > 0) {
            place += direction * before;
            count -= before;
        }
        return std::min(count, direction > 0 ? SCREEN_WIDTH - place : place + 1);
    }

    /// Reads a source line's pixels, bytes 1 to `length` - 1 from `address`, most significant bit first, literal or
    /// packed as the control bytes say, and hands `put` each pen index with the number of pixels that it stands for.
    /// Returns the accesses that it makes: a byte each, and one more for a literal line.
    template <class Put>
    [[gnu::always_inline]] int decode_line(const u8* memory, u16 address, int length, Put put) const {
        const int k = std::clamp(bits_per_pixel, 1, 4); // as the control byte gives it: each take stays within the bits
        int next = 1, buffered = 0, accessed = 0;
        u32 buffer = 0;
        const auto fetch = [&](int needed) {
            while (buffered < needed) {
                if (next >= length) return false;
                buffer = buffer << 8 | memory[u16(address + next++)];
                buffered += 8;
                ++accessed;
            }
            return true;
        };
        const auto take = [&](int bits) {
            buffered -= bits;
            return u8(buffer >> buffered & ((1u << bits) - 1));
        };
        if (literal) {
            ++accessed;
            while (fetch(k)) put(take(k), 1);
            return accessed;
        }
        while (fetch(5 + k)) {
            const bool literal_packet = take(1);
            const int count = take(4) + 1;
            if (!literal_packet) {
                put(take(k), count);
                continue;
            }
            for (int pixel = 0; pixel < count; ++pixel) {
                if (!fetch(k)) return accessed;
                put(take(k), 1);
            }
        }
        return accessed;
    }
    void collide(int x) {
        u8& deposit = ram[depositary];
        deposit = std::max(deposit, nibble(collision_row, x));
        set_nibble(collision_row, x, collision_number);
    }

    /// What a sprite of `kind` does with one pen at a place on the screen, and at `count` places in a row.
    template <int kind, bool colliding> void plot(int x, u8 pen);
    template <int kind, bool colliding> void plot_run(int first, int count, int direction, u8 pen);

    /// A line is drawn by the form made for its sprite's kind, so that the pixels need no call of their own.
    template <int kind, bool colliding> void draw_line(u16 address, int length, int row, int direction);
    template <int kind, bool colliding> void draw_row(u16 address, int length, int row, int direction);
    template <int kind> void draw_places(u16 address, int length, int direction, int width);
    using LineDrawer = void (Run::*)(u16 address, int length, int row, int direction);
    LineDrawer line_drawer = nullptr;
    static LineDrawer line_drawer_for(int kind, bool colliding);

    void draw_sprite(u8 control0, u8 control1);
    void run_block(u16 block);
};

template <int kind, bool colliding> void Run::plot(int x, u8 pen) {
    drawn = true;
    if constexpr (!colliding) {
        if constexpr (kind == 2 || kind == 3) {
            if (pen != 0) accesses += 2;
            if (pen != 0 && pen != 15) draw<kind>(x, pen);
        } else if constexpr (kind == 0 || kind == 1 || kind == 6) {
            draw<kind>(x, pen);
        } else if (pen != 0) {
            draw<kind>(x, pen);
        }
    } else if constexpr (kind == 0) {
        draw<kind>(x, pen);
        if (pen != 14) {
            set_nibble(collision_row, x, collision_number);
            accesses += 1;
        }
    } else if constexpr (kind == 2 || kind == 3) {
        if (pen == 0) return;
        accesses += 2;
        if (kind == 3 || pen != 14) collide(x);
        if (pen != 15) draw<kind>(x, pen);
    } else if constexpr (kind == 4) {
        if (pen == 0) return;
        accesses += 2;
        collide(x);
        draw<kind>(x, pen);
    } else if constexpr (kind == 6) {
        if (pen != 14) {
            accesses += 2;
            collide(x);
        }
        draw<kind>(x, pen);
    } else { // 7; 1 and 5 never collide
        if (pen == 0) return;
        if (pen != 14) {
            accesses += 2;
            collide(x);
        }
        draw<kind>(x, pen);
    }
}

template <int kind, bool colliding> void Run::plot_run(int first, int count, int direction, u8 pen) {
    if constexpr (!colliding && kind != 6) {
        const bool shadowing = kind == 2 || kind == 3;
        const bool drawn_pen = kind == 0 || kind == 1 || (pen != 0 && (!shadowing || pen != 15));
        if (drawn_pen) { // the same for every place
            drawn = true;
            accesses += count * (shadowing ? 3 : 1);
            return fill(first, count, direction, pen);
        }
    }
    for (; count > 0; --count, first += direction) plot<kind, colliding>(first, pen);
}

Run::LineDrawer Run::line_drawer_for(int kind, bool colliding) {
    static constexpr auto table = []<int... kinds>(std::integer_sequence<int, kinds...>) {
        return std::array<std::array<LineDrawer, 8>, 2>{
            {{&Run::draw_row<kinds, false>...}, {&Run::draw_row<kinds, true>...}}};
    }
    (std::make_integer_sequence<int, 8>());
    return table[colliding][kind];
}

/// Pixels a few places wide are written as they come, when the line reads nothing from the row it writes, so that the
/// order of the writes cannot matter; other lines are drawn in runs.
template <int kind, bool colliding> void Run::draw_row(u16 address, int length, int row, int direction) {
    if constexpr (!colliding && (kind == 1 || kind == 4 || kind == 5 || kind == 7)) {
        const u16 at = u16(screen + LINE_BYTES * row);
        const int width = horizontal_size >> 8;
        if ((horizontal_size & 0xFF) == 0 && unsigned(width - 1) < 4 && u16(address - at) >= LINE_BYTES &&
            u16(at - address) >= length) {
            screen_row = at;
            return draw_places<kind>(address, length, direction, width);
        }
    }
    draw_line<kind, colliding>(address, length, row, direction);
}

/// Draws one source line onto `row`, each pixel as wide as the horizontal size makes it. Pixels side by side in one
/// pen make one run of places, which is drawn as the places would be one by one.
template <int kind, bool colliding>
[[gnu::noinline]] void Run::draw_line(u16 address, int length, int row, int direction) {
    int accumulator = 0, x = start_x; // where the next pixel begins
    screen_row = u16(screen + LINE_BYTES * row);
    collision_row = u16(collision + LINE_BYTES * row);
    int run_start = x;
    u8 run_pen = 0;
    // A sprite that writes every place it covers, whatever the pen, tells whether it wrote the whole row.
    constexpr bool opaque = !colliding && (kind == 0 || kind == 1);
    int placed = 0;
    // A size of whole places makes every pixel as wide as the others.
    const int whole_places = (horizontal_size & 0xFF) == 0 ? horizontal_size >> 8 : 0;
    const auto draw_run = [&] {
        // Of the places from the run's start up to x, only those on the screen are drawn.
        int place = run_start;
        const int count = clip_to_screen(place, (x - run_start) * direction, direction);
        if (count <= 0) return;
        if constexpr (opaque) placed += count;
        plot_run<kind, colliding>(place, count, direction, run_pen);
    };
    const auto put = [&](u8 index, int pixels) {
        const u8 pen = suzy.pens[index];
        if (pen != run_pen) {
            draw_run();
            run_pen = pen;
            run_start = x;
        }
        if (whole_places != 0) {
            x += direction * whole_places * pixels;
            return;
        }
        for (; pixels > 0; --pixels) {
            const int repeats = accumulator < horizontal_size ? (horizontal_size - accumulator + 255) >> 8 : 0;
            accumulator += 256 * repeats - horizontal_size;
            x += direction * repeats;
        }
    };

    accesses += decode_line(ram.data(), address, length, put);
    draw_run();
    if constexpr (opaque) whole_row = placed == SCREEN_WIDTH;
}

/// Draws one source line of a sprite that writes each place by its pen alone, with each pixel `width` places wide,
/// onto the screen's row a pixel at a time rather than in runs, whose upkeep costs more than such short runs save.
/// A repeat wider than a few places is still written at once.
template <int kind> [[gnu::flatten]] void Run::draw_places(u16 address, int length, int direction, int width) {
    u8* const memory = ram.data(); // held apart from the members, which the stores might otherwise reach
    const u16 row = screen_row;
    int x = start_x, work = 0;
    bool seen = false; // whether a place was on the screen
    const auto put = [&](u8 index, int pixels) {
        const u8 pen = suzy.pens[index];
        const bool drawing = kind == 1 || pen != 0;
        int count = width * pixels;
        if (count > 4) {
            // Of the places from x on, only those on the screen are drawn.
            int place = x;
            x += direction * count;
            count = clip_to_screen(place, count, direction);
            if (count <= 0) return;
            seen = true;
            if (!drawing) return;
            work += count;
            return fill(place, count, direction, pen);
        }
        const auto write = [&](int place) {
            u8& both = memory[u16(row + (place >> 1))];
            both = place & 1 ? u8((both & 0xF0) | pen) : u8((both & 0x0F) | pen << 4);
        };
        const int last = x + direction * (count - 1);
        if (unsigned(x) < unsigned(SCREEN_WIDTH) && unsigned(last) < unsigned(SCREEN_WIDTH)) { // all on the screen
            seen = true;
            if (drawing) {
                work += count;
                for (int place = x; place != last; place += direction) write(place);
                write(last);
            }
            x = last + direction;
            return;
        }
        for (; count > 0; --count, x += direction) {
            if (unsigned(x) >= unsigned(SCREEN_WIDTH)) continue;
            seen = true;
            if (drawing) {
                write(x);
                ++work;
            }
        }
    };

    work += decode_line(memory, address, length, put);
    accesses += work;
    drawn = drawn || seen;
}

/// Of the `left` rows that a source line still covers from `row` on, in `direction`, those before the first that is on
/// the screen: all of them if none is. None of them draws anything, so they are stepped over together, as a sprite
/// scaled far beyond the screen would otherwise cost hundreds of steps for each of its lines.
int rows_off_screen(int row, int direction, int left) {
    if (row < 0 && direction > 0) return std::min(left, -row);
    if (row >= SCREEN_LINES && direction < 0) return std::min(left, row - (SCREEN_LINES - 1));
    return left;
}

void Run::draw_sprite(u8 control0, u8 control1) {
    drawn = false;
    int horizontal = 1, vertical = 1;
    if (control0 & CONTROL0_HFLIP) horizontal = -1, start_x -= 1;
    if (control0 & CONTROL0_VFLIP) vertical = -1, start_y -= 1;
    int quadrant = 0;
    switch (control1 & 3) {
    case 1: horizontal = -horizontal, quadrant = 1; break;
    case 2: vertical = -vertical, quadrant = 1; break;
    case 3: horizontal = -horizontal, vertical = -vertical, quadrant = 3; break;
    }

    int accumulator = 0, row = start_y;
    while (!worn_out()) {
        const u8 length = byte(data);
        accesses += 1;
        if (length == 0) break;
        if (length == 1) {
            accumulator = 0;
            if (quadrant % 2 == 0) {
                vertical = -vertical;
                start_y += vertical;
            } else {
                horizontal = -horizontal;
                start_x += horizontal;
            }
            row = start_y;
            ++quadrant;
            ++data;
            continue;
        }
        // A row written whole by this source line is copied to the line's other rows while they lie as it did and
        // the line reads no byte of either row, which drawing the line again would write alike.
        int whole = -1, whole_cost = 0, whole_x = 0, whole_size = 0;
        const auto apart = [&](int at) {
            const u16 address = u16(screen + LINE_BYTES * at);
            return address + LINE_BYTES <= 0x10000 && u16(data - address) >= LINE_BYTES &&
                   u16(address - data) >= length;
        };
        for (; accumulator < vertical_size; accumulator += 256, row += vertical, ++rows) {
            if (row >= 0 && row < SCREEN_LINES) {
                if (whole >= 0 && start_x == whole_x && horizontal_size == whole_size && apart(row)) {
                    std::memcpy(&ram[u16(screen + LINE_BYTES * row)], &ram[u16(screen + LINE_BYTES * whole)],
                                LINE_BYTES);
                    accesses += whole_cost;
                } else {
                    const int before = accesses;
                    whole_row = false;
                    (this->*line_drawer)(data, length, row, horizontal);
                    whole = whole_row && apart(row) ? row : -1;
                    whole_cost = accesses - before;
                    whole_x = start_x;
                    whole_size = horizontal_size;
                }
            } else if (std::abs(start_x) <= FAR_OFF_SCREEN) {
                // All but the last of the rows before the screen, or of those left, at once; the step below takes the
                // last. From within the range below, rows stepped over together lean the sprite as far as one by one.
                const int passed = rows_off_screen(row, vertical, (vertical_size - accumulator + 255) >> 8) - 1;
                horizontal_size += u16(stretch * passed);
                start_x = std::clamp(start_x + s16(tilt) * passed, -FAR_OFF_SCREEN, FAR_OFF_SCREEN);
                accumulator += 256 * passed;
                row += vertical * passed;
                rows += passed;
            }
            horizontal_size += stretch;
            // A tilt with its top bit set leans the sprite to the left. Once this far off the screen no line of the
            // sprite can reach it again, and the start stops there rather than run out of the range of an int.
            start_x = std::clamp(start_x + s16(tilt), -FAR_OFF_SCREEN, FAR_OFF_SCREEN);
        }
        accumulator -= vertical_size;
        data += length;
    }
    if (collides && type != 0 && (suzy.registers[SPRGO] & SPRGO_MARK_DRAWN) && drawn)
        ram[depositary] |= DEPOSITARY_DRAWN;
}

void Run::run_block(u16 block) {
    const u8 control0 = byte(block), control1 = byte(block + 1), collision_byte = byte(block + 2);
    depositary = block + word_at(COLLOFF);
    data = word(block + 5);
    start_x = s16(word(block + 7)) - horizontal_offset;
    start_y = s16(word(block + 9)) - vertical_offset;
    accesses += 6;

    type = control0 & 7;
    bits_per_pixel = (control0 >> 6) + 1;
    literal = control1 & CONTROL1_LITERAL;
    collides =
        !(collision_byte & COLLISION_NONE) && !(suzy.registers[SPRSYS] & SPRSYS_NO_COLLIDE) && type != 1 && type != 5;
    if (collides) {
        ram[depositary] = 0;
        collision_number = collision_byte & 15;
    }
    line_drawer = line_drawer_for(type, collides);

    u16 field = block + 11;
    if (control1 & CONTROL1_RELOAD_DEPTH) {
        horizontal_size = word(block + 11);
        vertical_size = word(block + 13);
        accesses += 4;
        field = block + 15;
    }
    if (control1 & CONTROL1_STRETCH) {
        stretch = word(field);
        field += 2;
        accesses += 2;
        if (control1 & CONTROL1_TILT) {
            tilt = word(field);
            field += 2;
            accesses += 2;
        }
    }
    if (!(control1 & CONTROL1_KEEP_PENS)) {
        const int bytes = (1 << bits_per_pixel) / 2;
        const u8* const memory = ram.data(); // held apart from the members, which the stores might otherwise reach
        for (int index = 0; index < bytes; ++index, ++field) {
            const u8 both = memory[field];
            suzy.pens[2 * index] = both >> 4;
            suzy.pens[2 * index + 1] = both & 15;
        }
        accesses += bytes;
    }
    draw_sprite(control0, control1);
}

void run_chain() {
    suzy.start_time = timer_get_time();
    suzy.pending = true;
    Run run = {
        .ram = lynx_memory().first(RAM_SIZE),
        .screen = word_at(VIDBAS),
        .collision = word_at(COLLBAS),
        .horizontal_offset = s16(word_at(HOFF)),
        .vertical_offset = s16(word_at(VOFF)),
        .accesses = 2,
    };
    u16 block = word_at(SCBNEXT);
    while (block != 0 && !run.worn_out()) {
        run.accesses += 1;
        if (!(run.byte(block + 1) & CONTROL1_SKIP)) run.run_block(block);
        block = run.word(block + 3);
        run.accesses += 2;
        if (high_byte(block) == 0) break;
    }
    suzy.accesses = run.accesses;
}

} // namespace

u8 suzy_read(Offset offset) {
    switch (offset) {
    case SUZYHREV: return 1;
    case SPRSYS: return status();
    case JOYSTICK: return joystick();
    case SWITCHES: return u8(readinputport(PORT_SWITCHES));
    case RCART: return cartridge_data();
    default: return suzy.registers[offset & 0xFF];
    }
}

void suzy_write(Offset offset, u8 data) {
    offset &= 0xFF;
    suzy.registers[offset] = data;
    switch (offset) {
    case MATH_B:
    case MATH_A:
    case DIVISOR:
    case PRODUCT:
    case PRODUCT + 2:
    case ACCUMULATOR + 2: suzy.registers[offset + 1] = 0; break;
    case ACCUMULATOR:
        suzy.registers[offset + 1] = 0;
        suzy.overflow = false;
        break;
    case MATH_A + 1: multiply(); break;
    case PRODUCT + 3: divide(); break;
    case SPRGO:
        if (data & SPRGO_START) run_chain();
        break;
    }
}

void suzy_start() { suzy = {}; }

/// The pen table and the time of the last run are not registers, and a reset leaves them.
void suzy_reset() {
    suzy.registers = {};
    suzy.overflow = false;
}

} // namespace lynx

// The digital and analog vector generators.
#include "video/avgdvg.h"

#include "base/byte_reader.h"
#include "base/log.h"
#include "core/handlers.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/timer.h"
#include "video/palette.h"

#include <cstdlib>

namespace {

using enum VectorGenerator;

// Interprets the programs of the digital and the analog generator and turns them into points for
// the vector renderer. `avgdvg_init` must come first, since it sets the shared `generator` state.
// A write to `avgdvg_go_w` then sends a whole program through `run_program`, which fetches words
// by way of `word_at` and hands them to a `DvgRun` or an `AvgRun`. The time the run adds up sets
// the timer that ends the busy state. Analog points are flipped and swapped on their way out,
// digital ones are not. Colours come from a shared table that the palette and colour RAM functions
// fill.
constexpr std::size_t BANK_SIZE = 0x2000;
constexpr std::size_t PAGED_ROM_START = 0x18000;

/// Far more than a frame's worth: a program that has not ended by then never will.
constexpr int MAX_INSTRUCTIONS = 100'000;

constexpr double DVG_MICROSECONDS_PER_UNIT = 4.5;
constexpr double AVG_MICROSECONDS_PER_UNIT = 1.5;

/// With this first word the boards with paged ROM say that there is nothing new to draw.
constexpr u16 EMPTY_LIST_MARK = 0xAFE2;

constexpr int BZONE_WINDOW_TOP = 80;
constexpr int MHAVOC_WINDOW_TOP = 72;
constexpr int ALPHAONE_WINDOW_TOP = 131;

struct Generator {
    VectorGenerator type = DVG;
    bool busy = false;
    u32 rom_page = 0;
    Rect area;
    u32 center_x = 0, center_y = 0;
    bool flip_x = false, flip_y = false;

    bool has_paged_rom() const { return type == MHAVOC || type == ALPHAONE; }
    bool swaps_axes() const { return type == TEMPEST || type == QUANTUM; }
};

Generator generator;

/// Filled by the palette's start, which comes before the generator's.
std::array<Rgb, 32> avgdvg_colorram{};

// Addresses count 16-bit words, so a bank spans 0x1000 of them, and 0x2000 and up give nothing.
// Boards with paged ROM read the second bank from the CPU region: with `rom_page` 2, word 0x1004
// is byte 8 of bank 1, found at 0x18000 + 0x4000 + 8 = 0x1C008.
std::optional<u16> word_at(u32 address) {
    const std::size_t bank = 2 * address / BANK_SIZE;
    if (bank > 1) return std::nullopt;
    const bool paged = bank == 1 && generator.has_paged_rom();
    ByteReader memory(paged ? memory_region(REGION_CPU1) : vectorram);
    memory.seek((paged ? PAGED_ROM_START + generator.rom_page * BANK_SIZE : bank * BANK_SIZE) +
                2 * address % BANK_SIZE);
    const u16 word = generator.type == STARWARS ? memory.be16() : memory.le16();
    return memory.ok() ? std::optional(word) : std::nullopt;
}

// On boards without a rule of their own, a `z` of 2 selects the intensity from the last status
// word. The digital generator passes `z` twice, so that the substitution changes nothing there.
int avgdvg_intensity(int z, int status_intensity) {
    // Both factors count: without translucency, `z` 14 and status 128 give 1792 / 8 = 224. Larger
    // results are held to 255.
    if (generator.type == STARWARS) return std::min(z * status_intensity / (translucency ? 12 : 8), 255);
    if (generator.type == ALPHAONE)
        z = z == 0 ? 0 : z ^ 0x15;
    else if (z == 2)
        z = status_intensity;
    return z * (translucency ? 12 : 16);
}

// Picks at random among entries 16 to 31, which status words cannot select, as their colour has at
// most four bits.
u32 avg_sparkle_color() { return avgdvg_colorram[16 + (std::rand() >> 8 & 15)]; }

/// What both generators keep during a run. Positions are 16.16 fixed point.
struct Run {
    bool running = true;
    u32 program_counter = 0;
    std::array<u32, 7> stack{};
    std::size_t depth = 0;
    u32 x = 0, y = 0;
    // Starts at 1, so an analog run whose vectors add no whole pixel still reports 1, which
    // `avgdvg_go_w` takes as nothing drawn.
    s64 total_time = 1;

    /// A fetch outside the memory ends the run.
    u16 fetch() {
        const auto word = word_at(program_counter++);
        running &= word.has_value();
        return word.value_or(0);
    }

    // Address 0 serves as an end mark: a jump there stops the run instead of starting the program
    // over.
    void jump(u32 target) {
        program_counter = target;
        running &= target != 0;
    }

    void call(u32 target) {
        if (depth == stack.size()) return fail("overflow");
        // The fetch has already moved the counter on, so the saved address is that of the word
        // after the call.
        stack[depth++] = program_counter;
        program_counter = target;
    }

    void return_from_call() {
        if (depth == 0) return fail("underflow");
        program_counter = stack[--depth];
    }

    void fail(const char* stack_fault) {
        logerror("\n*** Vector generator stack %s! ***\n", stack_fault);
        running = false;
    }
};

// The old list is cleared before the first instruction, so a caller that wants to keep the picture
// must return before coming here. `running` is tested again after the fetch, because the 0 given
// for a missing word would otherwise be executed as a long vector.
template <typename Program> s64 run_program(Program program) {
    vector_clear_list();
    for (int i = 0; i < MAX_INSTRUCTIONS && program.running; ++i) {
        const u16 word = program.fetch();
        if (program.running) program.execute(word);
    }
    return program.total_time;
}

struct DvgRun : Run {
    // The opcode is the top four bits. For a long vector, 0 to 9, the same bits are also its local
    // scale.
    enum Opcode { POSITION = 10, HALT, CALL, RETURN, JUMP, SHORT_VECTOR }; // those below are long vectors

    int global_scale = 0;

    static int with_sign(int length, bool negative) { return negative ? -length : length; }

    void draw(int dx, int dy, int z, int local_scale) {
        // Scale 9 draws a length as it is and each step down halves it: 512 units move 512 pixels
        // at scale 9 and one at scale 0. The sum wraps at 16, and 10 to 15 become -1, which halves
        // once more.
        int scale = (global_scale + local_scale) & 15;
        if (scale > 9) scale = -1;
        x += dx * 0x10000 >> (9 - scale);
        y -= dy * 0x10000 >> (9 - scale);
        // Time follows the scale, not the length. Scale -1 subtracts, so the total can fall below
        // zero, which `avgdvg_go_w` holds to 0.
        total_time += scale;
        vector_add_point(s32(x), s32(y), avgdvg_colorram[1], avgdvg_intensity(z, z));
    }

    void long_vector(u16 first, u16 second) {
        if (!running) return;
        // Lengths are sign and magnitude, not two's complement: low bits 0x405 mean -5.
        const int dx = with_sign(bits(second, 0, 10), bit(second, 10)),
                  dy = with_sign(bits(first, 0, 10), bit(first, 10));
        draw(dx, dy, second >> 12, first >> 12);
    }

    void short_vector(u16 word) {
        // The two length bits become the top of a ten-bit length: 1 gives 256, which at local
        // scale 2 and global scale 0 moves 256 / 128 = 2 pixels.
        const int dx = with_sign(bits(word, 0, 2) << 8, bit(word, 2)),
                  dy = with_sign(bits(word, 8, 2) << 8, bit(word, 10));
        draw(dx, dy, bits(word, 4, 4), 2 + bit(word, 11) + 2 * bit(word, 3));
    }

    void position(u16 first, u16 second) {
        global_scale = second >> 12;
        x = u32(sign_extend(second, 12) - generator.area.min_x) << 16;
        // The program's y grows upwards and the screen's downwards, hence the subtraction here and
        // in `draw`.
        y = u32(generator.area.max_y - sign_extend(first, 12)) << 16;
    }

    void execute(u16 word) {
        switch (word >> 12) {
        case POSITION: position(word, fetch()); break;
        case HALT: running = false; break;
        case CALL: call(word & 0xFFF); break;
        case RETURN: return_from_call(); break;
        case JUMP: jump(word & 0xFFF); break;
        case SHORT_VECTOR: short_vector(word); break;
        default: long_vector(word, fetch()); break;
        }
    }
};

struct AvgRun : Run {
    enum Opcode { LONG_VECTOR, HALT, SHORT_VECTOR, STATUS_OR_SCALE, CENTER, CALL, RETURN, JUMP };

    // Stays 0 until the first scale word, so vectors before it do not move the beam.
    int scale = 0;
    int color = 0, status_intensity = 0;
    bool sparkle = false, mirror_x = false;
    bool window_closed = true;

    static void clip_from(int top) {
        const Rect& area = generator.area;
        vector_add_clip(area.min_x << 16, top << 16, area.max_x << 16, area.max_y << 16);
    }

    void draw(int dx, int dy, int z) {
        dx *= mirror_x ? -scale : scale;
        dy *= scale;
        x += dx;
        y -= dy;
        // Counts the whole pixels along the longer axis.
        total_time += std::max(std::abs(dx), std::abs(dy)) >> 16;
        const int intensity = avgdvg_intensity(z, status_intensity);
        if (sparkle)
            avg_add_point_callback(s32(x), s32(y), avg_sparkle_color, intensity);
        else
            avg_add_point(s32(x), s32(y), avgdvg_colorram[color], intensity);
    }

    void long_vector(u16 first, u16 second) {
        if (!running) return;
        // Bit 12 of the second word is the sign of a 13-bit dx, so the mask 14 keeps it out of the
        // brightness and leaves even values from 0 to 14. QUANTUM has 12-bit deltas and uses all
        // four top bits.
        if (generator.type == QUANTUM)
            draw(sign_extend(second, 12), sign_extend(first, 12), second >> 12);
        else
            draw(sign_extend(second, 13), sign_extend(first, 13), second >> 12 & 14);
    }

    void short_vector(u16 word) {
        // Five-bit deltas are doubled, giving -32 to 30.
        if (generator.type != QUANTUM) draw(2 * sign_extend(word, 5), 2 * sign_extend(word >> 8, 5), word >> 4 & 14);
    }

    void set_status(u16 word) {
        color = generator.type == STARWARS ? bits(word, 8, 3) : bits(word, 0, 4);
        status_intensity = generator.type == STARWARS ? bits(word, 0, 8) : bits(word, 4, 4);
        if (generator.type == TEMPEST) sparkle = !bit(word, 11);
        if (generator.type == BZONE) clip_from(color == 0 ? BZONE_WINDOW_TOP : generator.area.min_y);
        if (generator.has_paged_rom()) {
            sparkle = bit(word, 11);
            mirror_x = bit(word, 10);
            // Kept in `generator` rather than in the run, so the page holds from the next fetch in
            // the second bank and on into later runs.
            generator.rom_page = bits(word, 8, 2);
        }
    }

    void set_scale(u16 word) {
        // The result is a 16.16 factor: low byte 0 without a shift gives 0xFF00, just under one,
        // and low byte 127 with shift 1 gives 128 * 256 / 2 = 16384, a quarter.
        scale = (255 - low_byte(word)) << 8 >> bits(word, 8, 3);
        if (!generator.has_paged_rom() || !bit(word, 11)) return;
        logerror("CLIP %d\n", word & 0x0800);
        // Each run starts with the flag set, so its first toggle opens the full area and the
        // second closes it to the window.
        window_closed = !window_closed;
        const int window_top = generator.type == MHAVOC ? MHAVOC_WINDOW_TOP : ALPHAONE_WINDOW_TOP;
        clip_from(window_closed ? window_top : generator.area.min_y);
    }

    void center() {
        x = generator.center_x;
        y = generator.center_y;
        avg_add_point(s32(x), s32(y), 0, 0);
    }

    void execute(u16 word) {
        const u32 target = word & 0x1FFF;
        switch (word >> 13) {
        case LONG_VECTOR: long_vector(word, fetch()); break;
        case HALT: running = false; break;
        case SHORT_VECTOR: short_vector(word); break;
        case STATUS_OR_SCALE: bit(word, 12) ? set_scale(word) : set_status(word); break;
        case CENTER: center(); break;
        // A call to 0 ends the run as a jump there does.
        case CALL: target == 0 ? jump(0) : call(target); break;
        case RETURN: return_from_call(); break;
        default: jump(target); break;
        }
    }
};

s64 dvg_run_program() { return run_program(DvgRun{}); }

s64 avg_run_program() {
    if (word_at(0) == 0 && word_at(1) == 0) {
        logerror("VGO with zeroed vector memory\n");
        return 1;
    }
    // Returning before `run_program` leaves the previous list in place.
    if (generator.has_paged_rom() && word_at(0) == EMPTY_LIST_MARK) return 1;
    AvgRun run;
    run.x = generator.center_x;
    run.y = generator.center_y;
    return run_program(run);
}

void avgdvg_clear_busy(int) { generator.busy = false; }

// A clear bit of colour RAM lights its gun.
constexpr u8 strong(u32 data, int position) { return bit(data, position) ? 0 : 0xEE; }
// Fills the gap that 0xEE leaves: a gun with both bits has the levels 0, 0x11, 0xEE and 0xFF.
constexpr u8 weak(u32 data, int position) { return bit(data, position) ? 0 : 0x11; }

void set_color(Offset offset, Rgb color) {
    if (offset < avgdvg_colorram.size()) avgdvg_colorram[offset] = color;
}

} // namespace

bool avgdvg_init(VectorGenerator type) {
    if (vectorram.empty()) {
        logerror("Error: vectorram_size not initialized\n");
        return false;
    }
    if (type < DVG || type > SPARE) {
        logerror("Error: unknown Atari Vector Game Type\n");
        return false;
    }
    const Rect& area = Machine->visible_area;
    // Members not named here go back to their defaults, which clears the busy state, the ROM page
    // and both flips.
    generator = {
        .type = type,
        .area = area,
        .center_x = u32((area.min_x + area.max_x) / 2) << 16,
        .center_y = u32((area.min_y + area.max_y) / 2) << 16,
    };
    vector_updates = 0;
    return video_start_vector();
}

void avgdvg_go_w(Offset, u8) {
    if (generator.busy) return;
    const bool digital = generator.type == DVG;
    const s64 total_time = digital ? dvg_run_program() : avg_run_program();
    // Only an analog run can end here without becoming busy or being counted.
    if (!digital && total_time <= 1) return;

    ++vector_updates;
    generator.busy = true;
    const double unit = time_in_usec(digital ? DVG_MICROSECONDS_PER_UNIT : AVG_MICROSECONDS_PER_UNIT);
    // An analog total of 1001 keeps the generator busy for 1501.5 microseconds.
    timer_set(double(std::max<s64>(total_time, 0)) * unit, 0, avgdvg_clear_busy);
}

void avgdvg_go_word_w(Offset, u16, u16) { avgdvg_go_w(0, 0); }
void avgdvg_reset_w(Offset, u8) { generator.busy = false; }
void avgdvg_reset_word_w(Offset, u16, u16) { generator.busy = false; }
bool avgdvg_done() { return !generator.busy; }

void avg_set_flip_x(bool flip) { generator.flip_x |= flip; }
void avg_set_flip_y(bool flip) { generator.flip_y |= flip; }

void avg_apply_flipping_and_swapping(s32& x, s32& y) {
    // Offsets from the centre are unsigned so that they wrap instead of overflowing. Flips act
    // before the swap, thus on the program's own axes.
    u32 dx = u32(x) - generator.center_x, dy = u32(y) - generator.center_y;
    if (generator.flip_x) dx = -dx;
    if (generator.flip_y) dy = -dy;
    if (generator.swaps_axes()) std::swap(dx, dy);
    x = s32(generator.center_x + dx);
    y = s32(generator.center_y + dy);
}

void avg_add_point(s32 x, s32 y, u32 color, int intensity) {
    avg_apply_flipping_and_swapping(x, y);
    vector_add_point(x, y, color, intensity);
}

void avg_add_point_callback(s32 x, s32 y, VectorColorCallback color_callback, int intensity) {
    avg_apply_flipping_and_swapping(x, y);
    vector_add_point_callback(x, y, color_callback, intensity);
}

void palette_init_avg_white(std::span<u16>, std::span<const u8>) { avgdvg_colorram.fill(0xFFFFFF); }

void palette_init_avg_multi(std::span<u16>, std::span<const u8>) {
    for (u32 i = 0; i < avgdvg_colorram.size(); ++i) {
        // Bits 2, 1 and 0 of the index each drive one channel.
        avgdvg_colorram[i] = make_rgb(expand_channel<1>(i >> 2), expand_channel<1>(i >> 1), expand_channel<1>(i));
    }
}

void tempest_colorram_w(Offset offset, u8 data) {
    // Data 0x0D has only bit 1 clear, which gives 0xEE in the first channel and 0 in the others.
    set_color(offset, make_rgb(strong(data, 1) | weak(data, 0), strong(data, 3), strong(data, 2)));
}

void mhavoc_colorram_w(Offset offset, u8 data) {
    set_color(offset, make_rgb(strong(data, 3) | weak(data, 2), strong(data, 1), strong(data, 0)));
}

void quantum_colorram_w(Offset offset, u16 data, u16 mem_mask) {
    // Colours sit in the low byte, so a write to the high byte alone must change nothing.
    if (!accessing_lsb(mem_mask)) return;
    set_color(offset & 15, make_rgb(strong(data, 3), strong(data, 1) | weak(data, 0), strong(data, 2)));
}

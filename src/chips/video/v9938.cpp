// The V9938's ports, registers, interrupts and scanline timing.
#include "base/log.h"
#include "chips/video/v9938_internal.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "host/display.h"
#include "video/bitmap.h"
#include "video/palette.h"
#include "video/screen.h"

#include <utility>

using namespace v9938;

namespace {

// Indexed by register number, R#0 to R#27: the bits that a write can set. R#24 has none and so
// stays 0, and 0x07 for R#14 holds the full address below 128 KiB. Higher registers are stored
// unmasked.
constexpr u8 register_masks[] = {
    0x7E, 0x7B, 0x7F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0xFB, 0xBF, 0x07, 0x03, 0xFF, 0xFF,
    0x07, 0x0F, 0x0F, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x7F, 0x3F, 0x07,
};

constexpr u8 CONTROL_REGISTER = 0x80, CONTROL_WRITE = 0x40, REGISTER_NUMBER = 0x3F;
constexpr int ADDRESS_BITS = 14;

/// The part of a processor's slice, in cycles, that counts as the visible part of the line.
constexpr int LINE_START_CYCLE = 28, LINE_END_CYCLE = 199;

// Scanlines are counted from 0. The 228 area lines end before `end_of_frame` in both timings: at
// 60 Hz they are scanlines 26 to 253, and the frame ends at 259.
struct FrameTiming {
    int first_area_line, end_of_frame, lines;
};

FrameTiming frame_timing() { return reg(MODE_3) & R9_50_HZ ? FrameTiming{53, 310, 313} : FrameTiming{26, 259, 262}; }

bool mouse_mode() { return (reg(MODE_2) & (R8_MOUSE | R8_LIGHT_PEN)) == R8_MOUSE; }

// The output is worked out afresh from the flags and their enable bits, not latched. So whatever
// changes one of them has to call this afterwards, or the line stays at its old level.
void update_interrupt() {
    const bool state = (reg(MODE_1) & R1_FRAME_INTERRUPT && vdp.status[0] & S0_FRAME) ||
                       (reg(MODE_0) & R0_LINE_INTERRUPT && vdp.status[1] & S1_LINE);
    if (std::exchange(vdp.interrupt_line, state) != state) logerror("V9938: IRQ line %s\n", state ? "up" : "down");
    if (vdp.interrupt_callback) vdp.interrupt_callback(state);
}

/// The byte that the data port is at, or null where there is no memory. The address moves on.
/// Above the fitted size only a write finds none: a read takes what the memory holds there, which is 0xFF unless a
/// command has drawn there, for the command engine draws anywhere in the 128 KiB.
u8* next_byte(bool writing) {
    // R#14 supplies bits 14 to 16: with 5 there and an address of 0x0123, the access goes to
    // 0x14123. It must be taken before the address moves on.
    const u32 address = reg(ADDRESS_HIGH) << ADDRESS_BITS | vdp.address;
    // A data access drops a half-written control pair, so the next control byte counts as a first
    // one.
    vdp.control_byte.reset();
    vdp.address = (vdp.address + 1) & low_mask(ADDRESS_BITS);
    // Only the newer modes carry into R#14; in the others the address wraps inside the same 16
    // KiB. The carry wraps too, from 7 to 0.
    if (vdp.address == 0 && reg(MODE_0) & R0_NEW_MODES) vdp.registers[ADDRESS_HIGH] = (reg(ADDRESS_HIGH) + 1) & 7;

    if (reg(ARGUMENT) & R45_EXPANSION_PORT)
        return has_expansion() && address < EXPANSION_SIZE ? &expansion[address] : nullptr;
    const u32 physical = physical_address(address);
    return !writing || physical < vdp.vram_size ? &vram[physical] : nullptr;
}

// Masks the value, acts on it, then stores it at the end. Cases whose helpers read the register
// back store it earlier themselves.
void write_register(int number, u8 value) {
    if (number >= REGISTERS) {
        logerror("V9938: Attempted to write to non-existant R#%d\n", number);
        return;
    }
    if (number < int(std::size(register_masks))) {
        value &= register_masks[number];
        // An unchanged value has no effect here, but the registers beyond the mask table go on
        // regardless: writing the same command again must start it again, and the same colour
        // twice is two transfers.
        if (vdp.registers[number] == value) return;
    }
    picture_changed();

    switch (number) {
    case MODE_0:
    case MODE_1:
        // Stored early because `update_interrupt` reads the enable bits from the registers.
        vdp.registers[number] = value;
        update_mode();
        update_interrupt();
        break;
    case STATUS_SELECT: vdp.palette_byte.reset(); break;
    case FIRST_COLOR_BURST:
    case FIRST_COLOR_BURST + 1:
    case FIRST_COLOR_BURST + 2:
        logerror("V9938: Write %02xh to R#%d; color burst not emulated\n", value, number);
        break;
    case FIRST_V9958_REGISTER:
    case FIRST_V9958_REGISTER + 1:
    case FIRST_V9958_REGISTER + 2:
        if (vdp.model == MODEL_V9958) break;
        logerror("V9938: Attempting to write %02xh to V9958 R#%d\n", value, number);
        value = 0;
        break;
    case COMMAND_COLOR:
        // The colour must be in place first: `command_transfer` may run a step at once, and that
        // step takes its data from this register.
        vdp.registers[COMMAND_COLOR] = vdp.status[STATUS_COLOR] = value;
        command_transfer();
        break;
    case COMMAND: command_start(value); break;
    }
    if (number != STATUS_SELECT) logerror("V9938: Write %02x to R#%d\n", value, number);
    vdp.registers[number] = value;
}

// Returns the status as it was before the read's side effects, except for S#2, whose retrace bit
// is brought up to date first. The caller then updates the interrupt output.
u8 read_status(int number) {
    u8& status = vdp.status[number];
    const u8 value = status;
    switch (number) {
    // Reading acknowledges the frame flag and clears the two sprite flags, but keeps the sprite
    // number: 0xC5 is returned and 0x05 stays.
    case 0: status &= S0_SPRITE; break;
    case 1: status &= ~S1_LINE; return mouse_mode() ? value | vdp.mouse_buttons : value;
    case 2: {
        const int cycle = cycles_currently_ran();
        set_bits(status, S2_HORIZONTAL_RETRACE, cycle < LINE_START_CYCLE || cycle > LINE_END_CYCLE);
        return status;
    }
    // Movement adds up between reads, and each read takes what has gathered and starts again from
    // 0.
    case MOUSE_X: return mouse_mode() ? std::exchange(vdp.mouse_x, 0) : value;
    case MOUSE_Y: return mouse_mode() ? std::exchange(vdp.mouse_y, 0) : value;
    case STATUS_COLOR:
        // `value` already holds the pixel being read. This lets the command go on, and its next
        // step may put another pixel in the register for the following read.
        command_transfer();
        status = vdp.registers[COMMAND_COLOR];
        break;
    }
    return value;
}

// `display_line` counts from the first line of the picture, so it is negative in the top border.
// The frame flag rises on the line just after the picture, 192 or 212.
void update_flags(int display_line) {
    if (display_line == 0) vdp.status[2] &= ~S2_VERTICAL_RETRACE;
    if (display_line == display_lines()) {
        vdp.status[2] |= S2_VERTICAL_RETRACE;
        vdp.status[0] |= S0_FRAME;
    }

    const int last_counted = reg(MODE_3) & R9_50_HZ ? 255 : reg(MODE_3) & R9_212_LINES ? 234 : 244;
    const bool counted = display_line >= 0 && display_line <= last_counted;
    if (counted && low_byte(display_line + reg(SCROLL)) == reg(INTERRUPT_LINE)) {
        vdp.status[1] |= S1_LINE;
        logerror("V9938: scanline interrupt (%d)\n", display_line);
    } else if (!(reg(MODE_0) & R0_LINE_INTERRUPT)) {
        vdp.status[1] &= ~S1_LINE;
    }
}

// Runs once a frame. The high digit of R#13 is the time on and the low digit the time off, in
// units of ten frames: 0x31 gives 30 frames on and 10 off. If either is 0 the phase is steady, on
// only if the time on is not 0.
void update_blink() {
    constexpr int FRAMES_PER_UNIT = 10;
    const int on_time = reg(BLINK_TIMES) >> 4, off_time = reg(BLINK_TIMES) & 0x0F;
    if (on_time == 0 || off_time == 0) {
        vdp.blink_phase = on_time != 0;
    } else if (--vdp.blink_frames <= 0) {
        vdp.blink_phase = !vdp.blink_phase;
        vdp.blink_frames = FRAMES_PER_UNIT * (vdp.blink_phase ? on_time : off_time);
    }
}

void update_resolution() {
    // A frame whose lines were not drawn says nothing about the resolution it needs, so the old
    // one stays.
    if (vdp.automatic_resolution && vdp.frame_drawn) vdp.high_resolution = vdp.frame_needs_high_resolution;
    vdp.frame_drawn = vdp.frame_needs_high_resolution = false;
    // `shown_high_resolution` is empty after init, which never equals a value, so the first call
    // always sets the visible area.
    if (std::exchange(vdp.shown_high_resolution, vdp.high_resolution) == vdp.high_resolution) return;
    const int divisor = vdp.high_resolution ? 1 : 2;
    set_visible_area(0, V9938_SCREEN_WIDTH / divisor - 1, 0, V9938_SCREEN_HEIGHT / divisor - 1);
}

void process_area_line(int area_line) {
    watch_screen_bitmap();
    if (!osd_skip_this_frame()) {
        draw_line(*Machine->screen_bitmap, area_line);
    } else if (!(vdp.status[2] & S2_VERTICAL_RETRACE)) {
        // Programs can read the sprite bits of S#0, so they must be kept up even in a skipped
        // frame. The dots themselves are thrown away.
        SpriteLine unseen;
        scan_sprites(unseen, low_byte(area_line - vertical_offset()));
    }
}

} // namespace

// Fails before it has changed anything. Success puts the whole state back to its defaults, the
// sprite limit and resolution included, so those settings must be made after this call.
bool v9938_init(V9938Model model, u32 vram_size, void (*interrupt_callback)(bool state)) {
    const Bitmap& screen = *Machine->screen_bitmap;
    if (screen.width() < V9938_SCREEN_WIDTH || screen.bytes_per_pixel() != sizeof(u16)) return false;

    vdp = {};
    vdp.model = model;
    vdp.vram_size = vram_size;
    vdp.interrupt_callback = interrupt_callback;
    vram.fill(0xFF);
    // With 64 KiB fitted, the lower half becomes 0 and the upper half keeps 0xFF.
    std::fill_n(vram.begin(), std::min(vram_size, VRAM_SIZE), 0);
    expansion.fill(0);
    command_init(); // a run starts with the engine idle, not with a command left over from the last run
    forget_drawn_picture();
    return true;
}

void v9938_reset() {
    // Assigns only the `Control` part, so the model, memory size, callback and display settings
    // survive, as do the memory contents. The palette is in that part and has to be set up again
    // below.
    static_cast<Control&>(vdp) = {};
    vdp.status[1] = vdp.model == MODEL_V9958 ? S1_V9958 : 0;
    vdp.status[2] = S2_ALWAYS_SET;
    reset_palette();
    picture_changed();
}

// The flags are settled before the line is drawn, because `process_area_line` looks at the
// vertical retrace bit. At 60 Hz with 192 lines and no adjustment, the picture starts at scanline
// 26 + 17 = 43 and the frame flag rises at 235.
bool v9938_interrupt() {
    command_tick();

    const FrameTiming timing = frame_timing();
    const int area_line = vdp.scanline - timing.first_area_line;
    update_flags(area_line - vertical_offset());
    update_interrupt();

    if (vdp.scanline == timing.end_of_frame) {
        vdp.status[2] ^= S2_ODD_FIELD;
        update_blink();
        update_resolution();
    }
    if (area_line >= 0 && area_line < AREA_LINES) process_area_line(area_line);
    // Not a test for equality: a switch from 50 to 60 Hz can leave the counter already past 262.
    if (++vdp.scanline >= timing.lines) vdp.scanline = 0;
    return vdp.interrupt_line;
}

// Returns the byte fetched by the previous read and fetches the next one, so reads run one byte
// behind the address.
u8 v9938_vram_r(Offset) {
    const u8* byte = next_byte(false);
    return std::exchange(vdp.read_ahead, byte ? *byte : 0xFF);
}

void v9938_vram_w(Offset, u8 data) {
    u8* byte = next_byte(true);
    if (!byte || *byte == data) return;
    *byte = data;
    picture_changed();
}

u8 v9938_status_r(Offset) {
    vdp.control_byte.reset();
    const int number = reg(STATUS_SELECT);
    // Sixteen numbers can be selected, but only ten registers exist.
    if (number >= STATUS_REGISTERS) return 0xFF;
    const u8 value = read_status(number);
    logerror("V9938: Read %02x from S#%d\n", value, number);
    update_interrupt();
    return value;
}

// Bytes come in pairs, the value or low address first. 0x05, 0x87 writes 5 to R#7; 0x34, 0x52 sets
// address 0x1234 for writing.
void v9938_command_w(Offset, u8 data) {
    const std::optional<u8> first = std::exchange(vdp.control_byte, std::nullopt);
    if (!first) {
        vdp.control_byte = data;
    } else if (!(data & CONTROL_REGISTER)) {
        vdp.address = make_word(data, *first) & low_mask(ADDRESS_BITS);
        // Setting up a read fetches the first byte now, so that the first data read finds it in
        // `read_ahead`. The address moves on by one.
        if (!(data & CONTROL_WRITE)) v9938_vram_r(0);
    } else if (!(data & CONTROL_WRITE)) {
        write_register(data & REGISTER_NUMBER, *first);
    }
}

void v9938_palette_w(Offset, u8 data) {
    const std::optional<u8> first = std::exchange(vdp.palette_byte, std::nullopt);
    if (!first) {
        vdp.palette_byte = data;
        return;
    }
    // The first byte holds red and blue, the second green: 0x73, 0x05 is red 7, green 5, blue 3,
    // entry 491.
    const u16 entry = color_entry(bits(*first, 4, 3), bits(data, 0, 3), bits(*first, 0, 3));
    vdp.palette[reg(PALETTE_SELECT)] = u16(palette_get_pen(entry));
    picture_changed();
    vdp.registers[PALETTE_SELECT] = (reg(PALETTE_SELECT) + 1) & 0x0F;
}

void v9938_register_w(Offset, u8 data) {
    const u8 select = vdp.registers[REGISTER_SELECT];
    // The select register cannot be written through itself, but the number still moves on past it.
    if ((select & REGISTER_NUMBER) != REGISTER_SELECT) write_register(select & REGISTER_NUMBER, data);
    // Successive writes can so fill a run of registers, such as those of a command from R#32 to
    // R#46.
    if (!(select & R17_NO_INCREMENT)) vdp.registers[REGISTER_SELECT] = (select + 1) & REGISTER_NUMBER;
}

void v9938_set_sprite_limit(bool limit) { vdp.sprite_limit = limit; }

void v9938_set_resolution(int resolution) {
    vdp.automatic_resolution = resolution == V9938_RESOLUTION_AUTO;
    if (!vdp.automatic_resolution) vdp.high_resolution = resolution == V9938_RESOLUTION_HIGH;
}

void v9938_update_mouse_state(int x_movement, int y_movement, int buttons) {
    // The two buttons go to bits 6 and 7, where S#1 shows them; higher bits are cut off.
    vdp.mouse_buttons = low_byte(u32(buttons) << 6);
    if (!mouse_mode()) return;
    // Counts modulo 256, so a movement of -3 adds 253, which reads back as -3 in a signed byte.
    vdp.mouse_x += u8(x_movement);
    vdp.mouse_y += u8(y_movement);
}

void video_update_v9938(Bitmap&, const Rect&) {
    // Lines drawn as before may still differ from what the host shows: the screen may have been blackened, or the user
    // interface may have drawn over it in the last frames.
    const bool blackened = std::exchange(vdp.blackenings, screen_blackenings()) != screen_blackenings();
    // `drawn_picture_changed` answers for the time since its last call, so it stands first, where
    // no other test can skip it.
    if (!drawn_picture_changed() && !blackened && ui_dirty == 0) screen_unchanged();
}

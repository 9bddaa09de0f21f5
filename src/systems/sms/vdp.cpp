// The video processor's ports, its colours, its line counters and its interrupt.
#include "systems/sms/vdp.h"

#include "base/bits.h"
#include "base/log.h"
#include "cpu/z80/z80.h"
#include "systems/sms/machine.h"
#include "video/generic.h"
#include "video/palette.h"

#include <optional>

namespace sms {
namespace {

// Turns port accesses into changes of video memory, colours and registers, and runs the picture
// line by line. Two bytes at the control port make a command and an address, and the data port
// then moves bytes and steps that address. Once a line, the interrupt routine counts, raises the
// processor's interrupt if a flag asks for it, hands changed colours to the palette and draws, so
// a change shows from the next line drawn. `state` is private to the ports and counters, while
// `vdp` is shared with the drawing code. `video_start_sms` resets both.
enum Command : u8 { READ_VRAM, WRITE_VRAM, WRITE_REGISTER, WRITE_COLORS };

constexpr int FRAME_FLAG_LINE = PICTURE_HEIGHT + 1;

/// The vertical counter has eight bits for more lines than that, so at one line it steps back to end the frame on 0xFF.
struct CounterJump {
    int at_192, at_224, at_240; ///< by the height of the picture
};
constexpr CounterJump NTSC_JUMP = {219, 235, NTSC_LINES}, PAL_JUMP = {243, 259, 267};

struct Control {
    std::optional<u8> first_byte; ///< of a command, until its second comes
    Command command = READ_VRAM;
    u16 address = 0;
    u8 read_buffer = 0;

    std::array<u8, 2 * COLOR_COUNT> color_ram{}; ///< the Master System has only a byte for each colour
    u32 changed_colors = low_mask(COLOR_COUNT);

    int line = 0;
    u8 lines_to_flag = 0;
    bool interrupting = false;
} state;

int lines_per_frame() { return vdp.pal ? PAL_LINES : NTSC_LINES; }

/// Only the Game Gear has more than one, and only for its vertical counter.
int picture_height() {
    // Both height bits set count the same as neither, and give 192 lines.
    if (!model.game_gear || !vdp.has(EXTRA_HEIGHT) || vdp.has(HEIGHT_224) == vdp.has(HEIGHT_240)) return PICTURE_HEIGHT;
    return vdp.has(HEIGHT_224) ? 224 : 240;
}

// ---- Memory.

Offset vram_address() { return state.address % vdp.vram.size(); }

void read_ahead() {
    state.read_buffer = vdp.vram[vram_address()];
    ++state.address;
}

void write_vram(u8 data) {
    if (std::exchange(vdp.vram[vram_address()], data) != data) logerror("VRAM[%x] = %x\n", vram_address(), data);
}

void write_color(u8 data) {
    const int bytes_per_color = model.game_gear ? 2 : 1;
    const int index = state.address % (COLOR_COUNT * bytes_per_color);
    logerror("CRAM[%x] = %x\n", index, data);
    // The division binds before the shift: on the Game Gear, byte 5 marks colour 2.
    if (std::exchange(state.color_ram[index], data) != data) state.changed_colors |= 1u << index / bytes_per_color;
}

void write_register(int number, u8 data) {
    if (number == MODE_1 && bit(data, 1)) logerror("overscan enabled.\n");
    logerror("r%x = %x\n", number, data);
    vdp.reg[number] = data;
    state.command = READ_VRAM;
    state.address = 0;
}

/// Red lies in the lowest bits.
Rgb decode_color(int index) {
    const int depth = model.game_gear ? 4 : 2;
    const int value = model.game_gear ? load_le<u16>(&state.color_ram[2 * index]) : state.color_ram[index];
    // Each level moves to the top of its byte. The Master System's 0x0B has red 3, green 2 and
    // blue 0, which become 0xC0, 0x80 and 0.
    const auto level = [&](int gun) { return bits(value, gun * depth, depth) << (8 - depth); };
    return make_rgb(level(0), level(1), level(2));
}

void sms_update_palette() {
    for (u32& changed = state.changed_colors; changed != 0; changed &= changed - 1) {
        const int index = std::countr_zero(changed);
        const Rgb color = decode_color(index);
        logerror("pallette set for i %x r %x g %x b %x\n", index, rgb_red(color), rgb_green(color), rgb_blue(color));
        palette_set_color(index, color);
    }
}

// ---- Interrupts.

/// Returns whether the line asks for an interrupt.
bool count_line() {
    if (state.line == 0 || state.line > FRAME_FLAG_LINE) state.lines_to_flag = vdp.reg[LINE_INTERVAL];
    if (state.line > FRAME_FLAG_LINE) return (vdp.status & FRAME_FLAG) && vdp.has(FRAME_INTERRUPTS);

    if (state.line == FRAME_FLAG_LINE) vdp.status |= FRAME_FLAG;
    if (state.lines_to_flag-- == 0) {
        state.lines_to_flag = vdp.reg[LINE_INTERVAL];
        vdp.status |= LINE_FLAG;
    }
    return (vdp.status & LINE_FLAG) && vdp.has(LINE_INTERRUPTS);
}

void set_interrupt(bool asserted) {
    state.interrupting = asserted;
    z80_set_irq_line(0, asserted);
}

} // namespace

bool video_start_sms() {
    vdp = {.pal = Machine->description->screen_height == PAL_LINES};
    vdp.reg[NAME_TABLE] = 0x0E;
    state = {};
    return video_start_generic_bitmapped();
}

void sms_scanline_interrupt() {
    state.line = (state.line + 1) % lines_per_frame();
    if (logging() && picture_height() == 224) logerror("mode 4\n");
    if (count_line()) set_interrupt(true);

    const Rect& visible = Machine->visible_area;
    // Leaving only after the count keeps interrupts independent of skipped frames. Colours changed
    // meanwhile stay marked for the next line drawn.
    if (osd_skip_this_frame() || (model.game_gear && !visible.contains(visible.min_x, state.line))) return;
    sms_update_palette();
    sms_refresh_line(state.line);
}

u8 sms_vdp_data_r(Offset) {
    const u8 data = state.read_buffer;
    logerror("VRAM[%x] = %x read\n", vram_address(), data);
    state.first_byte.reset();
    read_ahead();
    return data;
}

u8 sms_vdp_ctrl_r(Offset) {
    logerror("CTRL read\n");
    state.first_byte.reset();
    if (state.interrupting) set_interrupt(false);
    // Reading clears the flags, without which `count_line` would ask for the interrupt again on a
    // later line.
    return std::exchange(vdp.status, 0);
}

u8 sms_vdp_curline_r(Offset) {
    const CounterJump& jumps = vdp.pal ? PAL_JUMP : NTSC_JUMP;
    const int height = picture_height();
    const int jump = height == 240 ? jumps.at_240 : height == 224 ? jumps.at_224 : jumps.at_192;
    // With 192 NTSC lines, 218 reads 0xDA, 219 gives 219 - 262 = -43, or 0xD5, and 261 reads 0xFF.
    return low_byte(state.line < jump ? state.line : state.line - lines_per_frame());
}

void sms_vdp_data_w(Offset, u8 data) {
    state.first_byte.reset();
    state.command == WRITE_COLORS ? write_color(data) : write_vram(data);
    ++state.address;
}

void sms_vdp_ctrl_w(Offset, u8 data) {
    if (!state.first_byte) {
        state.first_byte = data;
        return;
    }
    const u8 first = *std::exchange(state.first_byte, std::nullopt);
    state.command = static_cast<Command>(data >> 6);
    // The bytes 0x34 and 0x52 make command 1, `WRITE_VRAM`, at address 0x1234.
    state.address = make_word(data & 0x3F, first);
    logerror("code = %x, addr = %x\n", state.command, state.address);

    if (state.command == WRITE_REGISTER)
        write_register(data & 0x0F, first);
    else if (state.command == READ_VRAM)
        read_ahead();
}

} // namespace sms

// The uPD7220.
#include "chips/video/upd7220.h"

#include "base/log.h"
#include "chips/io/pins.h"
#include "core/machine.h"
#include "video/drawgfx.h"
#include "video/generic.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Emulates a graphics controller driven by bytes from two ports. A command byte waits in
// `port.pending` while its parameters collect in the FIFO, and runs when the expected number has
// arrived or the next command comes. The handlers then take their parameters from the FIFO, change
// the registers in `gdc` or words in `port.memory`, and may queue result bytes in the same FIFO
// for the processor to read. Writes to display memory set `port.dirty`, and the video update
// repaints its own bitmap from memory only when that flag is set.
constexpr int WIDTH = 640, HEIGHT = 400, FIFO_SIZE = 16;

// One ring buffer serves both directions, so parameters and results never share it: a byte for the
// other direction empties it first. Bytes enter at `head` and leave at `tail`; `count` is kept
// because the two indices are equal both when it is empty and when it is full.
struct Fifo {
    std::array<u8, FIFO_SIZE> bytes{};
    bool reading = false; ///< towards the processor
    u8 head = 0, tail = 0, count = 0;
};

struct GdcState {
    int display_mode = 0;
    u8 words_per_line = 0, display_width = 0, horiz_sync_width = 0;
    u16 lines_per_field = 0;
    u8 cursor_display = 0, lines_per_row = 0, cursor_blinking = 0, cursor_top = 0, blink_rate = 0, cursor_bottom = 0;
    u8 figure_operation = 0, direction = 0;
    u16 dc = 0, d = 0, d2 = 0, d1 = 0, dm = 0;
    u8 mod = 0, zoom = 0;
    u16 mask = 0;
    u32 ead = 0;
    std::array<u8, 8> sync{};
    Fifo fifo;
    std::array<u8, 16> pram{};
};

/// Zero at program start; a machine start clears only the display memory and the FIFO.
GdcState gdc;

struct Port {
    // -1 means none, since 0x00 is itself an opcode (RESET).
    int pending = -1; ///< the command that waits for its parameters
    // Set together with `pending` and looked at only while a command is pending, so the starting
    // value is never compared.
    int expected = 17;
    bool dirty = false;
    // Compared with the screen's current count to learn whether something blackened the screen
    // since the last update.
    u32 blackenings = 0; ///< of the screen, when the picture was last shown
    GdcConfig config;
    std::vector<u16> memory;
    Bitmap picture;
    /// The ink and paper of a byte's eight dots, bit 0 first.
    std::array<std::array<u16, 8>, 256> pens_of_byte{};
};

Port port;

constexpr u8 PALETTE[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x21, 0xC8, 0x42}, {0x5E, 0xDC, 0x78},
    {0x54, 0x55, 0xED}, {0x7D, 0x76, 0xFC}, {0xD4, 0x52, 0x4D}, {0x42, 0xEB, 0xF5},
    {0xFC, 0x55, 0x54}, {0xFF, 0x79, 0x78}, {0xD4, 0xC1, 0x54}, {0xE6, 0xCE, 0x80},
    {0x21, 0xB0, 0x3B}, {0xC9, 0x5B, 0xBA}, {0xCC, 0xCC, 0xCC}, {0xFF, 0xFF, 0xFF},
};

// Indices into `PALETTE`: a set bit shows as its green entry 2, a clear bit as its black entry 0.
constexpr int INK = 2, PAPER = 0;

// 0 until the video start has allocated the memory, so code that divides by it or indexes with it
// must test for 0 first.
u32 words() { return u32(port.memory.size()); }
// An 18-bit word address, low byte first. `pram[2]` is shared: its low two bits are address bits
// 16 and 17, its high four belong to the length. With 0x34, 0x12, 0x41 the base is 0x11234.
u32 base_addr() { return (gdc.pram[0] | gdc.pram[1] << 8 | gdc.pram[2] << 16) & 0x3FFFF; }
u32 partition_length() { return u32((gdc.pram[3] & 0x3F) << 8 | gdc.pram[2] >> 4); }

// ---- FIFO.

void fifo_empty() { gdc.fifo = {}; }

// When full, the new byte is lost and the queued ones stay.
void fifo_put(u8 data) {
    Fifo& fifo = gdc.fifo;
    if (fifo.count == FIFO_SIZE) {
        logerror("gdc_fifo_enqueue: The fifo is full at PC = %04X\n", logged_pc());
        return;
    }
    fifo.bytes[fifo.head] = data;
    fifo.head = (fifo.head + 1) % FIFO_SIZE;
    ++fifo.count;
}

// A parameter that arrives while results are still unread throws those results away; emptying also
// turns the direction back.
void gdc_fifo_enqueue(u8 data) {
    if (gdc.fifo.reading) fifo_empty();
    fifo_put(data);
}

void queue_for_processor(u8 data) {
    if (!gdc.fifo.reading) {
        fifo_empty();
        // Must follow `fifo_empty`, which resets the whole structure and with it this flag.
        gdc.fifo.reading = true;
    }
    fifo_put(data);
}

// Gives nothing when the FIFO is empty. The command handlers rely on this to stop at a short
// parameter list, keeping what they have set so far.
std::optional<u8> take() {
    Fifo& fifo = gdc.fifo;
    if (fifo.count == 0) return std::nullopt;
    const u8 data = fifo.bytes[fifo.tail];
    fifo.tail = (fifo.tail + 1) % FIFO_SIZE;
    --fifo.count;
    return data;
}

// ---- Display memory.

void gdc_write_data(u16 data, u16 mask, int mode) {
    if (words() == 0) return;
    // The address can have 18 bits while the memory has 16384 words, so it wraps: 0x4001 reaches
    // word 1.
    u16& word = port.memory[gdc.ead % words()];
    switch (mode) {
    case 1: word = u16((data & mask) ^ word); break;
    case 2: word = u16(~data & mask & word); break;
    case 3: word = u16((data & mask) | word); break;
    // Replaces only the masked bits: data 0x1234 with mask 0x00FF turns 0xFFFF into 0xFF34.
    default: word = u16((data & mask) | (word & ~mask)); break;
    }
}

/// Down a line, or a word to the right. While the pitch or the field is 0 there is nothing to wrap around.
void gdc_update_ead_and_mask() {
    const u32 pitch = gdc.words_per_line, total = pitch * gdc.lines_per_field;
    u32 ead = gdc.ead;
    if (gdc.direction) {
        ++ead;
    } else {
        ead += pitch;
        // Leaving the bottom continues in the column to the right. With a pitch of 40 and 400
        // lines the total is 16000: from 15990, in column 30, the sum 16030 becomes 30 + 1 = 31,
        // the top of column 31. A nonzero total also guarantees that the pitch is not 0 for the
        // modulo.
        if (total != 0 && ead > total) ead = ead % pitch + 1;
    }
    gdc.ead = total != 0 ? ead % total : ead;
}

// ---- Commands.

void gdc_cmd_sync() {
    static constexpr const char* modes[] = {"Mixed", "Graphics", "Character", "Invalid"};
    for (int i = 0; i < 8; ++i) {
        const std::optional<u8> byte = take();
        if (!byte) return;
        // Kept because the line count at index 7 needs the byte from index 6 as well.
        gdc.sync[std::size_t(i)] = *byte;
        const u8 p = *byte;
        switch (i) {
        case 0:
            // Bits 1 and 5 of the mode byte become bits 0 and 1, so the value is 0 to 3 and fits
            // `modes`. 0x12 gives 1, graphics.
            gdc.display_mode = (p >> 1 & 1) | (p >> 5 & 1) << 1;
            logerror("gdc_cmd_sync: mode byte = %02X\n", p);
            logerror("gdc_cmd_sync: mode is %s\n", modes[gdc.display_mode]);
            break;
        case 1:
            // 0x26 gives 38 + 2 = 40 words, or 640 dots. The PITCH command later replaces
            // `words_per_line` alone.
            gdc.words_per_line = gdc.display_width = u8((p & 0xFE) + 2);
            logerror("gdc_cmd_sync: words_per_line set to %d\n", gdc.words_per_line);
            logerror("gdc_cmd_sync: display_width set to %d\n", gdc.display_width);
            break;
        case 2: gdc.horiz_sync_width = u8((p & 0x1F) + 1); break;
        case 7:
            // Ten bits over two parameters: 0x90 and then 1 make 400 lines.
            gdc.lines_per_field = u16(gdc.sync[6] + ((p & 3) << 8));
            logerror("gdc: display mode   = %d\n", gdc.display_mode);
            logerror("gdc: words_per_line = %d\n", gdc.words_per_line);
            logerror("gdc: horiz_sync_width = %d\n", gdc.horiz_sync_width);
            logerror("gdc: lines_per_field = %d\n", gdc.lines_per_field);
            break;
        default: break;
        }
    }
}

void gdc_cmd_cchar() {
    const std::optional<u8> p1 = take();
    if (!p1) return;
    gdc.cursor_display = *p1 >> 7;
    gdc.lines_per_row = u8((*p1 & 0x1F) + 1);
    logerror("gdc_cmd_cchar: Display cursor = %d\n", gdc.cursor_display);
    logerror("gdc_cmd_cchar: Lines per character row = %d\n", gdc.lines_per_row);
    const std::optional<u8> p2 = take();
    if (!p2) return;
    // The bit is inverted: set means a steady cursor.
    gdc.cursor_blinking = !(*p2 >> 5 & 1);
    gdc.cursor_top = *p2 & 0x1F;
    logerror("gdc_cmd_cchar: Cursor blinking = %d\n", gdc.cursor_blinking);
    logerror("gdc_cmd_cchar: Cursor top line = %d\n", gdc.cursor_top);
    const std::optional<u8> p3 = take();
    if (!p3) return;
    // Five bits from two parameters: bits 6 and 7 of the second become bits 3 and 4. With 0xC0 and
    // then 5 the rate is 24 + 5 = 29.
    gdc.blink_rate = u8((*p3 & 7) | ((*p2 >> 3) & 0x18));
    gdc.cursor_bottom = *p3 >> 3;
    logerror("gdc_cmd_cchar: Cursor blink rate = %d\n", gdc.blink_rate);
    logerror("gdc_cmd_cchar: Cursor bottom line = %d\n", gdc.cursor_bottom);
}

void gdc_cmd_figs() {
    // Defaults come first, so a list that ends early leaves the remaining values at these and not
    // at those of an earlier figure.
    gdc.dc = 0, gdc.d = 8, gdc.d2 = 8, gdc.d1 = 0xFF, gdc.dm = 0xFF;
    const std::optional<u8> p1 = take();
    if (!p1) return;
    gdc.figure_operation = u8((*p1 >> 4) << 1);
    gdc.direction = *p1 & 3;
    logerror("gdc_cmd_figs: Operation = %x\n", gdc.figure_operation);
    logerror("gdc_cmd_figs: Direction = %x\n", gdc.direction);
    // In the order the parameters arrive, two bytes each; with the first byte that makes the 11
    // that `command_info` expects.
    const std::array<u16*, 5> values = {&gdc.dc, &gdc.d, &gdc.d2, &gdc.d1, &gdc.dm};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::optional<u8> low = take();
        if (!low) return;
        // A value cut off after its low byte is stored as that byte alone. Otherwise the high byte
        // adds six bits, so 0x34 and 0xFF make 0x3F34.
        const std::optional<u8> high = take();
        *values[i] = high ? u16(*low | (*high & 0x3F) << 8) : *low;
        logerror("gdc_cmd_figs: dc[%d] = %x\n", int(i), *values[i]);
        if (!high) return;
    }
}

void gdc_cmd_pram(u8 opcode) {
    const u32 old_base = base_addr();
    // The first entry to write: 0x7A starts at entry 10.
    const std::size_t start = opcode & 0x8F;
    // As large as the FIFO, which no parameter can refill while the command runs, so `count`
    // cannot pass its end.
    std::array<u8, FIFO_SIZE> taken{};
    std::size_t count = 0;
    while (const std::optional<u8> byte = take()) {
        // Bytes beyond entry 15 are taken but not stored. From entry 10, only the first six of
        // sixteen are kept.
        if (start + count <= 15) gdc.pram[start + count] = *byte;
        taken[count++] = *byte;
    }
    for (std::size_t i = count; i-- > 0;) {
        char bits[9] = {};
        for (int bit = 0; bit < 8; ++bit) bits[bit] = taken[i] >> bit & 1 ? 'X' : ' ';
        logerror("gdc_cmd_pram: %s\n", bits);
    }
    if (base_addr() != old_base) logerror("gdc_cmd_pram: base_addr changed from %08X to %08X\n", old_base, base_addr());
}

// Writes everything in the FIFO to display memory at the drawing address. Opcode bits 3 and 4
// choose the transfer: 0x00 a word, low byte first, 0x10 the low byte only, 0x18 the high byte
// only. 0x08 takes one pair and ends without writing; the command processor discards the rest.
void gdc_cmd_wdat(u8 opcode) {
    gdc.mod = opcode & 3;
    const u8 transfer = opcode & 0x18;
    while (gdc.fifo.count > 0) {
        // Byte transfers narrow the mask for one datum; it is put back below so the next starts
        // from the full mask.
        const u16 kept_mask = gdc.mask;
        u16 data = *take();
        if (transfer != 0x10 && transfer != 0x18) {
            // A last odd byte is written as a word whose high byte is 0.
            if (const std::optional<u8> high = take()) data = u16(data | *high << 8);
        }
        if (transfer == 0x10) {
            gdc.mask &= 0x00FF;
            data &= 0xFF;
        } else if (transfer == 0x18) {
            gdc.mask &= 0xFF00;
            data = u16((data & 0xFF) << 8);
        } else if (transfer == 0x08) {
            gdc.mask = kept_mask;
            return;
        }
        logerror("gdc_cmd_wdat: data = %04X, dc = %02X, mod = %x", data, gdc.dc, gdc.mod);
        logerror(" mask = %04X, transfer = %02X\n", gdc.mask, transfer);
        // The count is inclusive: `dc` 0 writes once, 39 writes 40 words.
        for (u32 i = 0; i <= gdc.dc; ++i) {
            gdc_write_data(data, gdc.mask, gdc.mod);
            port.dirty = true;
            gdc_update_ead_and_mask();
        }
        gdc.mask = kept_mask;
        // The repeat applies to the first datum only. After FIGS with `dc` 39, two queued words
        // are written 40 times and once.
        gdc.dc = 0;
    }
}

// Here `dc` is the exact number of words, so 0 reads none, unlike in WDAT. Each word goes out
// masked, low byte first. The FIFO holds eight words; `fifo_put` drops what comes after, though
// the address still advances.
void gdc_cmd_rdat() {
    for (u32 i = 0; i < gdc.dc; ++i) {
        const u16 word = words() ? u16(port.memory[gdc.ead % words()] & gdc.mask) : u16{0};
        gdc_update_ead_and_mask();
        queue_for_processor(u8(word));
        queue_for_processor(u8(word >> 8));
    }
}

// Draws the 8 x 8 pattern in parameter RAM entries 15 down to 8, each dot enlarged to `zoom` by
// `zoom`. Entry 15 lies on the line of the drawing address and the others above it. Before any
// ZOOM command `zoom` is 0, so nothing is drawn and the address stays.
void gdc_cmd_gchrd() {
    const u32 start = gdc.ead;
    const u16 start_mask = gdc.mask;
    const int zoom = gdc.zoom;
    for (int row = 0; row < 8; ++row) {
        const u8 pattern = gdc.pram[std::size_t(15 - row)];
        for (int j = 0; j < zoom; ++j) {
            // Lines go upwards. With a pitch of 40 and zoom 2, row 3 and `j` 1 lie 7 lines up, at
            // `start` - 280. Going below 0 wraps as unsigned, and the modulo by a power of two
            // still finds the right word.
            gdc.ead = start - u32(gdc.words_per_line) * u32(zoom * row + j);
            logerror("gdc_cmd_gchrd: pram : %1x\n", pattern);
            // Every line begins at the same dot, while the loop below has rotated the mask
            // onwards.
            gdc.mask = start_mask;
            for (int bit = 0; bit < 8; ++bit) {
                for (int repeat = 0; repeat < zoom; ++repeat) {
                    const u16 word = words() ? port.memory[gdc.ead % words()] : u16{0};
                    // The untouched bits of the word are merged in here, which is why the write
                    // uses the full mask.
                    const u16 value = u16((pattern >> bit & 1 ? gdc.mask : 0) | (word & ~gdc.mask));
                    gdc_write_data(value, 0xFFFF, gdc.mod);
                    // Must be tested before the rotation: after bit 15 the mask returns to bit 0,
                    // which belongs to the next word.
                    if (gdc.mask & 0x8000) ++gdc.ead;
                    gdc.mask = std::rotl(gdc.mask, 1);
                }
            }
        }
    }
    // Leaves the address just above the character, so another GCHRD stacks on top of it: 640 words
    // back for a pitch of 40 and zoom 2.
    gdc.ead = start - u32(gdc.words_per_line) * 8 * u32(zoom);
    gdc.mask = start_mask;
    port.dirty = true;
}

// The parameter count decides when the command runs. The name goes to the log and also selects the
// handler for PRAM, WDAT and RDAT, which cover many opcodes.
struct CommandInfo {
    const char* name;
    int parameters;
};

/// By the exact opcode, then the parameter RAM's pattern, then the opcode AND 0xE4.
std::optional<CommandInfo> command_info(u8 opcode) {
    switch (opcode) {
    case 0x00: return CommandInfo{"RESET", 8};
    case 0x0E: return CommandInfo{"SYNC_OFF", 8};
    case 0x0F: return CommandInfo{"SYNC_ON", 8};
    case 0x0C: return CommandInfo{"BCTRL_OFF", 0};
    case 0x0D: return CommandInfo{"BCTRL_ON", 0};
    case 0x46: return CommandInfo{"ZOOM", 1};
    case 0x47: return CommandInfo{"PITCH", 1};
    case 0x49: return CommandInfo{"CURS", 3};
    case 0x4A: return CommandInfo{"MASK", 2};
    case 0x4B: return CommandInfo{"CCHAR", 3};
    case 0x4C: return CommandInfo{"FIGS", 11};
    case 0x68: return CommandInfo{"GCHRD", 0};
    case 0x6B: return CommandInfo{"START", 0};
    case 0x6C: return CommandInfo{"FIGD", 0};
    case 0x6E: return CommandInfo{"VSYNC_SLAVE", 0};
    case 0x6F: return CommandInfo{"VSYNC_MASTER", 0};
    case 0xC0: return CommandInfo{"LPRD", 0};
    case 0xE0: return CommandInfo{"CURD", 0};
    default: break;
    }
    if ((opcode & 0x70) == 0x70) return CommandInfo{"PRAM", 16};
    // The AND removes the transfer bits 3 and 4 and the mode bits 0 and 1. 0x33 becomes 0x20, a
    // WDAT of low bytes in mode 3.
    switch (opcode & 0xE4) {
    case 0x20: return CommandInfo{"WDAT", 16};
    case 0xA0: return CommandInfo{"RDAT", 0};
    case 0x24: return CommandInfo{"DMAW", 0};
    case 0xA4: return CommandInfo{"DMAR", 0};
    default: return std::nullopt;
    }
}

int gdc_nbr_expected_params(u8 opcode) {
    if (const std::optional<CommandInfo> info = command_info(opcode)) return info->parameters;
    logerror("gdc_nbr_expected_params: cannot find command %X\n", opcode);
    // An unknown opcode still collects up to 16 bytes, so that they are not taken for another
    // command's; the command processor then logs it and drops them.
    return 16;
}

// Runs one command with the parameters now in the FIFO. Commands that have a name but no branch
// here are only logged.
void gdc_command_processor(u8 opcode) {
    const std::optional<CommandInfo> info = command_info(opcode);
    if (!info) {
        logerror("GDC Unknown Command %04X\n", opcode);
    } else if (std::string_view(info->name) == "PRAM") {
        logerror("gdc_command: PRAM write at offset %01X\n", opcode & 0x8F);
        gdc_cmd_pram(opcode);
    } else {
        logerror("gdc_command: %s\n", info->name);
        const std::string_view name = info->name;
        if (opcode == 0x00) {
            gdc_cmd_sync();
            fifo_empty();
        } else if (opcode == 0x0E || opcode == 0x0F) {
            gdc_cmd_sync();
        } else if (opcode == 0x46) {
            if (const std::optional<u8> p = take()) gdc.zoom = u8((*p & 0x0F) + 1);
        } else if (opcode == 0x47) {
            if (const std::optional<u8> p = take()) gdc.words_per_line = *p;
            logerror("gdc_cmd_pitch: words_per_line set to %d\n", gdc.words_per_line);
        } else if (opcode == 0x49) {
            if (const std::optional<u8> p1 = take()) {
                gdc.ead = *p1;
                if (const std::optional<u8> p2 = take()) {
                    gdc.ead = *p1 | u32(*p2) << 8;
                    if (const std::optional<u8> p3 = take()) {
                        gdc.ead |= u32(*p3 & 3) << 16;
                        // The high four bits choose the dot in the word: 0x52 gives address bits
                        // 17 and 16 the value 2, and mask 1 << 5 = 0x0020.
                        gdc.mask = u16(1 << (*p3 >> 4));
                    }
                }
            }
            logerror("gdc_cmd_curs: ead = %08X, ", gdc.ead);
            logerror("mask = %04X\n", gdc.mask);
        } else if (opcode == 0x4A) {
            // The declarators are initialised from left to right, so `p1` is the low byte. The
            // mask changes only when both are there.
            const std::optional<u8> p1 = take(), p2 = take();
            if (p1 && p2) gdc.mask = u16(*p1 | *p2 << 8);
            logerror("gdc_cmd_mask: mask = %04X\n", gdc.mask);
        } else if (opcode == 0x4B) {
            gdc_cmd_cchar();
        } else if (opcode == 0x4C) {
            gdc_cmd_figs();
        } else if (opcode == 0x68) {
            gdc_cmd_gchrd();
        } else if (opcode == 0xC0) {
            for (int i = 0; i < 3; ++i) queue_for_processor(0);
        } else if (name == "WDAT") {
            gdc_cmd_wdat(opcode);
        } else if (name == "RDAT") {
            gdc_cmd_rdat();
        }
    }
    // Parameters left over must not reach the next command. Results queued by the command survive,
    // because `reading` is then set.
    if (!gdc.fifo.reading && gdc.fifo.count > 0) {
        logerror("GDC Fifo not empty after processing command!\n");
        fifo_empty();
    }
}

void execute_pending() {
    // Cleared before the command runs, so it cannot run twice.
    const int command = std::exchange(port.pending, -1);
    if (command >= 0) gdc_command_processor(u8(command));
}

void command_w(u8 opcode) {
    // A new command ends the parameter list of the one before it. This is how a WDAT with a single
    // word, short of its 16 bytes, gets written, and it must happen before the new command touches
    // the registers.
    execute_pending();
    const int expected = gdc_nbr_expected_params(opcode);
    if (expected == 0) {
        logerror("GDC: Command takes zero parameters\n");
        gdc_command_processor(opcode);
        return;
    }
    port.pending = opcode;
    port.expected = expected;
}

void parameter_w(u8 data) {
    if (port.pending < 0) {
        logerror("GDC Got parameter without command\n");
        return;
    }
    gdc_fifo_enqueue(data);
    // The largest expected count is 16, the size of the FIFO, so a full list always runs before a
    // parameter could be dropped.
    if (gdc.fifo.count == port.expected) {
        logerror("GDC: Number of parameters reached\n");
        execute_pending();
    }
}

// Bit 0 is set when results wait, bit 1 when the FIFO is full, bit 2 when there is nothing to
// read, which includes parameters still waiting for their command. An idle chip gives 0x04, and
// eight words queued by RDAT give 0x03.
u8 status() {
    const Fifo& fifo = gdc.fifo;
    u8 value = 0;
    if (fifo.reading && fifo.count > 0) value |= 0x01;
    if (fifo.count == FIFO_SIZE) value |= 0x02;
    if (fifo.count == 0 || !fifo.reading) value |= 0x04;
    return value;
}

void palette_init_gdc(std::span<u16>, std::span<const u8>) {
    for (int pen = 0; pen < 16; ++pen) palette_set_color(pen, PALETTE[pen][0], PALETTE[pen][1], PALETTE[pen][2]);
}

/// Sixteen dots from bit 15 and then bits 0 to 14: the word turns right by one after each. Turned left by one
/// first, its dots run from bit 0, eight of them for each byte.
void gdc_plot_word(u16* pixels, u16 word) {
    // 0x8001 becomes 0x0003, which lights the two leftmost dots.
    const u16 dots = std::rotl(word, 1);
    std::memcpy(pixels, port.pens_of_byte[dots & 0xFF].data(), 8 * sizeof(u16));
    std::memcpy(pixels + 8, port.pens_of_byte[dots >> 8].data(), 8 * sizeof(u16));
}

/// The partition's words from the base address, in lines of the pitch. The display memory is 16384 words, a power
/// of two, and longer than any partition, so only the addresses wrap and the offsets from the base do not.
void gdc_plot_partition() {
    static_assert(WIDTH % 16 == 0, "a line of the picture is a whole number of words");
    // `last` is an AND mask. The caller must have checked that the memory is not empty, or it
    // would be all ones.
    const u32 last = words() - 1, pitch = gdc.words_per_line;
    u32 address = base_addr(), remaining = partition_length();
    for (int row = 0; remaining > 0 && row < HEIGHT; ++row) {
        // The address advances by the whole line but at most 40 words are shown: a pitch of 64
        // skips the last 24. A shorter line, or a partition that ends early, leaves the remaining
        // dots of the picture as they were.
        const u32 line = std::min(pitch, remaining), shown = std::min(line, u32(WIDTH / 16));
        u16* pixels = port.picture.row(row);
        for (u32 column = 0; column < shown; ++column)
            gdc_plot_word(pixels + 16 * column, port.memory[(address + column) & last]);
        address += line;
        remaining -= line;
    }
}

} // namespace

void mdrv_compisgdc(MachineDescription& machine, const GdcConfig& config) {
    // Kept because the video start checks the memory size later.
    port.config = config;
    machine.palette_init = palette_init_gdc;
    machine.video_start = video_start_compis_gdc;
    machine.video_update = video_update_compis_gdc;
    if (config.type == 1)
        machine.set_screen(2 * WIDTH, 2 * HEIGHT);
    else
        machine.set_screen(WIDTH, HEIGHT);
    machine.palette_size = 16;
    machine.color_table_len = 0;
}

bool video_start_compis_gdc() {
    // Only the low 16 bits count, so 0x18000 also passes and yields 0x8000 bytes. The fixed 16384
    // words are what lets the plotting wrap addresses with an AND.
    if ((port.config.display_memory_size & 0xFFFF) != 0x8000) return false;
    port.memory.assign((port.config.display_memory_size & 0xFFFF) / 2, 0);
    port.picture = Bitmap(WIDTH, HEIGHT, 16);
    if (port.picture.width() == 0) return false;
    // The table holds final pen numbers, so plotting a word is two copies. It must be rebuilt if
    // the pens change.
    for (std::size_t byte = 0; byte < port.pens_of_byte.size(); ++byte)
        for (std::size_t bit = 0; bit < 8; ++bit)
            port.pens_of_byte[byte][bit] = u16(Machine->pens[byte >> bit & 1 ? INK : PAPER]);
    fifo_empty();
    videoram_size = words();
    return video_start_generic_bitmapped();
}

/// A pitch of 0 draws nothing. The picture is shown in the screen bitmap's place whether or not it changed, as the
/// screen may have been blackened or drawn over meanwhile.
void video_update_compis_gdc(Bitmap&, const Rect&) {
    if (port.dirty) {
        if (gdc.words_per_line != 0 && words() != 0) gdc_plot_partition();
        port.dirty = false;
    } else if (screen_blackenings() == port.blackenings) {
        screen_unchanged();
    }
    port.blackenings = screen_blackenings();
    screen_show_bitmap(port.picture);
}

void compis_gdc_w(Offset offset, u8 data) {
    switch (offset) {
    case 0: parameter_w(data); break;
    case 2: command_w(data); break;
    default: logerror("%04X: GDC UNKNOWN Port Write %04X = %04X\n", logged_pc(), offset, data); break;
    }
}

u8 compis_gdc_r(Offset offset) {
    u8 result = 0;
    // Reads decode only the low four bits, so 0x10 also gives the status; writes compare the whole
    // offset.
    switch (offset & 0x0F) {
    case 0:
        logerror("%04X: GDC Port %04X (Status) Read", logged_pc(), offset);
        result = status();
        break;
    case 2: {
        logerror("%04X: GDC Port %04X (Fifo) Read", logged_pc(), offset);
        // With no results waiting the read gives 0, and parameters queued for a command are left
        // in place.
        if (gdc.fifo.reading) result = take().value_or(0);
        break;
    }
    default: logerror("%04X: GDC UNKNOWN Port Read %04X", logged_pc(), offset); break;
    }
    logerror(" returns %1X\n", result);
    return result;
}

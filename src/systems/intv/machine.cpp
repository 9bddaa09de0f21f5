// The Intellivision's memory: its 8-bit and 16-bit RAM, the graphics RAM and the sound chip, whose first port reads
// the hand controllers; the frame interrupt; and the segmented cartridge images.
#include "systems/intv/machine.h"

#include "base/byte_reader.h"
#include "base/spans.h"
#include "chips/sound/ay8910.h"
#include "core/interrupts.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "video/palette.h"

#include <vector>

namespace intv {
namespace {

constexpr u16 EXECUTIVE = 0x1000, INTERRUPT_VECTOR = 0x1004;
constexpr int INTERRUPT_CYCLES = 3791;
constexpr std::array<u16, 2> CARTRIDGE_MARKS = {0x4800, 0x7000};

struct Memory {
    std::array<u8, 240> ram8{};
    std::array<u16, 352> ram16{};
    std::array<u8, 512> gram{};
} memory;

u16 intv_ram8_r(Offset offset, u16) { return memory.ram8[offset % 240]; }
void intv_ram8_w(Offset offset, u16 data, u16) { memory.ram8[offset % 240] = u8(data); }
u16 intv_ram16_r(Offset offset, u16) { return memory.ram16[offset % 352]; }
void intv_ram16_w(Offset offset, u16 data, u16 mem_mask) {
    u16& word = memory.ram16[offset % 352];
    word = (word & mem_mask) | (data & ~mem_mask);
}
u16 intv_gram_r(Offset offset, u16) { return memory.gram[offset % 512]; }
void intv_gram_w(Offset offset, u16 data, u16) { memory.gram[offset % 512] = u8(data); }

/// The AY-3-8914 answers at sixteen addresses, in an order of its own.
constexpr u8 ay8914_register_map[16] = {0, 2, 4, 11, 1, 3, 5, 12, 7, 6, 13, 8, 9, 10, 14, 15};

u16 AY8914_directread_port_0_lsb_r(Offset offset, u16) {
    AY8910_control_port_0_w(0, ay8914_register_map[offset & 0x0F]);
    return AY8910_read_port_0_r(0);
}

void AY8914_directwrite_port_0_lsb_w(Offset offset, u16 data, u16) {
    AY8910_control_port_0_w(0, ay8914_register_map[offset & 0x0F]);
    AY8910_write_port_0_w(0, u8(data));
}

// Byte addresses: word n lies at byte 2n.
constexpr ReadRange16 read_map[] = {
    {0x0000, 0x007F, stic_r},       {0x0200, 0x03DF, intv_ram8_r}, {0x03E0, 0x03FF, AY8914_directread_port_0_lsb_r},
    {0x0400, 0x06BF, intv_ram16_r}, {0x2000, 0x3FFF, HANDLER_ROM}, {0x6000, 0x6FFF, HANDLER_ROM},
    {0x7000, 0x73FF, intv_gram_r},  {0x9000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange16 write_map[] = {
    {0x0000, 0x007F, stic_w},       {0x0200, 0x03DF, intv_ram8_w}, {0x03E0, 0x03FF, AY8914_directwrite_port_0_lsb_w},
    {0x0400, 0x06BF, intv_ram16_w}, {0x2000, 0x3FFF, HANDLER_ROM}, {0x6000, 0x6FFF, HANDLER_ROM},
    {0x7000, 0x73FF, intv_gram_w},  {0x9000, 0xFFFF, HANDLER_ROM},
};

// The keyboard component splits the cartridge's range and adds the RAM that it shares with its 6502.
constexpr ReadRange16 kbd_read_map[] = {
    {0x0000, 0x007F, stic_r},
    {0x0200, 0x03DF, intv_ram8_r},
    {0x03E0, 0x03FF, AY8914_directread_port_0_lsb_r},
    {0x0400, 0x06BF, intv_ram16_r},
    {0x2000, 0x3FFF, HANDLER_ROM},
    {0x6000, 0x6FFF, HANDLER_ROM},
    {0x7000, 0x73FF, intv_gram_r},
    {0x9000, 0xDFFF, HANDLER_ROM},
    {0xE000, 0xFFFF, HANDLER_ROM},
    {0x10000, 0x17FFF, intvkbd_dualport16_r},
};

constexpr WriteRange16 kbd_write_map[] = {
    {0x0000, 0x007F, stic_w},
    {0x0200, 0x03DF, intv_ram8_w},
    {0x03E0, 0x03FF, AY8914_directwrite_port_0_lsb_w},
    {0x0400, 0x06BF, intv_ram16_w},
    {0x2000, 0x3FFF, HANDLER_ROM},
    {0x6000, 0x6FFF, HANDLER_ROM},
    {0x7000, 0x73FF, intv_gram_w},
    {0x9000, 0xDFFF, HANDLER_ROM},
    {0xE000, 0xFFFF, HANDLER_ROM},
    {0x10000, 0x17FFF, intvkbd_dualport16_w},
};

/// What each input bit of the three ports puts on the controller's lines, bit 7 first.
constexpr u8 intv_controller_codes[3][8] = {
    {0x81, 0x41, 0x21, 0x82, 0x42, 0x22, 0x84, 0x44},
    {0x24, 0x88, 0x48, 0x28, 0xA0, 0x60, 0xC0, 0x00},
    {0x04, 0x16, 0x02, 0x13, 0x01, 0x19, 0x08, 0x1C},
};

constexpr Rgb colors[16] = {0x000000, 0x002DFF, 0xFF3D10, 0xC9CFAB, 0x386B3F, 0x00A756, 0xFAEA50, 0xFFFCFF,
                            0xBDACC8, 0x24B8FF, 0xFFB41F, 0x546E00, 0xFF4E57, 0xA496FF, 0x75CC80, 0xB51A58};

/// The region holds the processor's words in the host's order.
void write_word(std::span<u8> region, u32 address, u16 value) { words_of<u16>(region)[address] = value; }

} // namespace

/// The executive finds 0xFFFF at these words unless the cartridge puts something there.
bool device_load_intv_cart(ImageSlot& image, std::span<const u8> file) {
    return intv_load_rom_file(image, file, CARTRIDGE_MARKS);
}

std::span<const u16> intv_ram16() { return memory.ram16; }
std::span<const u8> intv_gram() { return memory.gram; }

const ReadMap intv_readmem = read_map, intvkbd_readmem = kbd_read_map;
const WriteMap intv_writemem = write_map, intvkbd_writemem = kbd_write_map;

void machine_init_intv() {
    cpu_irq_line_vector_w(0, 3, EXECUTIVE);
    cpu_irq_line_vector_w(0, 1, INTERRUPT_VECTOR);
    cpu_irq_line_vector_w(0, 2, INTERRUPT_VECTOR);
}

/// The request lasts 3791 cycles: the processor takes it only if it enables interrupts in that time.
void intv_interrupt() {
    cpu_set_irq_line(0, 1, ASSERT_LINE);
    intvkbd_sr1_interrupt();
    timer_set(time_in_cycles(INTERRUPT_CYCLES, 0), 0, [](int) { cpu_set_irq_line(0, 1, CLEAR_LINE); });
    stic_screenrefresh();
}

u8 intv_right_control_r(Offset) {
    u8 lines = 0;
    for (int port = 0; port < 3; ++port) {
        const u8 pressed = u8(readinputport(port));
        for (int bit_number = 7; bit_number >= 0; --bit_number) {
            if (pressed >> bit_number & 1) lines |= intv_controller_codes[port][7 - bit_number];
        }
    }
    return u8(~lines);
}

u8 intv_left_control_r(Offset) { return 0xFF; }

/// Colour code 16b + f pairs background b with foreground f; codes from 256 take them from the upper half.
void palette_init_intv(std::span<u16> color_table, std::span<const u8>) {
    palette_set_colors(0, colors);
    palette_set_colors(16, colors);
    for (std::size_t code = 0; code < 512 && 2 * code + 1 < color_table.size(); ++code) {
        const u16 half = code < 256 ? 0 : 16;
        color_table[2 * code] = u16(half + (code >> 4 & 15));
        color_table[2 * code + 1] = u16(half + (code & 15));
    }
}

/// 0xA8, the count of segments and its complement; each segment a first and a last page of 256 words, its words
/// high byte first and two bytes more; then 50 bytes. The whole image is read before any of it is stored, and one
/// that ends inside its header or a segment is refused.
bool intv_load_rom_file(ImageSlot& image, std::span<const u8> file, std::span<const u16> marks) {
    struct Segment {
        u32 first_word;
        std::span<const u8> words;
    };
    ByteReader reader(file);
    if (reader.byte() != 0xA8) return image_refuse(image, "not a cartridge: it does not begin with A8");
    const u8 count = reader.byte();
    if (reader.byte() != u8(~count)) return image_refuse(image, "damaged: the count of segments is not confirmed");
    std::vector<Segment> segments;
    for (int i = 0; i < count && reader.ok(); ++i) {
        const u8 first_page = reader.byte(), last_page = reader.byte();
        const u32 words = last_page >= first_page ? (last_page - first_page + 1) * 256u : 0;
        segments.push_back({first_page * 256u, reader.bytes(2 * words)});
        reader.skip(2);
    }
    if (!reader.ok()) return image_refuse(image, "cut short: the file ends inside a segment or its header");
    // The 50 bytes that close the image are never read back, so a file that lacks them loads all the same.

    const std::span<u8> region = memory_region(REGION_CPU1);
    for (const u16 mark : marks) write_word(region, mark, 0xFFFF);
    for (const Segment& segment : segments) {
        ByteReader words(segment.words);
        for (u32 address = segment.first_word; !words.at_end(); ++address)
            write_word(region, address, words.big<u16>());
    }
    return true;
}

} // namespace intv

// The "sav" snapshots of the TI-85 and TI-86: the processor's registers, all of RAM and the ports' state.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/cpu.h"
#include "cpu/z80/z80.h"
#include "media/image.h"
#include "systems/ti85/machine.h"

namespace ti85 {
namespace {

// Checks a snapshot's length against the running model, then sets the Z80's registers, the RAM and
// the ports from fixed offsets. The length test comes before any change and also keeps the later
// offsets in range. The port values are gathered in a SnapshotPorts and handed to
// restore_snapshot(), which does the paging.
constexpr std::size_t REGISTERS = 64, RAM = 148;

/// Each register has a slot of four bytes, of which the low ones count.
constexpr std::pair<Z80Register, std::size_t> WORD_REGISTERS[] = {
    {Z80_AF, 0},  {Z80_BC, 4},  {Z80_DE, 8},   {Z80_HL, 12},  {Z80_IX, 16},  {Z80_IY, 20},
    {Z80_PC, 24}, {Z80_SP, 28}, {Z80_AF2, 32}, {Z80_BC2, 36}, {Z80_DE2, 40}, {Z80_HL2, 44},
};
constexpr std::pair<Z80Register, std::size_t> BYTE_REGISTERS[] = {
    {Z80_IFF1, 48},
    {Z80_IFF2, 52},
    {Z80_IM, 60},
    {Z80_I, 64},
};

/// Where the ports' bytes lie after the RAM.
struct PortLayout {
    std::size_t page_a_ram, page_a, page_b_ram, page_b, power_mode, lcd_address, lcd_off, contrast, timer_off;
};

constexpr std::size_t NONE = ~std::size_t{};
// Offsets count from the end of the RAM. On the TI-85, 148 + 32768 leaves 60 of the 32976 bytes,
// so 56 is still in range.
constexpr PortLayout TI85_PORTS = {NONE, 8, NONE, NONE, 20, 40, 44, 48, 56};
constexpr PortLayout TI86_PORTS = {4, 8, 12, 16, NONE, 44, 48, 52, 60};

} // namespace

bool snapshot_load_ti8x(ImageSlot& image, std::span<const u8> file) {
    logerror("Snapshot loading\n");
    const Model model = calculator_state().model;
    const std::size_t size = model == TI85 ? TI85_SNAPSHOT_SIZE : model == TI86 ? TI86_SNAPSHOT_SIZE : 0;
    if (file.size() != size) {
        logerror("Incomplete snapshot file\n");
        return image_refuse(image, "a snapshot of this calculator holds %zu bytes, not %zu", size, file.size());
    }
    const auto registers = file.subspan(REGISTERS);
    for (const auto& [code, at] : WORD_REGISTERS) cpunum_set_reg(0, code, registers[at] | registers[at + 1] << 8);
    for (const auto& [code, at] : BYTE_REGISTERS) cpunum_set_reg(0, code, registers[at]);
    // The Z80's refresh counts only in the low seven bits of R, and bit 7 is stored apart: 0x12
    // and 0x80 give 0x92.
    cpunum_set_reg(0, Z80_R, (registers[68] & 0x7F) | (registers[72] & 0x80));
    cpunum_set_reg(0, Z80_NMI_STATE, 0);
    cpunum_set_reg(0, Z80_IRQ_STATE, 0);
    cpunum_set_reg(0, Z80_HALT, 0);

    const std::size_t ram_size = model == TI85 ? 32_KiB : 128_KiB;
    const auto ram = file.subspan(RAM, ram_size);
    const auto ports = file.subspan(RAM + ram_size);
    const PortLayout& at = model == TI85 ? TI85_PORTS : TI86_PORTS;
    // The LCD address is reduced to its high byte above 0xC000: 0xFC00 gives 0x3C, and the LCD
    // code ORs 0xC0 back in. The LCD and timer bytes are inverted, so zero means on.
    SnapshotPorts restored = {
        .keypad_mask = u8(ports[0] & 0x7F),
        .lcd_memory_base = u8(((ports[at.lcd_address] | ports[at.lcd_address + 1] << 8) - 0xC000) >> 8),
        .lcd_on = ports[at.lcd_off] == 0,
        .contrast = ports[at.contrast],
        .timer_on = ports[at.timer_off] == 0,
    };
    if (model == TI85) {
        // This RAM is all visible to the CPU at 0x8000-0xFFFF. The TI-86 maps only some pages at a
        // time, so its RAM goes to restore_snapshot() instead.
        for (std::size_t i = 0; i < ram.size(); ++i) cpunum_write_byte(0, Offset(0x8000 + i), ram[i]);
        restored.page_a = ports[at.page_a];
        restored.power_mode = ports[at.power_mode];
    } else {
        restored.page_a = u8((ports[at.page_a_ram] ? 0x40 : 0) | (ports[at.page_a] & 0x0F));
        restored.page_b = u8((ports[at.page_b_ram] ? 0x40 : 0) | (ports[at.page_b] & 0x0F));
    }
    restore_snapshot(restored, model == TI86 ? ram : std::span<const u8>{});
    return true;
}

} // namespace ti85

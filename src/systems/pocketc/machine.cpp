// The pocket computers' memory, their port latches, the PC-1403's bank-switching chip, the RAM switches and the
// memory that the battery keeps.
#include "base/log.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "files/file.h"
#include "input/ports.h"
#include "systems/pocketc/pocketc.h"

#include <algorithm>
#include <vector>

namespace pocketc {

PocketState pocket;

namespace {

constexpr int BREAK_PORT = 0, PC1350_BREAK_PORT = 1, RESET_PORT = 9;
constexpr u32 PAGE = 16_KiB;

/// The RAM that the battery keeps, after the processor's own.
struct RamBlock {
    Offset start;
    u32 size;
};
constexpr RamBlock KEPT_RAM[] = {
    {0x2000, 0x2800}, // PC-1401
    {0x8000, 0x4800}, // PC-1251
    {0x2000, 0x5000}, // PC-1350
    {0x8000, 0x8000}, // PC-1403
};

std::span<u8> kept_ram() {
    const RamBlock& block = KEPT_RAM[pocket.family];
    const std::span<u8> region = memory_region(REGION_CPU1);
    return region.size() >= block.start + block.size ? region.subspan(block.start, block.size) : std::span<u8>{};
}

// ---- Ports.

void outa(u8 data) { pocket.outa = data; }
void outb(u8 data) { pocket.outb = data; }

void pc1401_outc(u8 data) {
    logerror("%g outc %.2x\n", timer_get_time(), data);
    pocket.portc = data;
}

void pc1403_outc(u8 data) {
    pocket.portc = data;
    logerror("%g pc %.4x outc %.2x\n", timer_get_time(), activecpu_get_pc(), data);
}

bool pc1401_brk() { return readinputport(BREAK_PORT) & 0x10; }
bool pc1350_brk() { return readinputport(PC1350_BREAK_PORT) & 0x40; }
bool pc1251_brk() { return readinputport(PC1350_BREAK_PORT) & 0x80; }
bool pc1401_reset() { return readinputport(RESET_PORT) & 0x02; }

// ---- The PC-1403's chip: four registers of 512 bytes each.

std::span<u8> extension_rom() { return memory_region(REGION_USER1); }

/// The four pages of the extension ROM; a larger number wraps around them.
void map_extension_page(u8 page) {
    const std::size_t pages = std::max<std::size_t>(extension_rom().size() / PAGE, 1);
    cpu_setbank(1, extension_rom(), (page & 7) % pages * PAGE);
}

u8 pc1403_asic_read(Offset offset) {
    const int reg = int(offset >> 9) & 3;
    if (reg < 3) logerror("asic read %.4x %.2x\n", offset, pocket.asic[reg]);
    return pocket.asic[reg];
}

void pc1403_asic_write(Offset offset, u8 data) {
    const int reg = int(offset >> 9) & 3;
    pocket.asic[reg] = data;
    if (reg == 2) map_extension_page(data);
    if (reg < 3) logerror("asic write %.4x %.2x\n", offset, data);
}

// ---- Timers.

void power_on_over(int) { pocket.power_on = false; }

void start_timers() {
    timer_pulse(0.002, 0, sc61860_2ms_tick);
    timer_set(1.0, 0, power_on_over);
}

/// Writes to [start, end] reach the RAM, or are lost.
void writable(Offset start, Offset end, bool ram) {
    install_mem_write_handler(0, start, end, ram ? HANDLER_RAM : HANDLER_NOP);
}

// ---- Maps.

constexpr ReadRange8 pc1401_reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},     {0x2000, 0x47FF, HANDLER_RAM}, {0x6000, 0x67FF, pc1401_lcd_read},
    {0x7000, 0x77FF, pc1401_lcd_read}, {0x8000, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 pc1401_writes[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},      {0x2000, 0x3FFF, HANDLER_NOP},      {0x4000, 0x47FF, HANDLER_RAM},
    {0x6000, 0x67FF, pc1401_lcd_write}, {0x7000, 0x77FF, pc1401_lcd_write}, {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 pc1251_reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM}, {0x4000, 0x7FFF, HANDLER_ROM},     {0xA000, 0xC7FF, HANDLER_ROM},
    {0xC800, 0xCBFF, HANDLER_ROM}, {0xF800, 0xF8FF, pc1251_lcd_read},
};
constexpr WriteRange8 pc1251_writes[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x4000, 0x7FFF, HANDLER_ROM},
    {0x8000, 0xC7FF, HANDLER_NOP},
    {0xF800, 0xF8FF, pc1251_lcd_write},
};

constexpr ReadRange8 pc1350_reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x6FFF, HANDLER_RAM},
    {0x7000, 0x7EFF, pc1350_lcd_read},
    {0x8000, 0xFFFF, HANDLER_ROM},
};
constexpr WriteRange8 pc1350_writes[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},      {0x2000, 0x5FFF, HANDLER_NOP}, {0x6000, 0x6FFF, HANDLER_RAM},
    {0x7000, 0x7EFF, pc1350_lcd_write}, {0x8000, 0xFFFF, HANDLER_ROM},
};

constexpr ReadRange8 pc1403_reads[] = {
    {0x0000, 0x1FFF, HANDLER_ROM},   {0x3000, 0x30BF, pc1403_lcd_read}, {0x3800, 0x3FFF, pc1403_asic_read},
    {0x4000, 0x7FFF, HANDLER_BANK1}, {0x8000, 0xDFFF, HANDLER_NOP},     {0xE000, 0xFFFF, HANDLER_RAM},
};
constexpr WriteRange8 pc1403_writes[] = {
    {0x3000, 0x30BF, pc1403_lcd_write},
    {0x3800, 0x3FFF, pc1403_asic_write},
    {0x8000, 0xDFFF, HANDLER_NOP},
    {0xE000, 0xFFFF, HANDLER_RAM},
};

} // namespace

/// Each run starts with the family's latches and LCD memory clear, and its timers run from here to its end: a reset
/// leaves all of them as they are.
void pocketc_driver_init(Family family) {
    pocket = {.family = family};
    start_timers();
}

constinit const Sc61860Config pc1401_config = {
    .reset = pc1401_reset,
    .brk = pc1401_brk,
    .ina = pc1401_ina,
    .outa = outa,
    .inb = pc1401_inb,
    .outb = outb,
    .outc = pc1401_outc,
};
constinit const Sc61860Config pc1251_config = {
    .brk = pc1251_brk,
    .ina = pc1251_ina,
    .outa = outa,
    .inb = pc1251_inb,
    .outb = outb,
};
constinit const Sc61860Config pc1350_config = {
    .brk = pc1350_brk,
    .ina = pc1350_ina,
    .outa = outa,
    .inb = pc1350_inb,
    .outb = outb,
};
constinit const Sc61860Config pc1403_config = {
    .reset = pc1401_reset,
    .brk = pc1401_brk,
    .ina = pc1403_ina,
    .outa = outa,
    .outc = pc1403_outc,
};

constinit const ReadMap pc1401_readmem = pc1401_reads, pc1251_readmem = pc1251_reads, pc1350_readmem = pc1350_reads,
                        pc1403_readmem = pc1403_reads;
constinit const WriteMap pc1401_writemem = pc1401_writes, pc1251_writemem = pc1251_writes,
                         pc1350_writemem = pc1350_writes, pc1403_writemem = pc1403_writes;

void machine_init_pc1401() {
    const u16 ram = readinputport(PC1401_SWITCHES) & 0xC0;
    writable(0x2000, 0x37FF, ram == 0x80);
    writable(0x3800, 0x3FFF, ram == 0x80 || ram == 0x40);
}

void machine_init_pc1350() {
    const u16 ram = readinputport(PC1350_SWITCHES) & 0xC0;
    writable(0x2000, 0x3FFF, ram == 0x80);
    writable(0x4000, 0x5FFF, ram == 0x80 || ram == 0x40);
}

void machine_init_pc1403() {
    map_extension_page(0);
    const bool ram = readinputport(PC1401_SWITCHES) & 0x80;
    install_mem_read_handler(0, 0x8000, 0xDFFF, ram ? HANDLER_RAM : HANDLER_NOP);
    writable(0x8000, 0xDFFF, ram);
}

void machine_init_pc1251() { writable(0x8000, 0xC7FF, true); }

/// The processor's own RAM, then the family's block, in the machine's battery-memory file: the file that the driver
/// init would read and the machine's stop write, read and written here by the common handler of such files. A run
/// without a whole saved file starts from cleared memory with the clear key let go.
void nvram_handler_pocketc(FileHandle* file, bool saving) {
    const auto internal = sc61860_internal_ram();
    const std::span<u8> ram = kept_ram();
    if (saving) {
        kalp_fwrite(*file, internal);
        kalp_fwrite(*file, ram);
        return;
    }
    std::ranges::fill(internal, 0);
    // A file of another length is left unread, however long it is; one of the length is read no further than that.
    const std::size_t length = internal.size() + ram.size();
    const bool fits = file && kalp_fsize(*file) == length;
    const std::vector<u8> saved = fits ? kalp_fread_all(*file, length) : std::vector<u8>{};
    pocket.power_on = fits && saved.size() == length;
    if (!pocket.power_on) {
        if (file) logerror("The battery-backed memory is not of this machine, and is left unread\n");
        return;
    }
    std::copy_n(saved.begin(), internal.size(), internal.begin());
    std::copy(saved.begin() + std::ptrdiff_t(internal.size()), saved.end(), ram.begin());
}

} // namespace pocketc

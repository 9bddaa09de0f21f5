// The HP 48's bus: the modules that the firmware configures, the memory map built from them, the I/O block with its
// CRC register and timers, and the unpacking of the ROM.
#include "base/log.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "systems/hp48/hp48.h"

#include <algorithm>

namespace hp48 {

Hp48State hp48;

namespace {

constexpr u32 ADDRESS_SPACE = 0x100000, IO_SIZE = 0x40;
constexpr u32 RAM_AT = 0x100000, CARD1_AT = 0x140000, CARD2_AT = 0x180000, MODULE_SIZE = 0x40000;
constexpr u32 IO_ID = 0xFFFFFFD9;

/// Where each module's storage lies in the region.
std::span<u8> storage(ModuleIndex module) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    const u32 at = module == RAM ? RAM_AT : module == CARD1 ? CARD1_AT : CARD2_AT;
    const u32 size =
        module == CARD2 && region.size() > CARD2_AT + MODULE_SIZE ? u32(region.size() - CARD2_AT) : MODULE_SIZE;
    return region.size() >= at + size ? region.subspan(at, size) : std::span<u8>{};
}

// ---- The I/O block.

u8 hp48_read(Offset offset) {
    const u32 reg = offset & (IO_SIZE - 1);
    switch (reg) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x09: return 1;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07: return (hp48.crc >> 4 * (reg - 0x04)) & 15;
    case 0x28:
    case 0x29: return 0;
    case TIMER1: return hp48.registers[TIMER1] & 15;
    default:
        if (reg >= 0x38) return (hp48.timer2 >> 4 * (reg - 0x38)) & 15;
        return hp48.registers[reg];
    }
}

void hp48_write(Offset offset, u8 data) {
    const u32 reg = offset & (IO_SIZE - 1);
    if (reg >= 0x38) {
        const int shift = int(4 * (reg - 0x38));
        hp48.timer2 = (hp48.timer2 & ~(15u << shift)) | u32(data & 15) << shift;
        return;
    }
    hp48.registers[reg] = data;
    if (reg >= 0x04 && reg <= 0x07) {
        const int shift = int(4 * (reg - 0x04));
        hp48.crc = u16((hp48.crc & ~(15u << shift)) | u32(data & 15) << shift);
    }
}

// ---- The memory map.

/// A module's window, from its address and size mask.
struct Window {
    u32 start, end;
};

Window window_of(const Module& module) {
    const u32 start = *module.address & module.size_mask & 0xFFFFF000;
    return {start, (start | (~module.size_mask & 0xFF000) | 0xFFF) & (ADDRESS_SPACE - 1)};
}

/// The window shows the module's storage from its first nibble, again and again where it is larger.
void map_module(ModuleIndex module, int bank) {
    const std::span<u8> block = storage(module);
    if (!hp48.modules[module].address || block.empty()) return;
    const Window window = window_of(hp48.modules[module]);
    for (u32 start = window.start; start <= window.end; start += u32(block.size())) {
        const u32 end = std::min<u32>(window.end, start + u32(block.size()) - 1);
        install_mem_read_handler(0, start, end, HandlerNumber(HANDLER_BANK1 + bank - 1));
        install_mem_write_handler(0, start, end, HandlerNumber(HANDLER_BANK1 + bank - 1));
    }
    // Installing a bank's range points the bank at the memory behind it; the storage comes after.
    cpu_setbank(bank, block);
}

/// What a later module maps lies over an earlier one: the I/O block, then RAM, card 2, card 1 and the ROM.
void hp48_mem_update() {
    install_mem_read_handler(0, 0, ADDRESS_SPACE - 1, HANDLER_ROM);
    install_mem_write_handler(0, 0, ADDRESS_SPACE - 1, HANDLER_ROM);
    map_module(CARD1, 1);
    map_module(CARD2, 2);
    map_module(RAM, 3);
    if (const auto address = hp48.modules[IO_BLOCK].address) {
        install_mem_read_handler(0, *address & ~(IO_SIZE - 1), *address | (IO_SIZE - 1), hp48_read);
        install_mem_write_handler(0, *address & ~(IO_SIZE - 1), *address | (IO_SIZE - 1), hp48_write);
    }
    memory_set_context(0);
}

// ---- The bus commands.

void hp48_mem_reset() {
    hp48.pending = false;
    for (Module& module : hp48.modules) module.address.reset();
    hp48_mem_update();
}

/// The first of RAM, card 1 and card 2 that is not placed.
Module* next_to_place() {
    for (const ModuleIndex index : {RAM, CARD1, CARD2})
        if (!hp48.modules[index].address) return &hp48.modules[index];
    return nullptr;
}

/// The I/O block takes its address alone; the other modules take a size mask first, then their address.
void hp48_mem_config(u32 value) {
    if (!hp48.modules[IO_BLOCK].address) {
        hp48.modules[IO_BLOCK].address = value;
        return hp48_mem_update();
    }
    Module* module = next_to_place();
    if (!module) return;
    if (!hp48.pending) {
        module->size_mask = value;
        hp48.pending = true;
        return;
    }
    module->address = value;
    hp48.pending = false;
    hp48_mem_update();
}

void hp48_mem_unconfig(u32 value) {
    for (Module& module : hp48.modules)
        if (module.address == value) {
            module.address.reset();
            hp48.pending = false;
            return hp48_mem_update();
        }
}

u32 hp48_mem_id() {
    if (!hp48.modules[IO_BLOCK].address) return IO_ID;
    const Module* module = next_to_place();
    if (!module) return 0;
    return (module->size_mask & ~0xFFu) | (hp48.pending ? 0xF4 : 0x03);
}

/// Every nibble read as data passes through the CRC, but those of the I/O block count as 0.
void hp48_crc(u32 address, u8 nibble) {
    const auto io = hp48.modules[IO_BLOCK].address;
    const bool in_io = io && (address & ~(IO_SIZE - 1)) == (*io & ~(IO_SIZE - 1));
    const u32 value = in_io ? 0 : nibble;
    hp48.crc = u16((hp48.crc >> 4) ^ (((hp48.crc ^ value) & 15) * 0x1081));
}

void hp48_out(u16 value) { hp48.output = value; }

/// Timer 2 counts down 8192 times a second, timer 1 32 times.
void hp48_timer(int) {
    --hp48.timer2;
    if (--hp48.prescaler == 0) {
        hp48.prescaler = 256;
        hp48.registers[TIMER1] = (hp48.registers[TIMER1] - 1) & 15;
    }
}

constexpr ReadRange8 reads[] = {{0x00000, 0xFFFFF, HANDLER_ROM}};
constexpr WriteRange8 writes[] = {{0x00000, 0xFFFFF, HANDLER_ROM}};

/// The dumps hold two nibbles a byte, in an order of their own; each nibble gets a byte, from the end down.
void unpack_rom(u32 bytes, bool high_first) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    if (region.size() < 2 * bytes) return;
    for (u32 i = bytes; i-- > 0;) {
        const u8 packed = region[i];
        region[2 * i] = high_first ? packed >> 4 : packed & 15;
        region[2 * i + 1] = high_first ? packed & 15 : packed >> 4;
    }
}

/// The tick runs from here to the end of the run, through every reset, as the timers and the prescaler keep counting.
void start(u32 rom_bytes, bool high_first) {
    hp48 = {};
    unpack_rom(rom_bytes, high_first);
    timer_pulse(1.0 / 8192, 0, hp48_timer);
}

} // namespace

constinit const SaturnConfig hp48_config = {
    .out = hp48_out,
    .in = hp48_in,
    .reset = hp48_mem_reset,
    .config = hp48_mem_config,
    .unconfig = hp48_mem_unconfig,
    .id = hp48_mem_id,
    .crc = hp48_crc,
};

constinit const ReadMap hp48_readmem = reads;
constinit const WriteMap hp48_writemem = writes;

/// The S ROM fills half of the ROM's space; the rest reads 0, as do the RAM and the cards.
void init_hp48s() {
    start(0x40000, false);
    const std::span<u8> region = memory_region(REGION_CPU1);
    if (region.size() >= CARD2_AT + MODULE_SIZE) {
        std::fill(region.begin() + 0x80000, region.begin() + ADDRESS_SPACE, u8{0});
        std::fill(region.begin() + CARD1_AT, region.begin() + CARD2_AT + MODULE_SIZE, u8{0});
    }
}

void init_hp48g() { start(0x80000, true); }

void machine_init_hp48() { hp48_mem_reset(); }

} // namespace hp48

// Slot 0 holds the firmware, slots 1 and 2 the cartridges and slot 3 the RAM. There are no secondary slots.
#include "systems/msx/slots.h"

#include "base/bits.h"
#include "base/spans.h"
#include "chips/io/ppi8255.h"
#include "core/machine.h"
#include "core/memory.h"
#include "systems/msx/cartridge.h"
#include "systems/msx/machine.h"

#include <utility>

namespace msx {
namespace {

enum Slot { FIRMWARE_SLOT, FIRST_CARTRIDGE_SLOT, SECOND_CARTRIDGE_SLOT, RAM_SLOT };

constexpr int PAGES = 4, SEGMENTS = 8;
constexpr u32 PAGE_SIZE = 16_KiB;
constexpr u32 EXTRA_ROM = 0x8000; // in the CPU's region

struct {
    bool running = false;
    int firmware_pages = 0; ///< the Korean model has its Hangul ROM in a third
    bool has_sub_rom = false;
    u8 read_slots = 0, write_slots = 0;
    std::array<u8, PAGES> mapper{};
    std::array<u8, PAGE_SIZE> empty_page{};
    std::array<std::array<u8, PAGE_SIZE>, SEGMENTS> ram{};
} state;

Slot slot_of(u8 slots, int page) { return Slot(bits(slots, 2 * page, 2)); }

/// Null for the firmware, the RAM and an empty cartridge slot.
MsxCartridge* cartridge_in(Slot slot) {
    if (slot != FIRST_CARTRIDGE_SLOT && slot != SECOND_CARTRIDGE_SLOT) return nullptr;
    MsxCartridge& cartridge = cartridges[slot - 1];
    return cartridge.buffer.empty() ? nullptr : &cartridge;
}

std::span<u8> ram_in(int page) { return state.ram[state.mapper[page]]; }

// ---- Reading, through a bank for each half of a page.

constexpr int read_bank(int page, int half) { return 1 + 2 * page + half; }

/// What a slot holds in a page that no cartridge switches.
std::span<u8> fixed_memory(Slot slot, int page) {
    const std::span<u8> firmware = memory_region(REGION_CPU1);
    const MsxCartridge* cartridge = cartridge_in(slot);
    if (slot == RAM_SLOT) return ram_in(page);
    if (slot == FIRMWARE_SLOT && page < state.firmware_pages) return firmware.subspan(page * PAGE_SIZE);
    if (cartridge && cartridge->is_plain()) return cartridge->buffer.subspan(page * PAGE_SIZE);
    if (slot == FIRST_CARTRIDGE_SLOT && page == 0 && state.has_sub_rom) return firmware.subspan(EXTRA_ROM);
    return state.empty_page;
}

void map_for_reading(int page) {
    const Slot slot = slot_of(state.read_slots, page);
    const MsxCartridge* cartridge = cartridge_in(slot);
    const bool switched = cartridge && cartridge->has_mapper() && (page == 1 || page == 2);
    if (switched) {
        for (const int half : {0, 1})
            cpu_setbank(read_bank(page, half), cartridge->page(cartridge->banks[2 * (page - 1) + half]));
    } else {
        const std::span<u8> memory = fixed_memory(slot, page);
        for (const int half : {0, 1}) cpu_setbank(read_bank(page, half), memory.subspan(half * BANK_SIZE));
    }

    Reader<u8> upper_half = bank_handler(read_bank(page, 1));
    if (switched && cartridge->type == DISK_ROM) {
        msx_disk_set_rom(cartridge->page(1));
        upper_half = page == 1 ? msx_disk_page1_r : msx_disk_page2_r;
    }
    memory_set_bankhandler_r(read_bank(page, 1), 0, upper_half);
}

// ---- Writing. Pages 1 to 3 have a bank each, which is the RAM itself while they show it.

constexpr int write_bank(int page) { return 8 + page; }

void msx_writemem0(Offset address, u8 data) {
    if (address == 0)
        for (MsxCartridge& cartridge : cartridges) msx_cart_snoop_address_0(cartridge, data);
    if (slot_of(state.write_slots, 0) == RAM_SLOT) ram_in(0)[address] = data;
}

void cartridge_w(int page, Offset offset, u8 data) {
    msx_cart_write(*cartridge_in(slot_of(state.write_slots, page)), page * PAGE_SIZE + offset, data);
}

void map_for_writing(int page) {
    const Slot slot = slot_of(state.write_slots, page);
    Writer<u8> writer = HANDLER_NOP;
    if (slot == RAM_SLOT) {
        cpu_setbank(write_bank(page), ram_in(page));
        writer = bank_handler(write_bank(page));
    } else if (cartridge_in(slot) && page != 3) {
        writer = page == 1 ? bound<cartridge_w, 1> : bound<cartridge_w, 2>;
    }
    memory_set_bankhandler_w(write_bank(page), 0, writer);
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1}, {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3}, {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x9FFF, HANDLER_BANK5}, {0xA000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xDFFF, HANDLER_BANK7}, {0xE000, 0xFFFF, HANDLER_BANK8},
};
// clang-format on

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x3FFF, msx_writemem0},
    {0x4000, 0x7FFF, HANDLER_BANK9},
    {0x8000, 0xBFFF, HANDLER_BANK10},
    {0xC000, 0xFFFF, HANDLER_BANK11},
};

} // namespace

constinit const std::span<const ReadRange8> msx_readmem = read_map;
constinit const std::span<const WriteRange8> msx_writemem = write_map;

void msx_slots_reset() {
    const std::string_view name = Machine->driver->name;
    state.firmware_pages = name.starts_with("msxkr") ? 3 : 2;
    state.has_sub_rom = name.starts_with("msx2");
    state.mapper = {3, 2, 1, 0};
    state.empty_page.fill(0xFF);
    state.ram = {};
    // The cartridges' banks go back to the pages they had when loaded. As first described a reset kept them as the
    // program left them, so that a cartridge whose first page had been switched away would hide the header by which
    // the firmware finds it, and would not start again.
    for (MsxCartridge& cartridge : cartridges) msx_cart_reset(cartridge);
    state.running = true;
    // The pages are mapped from port A at once. As first described the reset left them where the memory system put
    // them, the firmware region at each page's own address, until the program's first write to port A, and left a
    // reset during a run with the pages of before it.
    msx_update_slots();
}

void msx_slots_stop() { state.running = false; }

void msx_update_slots() {
    if (!state.running) return;
    // The two differ until port A is made an output: reads follow its latch, and writes its floating pins.
    state.read_slots = ppi8255_peek(0, 0);
    state.write_slots = ppi8255_0_r(0);
    for (int page = 0; page < PAGES; ++page) map_for_reading(page);
    for (int page = 1; page < PAGES; ++page) map_for_writing(page);
}

void msx_select_slots() {
    if (!state.running) return;
    const u8 reads = ppi8255_peek(0, 0), writes = ppi8255_0_r(0);
    const u8 read_changes = reads ^ std::exchange(state.read_slots, reads);
    const u8 write_changes = writes ^ std::exchange(state.write_slots, writes);
    for (int page = 0; page < PAGES; ++page)
        if (slot_of(read_changes, page)) map_for_reading(page);
    for (int page = 1; page < PAGES; ++page)
        if (slot_of(write_changes, page)) map_for_writing(page);
}

void msx_update_cartridge_bank(int cartridge, int bank) {
    const int page = 1 + bank / 2;
    const MsxCartridge& changed = cartridges[cartridge];
    if (cartridge_in(slot_of(state.read_slots, page)) == &changed)
        cpu_setbank(read_bank(page, bank % 2), changed.page(changed.banks[bank]));
}

u8 msx_mapper_r(Offset page) { return state.mapper[page]; }

void msx_mapper_w(Offset page, u8 data) {
    state.mapper[page] = data % SEGMENTS;
    msx_update_slots();
}

} // namespace msx

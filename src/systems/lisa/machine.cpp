// The Lisa's memory unit: every access of the 68000 is translated through one of 128 segments of 128 KB in one of
// four contexts, onto 2 MB of RAM, the I/O space or the boot ROM. In set-up mode the low half of each segment shows
// the boot ROM and the segment registers themselves. Also the RAM's parity, the control switches, the status word and
// the video address latch.
#include "systems/lisa/lisa.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/io/via6522.h"
#include "core/bus.h"
#include "core/cpu.h"
#include "core/frame_timing.h"
#include "core/handlers.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m68000/m68000.h"

#include <algorithm>
#include <array>
#include <bit>

namespace lisa {

LisaState lisa_state;

namespace {

constexpr int SEGMENTS = 128, CONTEXTS = 4;
constexpr u32 SEGMENT_BYTES = 0x20000;
constexpr u32 BYTES_A_BANK = 0x8000; ///< the video latch's step

enum SegmentType : u8 {
    READ_ONLY_STACK,
    READ_ONLY,
    READ_WRITE_STACK,
    READ_WRITE,
    IO_SPACE,
    UNUSED,
    SPECIAL_IO, ///< the boot ROM, and the video state ROM above it
};

struct Segment {
    u16 origin = 0, limit_register = 0; ///< as last written
    u32 base = 0;
    SegmentType type = READ_ONLY_STACK;
    u32 limit = 0;
};

constexpr SegmentType type_of(u16 limit_register) {
    switch ((limit_register >> 8) & 0x0F) {
    case 4: return READ_ONLY_STACK;
    case 5: return READ_ONLY;
    case 6: return READ_WRITE_STACK;
    case 7: return READ_WRITE;
    case 8:
    case 9: return IO_SPACE;
    case 15: return SPECIAL_IO;
    default: return UNUSED;
    }
}

struct Mmu {
    std::array<std::array<Segment, SEGMENTS>, CONTEXTS> segments{};
    bool setup = true;
    int context = 0;
    bool parity_write_bad = false, parity_check = false;
    u32 parity_bad_count = 0;
    std::span<u8> parity_map; ///< a bit a RAM byte
    u16 memory_error_address = 0;
    u16 video_latch = 0;
    u8 video_state = 0;
} mmu;

// Address bits that set-up mode looks at.
constexpr u32 SETUP_TRANSLATED = 0x4000, SETUP_REGISTERS = 0x8000, ORIGIN_REGISTER = 0x0008;

enum Status : u16 { NO_MEMORY_ERROR = 0x02, NO_RETRACE = 0x04 };

u16 rom_word(u32 address) { return load_le<u16>(&lisa_state.boot_rom[address & (BOOT_ROM_SIZE - 2)]); }

/// The code window no longer stands for what the addresses show: the next fetch asks again.
void mapping_changed() { memory_set_opcode_window(0, {}); }

/// Context 0 serves the supervisor, and every access of set-up mode that is translated.
const Segment& segment_of(u32 address) {
    int context = 0;
    if (mmu.context != 0 && !(mmu.setup && (address & SETUP_TRANSLATED)) &&
        !(activecpu_get_reg(M68K_SR) & M68K_SR_SUPERVISOR))
        context = mmu.context;
    return mmu.segments[context][(address >> 17) & (SEGMENTS - 1)];
}

u32 physical(const Segment& segment, u32 address) {
    return (segment.base + (address & (SEGMENT_BYTES - 1))) & (RAM_SIZE - 1);
}

bool in_setup_window(u32 address) { return mmu.setup && !(address & SETUP_TRANSLATED); }

u16& segment_register(u32 address) {
    Segment& segment = mmu.segments[mmu.context][(address >> 17) & (SEGMENTS - 1)];
    return address & ORIGIN_REGISTER ? segment.origin : segment.limit_register;
}

void write_segment_register(u32 address, u16 data, u16 mem_mask) {
    Segment& segment = mmu.segments[mmu.context][(address >> 17) & (SEGMENTS - 1)];
    u16& value = segment_register(address);
    combine_data(value, data, mem_mask);
    if (address & ORIGIN_REGISTER) {
        segment.base = (segment.origin & 0x0FFFu) * 512;
    } else {
        segment.type = type_of(segment.limit_register);
        segment.limit = ((segment.limit_register & 0xFFu) * 512) ^ 0x1FFFF;
    }
    mapping_changed();
}

// ---- Parity.

/// Marks or clears the written lanes: the low byte's bit f = phys AND 7, the high byte's f + 1.
void update_parity(u32 phys, u16 mem_mask) {
    u8& bits = mmu.parity_map[(phys >> 3) & (u32(mmu.parity_map.size()) - 1)];
    const int f = int(phys & 6);
    for (const auto& [lane, bit_number] : {std::pair{accessing_lsb(mem_mask), f}, {accessing_msb(mem_mask), f + 1}}) {
        if (!lane) continue;
        const u8 mask = u8(1u << bit_number);
        if (mmu.parity_write_bad && !(bits & mask)) {
            bits |= mask;
            ++mmu.parity_bad_count;
        } else if (!mmu.parity_write_bad && (bits & mask)) {
            bits &= u8(~mask);
            --mmu.parity_bad_count;
        }
    }
}

void check_parity(u32 phys) {
    if (mmu.parity_bad_count == 0 || !mmu.parity_check) return;
    const u8 bits = mmu.parity_map[(phys >> 3) & (u32(mmu.parity_map.size()) - 1)];
    if (!(bits & (3u << (phys & 6)))) return;
    mmu.memory_error_address = u16(phys >> 5);
    lisa_set_nmi(true);
}

// ---- The I/O space.

void control_switch(int k) {
    switch (k) {
    case 2: mmu.parity_write_bad = false; break;
    case 3: mmu.parity_write_bad = true; break;
    case 4:
    case 5:
    case 6:
    case 7: {
        const int bit = k < 6 ? 1 : 2;
        const int context = k & 1 ? mmu.context | bit : mmu.context & ~bit;
        if (context != mmu.context) mapping_changed();
        mmu.context = context;
        break;
    }
    case 8:
    case 9:
        if (mmu.setup != (k == 8)) mapping_changed();
        mmu.setup = k == 8;
        break;
    case 12:
        lisa_state.vertical_retrace_enable = false;
        lisa_state.vertical_retrace_pending = false;
        lisa_update_irq();
        break;
    case 13: lisa_state.vertical_retrace_enable = true; break;
    case 14:
        mmu.parity_check = false;
        lisa_set_nmi(false);
        break;
    case 15: mmu.parity_check = true; break;
    default: break;
    }
}

u16 status() {
    u16 value = 0;
    if (!lisa_state.nmi_latched) value |= NO_MEMORY_ERROR;
    if (!lisa_state.vertical_retrace_pending) value |= NO_RETRACE;
    return value;
}

u16 io_read(u32 o, u16 mem_mask) {
    const bool low_lane = accessing_lsb(mem_mask);
    if (o < 0xC000) return 0;
    if (o < 0xC800) return low_lane ? lisa_state.shared_ram[(o / 2) & (SHARED_RAM_SIZE - 1)] : 0;
    if (o < 0xD800) return 0;
    if (o < 0xDC00) return low_lane ? via_read(1, (o >> 3) & 15) : 0;
    if (o < 0xE000) return low_lane ? via_read(0, (o >> 1) & 15) : 0;
    if (o < 0xE800) {
        control_switch(int((o >> 1) & 0x3FF));
        return 0;
    }
    if (o < 0xF000) return mmu.video_latch;
    if (o < 0xF800) return mmu.memory_error_address;
    return status();
}

void io_write(u32 o, u16 data, u16 mem_mask) {
    const bool low_lane = accessing_lsb(mem_mask);
    if (o < 0xC000) return;
    if (o < 0xC800) {
        if (low_lane) lisa_state.shared_ram[(o / 2) & (SHARED_RAM_SIZE - 1)] = u8(data);
    } else if (o >= 0xD800 && o < 0xDC00) {
        if (low_lane) via_write(1, (o >> 3) & 15, u8(data));
    } else if (o >= 0xDC00 && o < 0xE000) {
        if (low_lane) via_write(0, (o >> 1) & 15, u8(data));
    } else if (o >= 0xE000 && o < 0xE800) {
        control_switch(int((o >> 1) & 0x3FF));
    } else if (o >= 0xE800 && o < 0xF000) {
        combine_data(mmu.video_latch, data, mem_mask);
    }
}

/// The video state ROM, read a step at a time as the video counters move on; bit 7 shows the retrace.
u16 video_state_read() {
    const bool macxl = lisa_state.features & MACXL_SCREEN;
    mmu.video_state = u8((mmu.video_state + 1) & 0x7F);
    if (mmu.video_state == (macxl ? 48 : 55)) mmu.video_state = 0;
    const int line = cpu_getscanline();
    const bool retrace = macxl ? line >= 374 && line <= 392 : line >= 319 && line <= 338;
    if (retrace) mmu.video_state |= 0x80;
    return u16(lisa_state.video_state_rom[mmu.video_state & (lisa_state.video_state_rom.size() - 1)] << 8);
}

// ---- The 68000's bus.

u16 lisa_r(Offset offset, u16 mem_mask) {
    const u32 address = u32(2 * offset);
    if (in_setup_window(address)) return address & SETUP_REGISTERS ? segment_register(address) : rom_word(address);
    const Segment& segment = segment_of(address);
    const u32 phys = physical(segment, address);
    switch (segment.type) {
    case READ_ONLY_STACK:
    case READ_ONLY:
    case READ_WRITE_STACK:
    case READ_WRITE: {
        const u16 word = load_le<u16>(&lisa_state.ram[ram_word_offset(phys)]);
        check_parity(phys);
        return word;
    }
    case IO_SPACE: return io_read(phys & 0xFFFF, mem_mask);
    case SPECIAL_IO: return phys & 0x8000 ? video_state_read() : rom_word(phys);
    case UNUSED: return 0;
    }
    return 0;
}

void lisa_w(Offset offset, u16 data, u16 mem_mask) {
    const u32 address = u32(2 * offset);
    if (in_setup_window(address)) {
        if (address & SETUP_REGISTERS) write_segment_register(address, data, mem_mask);
        return;
    }
    const Segment& segment = segment_of(address);
    const u32 phys = physical(segment, address);
    switch (segment.type) {
    case READ_WRITE_STACK:
    case READ_WRITE: {
        u8* word = &lisa_state.ram[ram_word_offset(phys)];
        u16 value = load_le<u16>(word);
        combine_data(value, data, mem_mask);
        store_le<u16>(word, value);
        update_parity(phys, mem_mask);
        break;
    }
    case IO_SPACE: io_write(phys & 0xFFFF, data, mem_mask); break;
    default: break;
    }
}

/// Code runs from RAM of the executable segments and from the boot ROM; elsewhere it is read through the bus.
std::optional<Offset> lisa_opbase(Offset address) {
    const auto window = [](Offset start, std::span<const u8> code) -> std::optional<Offset> {
        memory_set_opcode_window(start, code);
        return std::nullopt;
    };
    const auto refuse = [&]() -> std::optional<Offset> {
        logerror("illegal opbase address%lX\n", static_cast<unsigned long>(address & 0xFFFFFF));
        return window(address & ~1u, {});
    };
    address &= 0xFFFFFF;
    if (in_setup_window(address)) {
        if (address & SETUP_REGISTERS) return refuse();
        return window(address & ~(SETUP_REGISTERS - 1), lisa_state.boot_rom);
    }
    const Segment& segment = segment_of(address);
    const u32 phys = physical(segment, address);
    const u32 segment_start = address & ~(SEGMENT_BYTES - 1);
    switch (segment.type) {
    case READ_ONLY:
    case READ_WRITE: {
        if ((address & (SEGMENT_BYTES - 1)) > segment.limit)
            logerror("illegal opbase address%lX\n", static_cast<unsigned long>(address));
        // A segment that runs past the end of the RAM goes on at its start: the window is the part the address is in.
        const u32 start = segment.base & (RAM_SIZE - 1);
        const u32 length = std::min(SEGMENT_BYTES, RAM_SIZE - start);
        if (phys < start) {
            const u32 wrapped = SEGMENT_BYTES - length;
            return window(segment_start + length, lisa_state.ram.first(wrapped));
        }
        return window(segment_start, lisa_state.ram.subspan(start, length));
    }
    case SPECIAL_IO:
        // The ROM repeats every 16 KB of physical addresses; a segment whose origin keeps to that step shows it whole.
        // Other code of this kind is read through the bus as data is, which logs the fetch: in a segment off that step
        // a window would reach into the next segment, and in the video state ROM's half the bus gives what the video
        // state ROM shows there, where taking the boot ROM's bytes would show code that no read of the CPU sees.
        if (!(phys & 0x8000) && (segment.base & (BOOT_ROM_SIZE - 1)) == 0)
            return window(address - (phys & (BOOT_ROM_SIZE - 1)), lisa_state.boot_rom);
        return refuse();
    default: return refuse();
    }
}

constexpr ReadRange16 reads[] = {{0x000000, 0xFFFFFF, lisa_r}};
constexpr WriteRange16 writes[] = {{0x000000, 0xFFFFFF, lisa_w}};

} // namespace

constinit const ReadMap lisa_read_map = reads;
constinit const WriteMap lisa_write_map = writes;

void lisa_mmu_init() { mmu = {}; }

void lisa_mmu_reset() {
    mmu.setup = true;
    mmu.context = 0;
    mmu.parity_write_bad = mmu.parity_check = false;
    mmu.parity_bad_count = 0;
    mmu.parity_map = memory_region(REGION_USER1);
    std::ranges::fill(mmu.parity_map, 0);
    // The address of the last memory error and the video state counter are kept: a reset clears the latch of the
    // error, not its address, and the counter is the video's, which runs on.
    mmu.video_latch = 0;
    lisa_state.nmi_latched = false;
    lisa_state.vertical_retrace_enable = lisa_state.vertical_retrace_pending = false;
    memory_set_opbase_handler(0, lisa_opbase);
}

u32 lisa_display_base() { return (mmu.video_latch & 0x3Fu) * BYTES_A_BANK; }

} // namespace lisa

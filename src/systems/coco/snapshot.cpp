// PAK snapshots: a stretch of memory, and perhaps a trailer with the processor, the PIAs and the SAM.
#include "base/byte_reader.h"
#include "chips/io/pia6821.h"
#include "cpu/m6809/m6809.h"
#include "media/image.h"
#include "media/ram.h"
#include "systems/coco/cartridge.h"
#include "systems/coco/formats.h"
#include "systems/coco/machine.h"
#include "systems/coco/sam.h"

#include <algorithm>

namespace coco {
namespace {

constexpr u32 BASIC_START = 0x8000, CARTRIDGE_START = 0xC000, MEMORY_END = 0xFF00;
constexpr u32 COCO3_UNMAPPED_RAM = 0x70000;

/// The defaults are what the shortest trailer, which holds only the program counter, leaves unsaid.
struct PakState {
    u16 pc = 0, x = 0, y = 0, u = 0, s = 0x03D7;
    u8 dp = 0, b = 0, a = 0, cc = 0;
    u8 pia0_port_b = 0xFF, pia0_control_b = 0x34, pia1_port_b = 0x00;
    u16 sam = SAM_MEMORY_SIZE | 0x0008;
};

/// Where a trailer has its fields. Its length tells which kind it is.
struct TrailerLayout {
    std::size_t length;
    int registers, cc, display, pia0_port_b, pia1_port_b;
};

constexpr std::size_t SHORT_TRAILER = 35;
constexpr TrailerLayout TRAILERS[] = {
    {354, 33, 49, 58, 351, 350},
    {360, 37, 55, 64, 357, 356},
    {457, 33, 55, 61, 58, 60},
};

u16 sam_display_bits(u16 start, u16 end) {
    const auto with_mode = [=](int mode) { return u16(start >> 9 << 3 | mode); };
    switch (end - start) {
    case 0x200: return with_mode(0);
    case 0x400: return with_mode(1);
    case 0x600:
    case 0x800: return with_mode(2);
    case 0xC00: return with_mode(4);
    default: return with_mode(6);
    }
}

/// The longer trailers also record the SAM's map type, which loading leaves alone.
std::optional<PakState> pak_decode_trailer(std::span<const u8> trailer) {
    ByteReader reader(trailer);
    if (trailer.size() == SHORT_TRAILER) return PakState{.pc = reader.seek(33).le16()};
    const auto layout = std::ranges::find(TRAILERS, trailer.size(), &TrailerLayout::length);
    if (layout == std::end(TRAILERS)) return std::nullopt;

    PakState state;
    reader.seek(layout->registers);
    for (u16* word : {&state.pc, &state.x, &state.y, &state.u, &state.s}) *word = reader.le16();
    reader.skip(1);
    for (u8* byte : {&state.dp, &state.b, &state.a}) *byte = reader.byte();
    state.cc = reader.seek(layout->cc).byte();
    state.pia0_port_b = reader.seek(layout->pia0_port_b).byte();
    state.pia0_control_b = reader.byte();
    state.pia1_port_b = reader.seek(layout->pia1_port_b).byte();
    const u16 display_start = reader.seek(layout->display).le16();
    state.sam = SAM_MEMORY_SIZE | sam_display_bits(display_start, reader.le16());
    return state;
}

void restore(const PakState& state) {
    const std::pair<M6809Register, u16> registers[] = {
        {M6809_PC, state.pc}, {M6809_X, state.x}, {M6809_Y, state.y}, {M6809_U, state.u},   {M6809_S, state.s},
        {M6809_DP, state.dp}, {M6809_B, state.b}, {M6809_A, state.a}, {M6809_CC, state.cc},
    };
    for (const auto& [code, value] : registers) cpunum_set_reg(0, code, value);

    const struct {
        int pia;
        Offset port; // its control register is the next
        u8 direction, control, data;
    } sides[] = {
        {0, 0, 0x00, 0x34, 0x00},
        {0, 2, 0xFF, state.pia0_control_b, state.pia0_port_b},
        {1, 0, 0xFE, 0x34, 0x02},
        {1, 2, 0xF8, 0x3C, state.pia1_port_b},
    };
    // Each PIA's data direction registers are reached first, then the registers of both chips are set.
    for (const int pia : {0, 1}) {
        for (const auto& side : sides)
            if (side.pia == pia) pia_write(pia, side.port + 1, 0);
        for (const auto& side : sides)
            if (side.pia == pia) pia_write(pia, side.port, side.direction);
    }
    for (const auto& side : sides) {
        pia_write(side.pia, side.port + 1, side.control);
        pia_write(side.pia, side.port, side.data);
    }

    // The size goes first: the display's address wraps at it.
    sam_setstate(state.sam, SAM_MEMORY_SIZE);
    sam_setstate(state.sam, u16(~SAM_MAP_TYPE));
}

bool coco_pak_load(ImageSlot& image, std::span<const u8> file, u32 ram_offset, u32 cartridge_offset) {
    // A snapshot is of a machine with 64 KB, or more on the CoCo 3: those with less are refused, and one of 64 KB
    // itself, the size that the snapshots are made on, loads. The machine's loader refuses 64 KB as well, so that
    // no machine of 64 KB could load one; here they do.
    if (dorv_ram.size() < 64_KiB) return image_refuse(image, "a snapshot needs a machine with 64 KB of RAM");

    ByteReader reader(file);
    const u16 length_field = reader.le16(), address = reader.le16();
    const u32 length = length_field ? length_field : 64_KiB;
    const auto trailer = slice(file, reader.position() + length);
    const std::span<u8> memory = dorv_ram.subspan(ram_offset, MEMORY_END);
    const std::span<u8> target = slice(memory, address, length);
    // The machine's loader finds a short file only as it reads the data, once the ROMs are copied into the RAM; both
    // refusals come first here, so that a file that is refused changes nothing. It tells neither to the user, who
    // learns only that the load failed; here the user is told why, as for every other file that a system refuses.
    const auto data = reader.bytes(target.size());
    if (!reader.ok()) return image_refuse(image, "the snapshot is cut short");

    const auto state = pak_decode_trailer(trailer);
    if (!trailer.empty() && !state) return image_refuse(image, "the snapshot's trailer is of no known kind");

    // The file may reach into the cartridge's addresses, so the RAM under the ROMs serves to put them together.
    const std::span<u8> cartridge = rom_image().subspan(cartridge_offset, MEMORY_END - CARTRIDGE_START);
    copy_bytes(memory.subspan(BASIC_START), rom_image().first(CARTRIDGE_START - BASIC_START));
    copy_bytes(memory.subspan(CARTRIDGE_START), cartridge);
    copy_bytes(target, data);
    copy_bytes(cartridge, memory.subspan(CARTRIDGE_START));

    if (address == CARTRIDGE_START) set_cartridge_present();
    if (state) restore(*state);
    return true;
}

} // namespace

const u32 COCO_LONGEST_PAK = 4 + 64_KiB + std::ranges::max(TRAILERS, {}, &TrailerLayout::length).length;

bool snapshot_load_coco_pak(ImageSlot& image, std::span<const u8> file) {
    return coco_pak_load(image, file, 0, COCO_CARTRIDGE_ROM);
}

bool snapshot_load_coco3_pak(ImageSlot& image, std::span<const u8> file) {
    return coco_pak_load(image, file, COCO3_UNMAPPED_RAM % dorv_ram_size, COCO3_CARTRIDGE_ROM);
}

} // namespace coco

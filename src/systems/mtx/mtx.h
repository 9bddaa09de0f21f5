// The MTX 512's parts that its files share.
#pragma once

#include "core/handlers.h"
#include "input/port_definitions.h"

#include <span>
#include <vector>

namespace mtx {

constexpr std::size_t PAGE_SIZE = 0x8000, COMMON_SIZE = 0x4000, TAPE_BUFFER_SIZE = 0x10000;
constexpr Offset PAGED_START = 0x4000, COMMON_START = 0xC000;

struct MtxState {
    u8 rampage = 0; ///< 0-15, the 32 KB of RAM at 0x4000-0xBFFF
    u8 rompage = 0; ///< 0-7, the ROM at 0x2000-0x3FFF
    u8 relcpmh = 0; ///< kept, but nothing reads it
    u8 key_sense = 0xFF;
    std::vector<u8> common_ram = std::vector<u8>(COMMON_SIZE);
    std::vector<u8> load_buffer = std::vector<u8>(TAPE_BUFFER_SIZE);
    std::vector<u8> save_buffer = std::vector<u8>(TAPE_BUFFER_SIZE);
    int load_index = 0; ///< bytes of the loaded file not yet taken
    std::size_t save_index = 0;
};

extern MtxState mtx_state;

extern const std::span<const PortDefinitionEntry> controls;

u8 mtx_key_lo_r(Offset);
u8 mtx_key_hi_r(Offset);
void mtx_sense_w(Offset, u8 data);

void mtx_set_banks();
void mtx_bankswitch_w(Offset, u8 data);
void mtx_machine_start();

/// A store to the first 8 KB, where the ROM's tape routine has been patched to store into itself.
void mtx_trap_w(Offset offset, u8 data);
/// Writes `LD (0x0AAE),A` and `RET` into the ROM's tape routine.
void mtx_patch_rom();

} // namespace mtx

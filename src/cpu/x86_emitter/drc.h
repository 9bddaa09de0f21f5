// A frame for recompiling CPU cores: a cache of 32-bit x86 code, a two-level table from emulated addresses to that
// code, and the sequences that every such core needs. The code keeps the cycles left in EBP, the emulated PC in EDI
// and a value of the core's choosing in ESI. It can be generated on any host, but runs only on a 32-bit x86.
#pragma once

#include "base/types.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

/// An address as the generated code sees it. On a 32-bit x86 host it is the host's own.
using X86Address = u32;

inline X86Address x86_address(const void* pointer) {
    return static_cast<X86Address>(reinterpret_cast<std::uintptr_t>(pointer));
}

enum class X86Register : u8 { EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI };
enum class FpRounding : u8 { NEAREST, DOWN, UP, TOWARD_ZERO };

struct DrcState;

struct DrcConfig {
    u32 cache_size = 0;       ///< of which the last 64 KB are a reserve for the sequence in progress
    u32 max_instructions = 0; ///< in one sequence
    u8 address_bits = 32;
    u8 low_bits = 0; ///< of the PC that are always zero: 0 to 2
    bool uses_fp = false;
    bool uses_sse = false;

    // Where the three registers live outside the generated code; 0 for one that is not used.
    X86Address pc_location = 0;
    X86Address cycles_location = 0;
    X86Address esi_location = 0;

    int (*cache_reset)(DrcState&) = nullptr;
    void (*recompile)(DrcState&) = nullptr;      ///< translates the code at the current PC
    void (*generate_entry)(DrcState&) = nullptr; ///< may append to the entry point
};

struct DrcTable {
    X86Address address = 0;
    std::vector<X86Address> entries;
};

struct DrcCodeLocation {
    u32 pc;
    X86Address code;
};

struct DrcState {
    DrcConfig config;

    std::vector<u8> cache;
    X86Address cache_base = 0;
    X86Address cache_top = 0;

    int l1bits = 0, l2bits = 0, l1shift = 0;
    u32 l2mask = 0, l2scale = 0;
    DrcTable level1;
    DrcTable shared_level2;               ///< leads every PC to the recompile code
    std::vector<DrcTable> private_level2; ///< by level-1 slot; empty where the shared one serves

    X86Address entry_point = 0, out_of_cycles = 0, recompile = 0, dispatch = 0;

    /// One for each FpRounding (53 bits, all exceptions masked), then the current word and the host's saved one.
    std::array<u16, 6> fpu_words = {0x023F, 0x063F, 0x0A3F, 0x0E3F, 0x023F, 0};
    X86Address fpu_words_address = 0;

    std::vector<DrcCodeLocation> instructions; ///< of the sequence in progress
    std::vector<DrcCodeLocation> pending_branches;

    X86Address next_free_address = 0x10000000; ///< other hosts lay the cache and the tables out from here
};

/// Null for a configuration that cannot work. The state frees itself.
std::unique_ptr<DrcState> drc_init(const DrcConfig& config);

/// Forgets all code, and returns what the core's reset callback does.
int drc_cache_reset(DrcState& drc);

/// Runs until the cycles are used up. On any other host than a 32-bit x86 it says so and returns false.
bool drc_execute(DrcState& drc);

// Sequences

/// Makes the cache top the code of `pc`. Code that the PC had before is led to the dispatcher.
void drc_begin_sequence(DrcState& drc, u32 pc);
void drc_register_code_at_cache_top(DrcState& drc, u32 pc);

/// Turns the tentative branches whose targets lie within the sequence into direct jumps.
void drc_end_sequence(DrcState& drc);

/// 0 when the PC has no code yet.
X86Address drc_get_code_at_pc(const DrcState& drc, u32 pc);

/// Shows no listing.
void drc_dasm();

// Appending code at the cache top

/// The core's own instructions.
void drc_append_bytes(DrcState& drc, std::span<const u8> bytes);

/// Asks for a new translation when the first 1, 2 or 4 bytes at `address` are no longer those of `code`.
void drc_append_verify_code(DrcState& drc, X86Address address, std::span<const u8> code);

/// There is no debugger, so this appends nothing.
void drc_append_call_debugger(DrcState& drc);

void drc_append_save_volatiles(DrcState& drc);
void drc_append_restore_volatiles(DrcState& drc);
void drc_append_save_call_restore(DrcState& drc, X86Address function, u32 argument_bytes);
void drc_append_standard_epilogue(DrcState& drc, s32 cycles, s32 pc_delta, bool allow_exit);

/// Jumps to the code of the PC in EDI.
void drc_append_dispatcher(DrcState& drc);
void drc_append_fixed_dispatcher(DrcState& drc, u32 pc);
void drc_append_tentative_fixed_dispatcher(DrcState& drc, u32 pc);

/// The register holds an FpRounding, which becomes the current one.
void drc_append_set_fp_rounding(DrcState& drc, X86Register mode);
void drc_append_set_temp_fp_rounding(DrcState& drc, FpRounding mode);
void drc_append_restore_fp_rounding(DrcState& drc);

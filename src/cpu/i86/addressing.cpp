// The 24 ways to form an address, and words that take two bus accesses.
#include "cpu/i86/addressing.h"

#include <algorithm>

namespace i86 {
namespace {

// Works out where an operand in memory lies, and does the fetches, reads and writes that cannot go
// straight to memory. An Operand calls ea_routines by its ModRM byte; the routine fetches the
// displacement, adds the registers and leaves the place in cpu.ea_base and cpu.ea_offset, where
// reads, writes and charges find it. The slow fetches go over the bus, then call see_code_segment,
// so that later ones can use the window's view.
struct AddressMode {
    WordRegister first;
    std::optional<WordRegister> second;
    Segment segment;
    Timing timing;
};

// Indexed by the low three bits of ModRM. Entry 6, BP alone, serves only with a displacement:
// without one, ea_routines gives that number to direct_address.
constexpr AddressMode modes[8] = {
    {BX, SI, DS, ADDRESS_FAST_PAIR},    {BX, DI, DS, ADDRESS_SLOW_PAIR},    {BP, SI, SS, ADDRESS_SLOW_PAIR},
    {BP, DI, SS, ADDRESS_FAST_PAIR},    {SI, {}, DS, ADDRESS_ONE_REGISTER}, {DI, {}, DS, ADDRESS_ONE_REGISTER},
    {BP, {}, SS, ADDRESS_ONE_REGISTER}, {BX, {}, DS, ADDRESS_ONE_REGISTER},
};

void direct_address() {
    cpu.ea_offset = fetch<u16>();
    cpu.ea_base = segment_base(DS);
    charge(ADDRESS_DIRECT);
}

template <int displacement_bytes, int rm> void register_address() {
    constexpr AddressMode mode = modes[rm];
    u16 offset = 0;
    // The signed byte widens to 16 bits, and sums wrap there: FEh becomes FFFEh, which with BX = 1
    // gives offset FFFFh.
    if constexpr (displacement_bytes == 1) offset = fetch<s8>();
    if constexpr (displacement_bytes == 2) offset = fetch<u16>();
    if constexpr (mode.second.has_value()) offset += cpu.regs[*mode.second];
    cpu.ea_offset = offset + cpu.regs[mode.first];
    cpu.ea_base = segment_base(mode.segment);
    displacement_bytes ? charge_second(mode.timing) : charge(mode.timing);
}

// For a word at offset FFFFh, words_wrap takes the high byte from offset 0 of the same segment;
// otherwise it comes from base + 10000h, just past the segment.
Offset high_byte_address(u32 base, u16 offset) {
    return cpu.traits.words_wrap ? physical(base, offset + 1) : physical(base + 1, offset);
}

} // namespace

constinit const OpcodeMap<void (*)()> ea_routines = make_opcode_map([](auto modrm) -> void (*)() {
    constexpr int mod = modrm.value >> 6, rm = modrm.value & 7;
    if constexpr (mod == 3)
        return nullptr;
    else if constexpr (mod == 0 && rm == 6)
        return direct_address;
    else
        return register_address<mod, rm>;
});

/// The offsets whose addresses the window holds and the address mask leaves as they are.
void see_code_segment() {
    OpcodeWindow& window = active_bus.window;
    // Emptied first, so that the early return below leaves no stale offsets and fetches keep
    // coming the slow way.
    window.view = {};
    const u64 base = cpu.base[CS], mask = cpu.address_mask;
    const u64 low = std::max<u64>(window.start, base);
    u64 high = std::min(u64{window.start} + window.size, base + 0x10000);
    // Within 64 KB that begin at a multiple of 64 KB, the mask passes all or none: one such span holds `low`.
    if ((mask & 0xFFFF) != 0xFFFF || low >= high || (low & mask) != low) return;
    if (const u64 next_span = (low | 0xFFFF) + 1; next_span < high && (next_span & mask) != next_span) high = next_span;
    window.view = {.opcodes = window.opcodes + (low - window.start),
                   .arguments = window.arguments + (low - window.start),
                   .first = static_cast<u32>(low - base),
                   .count = static_cast<u32>(high - low)};
}

u8 fetch_byte_slowly(bool is_opcode) {
    const Offset address = physical(cpu.base[CS], cpu.ip++);
    const u8 byte = is_opcode ? cpu_fetch_op(address) : cpu_fetch_arg(address);
    see_code_segment();
    return byte;
}

u16 fetch_word_slowly() {
    const u16 ip = cpu.ip;
    const Offset address = physical(cpu.base[CS], ip);
    cpu.ip += 2;
    u16 word;
    if (is_unbroken_word(address, ip)) {
        word = cpu_fetch_arg16(address);
    } else {
        const u8 low = cpu_fetch_arg(address);
        // The sum is cut to 16 bits, so after FFFFh the high byte comes from offset 0, whatever
        // words_wrap says.
        word = make_word(cpu_fetch_arg(physical(cpu.base[CS], ip + 1)), low);
    }
    see_code_segment();
    return word;
}

u16 read_two_bytes(u32 base, u16 offset) {
    const u8 low = read<u8>(base, offset);
    return make_word(Bus8::read<u8>(high_byte_address(base, offset)), low);
}

void write_two_bytes(u32 base, u16 offset, u16 value) {
    write_byte(physical(base, offset), low_byte(value));
    write_byte(high_byte_address(base, offset), high_byte(value));
}

} // namespace i86

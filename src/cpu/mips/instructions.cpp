// The MIPS I instructions and the loop that runs them, at one cycle each.
#include "base/log.h"
#include "base/tables.h"
#include "cpu/mips/processor.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace mips {
namespace {

constexpr u32 LINK = 31;
constexpr u32& status = cpu.cp0r[SR];

struct Instruction {
    u32 word;

    u32 rs() const { return bits(word, 21, 5); }
    u32 rt() const { return bits(word, 16, 5); }
    u32 rd() const { return bits(word, 11, 5); }
    u32 shift() const { return bits(word, 6, 5); }
    u32 function() const { return bits(word, 0, 6); }
    u32 immediate() const { return static_cast<s16>(word); }
    u32 unsigned_immediate() const { return static_cast<u16>(word); }

    u32 s() const { return cpu.r[rs()]; }
    u32 t() const { return cpu.r[rt()]; }
    u32 address() const { return s() + immediate(); }
};

using Handler = void (*)(Instruction);

[[gnu::cold]] void reserved(Instruction) { take_exception(Exception::reserved_instruction); }

[[gnu::cold]] void unknown(Instruction i) {
    logerror("%08x: unknown opcode %08x\n", cpu.pc, i.word);
    reserved(i);
}

// Results

/// In a branch's delay slot the result lands before the jump: the machine's handler for a new opcode window, which
/// the jump may call, runs between instructions and may set registers of its own.
[[gnu::noinline]] void load_after_pending(u32 number, u32 value) {
    if (branch_pending()) {
        if (number != 0) cpu.r[number] = value;
        return jump_to(cpu.delayv);
    }
    pc_step();
    if (number != 0) cpu.r[number] = value;
}

/// Most instructions find neither a branch nor a load waiting, and only step.
[[gnu::always_inline]] inline void load_now(u32 number, u32 value) {
    if (cpu.delayr != 0) [[unlikely]]
        return load_after_pending(number, value);
    cpu.pc += 4;
    if (number != 0) cpu.r[number] = value;
}

/// Only a load in the slot of a branch keeps its value from the next instruction; a handler that sets the program
/// counter as the jump moves the window drops it.
[[gnu::always_inline]] inline void load_delayed(u32 number, u32 value) {
    if (cpu.delayr == 0 || !branch_pending()) [[likely]]
        return load_now(number, value);
    cpu.pc = cpu.delayv;
    cpu.delayr = number;
    cpu.delayv = value;
    cpu_change_pc(cpu.pc);
}

[[gnu::always_inline]] inline void load_unless_overflow(u32 number, s64 value) {
    if (!std::in_range<s32>(value)) return take_exception(Exception::overflow);
    load_now(number, value);
}

[[gnu::always_inline]] inline s64 widen(u32 value) { return static_cast<s32>(value); }

[[gnu::always_inline]] inline void set_hi_lo(Instruction i, u32 hi, u32 lo) {
    if (i.rd() != 0) return reserved(i);
    cpu.hi = hi;
    cpu.lo = lo;
    pc_step();
}

[[gnu::always_inline]] inline void set_product(Instruction i, u64 product) { set_hi_lo(i, product >> 32, product); }

void divide(Instruction i, s64 dividend, s64 divisor) {
    if (divisor == 0) return set_hi_lo(i, cpu.hi, cpu.lo);
    set_hi_lo(i, dividend % divisor, dividend / divisor);
}

/// What an instruction that only sets a register from registers and its immediate, without a trap, puts there.
using Value = u32 (*)(Instruction);

// clang-format off
/// Those of the special map, which set RD; null for the others. Both ways of running an instruction take them from here.
constexpr Value special_value(int function) {
    switch (function) {
    case 0:  return [](Instruction i) { return i.t() << i.shift(); };
    case 2:  return [](Instruction i) { return i.t() >> i.shift(); };
    case 3:  return [](Instruction i) { return u32(s32(i.t()) >> i.shift()); };
    case 4:  return [](Instruction i) { return i.t() << i.s() % 32; };
    case 6:  return [](Instruction i) { return i.t() >> i.s() % 32; };
    case 7:  return [](Instruction i) { return u32(s32(i.t()) >> i.s() % 32); };
    case 16: return [](Instruction) { return cpu.hi; };
    case 18: return [](Instruction) { return cpu.lo; };
    case 33: return [](Instruction i) { return i.s() + i.t(); };
    case 35: return [](Instruction i) { return i.s() - i.t(); };
    case 36: return [](Instruction i) { return i.s() & i.t(); };
    case 37: return [](Instruction i) { return i.s() | i.t(); };
    case 38: return [](Instruction i) { return i.s() ^ i.t(); };
    case 39: return [](Instruction i) { return ~(i.s() | i.t()); };
    case 42: return [](Instruction i) { return u32{s32(i.s()) < s32(i.t())}; };
    case 43: return [](Instruction i) { return u32{i.s() < i.t()}; };
    default: return nullptr;
    }
}

/// Those of the first map, which set RT.
constexpr Value immediate_value(int opcode) {
    switch (opcode) {
    case 9:  return [](Instruction i) { return i.s() + i.immediate(); };
    case 10: return [](Instruction i) { return u32{s32(i.s()) < s32(i.immediate())}; };
    case 11: return [](Instruction i) { return u32{i.s() < i.immediate()}; };
    case 12: return [](Instruction i) { return i.s() & i.unsigned_immediate(); };
    case 13: return [](Instruction i) { return i.s() | i.unsigned_immediate(); };
    case 14: return [](Instruction i) { return i.s() ^ i.unsigned_immediate(); };
    case 15: return [](Instruction i) { return i.word << 16; };
    default: return nullptr;
    }
}
// clang-format on

constexpr auto special_values = tabulate<Value, 64>(special_value);
constexpr auto immediate_values = tabulate<Value, 64>(immediate_value);

// Branches

[[gnu::always_inline]] inline void branch_delayed(u32 target) {
    if (is_bad_address(target, 4)) return take_address_error(Exception::load_address, target);
    commit_load();
    cpu.delayr = DELAYED_BRANCH;
    cpu.delayv = target;
    cpu.pc += 4;
}

[[gnu::always_inline]] inline void branch_if(bool taken, Instruction i) {
    taken ? branch_delayed(cpu.pc + 4 + 4 * i.immediate()) : pc_step();
}

[[gnu::always_inline]] inline u32 jump_target(Instruction i, u32 pc) {
    return ((pc + 4) & 0xF0000000) | bits(i.word, 0, 26) << 2;
}

[[gnu::always_inline]] inline void jump(Instruction i) { branch_delayed(jump_target(i, cpu.pc)); }

// The conditions of BEQ, BNE, BLEZ and BGTZ.
[[gnu::always_inline]] inline bool equal(Instruction i) { return i.s() == i.t(); }
[[gnu::always_inline]] inline bool not_equal(Instruction i) { return i.s() != i.t(); }
[[gnu::always_inline]] inline bool less_or_zero(Instruction i) { return s32(i.s()) <= 0; }
[[gnu::always_inline]] inline bool more_than_zero(Instruction i) { return s32(i.s()) > 0; }
[[gnu::always_inline]] inline void jump_to_register(Instruction i) { branch_delayed(i.s()); }
[[gnu::always_inline]] inline void branch_on_sign(Instruction i) { branch_if(bit(i.s(), 31) != bit(i.rt(), 0), i); }

template <Handler branch> [[gnu::always_inline]] inline void with_link(Instruction i, u32 number) {
    const u32 return_address = cpu.pc + 8;
    branch(i);
    if (number != 0) cpu.r[number] = return_address;
}

void register_immediate(Instruction i) {
    switch (i.rt() & ~1u) {
    case 0: return branch_on_sign(i);
    case 16: return with_link<branch_on_sign>(i, LINK);
    default: return reserved(i);
    }
}

// Loads and stores

bool is_reversed() { return (status & SR_REVERSE_ENDIAN) && (status & SR_USER); }

// clang-format off
constexpr const char* access_names[] = {
    "LB", "LH", "LWL", "LW", "LBU", "LHU", "LWR", nullptr, "SB", "SH", "SWL", nullptr, nullptr, nullptr, "SWR", nullptr,
    nullptr, nullptr, "LWC2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "SWC2",
};
// clang-format on

/// Programs isolate the cache to flush it by SW, which is therefore not worth a line.
[[gnu::cold]] void refuse_access(Instruction i) {
    const u32 kind = bits(i.word, 26, 5);
    if (!(status & SR_ISOLATE_CACHE))
        return take_address_error(bit(kind, 3) ? Exception::store_address : Exception::load_address, i.address());
    if (access_names[kind]) logerror("%08x: %s SR_ISC not supported\n", cpu.pc, access_names[kind]);
    pc_step();
}

/// If not, the instruction has been ended.
[[gnu::always_inline]] inline bool may_access(Instruction i, u32 size) {
    if (!(status & SR_ISOLATE_CACHE) && !is_bad_address(i.address(), size)) return true;
    refuse_access(i);
    return false;
}

template <class T> u32 address_of(Instruction i) { return is_reversed() ? i.address() ^ (4 - sizeof(T)) : i.address(); }

template <class T> [[gnu::noinline]] void load_checked(Instruction i) {
    if (may_access(i, sizeof(T))) load_delayed(i.rt(), T(Bus32le::read<std::make_unsigned_t<T>>(address_of<T>(i))));
}

template <class T> [[gnu::noinline]] void store_checked(Instruction i) {
    if (!may_access(i, sizeof(T))) return;
    Bus32le::write<T>(address_of<T>(i), i.t());
    pc_step();
}

/// The kernel, with the cache in use, reaches every aligned address as it stands; all else takes the checks.
template <class T> [[gnu::always_inline]] inline bool is_plain_access(u32 address) {
    return !(status & (SR_ISOLATE_CACHE | SR_USER)) && address % sizeof(T) == 0;
}

/// Where host memory holds the `T` at an aligned address, or null for the rest of the bus. A program mostly reads the
/// memory that it runs from, which the opcode window's view already shows without a look at the pages: an aligned
/// access of up to a word that begins at one of its offsets lies wholly in the window.
template <class T> [[gnu::always_inline]] inline const u8* plain_source(u32 address) {
    const OpcodeWindow::View& view = active_bus.window.view;
    if (const u32 into = address - view.first; into < view.count) return view.arguments + into;
    return Bus32le::direct_read<T>(address);
}

/// RAM and banks are read and written here; the rest of the bus, and every exception, through the checks.
template <class T> [[gnu::always_inline]] inline void load(Instruction i) {
    using Unsigned = std::make_unsigned_t<T>;
    const u32 address = i.address();
    if (is_plain_access<T>(address)) [[likely]] {
        if (const u8* host = plain_source<Unsigned>(address)) [[likely]]
            return load_delayed(i.rt(), T(load_le<Unsigned>(host)));
    }
    load_checked<T>(i);
}

template <class T> [[gnu::always_inline]] inline void store(Instruction i) {
    const u32 address = i.address();
    if (is_plain_access<T>(address)) [[likely]] {
        if (u8* host = Bus32le::direct_write<T>(address)) [[likely]] {
            store_le<T>(host, i.t());
            return pc_step();
        }
    }
    store_checked<T>(i);
}

/// The bytes of one word that LWL, LWR, SWL or SWR moves, and where they stand in the register.
struct WordPart {
    u32 address, size, shift;

    WordPart(Instruction i, bool left) {
        const u32 offset = i.address() % 4;
        size = left ? offset + 1 : 4 - offset;
        address = i.address() - offset + (left == is_reversed() ? 4 - size : 0);
        shift = left ? 8 * (4 - size) : 0;
    }

    /// The width of the next access: three bytes take two.
    u32 piece() const { return size != 3 ? size : address % 2 ? 1 : 2; }

    void advance() {
        const u32 done = piece();
        address += done;
        size -= done;
        shift += 8 * done;
    }
};

/// The part merges with the value still on its way to the register, if one is: a pair of LWR and LWL with the first
/// in a branch's delay slot must still build the whole word.
template <bool left> void load_part(Instruction i) {
    if (!may_access(i, 1)) return;
    u32 value = i.rt() != 0 && cpu.delayr == i.rt() ? cpu.delayv : i.t();
    for (WordPart part(i, left); part.size != 0; part.advance()) {
        const u32 data = part.piece() == 1   ? Bus32le::read<u8>(part.address)
                         : part.piece() == 2 ? Bus32le::read<u16>(part.address)
                                             : Bus32le::read<u32>(part.address);
        value = (value & ~(low_mask(8 * part.piece()) << part.shift)) | data << part.shift;
    }
    load_delayed(i.rt(), value);
}

template <bool left> void store_part(Instruction i) {
    if (!may_access(i, 1)) return;
    for (WordPart part(i, left); part.size != 0; part.advance()) {
        const u32 data = i.t() >> part.shift;
        if (part.piece() == 1) Bus32le::write<u8>(part.address, data);
        if (part.piece() == 2) Bus32le::write<u16>(part.address, data);
        if (part.piece() == 4) Bus32le::write<u32>(part.address, data);
    }
    pc_step();
}

// Coprocessors

enum CoprocessorOperation { MOVE_FROM = 0, CONTROL_FROM = 2, MOVE_TO = 4, CONTROL_TO = 6, BRANCH = 8, COMMAND = 16 };

/// If not, the exception has been taken.
bool may_use(u32 coprocessor) {
    if ((status & SR_COP0_USABLE << coprocessor) || (coprocessor == 0 && !(status & SR_USER))) return true;
    cpu.cp0r[CAUSE] = (cpu.cp0r[CAUSE] & 0xCFFFFFFF) | coprocessor << 28;
    take_exception(Exception::coprocessor_unusable);
    return false;
}

void skip_unsupported(int coprocessor, const char* operation) {
    logerror("%08x: COP%d %s not supported\n", cpu.pc, coprocessor, operation);
    pc_step();
}

void skip_operation(int coprocessor, Instruction i) {
    constexpr const char* moves[] = {"MFC", "CFC", "MTC", "CTC"};
    if (i.rs() < BRANCH && i.rs() % 2 == 0) return skip_unsupported(coprocessor, moves[i.rs() / 2]);
    if (i.rs() == BRANCH && i.rt() < 2) return skip_unsupported(coprocessor, i.rt() ? "BCT" : "BCF");
    logerror("%08x: COP%d unknown command %08x\n", cpu.pc, coprocessor, i.word);
    pc_step();
}

constexpr u32 writable_bits(u32 number) {
    switch (number) {
    case INDEX: return 0xFFFFFFFF;
    case ENTRY_LO: return 0xFFFFFF00;
    case CONTEXT: return 0xFFE00000;
    case ENTRY_HI: return 0xFFFFFFC0;
    case SR: return 0xF27FFF3F;
    case CAUSE: return 0x00000300;
    default: return 0;
    }
}

void system_coprocessor(Instruction i) {
    constexpr u32 return_from_exception = 0x10;
    if (!may_use(0)) return;
    if (i.rs() == MOVE_FROM) {
        load_delayed(i.rt(), cpu.cp0r[i.rd()]);
    } else if (i.rs() == MOVE_TO) {
        const u32 mask = writable_bits(i.rd()), value = (cpu.cp0r[i.rd()] & ~mask) | (i.t() & mask);
        pc_step();
        cop0_write(i.rd(), value);
    } else if (i.rs() >= COMMAND && i.function() == return_from_exception) {
        pc_step();
        cop0_write(SR, (status & ~0xF) | bits(status, 2, 4));
    } else {
        skip_operation(0, i);
    }
}

void missing_coprocessor(Instruction i) {
    if (may_use(1)) skip_operation(1, i);
}

void geometry_coprocessor(Instruction i) {
    if (!may_use(2)) return;
    switch (i.rs()) {
    case MOVE_FROM: return load_delayed(i.rt(), gte_read_data(i.rd()));
    case CONTROL_FROM: return load_delayed(i.rt(), cpu.cp2cr[i.rd()]);
    case MOVE_TO: gte_write_data(i.rd(), i.t()); break;
    case CONTROL_TO: cpu.cp2cr[i.rd()] = i.t(); break;
    default:
        if (i.rs() < COMMAND) return skip_operation(2, i);
        gte_command(bits(i.word, 0, 25));
    }
    pc_step();
}

void load_geometry(Instruction i) {
    if (!may_use(2) || !may_access(i, 4)) return;
    gte_write_data(i.rt(), Bus32le::read<u32>(i.address()));
    pc_step();
}

void store_geometry(Instruction i) {
    if (!may_use(2) || !may_access(i, 4)) return;
    Bus32le::write<u32>(i.address(), gte_read_data(i.rt()));
    pc_step();
}

// The opcode maps

// clang-format off
constexpr auto special_map = tabulate<Handler, 64>([](int function) -> Handler {
    switch (function) {
    case 8:  return [](Instruction i) { i.rd() ? reserved(i) : jump_to_register(i); };
    case 9:  return [](Instruction i) { with_link<jump_to_register>(i, i.rd()); };
    case 12: return [](Instruction) { take_exception(Exception::system_call); };
    case 13: return [](Instruction) { take_exception(Exception::breakpoint); };
    case 17: return [](Instruction i) { set_hi_lo(i, i.s(), cpu.lo); };
    case 19: return [](Instruction i) { set_hi_lo(i, cpu.hi, i.s()); };
    case 24: return [](Instruction i) { set_product(i, widen(i.s()) * widen(i.t())); };
    case 25: return [](Instruction i) { set_product(i, u64{i.s()} * i.t()); };
    case 26: return [](Instruction i) { divide(i, widen(i.s()), widen(i.t())); };
    case 27: return [](Instruction i) { divide(i, i.s(), i.t()); };
    case 32: return [](Instruction i) { load_unless_overflow(i.rd(), widen(i.s()) + widen(i.t())); };
    case 34: return [](Instruction i) { load_unless_overflow(i.rd(), widen(i.s()) - widen(i.t())); };
    default:
        if (special_value(function)) return [](Instruction i) { load_now(i.rd(), special_values[i.function()](i)); };
        return reserved;
    }
});

constexpr auto primary_map = tabulate<Handler, 64>([](int opcode) -> Handler {
    switch (opcode) {
    case 0:  return [](Instruction i) { special_map[i.function()](i); };
    case 1:  return register_immediate;
    case 2:  return jump;
    case 3:  return [](Instruction i) { with_link<jump>(i, LINK); };
    case 4:  return [](Instruction i) { branch_if(equal(i), i); };
    case 5:  return [](Instruction i) { branch_if(not_equal(i), i); };
    case 6:  return [](Instruction i) { i.rt() ? reserved(i) : branch_if(less_or_zero(i), i); };
    case 7:  return [](Instruction i) { i.rt() ? reserved(i) : branch_if(more_than_zero(i), i); };
    case 8:  return [](Instruction i) { load_unless_overflow(i.rt(), widen(i.s()) + widen(i.immediate())); };
    case 16: return system_coprocessor;
    case 17: return missing_coprocessor;
    case 18: return geometry_coprocessor;
    case 32: return load<s8>;
    case 33: return load<s16>;
    case 34: return load_part<true>;
    case 35: return load<u32>;
    case 36: return load<u8>;
    case 37: return load<u16>;
    case 38: return load_part<false>;
    case 40: return store<u8>;
    case 41: return store<u16>;
    case 42: return store_part<true>;
    case 43: return store<u32>;
    case 46: return store_part<false>;
    case 49: return [](Instruction) { skip_unsupported(1, "LWC"); };
    case 50: return load_geometry;
    case 57: return [](Instruction) { skip_unsupported(1, "SWC"); };
    case 58: return store_geometry;
    default:
        if (immediate_value(opcode)) return [](Instruction i) { load_now(i.rt(), immediate_values[i.word >> 26](i)); };
        return unknown;
    }
});
// clang-format on

/// Fetches through the bus's window, then keeps in its view the offsets from the window's start at which a whole
/// word begins, so that the usual fetch is one comparison.
[[gnu::cold]] [[gnu::noinline]] u32 fetch_opcode_slowly(u32 address) {
    const u32 word = cpu_fetch_op32(address);
    OpcodeWindow& window = active_bus.window;
    window.view = {};
    if (window.size >= 4)
        window.view = {
            .opcodes = window.opcodes, .arguments = window.arguments, .first = window.start, .count = window.size - 3};
    return word;
}

// The call-free way

// The usual instructions of the kernel with the cache in use, as they run while no load or branch waits: each ends by
// stepping, which the loop does, and calls nothing, so that the program counter and the count need not be in memory
// nor the interrupt line looked at. False, having changed nothing, for one that takes its handler: an exception, a
// device, another mode.

[[gnu::always_inline]] inline bool set_register(u32 number, u32 value) {
    if (number != 0) cpu.r[number] = value;
    return true;
}

[[gnu::always_inline]] inline bool is_kernel_with_cache() { return !(status & (SR_ISOLATE_CACHE | SR_USER)); }

/// Where in the opcode window's view the loop's instruction lies, and where the usual turns stop: a branch stops them
/// at itself and says so, so that the loop runs its delay slot as a slot.
struct Fetch {
    const u8* at;
    const u8*& stop;
    u32 pc_of_view; ///< what the program counter is less the host address of its word, which is worked out only here
    bool& branched;

    u32 pc() const { return static_cast<u32>(reinterpret_cast<uintptr_t>(at)) + pc_of_view; }
};

/// A range of plain memory, as the loop keeps it in hand: the offsets from `first` at which a byte, a halfword or a
/// word lies wholly in it. A halfword or a word is reached only by a count of its own units, and the offset turned
/// right by the bits of its alignment, so that one comparison finds both a misaligned address and one outside.
struct PlainRange {
    u8* memory = nullptr;
    u32 first = 0;
    u32 bytes = 0, halves = 0, words = 0;

    /// For a range that holds a whole word at its first `words_at` offsets; none, if `first` is off its word.
    PlainRange() = default;
    PlainRange(const u8* at, u32 start, u32 words_at)
        : memory(const_cast<u8*>(at)), first(start), bytes(start % 4 ? 0 : words_at), halves(bytes / 2),
          words(bytes / 4) {}

    template <class T> [[gnu::always_inline]] bool holds(u32 into) const {
        constexpr int alignment = std::countr_zero(sizeof(T));
        return std::rotr(into, alignment) < (sizeof(T) == 1 ? bytes : sizeof(T) == 2 ? halves : words);
    }
};

/// A branch in a branch's delay slot drops the first, which its handler does.
template <bool in_slot> [[gnu::always_inline]] inline bool branch_plainly(u32 target, u32 link, Fetch fetch) {
    if (in_slot || target % 4) return false;
    cpu.delayr = DELAYED_BRANCH;
    cpu.delayv = target;
    fetch.stop = fetch.at;
    fetch.branched = true;
    return set_register(link, fetch.pc() + 8);
}

template <bool in_slot, auto taken> [[gnu::always_inline]] inline bool branch_plainly_if(Instruction i, Fetch fetch) {
    return !in_slot && (!taken(i) || branch_plainly<in_slot>(fetch.pc() + 4 + 4 * i.immediate(), 0, fetch));
}

/// The view of the opcode window is looked at first, as a program mostly reads the memory that it runs from. A load in
/// a delay slot keeps its value from the next instruction, which its handler does.
template <bool in_slot, class T>
[[gnu::always_inline]] inline bool load_plainly(Instruction i, const PlainRange& view) {
    using Unsigned = std::make_unsigned_t<T>;
    const u32 address = i.address();
    if (in_slot) return false;
    if (const u32 into = address - view.first; view.holds<Unsigned>(into)) [[likely]]
        return set_register(i.rt(), T(load_le<Unsigned>(view.memory + into)));
    if (address % sizeof(T)) return false;
    const u8* host = Bus32le::direct_read<Unsigned>(address);
    return host && set_register(i.rt(), T(load_le<Unsigned>(host)));
}

/// `written` is the last range of plain memory that a store reached, until the next call: so long, no bank or map can
/// change.
template <class T> [[gnu::always_inline]] inline bool store_plainly(Instruction i, PlainRange& written) {
    const u32 address = i.address();
    if (const u32 into = address - written.first; written.holds<T>(into)) [[likely]] {
        store_le<T>(written.memory + into, i.t());
        return true;
    }
    if (address % sizeof(T)) return false;
    u8* host = Bus32le::direct_write<T>(address);
    if (!host) return false;
    store_le<T>(host, i.t());
    // The range keeps the address bits that the bus drops, as the opcode window does.
    const PageTable& table = active_bus.write;
    if (const MappedRange& range = *table.page_of(address & table.address_mask); range.direct_bytes >= 4)
        written = {range.memory, (address & ~table.address_mask) | range.start, range.direct_bytes - 3};
    return true;
}

template <int function> [[gnu::always_inline]] inline bool set_rd(Instruction i) {
    return set_register(i.rd(), special_values[function](i));
}

template <int opcode> [[gnu::always_inline]] inline bool set_rt(Instruction i) {
    return set_register(i.rt(), immediate_values[opcode](i));
}

template <bool in_slot> [[gnu::always_inline]] inline bool run_special_plainly(Instruction i, Fetch fetch) {
    switch (i.function()) {
    case 0: return set_rd<0>(i);
    case 2: return set_rd<2>(i);
    case 3: return set_rd<3>(i);
    case 4: return set_rd<4>(i);
    case 6: return set_rd<6>(i);
    case 7: return set_rd<7>(i);
    case 8: return i.rd() == 0 && branch_plainly<in_slot>(i.s(), 0, fetch);
    case 9: return branch_plainly<in_slot>(i.s(), i.rd(), fetch);
    case 16: return set_rd<16>(i);
    case 18: return set_rd<18>(i);
    case 33: return set_rd<33>(i);
    case 35: return set_rd<35>(i);
    case 36: return set_rd<36>(i);
    case 37: return set_rd<37>(i);
    case 38: return set_rd<38>(i);
    case 39: return set_rd<39>(i);
    case 42: return set_rd<42>(i);
    case 43: return set_rd<43>(i);
    // Every other function is named too, so that the switch's table needs no test of its bounds.
    // clang-format off
    case 1: case 5: case 10: case 11: case 12: case 13: case 14: case 15: case 17: case 19: case 20: case 21:
    case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31: case 32: case 34:
    case 40: case 41: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 53:
    case 54: case 55: case 56: case 57: case 58: case 59: case 60: case 61: case 62: case 63: return false;
    // clang-format on
    default: __builtin_unreachable();
    }
}

/// Any instruction not here, or one here that declines, takes its handler. In a delay slot, the loop then jumps.
template <bool in_slot>
[[gnu::always_inline]] inline bool run_plainly(Instruction i, Fetch fetch, const PlainRange& view,
                                               PlainRange& written) {
    switch (i.word >> 26) {
    case 0: return run_special_plainly<in_slot>(i, fetch);
    case 2: return branch_plainly<in_slot>(jump_target(i, fetch.pc()), 0, fetch);
    case 3: return branch_plainly<in_slot>(jump_target(i, fetch.pc()), LINK, fetch);
    case 4: return branch_plainly_if<in_slot, equal>(i, fetch);
    case 5: return branch_plainly_if<in_slot, not_equal>(i, fetch);
    case 6: return i.rt() == 0 && branch_plainly_if<in_slot, less_or_zero>(i, fetch);
    case 7: return i.rt() == 0 && branch_plainly_if<in_slot, more_than_zero>(i, fetch);
    case 9: return set_rt<9>(i);
    case 10: return set_rt<10>(i);
    case 11: return set_rt<11>(i);
    case 12: return set_rt<12>(i);
    case 13: return set_rt<13>(i);
    case 14: return set_rt<14>(i);
    case 15: return set_rt<15>(i);
    case 32: return load_plainly<in_slot, s8>(i, view);
    case 33: return load_plainly<in_slot, s16>(i, view);
    case 35: return load_plainly<in_slot, u32>(i, view);
    case 36: return load_plainly<in_slot, u8>(i, view);
    case 37: return load_plainly<in_slot, u16>(i, view);
    case 40: return store_plainly<u8>(i, written);
    case 41: return store_plainly<u16>(i, written);
    case 43: return store_plainly<u32>(i, written);
    // Every other opcode is named too, so that the switch's table spans all of them and needs no test of its bounds.
    // clang-format off
    case 1: case 8: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26:
    case 27: case 28: case 29: case 30: case 31: case 34: case 38: case 39: case 42: case 44: case 45: case 46: case 47:
    case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58: case 59: case 60:
    case 61: case 62: case 63: return false;
    // clang-format on
    default: __builtin_unreachable();
    }
}

} // namespace

/// The program counter, the count and the views of memory live in locals, and go to memory and back around every call
/// that could look at them or change them. The usual turns run on through the opcode window's view by the offset into
/// it, up to a limit that is the end of the view or of the count, whichever comes first, and run instructions that call
/// nothing; the view is closed to them while a branch or a load waits, the program counter is off its word or the mode
/// is not the kernel's with the cache in use, and the careful turn then looks at all. The word in hand is kept in
/// memory only when the slice ends, for the saved state: nothing reads it in between.
int execute(int cycles) {
    mips_ICount = cycles;
    // The count is `left` and `short_by`: the loop keeps `left` at 1 or more between instructions, so that it needs to
    // look only for the 0 that it reaches. A count that a handler leaves at 0 or below ends the slice after the
    // instruction in hand, as it would without.
    int left, short_by;
    u32 pc, first, count;
    const u8* opcodes;
    PlainRange view, written;
    bool plain_mode;
    const auto open_view = [&] { count = pc % 4 || cpu.delayr != 0 || !plain_mode ? 0 : active_bus.window.view.count; };
    const auto from_memory = [&] {
        const OpcodeWindow::View& window = active_bus.window.view;
        written = {};
        pc = cpu.pc;
        left = std::max(mips_ICount, 1);
        short_by = mips_ICount - left;
        opcodes = window.opcodes;
        first = window.first;
        view = {window.arguments, window.first, window.count};
        plain_mode = is_kernel_with_cache();
        open_view();
    };
    const auto to_memory = [&] {
        cpu.pc = pc;
        mips_ICount = left + short_by;
    };
    // The careful turn: true if it ran the instruction without its handler.
    const auto run_carefully = [&](u32& op) {
        if (const u32 into = (pc & ~3u) - active_bus.window.view.first; into < active_bus.window.view.count) {
            op = load_le<u32>(active_bus.window.view.opcodes + into);
        } else {
            to_memory();
            op = fetch_opcode_slowly(pc & ~3u);
            from_memory();
        }
        const u8* stop = nullptr;
        bool branched = false;
        if (!plain_mode) return false;
        if (cpu.delayr == 0) {
            if (op != 0 && !run_plainly<false>({op}, {nullptr, stop, pc, branched}, view, written)) return false;
            pc += 4;
            open_view();
            return true;
        }
        // The jump after the slot then calls nothing either.
        const u32 target = cpu.delayv;
        if (!branch_pending() || !active_bus.window.holds(target) || target % 4 != 0) return false;
        if (op != 0 && !run_plainly<true>({op}, {nullptr, stop, pc, branched}, view, written)) return false;
        pc = target;
        cpu.delayr = cpu.delayv = 0;
        open_view();
        return true;
    };
    from_memory();
    u32 op = cpu.op;
    for (;;) {
        // The usual turns, each a cycle, end where the view does or the count. The count is kept as the host address
        // at which it runs out, had the turns gone on in a line; a jump moves that by as much as it moves them.
        // With no view there is no place in it: the turns below then run none, and the program counter stays.
        const u8* at = opcodes ? opcodes + (pc - first) : nullptr;
        const uintptr_t view_end = reinterpret_cast<uintptr_t>(opcodes) + count;
        uintptr_t count_end = reinterpret_cast<uintptr_t>(at) + 4 * static_cast<uintptr_t>(left);
        uintptr_t limit = std::min(count_end, view_end);
        const u8* stop = reinterpret_cast<const u8*>(limit);
        const u32 pc_of_view = first - static_cast<u32>(reinterpret_cast<uintptr_t>(opcodes));
        bool branched = false;
        for (;;) {
            while (at < stop) {
                op = load_le<u32>(at);
                // A shift of the zero register, which compilers put into every slot they cannot fill, only steps.
                if (op != 0 && !run_plainly<false>({op}, {at, stop, pc_of_view, branched}, view, written)) break;
                at += 4;
            }
            if (!branched) break;
            // A branch's delay slot in the slice and the view, with the target in the view too, runs here, as the
            // careful turn would run it, and the jump then calls nothing.
            branched = false;
            const u32 target = cpu.delayv;
            if (reinterpret_cast<uintptr_t>(at) >= limit || target - first >= count) break;
            op = load_le<u32>(at);
            if (op != 0 && !run_plainly<true>({op}, {at, stop, pc_of_view, branched}, view, written)) break;
            cpu.delayr = cpu.delayv = 0;
            const u8* const next = opcodes + (target - first);
            count_end += reinterpret_cast<uintptr_t>(next) - reinterpret_cast<uintptr_t>(at + 4);
            at = next;
            limit = std::min(count_end, view_end);
            stop = reinterpret_cast<const u8*>(limit);
        }
        left = static_cast<int>((count_end - reinterpret_cast<uintptr_t>(at)) / 4);
        if (opcodes) pc = first + static_cast<u32>(at - opcodes);
        if (left == 0) break;
        // One that declined is in hand; else the careful turn finds the next.
        if (at < stop || !run_carefully(op)) {
            to_memory();
            if (op == 0)
                pc_step();
            else
                primary_map[op >> 26]({op});
            if (cpu.line_rose) [[unlikely]] {
                cpu.line_rose = false;
                cop0_write(CAUSE, cpu.cp0r[CAUSE]);
            }
            from_memory();
        }
        if (--left == 0) break;
    }
    to_memory();
    cpu.op = op;
    return cycles - mips_ICount;
}

} // namespace mips

// Moves of data, of addresses and of register lists; stack frames and exchanges.
#include "cpu/m68000/decoder.h"

#include <utility>

namespace m68000 {
namespace {

/// MOVE has its destination in bits 11-6, the register above the mode.
template <Access to> struct Move {
    template <class T, Access from> static void run(u32 opcode) {
        // The source comes first: its extension words stand before the destination's in the
        // instruction stream, and its postincrement must have taken effect if the destination uses
        // the same register.
        const T value = read_source<T, from>(opcode);
        // The general access takes a field laid out like a source's, mode in bits 5-3 and register
        // in bits 2-0, so the halves change places: for register 3 and mode 6, bits 11-6 are
        // 011110 and the field becomes 110011. A fixed access needs the register alone.
        const u32 field = to == Access::any ? (opcode >> 3 & 0x38) | bits(opcode, 9, 3) : opcode >> 9;
        Destination<T, to>(field).set(test(value));
    }
};

// MOVEA leaves the flags alone and writes the whole register, so the word 0x8000 gives 0xFFFF8000.
// The read is complete before the assignment: in MOVEA.L (A0)+,A0 the loaded value replaces the
// incremented address.
struct MoveAddress {
    template <class T, Access from> static void run(u32 opcode) {
        const T value = read_source<T, from>(opcode);
        ax(opcode) = extended(value);
    }
};

// The flags judge all 32 bits of the extended byte: 0x70FF puts 0xFFFFFFFF in D0 and sets N.
void move_quick(u32 opcode) { dx(opcode) = test(extended<u8>(opcode)); }

// MOVEM. Bit 0 of the list is D0, except before a predecrement, where it is A7.

template <class T> void charge_transfers(int count) {
    charge(count * (sizeof(T) == 4 ? cpu.traits.movem_per_long : 4));
}

/// Hands the numbers of the list's bits to `transfer`, the lowest first.
template <class T> void for_each_listed(u32 list, auto transfer) {
    int count = 0;
    // Each pass drops the lowest set bit, so 0x0005 hands over 0 and then 2 and counts two
    // transfers. An empty list hands over nothing and charges nothing.
    for (; list != 0; list &= list - 1, ++count) transfer(std::countr_zero(list));
    charge_transfers<T>(count);
}

template <class T> void push_registers(u32 opcode) {
    const u32 list = fetch_word();
    u32& base = address_register(opcode);
    // The loop works on a copy, so that a base register in the list is not stored with a
    // half-decremented value. From 0x1000, a long transfer stores 0x1000 for the base itself, or
    // 0x0FFC on the 68020.
    u32 address = base;
    if (is_68020()) base -= sizeof(T); // as it is stored if it is in the list
    // Subtracting from 15 undoes the reversed list. With longs, a base of 0x1000 and the list
    // 0x8001, bit 0 stores A7 at 0x0FFC and bit 15 stores D0 at 0x0FF8, so lower registers lie at
    // lower addresses, as load_list expects them.
    for_each_listed<T>(list, [&](int number) { write<T>(address -= sizeof(T), cpu.regs[15 - number]); });
    // This also replaces the 68020's early decrement, so an empty list leaves the base as it was.
    base = address;
}

template <class T> void store_registers(u32 opcode) {
    // The list stands before the extension words of the address, so it has to be fetched before
    // effective_address runs. The loads below keep the same order.
    const u32 list = fetch_word();
    u32 address = effective_address(opcode);
    for_each_listed<T>(list, [&](int number) {
        write<T>(address, cpu.regs[number]);
        address += sizeof(T);
    });
}

/// Returns the address after the last one read.
template <class T> u32 load_list(u32 list, u32 address, T (*reader)(u32)) {
    for_each_listed<T>(list, [&](int number) {
        // A loaded word is sign-extended over the whole register, even a data register, where
        // MOVE.W would keep the upper half.
        cpu.regs[number] = extended(reader(address));
        address += sizeof(T);
    });
    return address;
}

template <class T> void load_registers(u32 opcode) {
    const u32 list = fetch_word();
    // The address is settled before the first load, so a list that names the base or index
    // register cannot shift the later reads.
    load_list<T>(list, effective_address(opcode), is_pc_relative(opcode) ? read_program<T> : read<T>);
}

template <class T> void pop_registers(u32 opcode) {
    const u32 list = fetch_word();
    // The assignment follows the loads, so the final address wins over a value loaded into the
    // base: MOVEM.L (A0)+ of D0 and A0 from 0x1000 leaves 0x1008 in A0.
    address_register(opcode) = load_list<T>(list, address_register(opcode), read<T>);
    // The dedicated core charges only for the transfers, but no instruction may be free.
    if (list == 0 && !is_generic()) charge(4);
}

// MOVEP reaches an 8-bit device on one half of the bus: every second byte, the most significant first.

template <class T> void load_peripheral(u32 opcode) {
    const u32 address = displaced(address_register(opcode));
    u32 value = 0;
    // A long at 0x1000 is gathered from 0x1000, 0x1002, 0x1004 and 0x1006.
    for (u32 byte = 0; byte < sizeof(T); ++byte) value = value << 8 | read<u8>(address + 2 * byte);
    // A word replaces only the lower half of the register, and no flags change.
    set_low<T>(dx(opcode), value);
}

template <class T> void store_peripheral(u32 opcode) {
    const u32 address = displaced(address_register(opcode));
    // The shift runs down to 0, through 8 and 0 for a word and 24, 16, 8 and 0 for a long, so the
    // bytes go out in the order in which load_peripheral gathers them.
    for (u32 byte = 0; byte < sizeof(T); ++byte)
        write<u8>(address + 2 * byte, dx(opcode) >> 8 * (sizeof(T) - 1 - byte));
}

struct LoadAddress {
    template <class T, Access access> static void run(u32 opcode) { ax(opcode) = address_of<T, access>(opcode); }
};

// The address is worked out before push moves A7, so PEA (A7) pushes the old stack pointer.
void push_address(u32 opcode) { push<u32>(effective_address(opcode)); }

template <class Displacement> void link(u32 opcode) {
    // The decrement comes before the register is read, which matters for LINK A7: from 0x1000 it
    // stores 0x0FFC, where push would have been handed 0x1000.
    sp() -= 4;
    write<u32>(sp(), address_register(opcode));
    address_register(opcode) = sp();
    // The displacement is signed, and a negative one makes room. LINK A6,#-8 with A7 at 0x1000
    // saves A6 at 0x0FFC, leaves 0x0FFC in A6 and 0x0FF4 in A7.
    sp() += extended(fetch<Displacement>());
}

/// UNLK A7 leaves in A7 the long it reads, on the dedicated core as well, as the 68000 does; it does not step past it.
void unlink(u32 opcode) {
    // A7 is taken from the frame register, so whatever still lies below the frame is dropped
    // without being counted.
    sp() = address_register(opcode);
    address_register(opcode) = pop<u32>();
}

/// Bit 3 makes the second register an address register.
template <u32& (*first)(u32)> void exchange(u32 opcode) { std::swap(first(opcode), cpu.regs[opcode & 15]); }

// N comes from bit 31 of the result, which was bit 15 before: 0x00018000 becomes 0x80000001 and
// sets N.
void swap_halves(u32 opcode) { data_register(opcode) = test(std::rotl(data_register(opcode), 16)); }

using MoveSources = Accesses<Access::reg, Access::indirect, Access::postincrement, Access::predecrement,
                             Access::displaced, Access::absolute_long, Access::immediate>;

template <Access to> Handler move(u32 opcode) {
    // The size bits 13-12 of MOVE have an order of their own: 01 is a byte, 11 a word and 10 a
    // long. Bit 13 therefore singles out the byte, and bit 12 then tells long from word.
    if (!bit(opcode, 13)) return of_size<Move<to>, u8, MoveSources>(opcode);
    return by_field<12, of_size<Move<to>, u32, MoveSources>, of_size<Move<to>, u16, MoveSources>>(opcode);
}

template <class T> constexpr Picker movea = of_size<MoveAddress, T, Sources>;
constexpr Picker lea = of_size<LoadAddress, u32, Accesses<Access::displaced>>;

using namespace ea;

constexpr Modes SOURCE = ALL | BYTE_OF_AN;

// clang-format off
constexpr ModeTimes lea_times = {
//   Dn An (An) (An)+ -(An) d(An) d(An,X) abs.W abs.L d(PC) d(PC,X)
    {0, 0,  12,    0,    0,   20,     26,   20,   24,   20,     22},
    {0, 0,   4,    0,    0,    8,     12,    8,   12,    8,     12},
    {0, 0,   6,    0,    0,    7,      9,    6,    6,    7,      9},
};
// The time per register is not in here, since the list is not part of the opcode: charge_transfers
// adds it when the instruction runs.
constexpr ModeTimes movem_word_times = {
    {0, 0,  16,    0,    8,   24,     28,   24,   28,   24,     26},
    {0, 0,   4,    0,    0,    8,     10,    8,   12,    4,      6},
    {0, 0,   4,    0,    0,    5,      7,    4,    4,    1,      3},
};
// Only the middle row differs from the words' table, by 4 more cycles for each mode that has a
// time there.
constexpr ModeTimes movem_long_times = {
    movem_word_times.dedicated,
    {0, 0,   8,    0,    0,   12,     14,   12,   16,    8,     10},
    movem_word_times.generic_68020,
};

// The cycles stand in the order of Column. Rows may share a pattern when their modes differ, as
// the MOVEM rows for control modes and for postincrement do, so a change to one row's modes must
// not reach into the other's. MOVEQ with bit 8 set has a time only in the dedicated column.
constexpr Form forms[] = {
    {"00zz ...000 ......", SOURCE,            move<Access::reg>,           { 4,  4,  4,  2}, { 4,  4,  4,  2}},
    {"00zz ...010 ......", SOURCE,            move<Access::indirect>,      { 8,  8,  8,  4}, {12, 12, 12,  4}},
    {"00zz ...011 ......", SOURCE,            move<Access::postincrement>, { 8,  8,  8,  4}, {12, 12, 12,  4}},
    {"00zz ...100 ......", SOURCE,            move<Access::predecrement>,  {10,  8,  8,  5}, {14, 12, 14,  5}},
    {"00zz ...101 ......", SOURCE,            move<Access::displaced>,     {12, 12, 12,  5}, {16, 16, 16,  5}},
    {"00zz ...110 ......", SOURCE,            move<Access::any>,           {14, 14, 14,  7}, {18, 18, 18,  7}},
    {"00zz 000111 ......", SOURCE,            move<Access::any>,           {12, 12, 12,  4}, {16, 16, 16,  4}},
    {"00zz 001111 ......", SOURCE,            move<Access::absolute_long>, {16, 16, 16,  6}, {20, 20, 20,  6}},
    {"0011 ...001 ......", ALL,               movea<u16>,                  { 4,  4,  4,  2}},
    {"0010 ...001 ......", ALL,               movea<u32>,                  { 4,  4,  4,  2}, &long_times},
    {"0111 ...0 ........", NONE,              only<move_quick>,            { 4,  4,  4,  2}},
    {"0111 ...1 ........", NONE,              only<move_quick>,            { 4, NO, NO, NO}},

    {"0100 1000 10......", ALTERABLE_CONTROL, only<store_registers<u16>>,  { 0,  8,  8,  4}, &movem_word_times},
    {"0100 1000 11......", ALTERABLE_CONTROL, only<store_registers<u32>>,  { 0,  8,  8,  4}, &movem_long_times},
    {"0100 1000 10......", PRE,               only<push_registers<u16>>,   { 0,  8,  8,  4}, &movem_word_times},
    {"0100 1000 11......", PRE,               only<push_registers<u32>>,   { 0,  8,  8,  4}, &movem_long_times},
    {"0100 1100 10......", CONTROL,           only<load_registers<u16>>,   { 0, 12, 12,  8}, &movem_word_times},
    {"0100 1100 11......", CONTROL,           only<load_registers<u32>>,   { 0, 12, 12,  8}, &movem_long_times},
    {"0100 1100 10......", POST,              only<pop_registers<u16>>,    { 0, 12, 12,  8}, &movem_word_times},
    {"0100 1100 11......", POST,              only<pop_registers<u32>>,    { 0, 12, 12,  8}, &movem_long_times},

    {"0000 ...1 00001...", NONE,              only<load_peripheral<u16>>,  {28, 16, 16, 12}},
    {"0000 ...1 01001...", NONE,              only<load_peripheral<u32>>,  {36, 24, 24, 18}},
    {"0000 ...1 10001...", NONE,              only<store_peripheral<u16>>, {28, 16, 16, 11}},
    {"0000 ...1 11001...", NONE,              only<store_peripheral<u32>>, {36, 24, 24, 17}},

    {"0100 ...1 11......", CONTROL,           lea,                         { 0,  0,  0,  0}, &lea_times},
    {"0100 1000 01......", CONTROL,           only<push_address>,          { 8,  8,  8,  3}, &lea_times},
    {"0100 1000 01......", AT_AN,             only<push_address>,          { 8,  6,  6,  3}, &lea_times},
    {"0100 1110 01010...", NONE,              only<link<u16>>,             {16, 16, 16,  5}},
    {"0100 1000 00001...", NONE,              only<link<u32>>,             on_68020(6)},
    {"0100 1110 01011...", NONE,              only<unlink>,                {12, 12, 12,  6}},

    {"1100 ...1 01000...", NONE,              only<exchange<dx>>,          { 6,  6,  6,  2}},
    {"1100 ...1 01001...", NONE,              only<exchange<ax>>,          { 6,  6,  6,  2}},
    {"1100 ...1 10001...", NONE,              only<exchange<dx>>,          { 6,  6,  6,  2}},
    {"0100 1000 01000...", NONE,              only<swap_halves>,           { 4,  4,  4,  4}},
};
// clang-format on

} // namespace

// Constant initialization makes the span ready before any dynamic initializer runs, so a table
// built that early can already read it.
constinit const std::span<const Form> move_forms = forms;

} // namespace m68000

// The 9900 family's instructions and their opcode map, for the processor `cpu`.
#pragma once

#include "base/tables.h"
#include "cpu/tms9900/operands.h"

namespace tms99xx {

using Handler = void (*)(u32 opcode);

// Declared ahead because X, inside `Instructions`, runs another opcode through the map, while the
// map itself is built from `Instructions`.
template <auto& cpu> void run_instruction(u32 opcode);

// Handlers share one pattern: work out the operands, read, operate, write, then charge the time
// through `spend`. Of its three figures the second is the TMS9995's and the third the TI-990/10's,
// as the handlers that only one of them carries out show; the first is for the other models. A
// byte operand travels in the high half of a u16, so that flags are worked out alike for both
// sizes.
template <auto& cpu> struct Instructions {
    static constexpr Model model = std::remove_reference_t<decltype(cpu)>::model;

    /// The older chips read whatever they are about to write, which devices and wait states feel.
    static constexpr bool reads_before_writing = model == TMS9900 || model == TMS9980A;

    // Depending on the instruction these four bits name a register, a CRU bit count or the number
    // of an XOP. In 0x3881, a multiply, they give register 2.
    static constexpr u32 field_d(u32 opcode) { return bits(opcode, 6, 4); }

    /// The TMS9995's trap and the TI-990/10's error take time too, as does a privileged instruction refused in user
    /// mode: free, memory full of such words would hold the processor in one slice for ever.
    static void illegal(u32) {
        if constexpr (model == TMS9995 || model == TI990_10) cpu.trap_illegal_opcode();
        spend(cpu, {6, 56, 1});
    }

    /// If not, the error has been raised.
    static bool is_privileged() {
        // On the other models this is constantly true, so the checks in the handlers cost them
        // nothing.
        if constexpr (model == TI990_10) {
            if (cpu.check_privilege()) return true;
            spend(cpu, {0, 0, 1}); // as an illegal opcode is charged, and for the same reason
            return false;
        }
        return true;
    }

    // Two general operands

    template <Size size> static std::pair<Operand, Operand> both_operands(u32 opcode) {
        // The source is worked out before the destination, in a statement of its own, because an
        // operand may take a further word of the instruction and the source's word comes first.
        // Shifting the opcode by 6 then brings the destination's field to where `general` looks
        // for the source's.
        const Operand source = general<size, cpu>(opcode);
        return {source, general<size, cpu>(opcode >> 6, Role::destination)};
    }

    // Only byte instructions leave a new byte for the parity flag. A word passes through and the
    // earlier parity stands, for JOP or a save of ST to find.
    template <Size size> static u16 with_parity(u16 result) {
        if (size == BYTE) cpu.parity_byte = high_byte(result);
        return result;
    }

    template <Operation operation, Size size> static void combine(u32 opcode) {
        const auto [source, destination] = both_operands<size>(opcode);
        const u16 value = load<size>(cpu, source);
        // The destination is the left operand and the source the right, so a subtraction with 10
        // in the destination and 3 in the source stores 7. The source has already been read by
        // then, which fixes the order of accesses on the bus.
        store<size>(cpu, destination, with_parity<size>(operation(cpu, load<size>(cpu, destination), value)));
        spend(cpu, {14, 16, size == WORD ? 2 : 3});
    }

    template <Size size> static void compare_operands(u32 opcode) {
        const auto [source, destination] = both_operands<size>(opcode);
        // Parity comes from the source alone. The source is also the left side of the comparison,
        // so "greater" means that the source is greater than the destination. Nothing is stored.
        const u16 value = with_parity<size>(load<size>(cpu, source));
        compare(cpu, value, load<size>(cpu, destination));
        spend(cpu, {14, 16, 5});
    }

    template <Size size> static void move(u32 opcode) {
        const auto [source, destination] = both_operands<size>(opcode);
        const u16 value = with_parity<size>(set_flags(cpu, load<size>(cpu, source)));
        // The value read is dropped, as only the bus access matters. The TI-990/10 makes it for a
        // byte but not for a word.
        if (reads_before_writing || (model == TI990_10 && size == BYTE)) load<size>(cpu, destination);
        store<size>(cpu, destination, value);
        spend(cpu, {14, 12, size == WORD ? 1 : 3});
    }

    // A general operand and a register

    static u16 read_source(u32 opcode) { return cpu.read(general<WORD, cpu>(opcode)); }

    // The register is read only here, after the caller has obtained `value`, so the bus sees the
    // source or immediate word first. The register is the left operand of the operation.
    static void apply(u32 number, Operation operation, u16 value) {
        write_register(cpu, number, operation(cpu, read_register(cpu, number), value));
    }

    /// COC and CZC
    template <bool ones> static void compare_bits(u32 opcode) {
        const u16 mask = read_source(opcode);
        // Only EQUAL changes. With mask 0x0F00 and register 0x0F12 the masked bits are all ones,
        // so COC sets it and CZC clears it. A mask of 0 sets it for both.
        set_bits(cpu.st, EQUAL, (read_register(cpu, field_d(opcode)) & mask) == (ones ? mask : 0));
        spend(cpu, {14, 16, 5});
    }

    static void exclusive_or(u32 opcode) {
        apply(field_d(opcode), toggle, read_source(opcode));
        spend(cpu, {14, 16, 3});
    }

    static void extended_operation(u32 opcode) {
        const Operand source = general<WORD, cpu>(opcode);
        if (reads_before_writing) cpu.read(source);
        // The source address was worked out in the old workspace and has to be, since the
        // registers change here. XOP 2 takes its vector from 0x48. R11 is written afterwards and
        // so belongs to the new workspace, where the handler finds the address of its operand.
        // IN_XOP is also set after the switch, so that the status saved for the return is without
        // it.
        switch_context(cpu, 0x40 + 4 * field_d(opcode));
        cpu.st |= IN_XOP;
        write_register(cpu, 11, source.address);
        // Lets the first instruction of the handler run before a waiting interrupt is taken.
        cpu.hold_interrupts();
        spend(cpu, {36, 60, 7});
    }

    static void write_pair(u32 number, u16 first, u16 second) {
        write_register(cpu, number, first);
        write_register(cpu, number + 1, second);
    }

    static void multiply(u32 opcode) {
        // Held as u32 because the product of two u16 values would be computed as a signed int and
        // could overflow. 0xFFFF times 0xFFFF is 0xFFFE0001: 0xFFFE goes into the first register
        // and 0x0001 into the next. No flag changes.
        u32 product = read_source(opcode);
        product *= read_register(cpu, field_d(opcode));
        write_pair(field_d(opcode), product >> 16, product);
        spend(cpu, {52, 92, 35});
    }

    static void divide(u32 opcode) {
        const u32 divisor = read_source(opcode), high = read_register(cpu, field_d(opcode));
        // The quotient fits 16 bits exactly when the divisor exceeds the high word, and this test
        // catches a divisor of 0 as well. A dividend of 0x00010000 divided by 2 gives 0x8000;
        // divided by 1 it would need 17 bits, so OVERFLOWED is set and both registers stay as they
        // are.
        set_bits(cpu.st, OVERFLOWED, divisor <= high);
        if (divisor <= high) return spend(cpu, {16, 24, 4});
        const u32 dividend = high << 16 | read_register(cpu, field_d(opcode) + 1);
        write_pair(field_d(opcode), dividend / divisor, dividend % divisor);
        spend(cpu, {92, 112, 41});
    }

    // The CRU

    /// A byte moved to or from the CRU is most often a register's, which a model may reach by a shorter way.
    static constexpr bool has_register_bytes = requires { cpu.read_register_byte(u16{}); };

    // The short way applies to a byte in register mode. It moves the byte into the high half, so
    // callers get the same layout from either way.
    template <Size size> static u16 load_cru_operand(u32 opcode, Operand operand) {
        if constexpr (size == BYTE && has_register_bytes)
            if (bits(opcode, 4, 2) == DIRECT) return cpu.read_register_byte(operand.address) << 8;
        return load<size>(cpu, operand);
    }

    template <Size size> static void store_cru_operand(u32 opcode, Operand operand, u16 value) {
        if constexpr (size == BYTE && has_register_bytes)
            if (bits(opcode, 4, 2) == DIRECT) return cpu.write_register_byte(operand.address, high_byte(value));
        store<size>(cpu, operand, value);
    }

    // R12 holds twice the number of the CRU bit: 0x0200 there stands for bit 0x100.
    static u32 cru_base() { return read_register(cpu, 12) >> 1; }

    static int cru_count(u32 opcode) { return field_d(opcode) ? field_d(opcode) : 16; }

    template <Size size> static constexpr Cost receive_cost(int count) {
        // The first figure is two higher for counts of 8 and 16, the ones that fill their operand.
        // Receiving 8 bits as a byte costs {44, 51, 26}, and 16 bits as a word {60, 91, 40}.
        const int when_full = count % 8 ? 0 : 2;
        return size == BYTE ? Cost{42 + when_full, 19 + 4 * count, 18 + count}
                            : Cost{58 + when_full, 27 + 4 * count, 24 + count};
    }

    /// LDCR and STCR, of up to 16 bits: a count of 0 means 16. Up to eight bits make a byte operand, which the TMS9995
    /// moves with the rest of its word. The opcode map tells the two sizes apart by the count.
    template <Size size, bool sends> static void transfer_cru_bits(u32 opcode) {
        const int count = cru_count(opcode);
        // `size` decides how the value is treated, `access` what crosses the bus. They differ only
        // on the TMS9995 with a byte operand.
        constexpr Size access = model == TMS9995 ? WORD : size;
        constexpr int shift = size == BYTE ? 8 : 0;
        const Operand operand = general<size, cpu>(opcode);
        const u16 old = load_cru_operand<access>(opcode, operand);
        read_register(cpu, count); // the processor takes the count for a register's number at first

        if (sends) {
            // Either way a byte ends up in the high half, where its sign is bit 15 for the flags.
            // After that, `shift` takes it down again, because the CRU is sent the low `count`
            // bits. On the TMS9995, byte 0x41 at an odd address in the word 0x1241 becomes 0x4100
            // and is sent as 0x41.
            const u16 value = access == size ? old : byte_of(old, operand.address) << 8;
            write_cru_bits(cpu, cru_base(), count, with_parity<size>(set_flags(cpu, value)) >> shift);
            return spend(cpu, {20 + 2 * count, 9 + 5 * count, 4 + count});
        }
        // A refused transfer stores nothing and leaves the flags alone, but its time is still
        // charged below.
        if (const u32 received = read_cru_bits(cpu, cru_base(), count); received != CRU_REFUSED) {
            const u16 value = with_parity<size>(set_flags(cpu, received << shift));
            // On the TMS9995 the word read earlier supplies the neighbouring byte, which has to
            // survive the write of a whole word.
            store_cru_operand<access>(opcode, operand,
                                      access == size ? value : with_byte(old, operand.address, received));
        }
        spend(cpu, receive_cost<size>(count));
    }

    /// A model may show where host memory holds a workspace that is plain memory throughout.
    static constexpr bool has_workspace_in_memory = requires { cpu.workspace_in_memory(u16{}); };

    /// STCR of a byte into a register of a workspace in plain memory, as a program polling a device does it: the
    /// reads of the register and of the count's register, made only for their side of the bus, have none there, and
    /// R12 is taken where it lies. Out of line, as the other ways are then, for this one to keep no more on the stack
    /// than it needs itself.
    [[gnu::noinline]] static void receive_into_register(u32 opcode, const u8* workspace) {
        const int count = cru_count(opcode);
        const u32 received = read_cru_bits(cpu, cpu.register_in(workspace, 12) >> 1, count);
        const u16 value = with_parity<BYTE>(set_flags(cpu, received << 8));
        // In register mode the low four bits of the opcode are the register's number. A byte
        // operand there is the register's high byte, so its low byte keeps its value.
        cpu.write_register_byte(register_address(cpu, opcode % 16), high_byte(value));
        spend(cpu, receive_cost<BYTE>(count));
    }

    template <Size size, bool sends> [[gnu::noinline]] static void transfer_cru_bits_apart(u32 opcode) {
        transfer_cru_bits<size, sends>(opcode);
    }

    template <Size size, bool sends> static void transfer_cru(u32 opcode) {
        // The short way serves only STCR of a byte. A source outside register mode, or a workspace
        // that is not plain memory, goes on to the general way.
        if constexpr (size == BYTE && !sends && has_workspace_in_memory) {
            if (bits(opcode, 4, 2) == DIRECT)
                if (const u8* workspace = cpu.workspace_in_memory(cpu.wp))
                    return receive_into_register(opcode, workspace);
            return transfer_cru_bits_apart<size, sends>(opcode);
        }
        transfer_cru_bits<size, sends>(opcode);
    }

    static constexpr bool moves_cru_byte(u32 opcode) {
        // The first test picks 0x3000 to 0x37FF out of the range that `decode` passes here. 0x3201
        // has a count of 8 and moves a byte; 0x3241 has a count of 9 and moves a word. A count of
        // 0 stands for 16 and so is a word too.
        return bits(opcode, 11, 2) == 2 && field_d(opcode) != 0 && field_d(opcode) <= 8;
    }

    template <bool value> static void set_cru_bit(u32 opcode) {
        // The low byte is a signed distance in bits, added after the base has been halved. From
        // base 0x100, 0xFF reaches bit 0xFF.
        write_cru_bit(cpu, cru_base() + s8(opcode), value);
        spend(cpu, {12, 32, 4});
    }

    static void test_cru_bit(u32 opcode) {
        // If the read yields no value, EQUAL stays as it was.
        if (const auto value = read_cru_bit(cpu, cru_base() + s8(opcode))) set_bits(cpu.st, EQUAL, *value);
        spend(cpu, {12, 32, 5});
    }

    // Shifts and jumps

    template <Operation operation> static void shift(u32 opcode) {
        int places = bits(opcode, 4, 4);
        if (places == 0) {
            // A count of 0 in the opcode takes the low four bits of R0, where 0 in turn means 16.
            // R0 of 5 gives 20 % 16 + 1 = 5 places, and R0 of 0x0010 gives 31 % 16 + 1 = 16. The
            // extra register read is charged separately.
            places = (read_register(cpu, 0) + 15) % 16 + 1;
            spend(cpu, {8, 8, 2});
        }
        apply(opcode % 16, operation, places);
        spend(cpu, {12 + 2 * places, 20 + 4 * places, 3 + places});
    }

    template <int condition> static void jump(u32 opcode) {
        // The table below is in the order of the opcodes from 0x10 to 0x1C in the high byte, and
        // `jump_group` passes that position as `condition`. Moving an entry means moving both.
        const bool higher = cpu.st & LOGICAL_GREATER, greater = cpu.st & ARITHMETIC_GREATER, equal = cpu.st & EQUAL;
        const bool carry = cpu.st & CARRY, overflow = cpu.st & OVERFLOWED;
        // clang-format off
        const bool taken[] = {
            /* JMP */ true,             /* JLT */ !greater && !equal, /* JLE */ !higher || equal, /* JEQ */ equal,
            /* JHE */ higher || equal,  /* JGT */ greater,            /* JNE */ !equal,           /* JNC */ !carry,
            /* JOC */ carry,            /* JNO */ !overflow,          /* JL  */ !higher && !equal,
            /* JH  */ higher && !equal, /* JOP */ cpu.odd_parity(),
        };
        // clang-format on
        if (!taken[condition]) return spend(cpu, {8, 12, 2});
        // PC is already past the jump and the distance counts words, so 0x10FF, a distance of -1,
        // jumps to itself.
        cpu.pc += 2 * s8(opcode);
        spend(cpu, {10, 12, 3});
    }

    // One general operand

    template <Operation operation, u16 value, Cost cost = Cost{10, 12, 2}> static void modify(u32 opcode) {
        const Operand operand = general<WORD, cpu>(opcode);
        // The operand is worked out once and serves both accesses, so an address that steps a
        // register steps it only once. The operand is the left side of the operation and the
        // constant the right.
        cpu.write(operand, operation(cpu, cpu.read(operand), value));
        spend(cpu, cost);
    }

    template <u16 value> static void fill(u32 opcode) {
        cpu.write(general<WORD, cpu>(opcode), value);
        spend(cpu, {10, 12, 2});
    }

    static void absolute(u32 opcode) {
        const Operand operand = general<WORD, cpu>(opcode);
        const u16 value = cpu.read(operand);
        const bool negative = bit(value, 15);
        // The flags describe the value before it is negated, so a negative operand reads as less
        // than zero afterwards. 0x8000 has no positive counterpart: negating it gives 0x8000
        // again, and OVERFLOWED reports that. CARRY is cleared.
        set_flags(cpu, value, CARRY | OVERFLOWED, value == 0x8000 ? OVERFLOWED : 0);
        // A value that needs no change is written back only by the TMS9995; the other models leave
        // the bus alone.
        if (negative || model == TMS9995) cpu.write(operand, negative ? -value : value);
        spend(cpu, {negative ? 14 : 12, 12, 5});
    }

    template <bool links> static void branch(u32 opcode) {
        // A branch goes to the operand's address, not to what is stored there, with the lowest bit
        // dropped. The target is taken before R11 receives the return address, so a linking branch
        // through R11 still uses the old R11.
        const u16 target = general<WORD, cpu>(opcode).address & ~1;
        if (links) write_register(cpu, 11, cpu.pc);
        cpu.pc = target;
        spend(cpu, links ? Cost{12, 20, 3} : Cost{8, 12, 2});
    }

    static void branch_with_workspace(u32 opcode) {
        switch_context(cpu, general<WORD, cpu>(opcode).address, false);
        // The first instruction after the switch runs before an interrupt can be taken, which
        // gives the routine time to mask interrupts.
        cpu.hold_interrupts();
        spend(cpu, {26, 44, 3});
    }

    /// An X may name another, and so on for ever.
    [[gnu::noinline]] static void execute_operand(u32 opcode) {
        // Each link of a chain is charged, so a chain that never ends still uses up the slice. The
        // last X is then kept in `chained_x`, and `execute` resumes from it at the next slice. An
        // X is never opcode 0, which leaves 0 free to mean that none is waiting. Any other opcode
        // runs at once, even with no cycles left.
        do {
            opcode = read_source(opcode);
            spend(cpu, {4, 8, 1});
            if ((opcode & 0xFFC0) != 0x0480) return run_instruction<cpu>(opcode);
        } while (cpu.icount > 0);
        cpu.chained_x = opcode;
    }

    /// LDS and LDD
    template <Role role> static void load_distant_map(u32 opcode) {
        if constexpr (model == TI990_10) {
            if (!is_privileged()) return;
            cpu.load_map_file(2, general<WORD, cpu>(opcode));
            // Tells which operand of the next instruction goes through the map just loaded.
            // Interrupts are held so that none comes between the two instructions.
            cpu.next_distant = role;
            cpu.hold_interrupts();
            spend(cpu, {0, 0, 1}); // a cycle, so that a run of them ends a slice
        } else {
            illegal(opcode);
        }
    }

    // Immediate operands and control

    static void load_immediate(u32 opcode) {
        write_register(cpu, opcode % 16, set_flags(cpu, fetch(cpu)));
        spend(cpu, {12, 12, 3});
    }

    template <Operation operation> static void immediate(u32 opcode) {
        apply(opcode % 16, operation, fetch(cpu));
        spend(cpu, {14, 16, 4});
    }

    static void compare_immediate(u32 opcode) {
        // Fetched in a statement of its own because C++ leaves the order of a call's arguments
        // open, and the immediate word has to be read before the register.
        const u16 value = fetch(cpu);
        compare(cpu, read_register(cpu, opcode % 16), value);
        spend(cpu, {14, 16, 6});
    }

    template <bool stores_status> static void store_internal(u32 opcode) {
        // `status()` works out the parity bit afresh; `cpu.st` alone could hold an outdated one.
        write_register(cpu, opcode % 16, stores_status ? cpu.status() : cpu.wp);
        spend(cpu, {8, 12, 2});
    }

    static void load_workspace_pointer(u32) {
        cpu.wp = fetch(cpu);
        spend(cpu, {10, 16, 3});
    }

    static void load_mask(u32) {
        if (!is_privileged()) return;
        set_mask(cpu, fetch(cpu));
        spend(cpu, {16, 20, 3});
    }

    static void load_map(u32 opcode) {
        if constexpr (model == TI990_10) {
            if (!is_privileged()) return;
            // Bit 4 chooses between map files 0 and 1. It therefore has a meaning here, and the
            // opcode map lists this handler without `strictly`.
            cpu.load_map_file(bit(opcode, 4), read_register(cpu, opcode % 16));
            spend(cpu, {0, 0, 3});
        } else {
            illegal(opcode);
        }
    }

    static void return_with_workspace(u32) {
        // R13, R14 and R15 all belong to the workspace being left, so WP may change only after the
        // last of them has been read.
        const u16 wp = read_register(cpu, 13);
        cpu.pc = read_register(cpu, 14);
        // In user mode on the TI-990/10 the bits under 0x01DF stay as they are, so a program
        // cannot raise its own rights by returning. With R15 at 0xFFFF it can set only those in
        // 0xFE20.
        const u16 kept = model == TI990_10 && (cpu.st & USER_MODE) ? 0x01DF : 0;
        load_status(cpu, (cpu.st & kept) | (read_register(cpu, 15) & ~kept));
        cpu.wp = wp;
        spend(cpu, {14, 24, 3});
    }

    static void external(u32 opcode) {
        if (!is_privileged()) return;
        const auto code = ExternalInstruction(bits(opcode, 5, 3));
        if (code == RSET) set_mask(cpu, 0);
        cpu.signal(code);
        // From here on `attend` runs no instruction and repeats the signal for each turn spent
        // idle, until an interrupt is accepted.
        if (code == IDLE) cpu.set_idle(true);
        spend(cpu, {12, 28, code == IDLE ? 4 : code == LREX ? 6 : 5});
    }

    // The TMS9995's additions

    static void load_from_register(u32 opcode) {
        // Only 0x0080 to 0x009F pass, and only on the TMS9995. Bit 4 then chooses: 0x0083 loads ST
        // from R3, 0x0093 loads WP from it.
        if (model != TMS9995 || (opcode & 0xE0) != 0x80) return illegal(opcode);
        const u16 value = read_register(cpu, opcode % 16);
        if (!bit(opcode, 4)) return load_status(cpu, value);
        cpu.wp = value;
    }

    static void multiply_signed(s32 factor) {
        const s32 product = factor * s16(read_register(cpu, 0));
        // The flags come from all 32 bits, as neither half would do: 0x4000 times 4 is 0x00010000,
        // whose low half is 0. The largest product, -32768 squared, is 2 to the power of 30 and
        // fits.
        cpu.st = (cpu.st & ~COMPARISON) | against_zero(product);
        write_pair(0, product >> 16, product);
        spend(cpu, {0, 100, 0});
    }

    static void divide_signed(s64 divisor) {
        s64 dividend = s16(read_register(cpu, 0)) << 16;
        dividend |= read_register(cpu, 1);
        // A divisor of 0 is tested first, so the division is never tried with it. The 64-bit types
        // matter for 0x80000000 divided by -1, whose quotient does not fit 32 bits; here it is
        // simply found out of range. On overflow R0 and R1 keep the dividend.
        if (divisor == 0 || !std::in_range<s16>(dividend / divisor)) {
            cpu.st |= OVERFLOWED;
            return spend(cpu, {0, 40, 0});
        }
        // Division truncates towards zero and the remainder takes the dividend's sign: -7 divided
        // by 2 leaves -3 in R0 and -1 in R1.
        write_pair(0, set_flags(cpu, dividend / divisor, OVERFLOWED), dividend % divisor);
        spend(cpu, {0, 132, 0});
    }

    static void signed_arithmetic(u32 opcode) {
        if (model != TMS9995) return illegal(opcode);
        const Operand source = general<WORD, cpu>(opcode);
        // 0x0180 to 0x01BF divide and 0x01C0 to 0x01FF multiply; the opcodes from 0x0100 to 0x017F
        // are illegal.
        if (!bit(opcode, 7)) return illegal(opcode);
        const s16 value = cpu.read(source);
        bit(opcode, 6) ? multiply_signed(value) : divide_signed(value);
    }

    // The opcode map

    /// The newer models refuse an instruction with a bit set that has no meaning.
    template <Handler instruction, u32 spare_bits = 0x1F> static void strictly(u32 opcode) {
        // The remaining models get a mask of 0 and refuse nothing. 0x02E1, a load of WP with bit 0
        // set, is illegal on the TMS9995 but runs on the TI-990/10, which looks at bit 4 alone.
        constexpr u32 checked = model == TMS9995 ? spare_bits : model == TI990_10 ? 0x10 : 0;
        opcode& checked ? illegal(opcode) : instruction(opcode);
    }

    // For instructions whose low four bits name a register, which leaves bit 4 as the only spare
    // one.
    template <Handler instruction> static constexpr Handler on_register = strictly<instruction, 0x10>;
    // Inlines what an instruction calls into one function for each table entry, except for the
    // functions marked noinline.
    template <Handler instruction> [[gnu::flatten]] static void flattened(u32 opcode) { instruction(opcode); }
    template <Handler... instructions>
    static constexpr std::array<Handler, sizeof...(instructions)> row = {flattened<instructions>...};

    // clang-format off
    static constexpr auto immediate_group = row<
        on_register<load_immediate>, on_register<immediate<add>>, on_register<immediate<keep_ones>>,
        on_register<immediate<set_ones>>, on_register<compare_immediate>, on_register<store_internal<false>>,
        on_register<store_internal<true>>, strictly<load_workspace_pointer>,
        strictly<load_mask>, load_map, strictly<external>, strictly<external>,
        strictly<return_with_workspace>, strictly<external>, strictly<external>, strictly<external>>;
    // One entry for every 0x40 from 0x0400 on. NEG takes the operand from 0, INV toggles all its
    // bits, and SWPB is a rotation by 8, which turns 0x1234 into 0x3412.
    static constexpr auto single_operand_group = row<
        branch_with_workspace, branch<false>, execute_operand, fill<0>,
        modify<subtract_from, 0, Cost{12, 12, 3}>, modify<toggle, 0xFFFF>, modify<add, 1>, modify<add, 2>,
        modify<subtract, 1>, modify<subtract, 2>, branch<true>, modify<rotate_quietly, 8, Cost{10, 52, 2}>,
        fill<0xFFFF>, absolute, load_distant_map<Role::source>, load_distant_map<Role::destination>>;
    static constexpr auto shift_group = row<
        shift<shift_right_arithmetic>, shift<shift_right_logical>, shift<shift_left>, shift<rotate_right>>;
    static constexpr auto jump_group = row<
        jump<0>, jump<1>, jump<2>, jump<3>, jump<4>, jump<5>, jump<6>, jump<7>, jump<8>, jump<9>, jump<10>, jump<11>,
        jump<12>, set_cru_bit<true>, set_cru_bit<false>, test_cru_bit>;
    // The CRU entries here move words; `decode` sends counts of 1 to 8 to `byte_cru_group`
    // instead.
    static constexpr auto register_group = row<
        compare_bits<true>, compare_bits<false>, exclusive_or, extended_operation,
        transfer_cru<WORD, true>, transfer_cru<WORD, false>, multiply, divide>;
    static constexpr auto byte_cru_group = row<transfer_cru<BYTE, true>, transfer_cru<BYTE, false>>;
    // Word and byte forms alternate, as bit 12 of the opcode tells them apart. 0xA081 has index 10
    // - 4 = 6, the addition of words.
    static constexpr auto two_operand_group = row<
        combine<set_zeros, WORD>, combine<set_zeros, BYTE>, combine<subtract, WORD>, combine<subtract, BYTE>,
        compare_operands<WORD>,   compare_operands<BYTE>,   combine<add, WORD>,      combine<add, BYTE>,
        move<WORD>,               move<BYTE>,               combine<set_ones, WORD>, combine<set_ones, BYTE>>;
    // clang-format on

    static constexpr Handler decode(u32 opcode) {
        // The limits are tested in rising order, and each line relies on those above it having
        // taken the lower opcodes. The map is built with the lowest five bits at zero, so a check
        // on those bits belongs in the handler, as in `strictly` and `load_from_register`.
        if (opcode < 0x0100) return load_from_register;
        if (opcode < 0x0200) return signed_arithmetic;
        if (opcode < 0x0400) return immediate_group[bits(opcode, 5, 4)];
        if (opcode < 0x0800) return single_operand_group[bits(opcode, 6, 4)];
        if (opcode < 0x0C00) return shift_group[bits(opcode, 8, 2)];
        if (opcode < 0x1000) return illegal;
        if (opcode < 0x2000) return jump_group[bits(opcode, 8, 4)];
        if (opcode < 0x4000)
            return moves_cru_byte(opcode) ? byte_cru_group[bits(opcode, 10, 1)] : register_group[bits(opcode, 10, 3)];
        return two_operand_group[(opcode >> 12) - 4];
    }
};

/// The lowest five bits of an opcode never choose the handler.
template <auto& cpu>
constexpr auto opcode_map = tabulate<Handler, 2048>([](int index) { return Instructions<cpu>::decode(index << 5); });

// The 2048 entries cover opcodes of 16 bits, so no larger value may be passed. The handler gets
// the whole opcode, because the lowest five bits still hold its operand.
template <auto& cpu> void run_instruction(u32 opcode) { opcode_map<cpu>[opcode >> 5](opcode); }

} // namespace tms99xx

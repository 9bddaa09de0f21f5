// The TMS9995: an 8-bit bus with wait states, on-chip RAM, a decrementer, flags in the CRU and latched interrupts.
#include "core/cpu.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/tms9900/byte_bus.h"
#include "cpu/tms9900/core.h"

// Puts the TMS9995's own bus, flags, timer and interrupts on top of the shared core. Each memory
// access is split by address: on-chip RAM and the decrementer are served from the processor object
// without a charge here, and the rest goes to the external bus and costs cycles. Input lines and
// the decrementer set latches in the same word that holds the CRU flags. update_request turns
// those latches and the line levels into one pending level, so it has to run after either changes,
// and accept_request consumes that level.
int tms9995_ICount;

namespace tms99xx {
namespace {

// The low byte of an address indexes the RAM array. 0xF000 to 0xF0FB take entries 0 to 0xFB and
// 0xFFFC to 0xFFFF take 0xFC to 0xFF, so the two ranges fill 256 bytes without overlap.
constexpr u32 RAM_START = 0xF000, LOW_RAM_BYTES = 252, DECREMENTER = 0xFFFA, HIGH_RAM_START = 0xFFFC;
constexpr u32 FIRST_FLAG_BIT = 0xF70, MID_FLAG_BIT = 0xFED,
              MID_FLAG_READ_BIT = 0xFEC; ///< set at one, read at the other
constexpr u16 COUNTS_EVENTS = 1 << 0, DECREMENTER_ON = 1 << 1, LATCHED_REQUESTS = 7 << 2;
constexpr u16 OVERFLOW_INTERRUPT_ON = 0x0020, KEPT_BY_INTERRUPTS = 0xFE00;
constexpr int CYCLES_PER_COUNT = 16;

enum Level : u32 { INT1 = 1, TRAP, DECREMENTER_LEVEL, INT4 };

/// The flag that latches a level's request.
constexpr u16 latch_of(u32 level) { return level == INT1 ? 1 << 2 : 1 << level; }

struct Tms9995 : Registers {
    static constexpr Model model = TMS9995;
    static constexpr int& icount = tms9995_ICount;
    static constexpr int cru_address_bits = 15;

    std::array<u8, 256> ram{};
    u32 on_chip_start = RAM_START; ///< beyond all addresses when the chip has no memory
    // A word crosses the bus as two bytes, so automatic wait states add 4 cycles to a byte but 8
    // to a word: 0 becomes 4, and 4 becomes 12.
    int byte_wait = 4, word_wait = 12;
    u16 flags = 0;
    bool mid_flag = false;
    bool int1_line = false, int4_line = false;
    u16 decrementer_interval = 0, decrementer_count = 0;
    Timer decrementer = {};

    // Memory

    bool is_on_chip(u32 address) const {
        return address >= on_chip_start && (address < RAM_START + LOW_RAM_BYTES || address >= DECREMENTER);
    }

    static bool is_decrementer(u32 address) { return (address & ~1) == DECREMENTER; }

    u16 read(Operand from) {
        const u16 address = from.address & ~1;
        if (is_on_chip(address)) return is_decrementer(address) ? read_decrementer() : load_be<u16>(&ram[u8(address)]);
        icount -= word_wait;
        return read_byte_pair(address);
    }

    void write(Operand to, u16 value) {
        const u16 address = to.address & ~1;
        if (is_on_chip(address))
            return is_decrementer(address) ? write_decrementer(value) : store_be<u16>(&ram[u8(address)], value);
        icount -= word_wait;
        write_byte_pair(address, value);
    }

    u8 read_byte(Operand from) {
        if (is_on_chip(from.address)) return byte_of(read(from), from.address);
        icount -= byte_wait;
        return cached_read(from.address);
    }

    void write_byte(Operand to, u8 value) {
        if (!is_on_chip(to.address)) {
            icount -= byte_wait;
            cached_write(to.address, value);
        } else if (is_decrementer(to.address)) {
            // The decrementer takes only whole words, so the byte goes into both halves: 0x12
            // loads 0x1212.
            write_decrementer(make_word(value, value));
        } else {
            ram[u8(to.address)] = value;
        }
    }

    // The decrementer

    bool decrementer_enabled() const { return (flags & DECREMENTER_ON) && decrementer_interval != 0; }
    bool decrementer_is_timer() const { return decrementer_enabled() && !(flags & COUNTS_EVENTS); }

    [[gnu::noinline]] u16 read_decrementer() const {
        // The stored count moves only with events. In timer mode the count is derived from the
        // time left, rounded up: 33 cycles left read as 3, and 32 as 2.
        if (!decrementer_is_timer()) return decrementer_count;
        const int cycles = static_cast<int>(timer_timeleft(decrementer) * sec_to_cycles[activecpu]);
        return cycles > 0 ? (cycles + CYCLES_PER_COUNT - 1) / CYCLES_PER_COUNT : 0;
    }

    [[gnu::noinline]] void write_decrementer(u16 interval) {
        decrementer_count = decrementer_interval = interval;
        // An interval of 0, a cleared enable flag or event mode stops the timer. Otherwise it
        // repeats by itself, an interval of 100 giving 1600 cycles.
        if (!decrementer_is_timer()) return timer_adjust(decrementer, TIME_NEVER);
        const double period = time_in_cycles(interval * CYCLES_PER_COUNT, activecpu);
        timer_adjust(decrementer, period, activecpu, period);
    }

    void count_event() {
        // With an interval of 3, the third event reloads the count and latches a request. The
        // caller must run update_request afterwards.
        if (!decrementer_enabled() || --decrementer_count != 0) return;
        decrementer_count = decrementer_interval;
        flags |= latch_of(DECREMENTER_LEVEL);
    }

    // The CRU

    u8 read_cru(u32 group) const {
        // Groups 0x1EE and 0x1EF hold the flags, low byte first.
        if (group / 2 == FIRST_FLAG_BIT / 16) return flags >> group % 2 * 8;
        u8 value = cpu_readport16(group);
        if (group == MID_FLAG_READ_BIT / 8) set_bits(value, 1 << MID_FLAG_READ_BIT % 8, mid_flag);
        return value;
    }

    void write_cru(u32 address, bool value) {
        if (address / 16 == FIRST_FLAG_BIT / 16) {
            const u16 flag = 1 << address % 16;
            // For a latch bit the mask becomes 0, so a program can neither raise nor clear a
            // request through the CRU.
            set_bits(flags, flag & ~LATCHED_REQUESTS, value);
            // Writing either control flag restarts the count from the full interval, even if the
            // flag keeps its value.
            if (flag & (COUNTS_EVENTS | DECREMENTER_ON)) write_decrementer(decrementer_interval);
            update_request();
        }
        if (address == MID_FLAG_BIT) mid_flag = value;
        cpu_writeport16(address, value);
    }

    static void signal(ExternalInstruction code) { cpu_writeport16(code << cru_address_bits, 0); }

    // Interrupts

    void update_request() {
        const bool int4_requests = int4_line && !(flags & COUNTS_EVENTS);
        // The order of the tests is the priority. A line still held requests again after its latch
        // is cleared.
        irq_level = int1_line || (flags & latch_of(INT1))       ? INT1
                    : flags & latch_of(DECREMENTER_LEVEL)       ? DECREMENTER_LEVEL
                    : int4_requests || (flags & latch_of(INT4)) ? INT4
                                                                : NO_REQUEST;
        needs_attention = true;
    }

    void set_irq_line(int line, bool asserted) {
        if (line == IRQ_LINE_NMI) {
            // Only a rising edge latches or counts, because exchange stores the new level and
            // yields the old one.
            load_line = asserted;
        } else if (!std::exchange(line == TMS9995_INT1 ? int1_line : int4_line, asserted) && asserted) {
            if (line == TMS9995_INT4 && (flags & COUNTS_EVENTS))
                count_event();
            else
                flags |= latch_of(line == TMS9995_INT1 ? INT1 : INT4);
        }
        update_request();
    }

    void enter_level(u32 level, u16 mask) {
        // Each vector takes two words, so level 4 fetches its own from address 16.
        switch_context(*this, 4 * level);
        // Dropping the low nine bits also turns the overflow interrupt off for the handler.
        st = (st & KEPT_BY_INTERRUPTS) | mask;
        needs_attention = true;
    }

    /// An accepted request leaves the mask at 0, whatever its level. An overflow makes no request of its own, but goes
    /// before one of a lower priority.
    void accept_request() {
        const u32 level = irq_level;
        // The request that was passed over keeps its latch and is not acknowledged, so it stays
        // pending behind the overflow trap.
        if (level > TRAP && (st & OVERFLOW_INTERRUPT_ON) && (st & OVERFLOWED)) return enter_level(TRAP, 0);
        enter_level(level, 0);
        flags &= ~latch_of(level);
        if (level != DECREMENTER_LEVEL) activecpu_acknowledge_irq(level == INT1 ? TMS9995_INT1 : TMS9995_INT4);
        update_request();
    }

    /// Macro instruction detection, by which software adds instructions of its own. The handler runs with mask 1.
    void trap_illegal_opcode() {
        // Overflow enters through the same vector, and this flag lets the handler tell the two
        // apart.
        mid_flag = true;
        enter_level(TRAP, 1);
        hold_interrupts();
    }

    void reset(RecordRef parameter) {
        const Tms9995ResetParam* given = parameter.as<Tms9995ResetParam>();
        // A null parameter means automatic wait states, while a default-constructed one means
        // none.
        const bool waits = !given || given->auto_wait_state;
        byte_wait = waits ? 4 : 0;
        word_wait = waits ? 12 : 4;
        on_chip_start = given && given->no_onchip_memory ? 0x10000 : RAM_START;
        restart(*this, given);
        mid_flag = false;
        flags &= ~(COUNTS_EVENTS | DECREMENTER_ON | LATCHED_REQUESTS);
        // The enable flag is already clear here, so this stops the timer but keeps the interval.
        write_decrementer(decrementer_interval);
        update_request();
    }
};

Tms9995 cpu;

void decrementer_expired(int number) {
    const CpuScope scope(number);
    cpu.flags |= latch_of(DECREMENTER_LEVEL);
    cpu.update_request();
}

constexpr CpuCoreInterface make_interface() {
    CpuCoreInterface core = interface_of<cpu>(CPU_TMS9995, "TMS9995", cpu_bus<Bus8>(16));
    core.init = [] {
        // The assignment wipes the timer handle too, so the timer must be allocated after it.
        cpu = Tms9995();
        cpu.decrementer = timer_alloc(decrementer_expired, TimerLife::run);
    };
    return core;
}

} // namespace
} // namespace tms99xx

using namespace tms99xx;

constinit const CpuCoreInterface tms9995_interface = make_interface();

u8 tms9995_internal1_r(Offset offset) { return cpu.ram[u8(offset)]; }
void tms9995_internal1_w(Offset offset, u8 data) { cpu.ram[u8(offset)] = data; }
// Offset 0 becomes 0xFFFC, whose low byte selects entry 0xFC.
u8 tms9995_internal2_r(Offset offset) { return tms9995_internal1_r(HIGH_RAM_START + offset); }
void tms9995_internal2_w(Offset offset, u8 data) { tms9995_internal1_w(HIGH_RAM_START + offset, data); }

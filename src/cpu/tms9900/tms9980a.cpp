// The TMS9980A and TMS9981: 14 address bits, an 8-bit bus, and interrupts as a code of three bits.
#include "cpu/tms9900/byte_bus.h"
#include "cpu/tms9900/core.h"

int tms9980a_ICount;

namespace tms99xx {
namespace {

struct Tms9980a : Registers {
    static constexpr Model model = TMS9980A;
    static constexpr int& icount = tms9980a_ICount;
    static constexpr int cru_address_bits = 11;
    static constexpr u16 word_address_mask = 0x3FFE;
    static constexpr int access_cycles = 2;

    /// Bytes move only as whole words: a write takes the other half from the read before it.
    u16 latched_word = 0;

    static u16 read(Operand from) {
        icount -= access_cycles;
        return read_byte_pair(from.address & word_address_mask);
    }

    static void write(Operand to, u16 value) {
        icount -= access_cycles;
        write_byte_pair(to.address & word_address_mask, value);
    }

    u8 read_byte(Operand from) { return byte_of(latched_word = read(from), from.address); }
    void write_byte(Operand to, u8 value) const { write(to, with_byte(latched_word, to.address, value)); }

    static u8 read_cru(u32 group) { return cpu_readport16(group); }
    static void write_cru(u32 address, bool value) { cpu_writeport16(address, value); }
    static void signal(ExternalInstruction code) { write_cru(code % 4 << cru_address_bits, code / 4); }

    void reset(RecordRef parameter) { restart(*this, parameter.as<Tms9900ResetParam>()); }

    /// Codes 0 and 1 reset the processor, and 3 to 6 are the levels 1 to 4.
    void set_irq_line(int line, bool asserted) {
        constexpr int load_code = 2, no_code = 7;
        irq_line = asserted;
        const int code = !asserted ? no_code : line == IRQ_LINE_NMI ? load_code : activecpu_acknowledge_irq(0) & 7;
        load_line = code == load_code;
        irq_level = code > load_code && code < no_code ? code - load_code : NO_REQUEST;
        needs_attention = true;
        if (code < load_code) reset({});
    }
};

Tms9980a cpu;

} // namespace
} // namespace tms99xx

constinit const CpuCoreInterface tms9980a_interface =
    tms99xx::interface_of<tms99xx::cpu>(CPU_TMS9980A, "TMS9980A/TMS9981", cpu_bus<Bus8>(16));

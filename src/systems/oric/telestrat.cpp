// The Telestrat: an Atmos with a second 6522, a 6551, the Microdisc's controller on board and eight 16 KB banks of
// RAM or cartridge ROM at 0xC000-0xFFFF, chosen by the second 6522's port A.
#include "base/log.h"
#include "chips/disk/wd179x.h"
#include "chips/io/acia6551.h"
#include "chips/io/via6522.h"
#include "core/memory.h"
#include "core/memory_map.h"
#include "core/regions.h"
#include "input/ports.h"
#include "systems/oric/oric.h"

#include <array>

namespace oric {
namespace {

constexpr int BANKS = 8;
constexpr int READ_BANK = 1, WRITE_BANK = 2;
constexpr std::size_t BANK_SIZE = 16 * 1024;
enum BankKind : u8 { NO_BANK, RAM_BANK, ROM_BANK };

struct Bank {
    BankKind kind = NO_BANK;
    std::span<u8> memory;
};

struct Telestrat {
    std::array<std::array<u8, BANK_SIZE>, 4> ram{};
    std::array<Bank, BANKS> banks{};
    u8 selected = 7;
    u8 port_a = 0, port_b = 0; ///< what VIA 2 last drove
};

Telestrat telestrat;

void apply_bank() {
    const Bank& bank = telestrat.banks[telestrat.selected & (BANKS - 1)];
    if (bank.kind == NO_BANK || bank.memory.empty()) {
        memory_set_bankhandler_r(READ_BANK, 0, HANDLER_NOP);
        memory_set_bankhandler_w(WRITE_BANK, 0, HANDLER_NOP);
        board.upper = {};
        return;
    }
    memory_set_bankhandler_r(READ_BANK, 0, bank_handler(READ_BANK));
    cpu_setbank(READ_BANK, bank.memory);
    if (bank.kind == RAM_BANK) {
        memory_set_bankhandler_w(WRITE_BANK, 0, bank_handler(WRITE_BANK));
        cpu_setbank(WRITE_BANK, bank.memory);
    } else {
        memory_set_bankhandler_w(WRITE_BANK, 0, HANDLER_NOP);
    }
    board.upper = {bank.memory, bank.memory.subspan(0x2000), bank.memory.subspan(0x3800)};
}

u8 via2_in_a(Offset) {
    logerror("via 2 - port a %02x\n", telestrat.port_a);
    return telestrat.port_a;
}

void via2_out_a(Offset, u8 data) {
    logerror("via 2 - port a w: %02x\n", data);
    telestrat.port_a = data;
    if ((data & 7) == telestrat.selected) return;
    telestrat.selected = data & 7;
    apply_bank();
}

void via2_out_b(Offset, u8 data) { telestrat.port_b = data; }

/// Bit 6 reads the first joystick and bit 7 the second, each active low in bits 0-4.
u8 via2_in_b(Offset) {
    u8 sticks = telestrat.port_b & 0x40 ? u8(readinputport(JOYSTICK_0_PORT) & 0x1F) : 0x1F;
    if (telestrat.port_b & 0x80) sticks &= u8(readinputport(JOYSTICK_1_PORT));
    return sticks | (telestrat.port_b & 0xE0);
}

void via2_irq(bool state) {
    if (state && !(board.interrupts & VIA2_INTERRUPT)) logerror("telestrat via2 interrupt\n");
    set_interrupt_source(VIA2_INTERRUPT, state);
}

constexpr Via6522Interface via2 = {
    .in_a_func = via2_in_a,
    .in_b_func = via2_in_b,
    .out_a_func = via2_out_a,
    .out_b_func = via2_out_b,
    .irq_func = via2_irq,
};

std::span<u8> rom_at(Offset offset) {
    const std::span<u8> region = memory_region(REGION_CPU1);
    return offset + BANK_SIZE <= region.size() ? region.subspan(offset, BANK_SIZE) : std::span<u8>{};
}

} // namespace

u8 telestrat_IO_r(Offset offset) {
    if (offset < 0x10) return via_0_r(offset & 15);
    if (offset < 0x1C) return microdisc_r(offset & 15);
    if (offset < 0x20) return acia_6551_r(offset);
    if (offset < 0x30) return via_1_r(offset & 15);
    logerror("null read %04x\n", offset);
    return 0xFF;
}

void telestrat_IO_w(Offset offset, u8 data) {
    if (offset < 0x10) return via_0_w(offset & 15, data);
    if (offset < 0x1C) return microdisc_w(offset & 15, data);
    if (offset < 0x20) return acia_6551_w(offset, data);
    if (offset < 0x30) return via_1_w(offset & 15, data);
    logerror("null write %04x %02x\n", offset, data);
}

/// The board would keep what the second 6522 last drove on its ports (the joysticks' select lines and the bank's
/// bits) over a reset. Here those latches start again with the chip, whose reset turns its ports to inputs, as the
/// first's do (see oric_common_init).
void machine_init_telestrat() {
    oric_common_init();
    board.telestrat = true;
    telestrat = {};
    telestrat.banks = {{
        {RAM_BANK, telestrat.ram[0]},
        {RAM_BANK, telestrat.ram[1]},
        {RAM_BANK, telestrat.ram[2]},
        {ROM_BANK, rom_at(0x10000)},
        {RAM_BANK, telestrat.ram[3]},
        {ROM_BANK, rom_at(0x14000)},
        {ROM_BANK, rom_at(0x18000)},
        {ROM_BANK, rom_at(0x1C000)},
    }};
    telestrat.selected = 7;
    apply_bank();
    telestrat_disc_init();
    acia_6551_init();
    via_config(1, via2);
    via_set_clock(1, 1'000'000);
    wd179x_init(WD_TYPE_179X, disc_event);
}

void machine_stop_telestrat() {
    machine_stop_oric();
    telestrat.banks = {};
}

} // namespace oric

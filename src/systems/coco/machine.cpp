// The Color Computers and Dragons: memory maps, the SAM's banking, interrupt lines and start-up.
#include "systems/coco/machine.h"

#include "base/spans.h"
#include "base/tables.h"
#include "chips/io/acia6551.h"
#include "chips/io/pia6821.h"
#include "chips/video/m6847.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/m6809/m6809.h"
#include "media/ram.h"
#include "systems/coco/cartridge.h"
#include "systems/coco/clocks.h"
#include "systems/coco/gime.h"
#include "systems/coco/io.h"
#include "systems/coco/sam.h"

namespace coco {
namespace {

// Describes each machine as memory maps plus a constant Model, and starts it from these. init_coco
// prepares the chips; a machine_init function then passes its Model to coco_machine_init_common,
// which wires up ports, SAM and cartridge. From then on the callbacks of SAM and PIAs change the
// banks through map_bank, or record interrupt requests in board, from which the two recalc
// functions work out the CPU's lines.
constexpr u32 DRAGON64_SECOND_ROM = 0x8000;

/// The Dragon 64 changes ROMs from a routine that it has copied to RAM below this address.
constexpr u32 DRAGON64_SWITCH_ROUTINE_END = 0x024C;

struct Model {
    PortWiring ports;
    Sam6883Interface sam;
    // Has no default and is dereferenced at start-up, so each model must name one.
    const CocoCartridgeInterface* disk_controller;
    const CocoCartridgeCallbacks* cartridge_port = &coco_cartridge_callbacks;
    bool has_gime = false;
};

struct {
    bool has_gime = false;
    // The last requests of the PIAs, kept so that the lines can be worked out again when only the
    // GIME or the halt state has changed.
    bool pia_irq = false, pia_firq = false;
    bool all_ram = false, first_rom = true; // the Dragon 64's
} board;

// ---- Maps. The vectors come from the ROM, whatever the banks show.

template <u32 rom_offset> u8 vectors_r(Offset offset) { return rom_image()[rom_offset + offset]; }

// clang-format off
constexpr ReadRange8 coco_reads[] = {
    {0x0000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0xFEFF, HANDLER_BANK2},
    {0xFF00, 0xFF1F, pia_0_r},
    {0xFF20, 0xFF3F, coco_pia_1_r},
    {0xFF40, 0xFF8F, coco_cartridge_r},
    {0xFF90, 0xFFEF, HANDLER_NOP},
    {0xFFF0, 0xFFFF, vectors_r<0x3FF0>},
};

// The SAM is reached by writes alone: coco_reads has no handler for it. Writes to the vectors are
// dropped.
constexpr WriteRange8 coco_writes[] = {
    {0x0000, 0x7FFF, HANDLER_BANK1},
    {0x8000, 0xFEFF, HANDLER_BANK2},
    {0xFF00, 0xFF1F, pia_0_w},
    {0xFF20, 0xFF3F, pia_1_w},
    {0xFF40, 0xFF8F, coco_cartridge_w},
    {0xFF90, 0xFFBF, HANDLER_NOP},
    {0xFFC0, 0xFFDF, sam_w},
    {0xFFE0, 0xFFFF, HANDLER_NOP},
};

/// What the Dragon 64 puts in front of those: its two halves of ROM are switched apart, and it has a serial port.
template <typename Row> constexpr std::array<Row, 6> dragon64_rows(auto acia) {
    // The first matching row wins, so these override parts of the wider rows behind them. The ACIA
    // takes the upper four of every eight addresses from 0xFF00 to 0xFF1F, and PIA 0 keeps the
    // lower four.
    return {{
        {0x8000, 0xBFFF, HANDLER_BANK2},
        {0xC000, 0xFEFF, HANDLER_BANK3},
        {0xFF04, 0xFF07, acia},
        {0xFF0C, 0xFF0F, acia},
        {0xFF14, 0xFF17, acia},
        {0xFF1C, 0xFF1F, acia},
    }};
}

// Blocks of 8K, except that the last is split so that the page at 0xFE00 can show other memory
// than the rest of its block.
template <typename Row> constexpr Row coco3_banks[] = {
    {0x0000, 0x1FFF, HANDLER_BANK1},
    {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x9FFF, HANDLER_BANK5},
    {0xA000, 0xBFFF, HANDLER_BANK6},
    {0xC000, 0xDFFF, HANDLER_BANK7},
    {0xE000, 0xFDFF, HANDLER_BANK8},
    {0xFE00, 0xFEFF, HANDLER_BANK9},
};

// The vectors lie at the end of 32K of ROM here: 0xFFFE reads ROM byte 0x7FFE, where the other
// machines read 0x3FFE.
constexpr ReadRange8 coco3_register_reads[] = {
    {0xFF00, 0xFF1F, pia_0_r},
    {0xFF20, 0xFF3F, coco_pia_1_r},
    {0xFF40, 0xFF8F, coco_cartridge_r},
    {0xFF90, 0xFF97, coco3_gime_r},
    {0xFF98, 0xFF9F, coco3_gimevh_r},
    {0xFFA0, 0xFFAF, coco3_mmu_r},
    {0xFFB0, 0xFFBF, coco3_palette_r},
    {0xFFC0, 0xFFEF, HANDLER_NOP},
    {0xFFF0, 0xFFFF, vectors_r<0x7FF0>},
};

constexpr WriteRange8 coco3_register_writes[] = {
    {0xFF00, 0xFF1F, pia_0_w},
    {0xFF20, 0xFF3F, pia_1_w},
    {0xFF40, 0xFF8F, coco_cartridge_w},
    {0xFF90, 0xFF97, coco3_gime_w},
    {0xFF98, 0xFF9F, coco3_gimevh_w},
    {0xFFA0, 0xFFAF, coco3_mmu_w},
    {0xFFB0, 0xFFBF, coco3_palette_w},
    {0xFFC0, 0xFFDF, sam_w},
    {0xFFE0, 0xFFFF, HANDLER_NOP},
};
// clang-format on

constexpr auto dragon64_reads = join(dragon64_rows<ReadRange8>(acia_6551_r), coco_reads);
// The order matters: joined the other way round, the wide rows would hide the Dragon 64's own.
constexpr auto dragon64_writes = join(dragon64_rows<WriteRange8>(acia_6551_w), coco_writes);
constexpr auto coco3_reads = join(coco3_banks<ReadRange8>, coco3_register_reads);
constexpr auto coco3_writes = join(coco3_banks<WriteRange8>, coco3_register_writes);

// ---- What the SAM controls.

void coco_sam_set_mpurate(int rate) { cpunum_set_clockscale(0, rate ? 2 : 1); }

// The code must be 0 to 3, as it indexes the table unchecked. It affects what the video chip sees,
// not the CPU's map.
void coco_sam_set_memorysize(int code) {
    constexpr u32 SIZES[] = {4_KiB, 16_KiB, 64_KiB, 64_KiB};
    m6847_set_ram_size(SIZES[code]);
}

// RAM can replace the ROM only if there is some above 32K; otherwise the ROM stays, and writes to
// it are dropped.
void coco_sam_set_maptype(bool all_ram) {
    const bool ram = all_ram && dorv_ram.size() > 32_KiB;
    map_bank(2, ram ? slice(dorv_ram, 0x8000) : rom_image(), ram);
}

// The ROM is a parameter because dragon64_select_rom may map another than the one board remembers.
// The choice affects 0x8000 to 0xBFFF only; above that comes the cartridge's ROM. In all-RAM mode
// neither shows.
void map_dragon64(bool first_rom) {
    const bool ram = board.all_ram;
    map_bank(2, ram ? slice(dorv_ram, 0x8000) : slice(rom_image(), first_rom ? 0 : DRAGON64_SECOND_ROM), ram);
    map_bank(3, ram ? slice(dorv_ram, 0xC000) : slice(rom_image(), COCO_CARTRIDGE_ROM), ram);
}

// Maps the remembered ROM, even if dragon64_select_rom held it back before.
void dragon64_sam_set_maptype(bool all_ram) {
    board.all_ram = all_ram;
    map_dragon64(board.first_rom);
}

constexpr Sam6883Interface sam_with(void (*set_map_type)(bool)) {
    return {.set_row_height = m6847_set_row_height,
            .set_video_offset = m6847_set_video_offset,
            .set_cpu_rate = coco_sam_set_mpurate,
            .set_memory_size = coco_sam_set_memorysize,
            .set_map_type = set_map_type};
}

// ---- Start-up.

constexpr Model COCO = {{.pia1_port_b_in = coco_pia1_pb_r}, sam_with(coco_sam_set_maptype), &cartridge_fdc_coco};
constexpr Model COCO2 = {{.pia1_port_b_in = coco2_pia1_pb_r}, COCO.sam, &cartridge_fdc_coco};
// Differs from COCO in the disk controller alone.
constexpr Model DRAGON32 = {COCO.ports, COCO.sam, &cartridge_fdc_dragon};

constexpr Model DRAGON64 = {
    .ports = {.pia1_port_b_in = coco_pia1_pb_r, .pia1_port_b_out = dragon64_pia1_pb_w},
    .sam = sam_with(dragon64_sam_set_maptype),
    .disk_controller = &cartridge_fdc_dragon,
};

// The RAM jumper is read through PIA 0 here, not PIA 1. The SAM gets no callbacks for row height
// and memory size.
constexpr Model COCO3 = {
    .ports = {.pia0_port_b_in = coco2_pia1_pb_r, .pia1_port_b_out = coco3_pia1_pb_w},
    .sam = {.set_video_offset = m6847_set_video_offset,
            .set_cpu_rate = coco_sam_set_mpurate,
            .set_map_type = coco3_sam_set_maptype},
    .disk_controller = &cartridge_fdc_coco,
    .cartridge_port = &coco3_cartridge_callbacks,
    .has_gime = true,
};

void coco_machine_init_common(const Model& model) {
    // Comes first, since the PIAs' interrupt callbacks write to board once start_ports has wired
    // them.
    board = {.has_gime = model.has_gime};
    // With a GIME, bank 1 is just the first 8K block, not the lower 32K.
    if (!model.has_gime) map_bank(1, dorv_ram, true);
    start_ports(model.ports);
    // Configured before the reset, so that the reset works with this model's callbacks.
    sam_config(model.sam);
    sam_reset();
    start_cartridge(*model.disk_controller, *model.cartridge_port);
}

// While the CPU is suspended the line is held clear, but the request is not lost: it stays with
// its source, and a later recalculation raises the line.
void drive_interrupt_line(int line, bool requested) {
    const bool held = cpunum_is_suspended(0, SUSPEND_REASON_HALT | SUSPEND_REASON_RESET | SUSPEND_REASON_DISABLE);
    cpu_set_irq_line(0, line, requested && !held ? ASSERT_LINE : CLEAR_LINE);
}

void coco_recalc_interrupts(int) {
    coco_recalc_firq();
    coco_recalc_irq();
}

} // namespace

constinit const ReadMap coco_readmem = coco_reads, dragon64_readmem = dragon64_reads, coco3_readmem = coco3_reads;
constinit const WriteMap coco_writemem = coco_writes, dragon64_writemem = dragon64_writes,
                         coco3_writemem = coco3_writes;

void init_coco() {
    memory_set_unmap_value(0xFF); // above the RAM of the smaller models
    // Drops the wiring of an earlier machine before the two PIAs are set up.
    pia_unconfig();
    pia_init(2);
    sam_init();
    init_ports();
    ds1315_init();
    m6242_init(false);
}

void machine_init_coco() { coco_machine_init_common(COCO); }
void machine_init_coco2() { coco_machine_init_common(COCO2); }
void machine_init_dragon32() { coco_machine_init_common(DRAGON32); }

void machine_init_dragon64() {
    coco_machine_init_common(DRAGON64);
    acia_6551_init();
}

void machine_init_coco3() {
    // The GIME is reset first because the common part may already call on it, through the SAM's
    // map type and the interrupt lines.
    coco3_gime_reset();
    coco_machine_init_common(COCO3);
    coco3_vh_reset();
    // Polls every 20 ms, with whatever strobe the program has left set.
    timer_pulse(time_in_msec(20), 0, [](int) { coco3_raise_interrupt(GIME_KEYBOARD, any_key_strobed()); });
}

void machine_stop_coco() {
    stop_cartridge();
    stop_ports();
}

// Reads and writes are routed apart: a bank that is not writable still shows its memory, but its
// writes go to the ROM handler.
void map_bank(int bank, std::span<u8> memory, bool writable) {
    cpu_setbank(bank, memory);
    memory_set_bankhandler_w(bank, 0, writable ? bank_handler(bank) : HANDLER_ROM);
}

void dragon64_select_rom(bool first) {
    board.first_rom = first;
    // The second ROM appears only if the write comes from the RAM routine or from outside CPU
    // execution, so that code running in ROM is not swapped away beneath itself. Clearing the bit
    // at PC 0x0200 maps the second ROM; at 0x8100 the first stays mapped, though board records the
    // second. The CPU test must precede the PC read.
    map_dragon64(first || (get_executing_cpu() >= 0 && activecpu_get_pc() > DRAGON64_SWITCH_ROUTINE_END));
}

void coco_pia0_irq(bool asserted) {
    board.pia_irq = asserted;
    coco_recalc_irq();
}

void coco_pia1_firq(bool asserted) {
    board.pia_firq = asserted;
    coco_recalc_firq();
}

// Testing has_gime first keeps the other models from consulting GIME state.
void coco_recalc_irq() { drive_interrupt_line(M6809_IRQ_LINE, board.pia_irq || (board.has_gime && gime_irq())); }
void coco_recalc_firq() { drive_interrupt_line(M6809_FIRQ_LINE, board.pia_firq || (board.has_gime && gime_firq())); }

void coco_set_halt_line(bool halt) {
    cpunum_set_halt_line(0, halt ? ASSERT_LINE : CLEAR_LINE);
    // Requests made during the halt were held off by drive_interrupt_line, so both lines are
    // worked out anew a cycle after the release.
    if (!halt) timer_set(time_in_cycles(1, 0), 0, coco_recalc_interrupts);
}

} // namespace coco

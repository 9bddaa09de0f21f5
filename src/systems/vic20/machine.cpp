// The VIC-20's main board: the memory map with its RAM expansion blocks, the colour RAM, the two VIAs that carry
// the keyboard, the control port, the serial bus, the cassette and RESTORE, and on the IEEE model the two VIAs of
// the IEEE-488 interface.
#include "base/bits.h"
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/io/via6522.h"
#include "chips/sound/dac.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/cbm_tape.h"
#include "systems/vic20/vic20.h"
#include "video/screen.h"

#include <algorithm>

namespace vic20 {
namespace {

constexpr Offset COLOR_RAM = 0x9400;

// The expansion blocks, each a bank of the write map.
struct Block {
    int bank;
    Offset start;
    u16 custom; ///< its bit in the custom choice
};
constexpr Block BLOCK_0400 = {1, 0x0400, RAM_0400}, BLOCK_2000 = {2, 0x2000, RAM_2000},
                BLOCK_4000 = {3, 0x4000, RAM_4000}, BLOCK_6000 = {4, 0x6000, RAM_6000},
                BLOCK_A000 = {5, 0xA000, RAM_A000};

enum Via : u8 { VIA_0, VIA_1, VIA_IEEE_CONTROL = 4, VIA_IEEE_DATA }; // the drive's are 2 and 3
constexpr int DRIVE_CPU = 1;

struct Board {
    std::span<u8> memory;
    bool ieee = false;
    bool drive = false;    ///< a drive that runs its own processor, on no bus of the computer's
    bool prepared = false; ///< memory as at power on, once a run
    u8 latch_a = 0xFF, latch_b = 0xFF;
    bool clock_released = true, data_released = true;
    bool motor = false;
    std::array<bool, 6> via_irq{};
    bool irq = false;
};

Board board;

std::span<u8> memory() {
    if (board.memory.empty()) board.memory = memory_region(REGION_CPU1);
    return board.memory;
}

// ---- Interrupts: VIA 0 drives NMI, the others share IRQ.

void set_irq(int via, bool level) {
    board.via_irq[via] = level;
    const bool any = board.via_irq[VIA_1] || board.via_irq[VIA_IEEE_CONTROL] || board.via_irq[VIA_IEEE_DATA];
    if (any == board.irq) return;
    board.irq = any;
    cpu_set_irq_line(0, M6502_IRQ_LINE, any ? ASSERT_LINE : CLEAR_LINE);
}

void via0_irq(bool level) { cpu_set_nmi_line(0, level ? ASSERT_LINE : CLEAR_LINE); }
void via1_irq(bool level) { set_irq(VIA_1, level); }
void via4_irq(bool level) { set_irq(VIA_IEEE_CONTROL, level); }
void via5_irq(bool level) { set_irq(VIA_IEEE_DATA, level); }

bool restore_up() { return readinputport(RESTORE_PORT) & RESTORE_KEY; }

// ---- VIA 0: the control port, the serial bus's inputs and ATN, the cassette's sense and motor.

u8 via0_in_a(Offset) {
    u8 value = 0xFF;
    const u16 controls = readinputport(CONTROLLERS_PORT), settings = readinputport(SETTINGS_PORT);
    if (settings & JOYSTICK_ON) {
        if (!(controls & JOY_BUTTON)) value &= ~0x20;
        if (!(controls & JOY_LEFT)) value &= ~0x10;
        if (!(controls & JOY_DOWN)) value &= ~0x08;
        if (!(controls & JOY_UP)) value &= ~0x04;
    }
    if ((settings & PADDLES_ON) && !(controls & PADDLE_1_BUTTON)) value &= ~0x10;
    if (!board.clock_released || !cbm_serial_clock_read()) value &= ~0x01;
    if (!board.data_released || !cbm_serial_data_read()) value &= ~0x02;
    if (!cbm_tape_switch()) value &= ~0x40;
    return value;
}

void via0_out_a(Offset, u8 data) { cbm_serial_atn_write(!(data & 0x80)); }

void via0_out_ca2(Offset, u8 data) {
    board.motor = data != 0;
    cbm_tape_motor(board.motor);
}

// ---- VIA 1: the keyboard, the joystick's right, the serial bus's clock and data, the cassette's data.

u8 via1_in_a(Offset) { return vic20_keyboard_rows(board.latch_b); }

u8 via1_in_b(Offset) {
    u8 value = vic20_keyboard_columns(board.latch_a);
    const u16 controls = readinputport(CONTROLLERS_PORT), settings = readinputport(SETTINGS_PORT);
    if (((settings & JOYSTICK_ON) && !(controls & JOY_RIGHT)) ||
        ((settings & PADDLES_ON) && !(controls & PADDLE_2_BUTTON)))
        value &= ~0x80;
    return value;
}

void via1_out_a(Offset, u8 data) { board.latch_a = data; }

void via1_out_b(Offset, u8 data) {
    cbm_tape_write(data & 0x08);
    board.latch_b = data;
}

void via1_out_ca2(Offset, u8 data) {
    board.clock_released = data == 0;
    cbm_serial_clock_write(board.clock_released);
}

void via1_out_cb2(Offset, u8 data) {
    board.data_released = data == 0;
    cbm_serial_data_write(board.data_released);
}

// ---- VIAs 4 and 5: the IEEE-488 interface.

u8 via4_in_b(Offset) {
    u8 value = 0;
    if (cbm_ieee_line_r(IEEE_EOI)) value |= 0x08;
    if (cbm_ieee_line_r(IEEE_DAV)) value |= 0x10;
    if (cbm_ieee_line_r(IEEE_NRFD)) value |= 0x20;
    if (cbm_ieee_line_r(IEEE_NDAC)) value |= 0x40;
    if (cbm_ieee_line_r(IEEE_ATN)) value |= 0x80;
    return value;
}

void via4_out_b(Offset, u8 data) {
    cbm_ieee_line_w(0, IEEE_DAV, data & 0x01);
    cbm_ieee_line_w(0, IEEE_NRFD, data & 0x02);
    cbm_ieee_line_w(0, IEEE_NDAC, data & 0x04);
}

u8 via5_in_b(Offset) { return cbm_ieee_data_r(); }
void via5_out_a(Offset, u8 data) { cbm_ieee_data_w(0, data); }
void via5_out_ca2(Offset, u8 data) { cbm_ieee_line_w(0, IEEE_ATN, data); }
void via5_out_cb2(Offset, u8 data) { cbm_ieee_line_w(0, IEEE_EOI, data); }

// ---- What the VIC sees: its first 8 KB are 0x8000-0x9FFF, its second 0x0000-0x1FFF.

u8 vic_dma_read(Offset address) {
    const Offset cpu_address = address & 0x2000 ? address & 0x1FFF : (address & 0x1FFF) | 0x8000;
    return board.memory[cpu_address];
}

u8 vic_dma_read_color(Offset address) { return board.memory[COLOR_RAM + (address & 0x3FF)]; }

void vc20_write_9400(Offset offset, u8 data) { board.memory[COLOR_RAM + (offset & 0x3FF)] = data | 0xF0; }

// ---- Cassette.

void tape_read(bool level) { via_set_input_ca1(VIA_1, level); }
void tape_sound(u8 level) { DAC_data_w(0, level); }

void common_driver_init() {
    board.memory = memory_region(REGION_CPU1);
    vc20_memory_init();
    via_config(VIA_0,
               {.in_a_func = via0_in_a, .out_a_func = via0_out_a, .out_ca2_func = via0_out_ca2, .irq_func = via0_irq});
    via_config(VIA_1, {.in_a_func = via1_in_a,
                       .in_b_func = via1_in_b,
                       .out_a_func = via1_out_a,
                       .out_b_func = via1_out_b,
                       .out_ca2_func = via1_out_ca2,
                       .out_cb2_func = via1_out_cb2,
                       .irq_func = via1_irq});
    // Once a run: a reset leaves a playing tape playing, its keys as they were, and the drives with what they hold.
    cbm_tape_open({.read = tape_read, .sound = tape_sound});
    cbm_drive_open();
}

/// The board keeps what the cartridge slot's init prepared.
void driver_init(bool pal) {
    board.ieee = false;
    common_driver_init();
    const std::span<const u8> ram = vc20_memory();
    vic6560_init({.pal = pal,
                  .dma_read = vic_dma_read,
                  .dma_read_color = vic_dma_read_color,
                  .halves = {ram.subspan(0x8000, 0x2000), ram.first(0x2000)}});
}

/// A block is RAM when the setting expands it, else it reads what the region holds and drops writes.
void install_block(const Block& block, bool ram) {
    cpu_setbank(block.bank, memory(), block.start);
    memory_set_bankhandler_w(block.bank, 0, ram ? bank_handler(block.bank) : HANDLER_NOP);
}

} // namespace

std::span<u8> vc20_memory() { return memory().first(0x10000); }

std::array<std::string, 3> vic20_status_lines() {
    return {cbm_tape_status(), cbm_drive_status(0), cbm_drive_status(1)};
}

void vc20_memory_init() {
    if (board.prepared) return;
    const std::span<u8> ram = vc20_memory();
    std::fill_n(ram.begin(), 0x400, 0);
    std::fill_n(ram.begin() + 0x1000, 0x1000, 0);
    ram[0x000D] = ram[0x0288] = ram[0x1046] = 0xFF;
    std::fill(ram.begin() + 0x0400, ram.begin() + 0x1000, 0xFF);
    std::fill(ram.begin() + 0x2000, ram.begin() + 0x8000, 0xFF);
    std::fill(ram.begin() + 0xA000, ram.begin() + 0xB000, 0xFF); // the IEEE interface's ROM lies above
    board.prepared = true;
}

void device_init_vc20_rom(ImageSlot& image) {
    // The first slot starts the run's memory afresh; the images load after every slot's init.
    if (image_index_in_device(image) == 0) board = {};
    vc20_memory_init();
}

void vic20_driver_init() { driver_init(false); }
void vc20_driver_init() { driver_init(true); }

// The drive's processor runs its firmware with its own chips set up, but no line of the computer's serial port
// reaches it: the drives on that bus are the simulated ones, as on the models without it.
void vic20v_driver_init() {
    driver_init(false);
    board.drive = true;
    vc1541_config(DRIVE_CPU, 8);
}

void vc20v_driver_init() {
    driver_init(true);
    board.drive = true;
    vc1541_config(DRIVE_CPU, 8);
}

void vic20ieee_driver_init() {
    driver_init(false);
    board.ieee = true;
    via_config(VIA_IEEE_CONTROL, {.in_b_func = via4_in_b, .out_b_func = via4_out_b, .irq_func = via4_irq});
    via_config(VIA_IEEE_DATA, {.in_b_func = via5_in_b,
                               .out_a_func = via5_out_a,
                               .out_ca2_func = via5_out_ca2,
                               .out_cb2_func = via5_out_cb2,
                               .irq_func = via5_irq});
    cbm_ieee_open();
}

void machine_init_vc20() {
    const u16 ram = readinputport(RAM_PORT), settings = readinputport(SETTINGS_PORT);
    const int choice = ram & RAM_CHOICE;
    const auto custom = [&](const Block& block) { return choice == RAM_CUSTOM && (ram & block.custom); };
    install_block(BLOCK_0400, choice == RAM_3K || custom(BLOCK_0400));
    install_block(BLOCK_2000, (choice >= RAM_8K && choice <= RAM_32K) || custom(BLOCK_2000));
    install_block(BLOCK_4000, choice == RAM_16K || choice == RAM_32K || custom(BLOCK_4000));
    install_block(BLOCK_6000, choice == RAM_32K || custom(BLOCK_6000));
    if (board.ieee) {
        cpu_setbank(BLOCK_A000.bank, memory(), BLOCK_A000.start);
        memory_set_bankhandler_w(BLOCK_A000.bank, 0, HANDLER_ROM);
    } else {
        install_block(BLOCK_A000, choice == RAM_32K || custom(BLOCK_A000));
    }

    cbm_serial_reset_write(false);
    if (board.ieee) {
        cbm_drive_config(0, settings & DEVICE_8 ? CBM_IEEE : CBM_NO_DRIVE, 8);
        cbm_drive_config(1, CBM_NO_DRIVE, 9);
    } else {
        cbm_drive_config(0, settings & DEVICE_8 ? CBM_SERIAL : CBM_NO_DRIVE, 8);
        cbm_drive_config(1, settings & DEVICE_9 ? CBM_SERIAL : CBM_NO_DRIVE, 9);
    }

    // The board is meant to keep its port latches and its lines over a reset until the firmware writes them again.
    // Here the reset lets go of them, as the VIAs' reset turns their ports to inputs: no column is selected and the
    // serial lines are released; and the interrupt levels last given are forgotten with the processor's line, which
    // the reset releases, so that the next interrupt is not swallowed.
    board.latch_a = board.latch_b = 0xFF;
    board.clock_released = board.data_released = true;
    board.via_irq = {};
    board.irq = false;
    if (board.drive) vc1541_reset();
    via_reset();
    via_set_input_ca1(VIA_0, restore_up());
    via_set_input_cb1(VIA_1, true); // the serial bus's service request, which no drive pulls
}

void vc20_frame_interrupt() {
    via_set_input_ca1(VIA_0, restore_up());
    vic20_sample_keyboard();
    const u16 settings = readinputport(SETTINGS_PORT), keys = readinputport(TAPE_KEYS_PORT);
    cbm_tape_config(settings & TAPE_ON, settings & TAPE_SOUND);
    cbm_tape_buttons(!(keys & TAPE_PLAY), !(keys & TAPE_RECORD), !(keys & TAPE_STOP));
    set_led_status(1, !(readinputport(SHIFT_LOCK_PORT) & SHIFT_LOCK)); // the host's Caps Lock
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x8FFF, HANDLER_RAM},
    {0x9000, 0x900F, vic6560_port_r},
    {0x9010, 0x910F, HANDLER_NOP},
    {0x9110, 0x911F, via_0_r},
    {0x9120, 0x912F, via_1_r},
    {0x9130, 0x93FF, HANDLER_NOP},
    {0x9400, 0x97FF, HANDLER_RAM},
    {0x9800, 0x9FFF, HANDLER_NOP},
    {0xA000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x0400, 0x0FFF, HANDLER_BANK1},
    {0x1000, 0x1FFF, HANDLER_RAM},
    {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x8FFF, HANDLER_NOP},
    {0x9000, 0x900F, vic6560_port_w},
    {0x9010, 0x910F, HANDLER_NOP},
    {0x9110, 0x911F, via_0_w},
    {0x9120, 0x912F, via_1_w},
    {0x9130, 0x93FF, HANDLER_NOP},
    {0x9400, 0x97FF, vc20_write_9400},
    {0x9800, 0x9FFF, HANDLER_NOP},
    {0xA000, 0xBFFF, HANDLER_BANK5},
    {0xC000, 0xFFFF, HANDLER_NOP},
};

constexpr ReadRange8 ieee_read_map[] = {
    {0x0000, 0x8FFF, HANDLER_RAM},
    {0x9000, 0x900F, vic6560_port_r},
    {0x9010, 0x910F, HANDLER_NOP},
    {0x9110, 0x911F, via_0_r},
    {0x9120, 0x912F, via_1_r},
    {0x9400, 0x97FF, HANDLER_RAM},
    {0x9800, 0x980F, via_4_r},
    {0x9810, 0x981F, via_5_r},
    {0xA000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 ieee_write_map[] = {
    {0x0000, 0x03FF, HANDLER_RAM},
    {0x0400, 0x0FFF, HANDLER_BANK1},
    {0x1000, 0x1FFF, HANDLER_RAM},
    {0x2000, 0x3FFF, HANDLER_BANK2},
    {0x4000, 0x5FFF, HANDLER_BANK3},
    {0x6000, 0x7FFF, HANDLER_BANK4},
    {0x8000, 0x8FFF, HANDLER_NOP},
    {0x9000, 0x900F, vic6560_port_w},
    {0x9010, 0x910F, HANDLER_NOP},
    {0x9110, 0x911F, via_0_w},
    {0x9120, 0x912F, via_1_w},
    {0x9400, 0x97FF, vc20_write_9400},
    {0x9800, 0x980F, via_4_w},
    {0x9810, 0x981F, via_5_w},
    {0xA000, 0xBFFF, HANDLER_BANK5},
    {0xC000, 0xFFFF, HANDLER_NOP},
};
// clang-format on

constinit const std::span<const ReadRange8> vic20_readmem = read_map, ieee_readmem = ieee_read_map;
constinit const std::span<const WriteRange8> vic20_writemem = write_map, ieee_writemem = ieee_write_map;

} // namespace vic20

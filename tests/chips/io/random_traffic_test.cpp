// Random register traffic to every peripheral chip: none may crash, hang or write to a protected disk.
#include "chips/disk/ide.h"
#include "chips/disk/pc_fdc.h"
#include "chips/disk/wd179x.h"
#include "chips/io/acia6551.h"
#include "chips/io/at_keyboard.h"
#include "chips/io/dma8237.h"
#include "chips/io/eeprom.h"
#include "chips/io/mb87078.h"
#include "chips/io/mc146818.h"
#include "chips/io/msm8251.h"
#include "chips/io/pia6821.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/io/ppi8255.h"
#include "chips/io/riot6532.h"
#include "chips/io/tc8521.h"
#include "chips/io/ticket_dispenser.h"
#include "chips/io/tlc34076.h"
#include "chips/io/tmp68301.h"
#include "chips/io/uart8250.h"
#include "chips/io/via6522.h"
#include "chips/io/z80ctc.h"
#include "chips/io/z80pio.h"
#include "core/hooks.h"
#include "core/regions.h"
#include "files/file.h"
#include "media/formats/dsk.h"
#include "support/disk_image.h"
#include "support/media_bench.h"
#include "support/screen_machine.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Feeds each chip in two tables a long stream of pseudo-random register reads, writes, input
// changes and elapsed time. A table entry holds what differs between chips, and exercise() runs
// any entry against a machine that must already exist, because the start functions set up devices
// inside it. The chips in OTHER_CHIPS pass by reaching the end of their traffic. The disk
// controllers run once for each state of the disk, and the image file is compared before and
// after.
struct Chip {
    const char* name;
    void (*start)();
    Offset registers;
    ReadHandler8 read;
    WriteHandler8 write;
    WriteHandler8 pins = [](Offset, u8) {}; ///< the inputs, and whatever else moves it on
    // Seconds of machine time per waiting step. About 2500 of the 20000 steps wait, so 50e-6 adds
    // up to some 0.125 s, while the 0.3 of the clock chips gives about 750 s, enough for their
    // minutes to move.
    double pace = 50e-6;
};

void ignore_line(bool) {}

// Chance alone would hardly ever name a sector and move all of it, so the disk controllers get some help.

void wd179x_pins(Offset offset, u8 data) {
    // Drive 0 is chosen except when data is 255, about one call in 512, so most commands meet the
    // one floppy drive that the test configures.
    wd179x_set_drive(data == 0xFF);
    wd179x_set_side(data >> 1);
    wd179x_set_density(data);
    if (offset == 0) {
        wd179x_reset();
        wd179x_w(2, 1);
        // The low bit of data picks the command here, and in a later call it picks whether
        // register 3 is fed or drained. The two are drawn separately, so a command and a transfer
        // in the matching direction pair up only by chance.
        wd179x_w(0, data & 1 ? 0xA0 : 0x80);
        return;
    }
    const int length = offset == 1 ? 7000 : 300;
    for (int count = 0; count < length; ++count) data & 1 ? wd179x_w(3, count) : void(wd179x_r(3));
}

void fdc_pins(Offset offset, u8 data) {
    const u8 side = offset & 1, sector = 1 + offset / 2;
    // Data 0 sets the terminal count state and also makes the transfer loop below run zero times;
    // other values clear it and move up to 1020 bytes.
    pc_fdc_set_tc_state(data == 0);
    // Random writes reach register 2 as well, so a fixed value is put back before each command.
    pc_fdc_w(2, 0x1C);
    if (data & 0x80) pc_fdc_w(4, 0x80);
    // The first byte is the raw random command; the rest name a place on the disk. Offset 5, for
    // example, gives side 1 and sector 1 + 5 / 2 = 3.
    for (const u8 byte : std::array<u8, 9>{data, u8(side << 2), 0, side, sector, 1, 3, 0, 0}) pc_fdc_w(5, byte);
    // The status is polled before every byte, so the loop follows the controller if it changes
    // direction halfway.
    for (int count = 0; count < 4 * data; ++count) pc_fdc_r(4) & 0x40 ? void(pc_fdc_dack_r()) : pc_fdc_dack_w(count);
}

// The offset selects the action: 0 issues a command, 1 writes a bus master register, 2 now and
// then writes the control register, 6 and 7 move data, and 3 to 5 do nothing.
void ide_pins(Offset offset, u8 data) {
    constexpr u8 COMMANDS[] = {0x20, 0x30, 0x91, 0xC4, 0xC5, 0xC6, 0xC8, 0xCA, 0xEC, 0xF2};
    if (offset == 0) {
        // Register 3 gets 1 and registers 4 to 6 get 0, which names the first sector of the disk.
        // The sector count in register 2 is left to the random writes.
        for (const Offset place : {3, 4, 5, 6}) ide_bus_0_w(false, place, place == 3);
        // Half of all data values are below 4, so the first four commands come up far more often
        // than the others.
        ide_bus_0_w(false, 7, COMMANDS[data % std::size(COMMANDS)]);
    }
    // Data 0x81 writes 0x818181 at offset 1; values below 0x80 go to offset 0.
    if (offset == 1) ide_bus_master32_0_w(data >> 7, data * 0x010101, 0);
    if (offset == 2 && data == 4) ide_bus_0_w(true, 6, data);
    for (int count = 0; offset > 5 && count < data; ++count) {
        // Only the first access of a burst carries the partial mask; the following ones pass 0, so
        // both kinds reach the data port.
        const u32 mask = count ? 0 : 0xFFFFFF00;
        offset & 1 ? ide_controller32_0_w(0x7C, count, mask) : void(ide_controller32_0_r(0x7C, mask));
    }
}

// clang-format off
const Chip DISK_CHIPS[] = {
    {"WD179x", [] { wd179x_init(WD_TYPE_179X); }, 4, wd179x_r, wd179x_w, wd179x_pins},
    {"NEC 765", [] { pc_fdc_init({}); }, 8, pc_fdc_r, pc_fdc_w, fdc_pins},
    {"SMC 37C78", [] { pc_fdc_init({}); nec765_init({}, SMC37C78); }, 8, pc_fdc_r, pc_fdc_w, fdc_pins},
    {"IDE", [] { ide_controller_init_custom(0, {ignore_line}, dorv_hd_get_chd_file(harddisk_slot())); }, 8,
     [](Offset o) -> u8 { return ide_bus_0_r(false, o); }, [](Offset o, u8 d) { ide_bus_0_w(false, o, d); }, ide_pins},
};

// The 8255 and 8253 are given five offsets, one more than their four registers. The 6551 and 8251
// are linked to themselves, so what they send comes back as input. The TMP68301 keeps its
// registers in the last 0x400 bytes of REGION_CPU1, so add_idle_cpu must have run before its start
// function.
const Chip OTHER_CHIPS[] = {
    {"6821", [] { pia_config(0, PIA_STANDARD_ORDERING, {.irq_a_func = ignore_line}); }, 4, pia_0_r, pia_0_w,
     [](Offset o, u8 d) { (o & 1 ? pia_set_input_ca1 : pia_set_input_cb2)(0, d & 1); }},
    {"6522", [] { via_config(0, {}); via_reset(); }, 16, via_0_r, via_0_w,
     [](Offset o, u8 d) { (o & 1 ? via_set_input_ca1 : via_set_input_cb2)(0, d & 1); }},
    {"6532", [] { riot_init(0, {}); }, 32, riot_0_r, riot_0_w},
    {"6532 by cycles", [] { r6532_init(0, {}); }, 32, r6532_0_r, r6532_0_w},
    {"8255", [] { ppi8255_init(Ppi8255Interface{}); }, 5, ppi8255_0_r, ppi8255_0_w,
     [](Offset o, u8 d) { (o & 1 ? ppi8255_set_input_acka : ppi8255_set_input_stba)(0, d & 1); }},
    {"CTC", [] { z80ctc_init({.baseclock = 4'000'000, .zc0 = z80ctc_0_trg1_w}); }, 4, z80ctc_0_r, z80ctc_0_w,
     [](Offset o, u8 d) { z80ctc_trg_w(0, o, d & 1); d & 2 ? z80ctc_reti(0) : void(z80ctc_interrupt(0)); }},
    {"PIO", [] { z80pio_init({}); }, 4, z80pio_0_r, z80pio_0_w,
     [](Offset o, u8 d) { z80pio_p_w(0, o & 1, d); d & 2 ? z80pio_reti(0) : void(z80pio_interrupt(0)); }},
    {"8250", [] { uart8250_init(0, {}); }, 8, uart8250_0_r, uart8250_0_w,
     [](Offset o, u8 d) { (o & 1 ? uart8250_receive : uart8250_handshake_in)(0, d); }},
    {"6551", [] { acia_6551_init(); serial_connection_link(acia_6551_connection(), acia_6551_connection()); }, 4,
     acia_6551_r, acia_6551_w},
    {"8251", [] { msm8251_init(); serial_connection_link(msm8251_connection(), msm8251_connection()); }, 2,
     msm8251_data_r, [](Offset o, u8 d) { (o ? msm8251_control_w : msm8251_data_w)(0, d); },
     [](Offset, u8) { msm8251_transmit_clock(); msm8251_receive_clock(); }},
    {"EEPROM", [] { EEPROM_init(eeprom_interface_93C46); }, 1, [](Offset) -> u8 { return EEPROM_read_bit(); },
     [](Offset, u8 d) { EEPROM_write_bit(d & 1); EEPROM_set_clock_line(PULSE_LINE); },
     [](Offset, u8 d) { EEPROM_set_cs_line(line_state(d > 200)); }},
    {"TC8521", [] { tc8521_init(); }, 16, tc8521_r, tc8521_w, [](Offset, u8) {}, 0.3},
    {"MC146818", [] { mc146818_init(MC146818_STANDARD); }, 2, mc146818_port_r, mc146818_port_w, [](Offset, u8) {}, 0.3},
    {"8253", [] { pit8253_config(0, {{{1e6, [](int) {}}, {1e6}, {}}}); }, 5, pit8253_0_r, pit8253_0_w, pit8253_0_gate_w},
    {"8259", pic8259_init, 2, pic8259_0_r, pic8259_0_w,
     [](Offset o, u8 d) { o ? pic8259_0_issue_irq(d) : void(pic8259_acknowledge(0)); }},
    {"8237", [] { dma8237_config(dma8237[0], 24); }, 16, dma8237_0_r, dma8237_0_w,
     [](Offset o, u8 d) { at_page_w(o, d); dma8237_read(dma8237[0], d, dma8237_write(dma8237[0], o)); }},
    {"keyboard", [] { at_keyboard_init(AT_KEYBOARD_TYPE_AT); }, 1, [](Offset) { return at_keyboard_read().value_or(0); },
     [](Offset, u8 d) { at_keyboard_write(d); }},
    {"TMP68301", [] { tmp68301_regs = memory_region(REGION_CPU1).last(0x400); machine_init_tmp68301(); }, 0x130,
     constant_r<0>, [](Offset o, u8 d) { tmp68301_regs_w(o, d * 0x41, 0); },
     [](Offset, u8 d) { tmp68301_external_interrupt(d % 3); }},
    {"TLC34076", [] { tlc34076_reset(6); }, 16, tlc34076_r, tlc34076_w},
    {"tickets", [] { ticket_dispenser_init(1, true, true); }, 1, ticket_dispenser_0_r, ticket_dispenser_0_w},
    {"MB87078", [] { MB87078_start(0, {}); }, 2, constant_r<0>, [](Offset o, u8 d) { MB87078_data_w(0, d, o); }},
};
// clang-format on

/// The CPU is only there for its memory and its lines.
void add_idle_cpu(MachineDescription& machine) {
    static constexpr ReadRange<u8> read_map[] = {{0, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange<u8> write_map[] = {{0, 0xFFFF, HANDLER_RAM}};
    // At 1000 clocks a second, a 50 microsecond wait is a twentieth of a clock, so the CPU adds
    // next to no work.
    machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 1000, .read_map = read_map, .write_map = write_map});
    new_memory_region(REGION_CPU1, 64_KiB);
}

void exercise(const Chip& chip, BenchMachine& machine) {
    // The fixed seed is set anew for each chip, so a failure comes back on the next run and
    // doesn't depend on which chips ran earlier.
    std::minstd_rand random(7);
    chip.start();
    for (int step = 0; step < 20000; ++step) {
        const Offset offset = random() % chip.registers;
        // Half the values are 0 to 3 and half span the whole byte, so low bits and small counts
        // come up often.
        const u8 data = random() % (random() % 2 ? 4 : 256);
        // On average one step in eight waits, one moves the pins, two read and four write. Reads
        // drop their result and matter for their side effects.
        switch (random() % 8) {
        case 0: machine.run_for(chip.pace); break;
        case 1: chip.pins(offset, data); break;
        case 2:
        case 3: chip.read(offset); break;
        default: chip.write(offset, data); break;
        }
    }
}

TEST(RandomTraffic, LeavesEveryChipStanding) {
    for (const Chip& chip : OTHER_CHIPS) {
        SCOPED_TRACE(chip.name);
        ScreenMachine machine(16, add_idle_cpu);
        // Cleared after the machine is built but before the chip starts, so anything start() hooks
        // in stays.
        run_hooks = {};
        exercise(chip, machine);
    }
}

TEST(RandomTraffic, ChangesOnlyDisksThatMayBeWritten) {
    enum Disk { ABSENT, PROTECTED, WRITABLE };
    for (const Chip& chip : DISK_CHIPS) {
        for (const Disk disk : {ABSENT, PROTECTED, WRITABLE}) {
            SCOPED_TRACE(testing::Message() << chip.name << ", disk " << disk);
            MediaBench bench(
                [](DeviceConfigBlock& config) {
                    config.add(dsk_floppy_specify(1));
                    config.add(dorv_hd_specify(1));
                },
                add_idle_cpu);
            // The pins function tells the two kinds of drive apart; a further hard disk entry with
            // another pins function would be taken for a floppy controller.
            const bool floppy = chip.pins != ide_pins;
            ImageSlot& slot = floppy ? floppy_slot() : harddisk_slot();
            if (disk != ABSENT && floppy) {
                ASSERT_TRUE(bench.mount(slot, "disk.dsk", sample_dsk_disk(true)));
                // The file could be written: only the controller heeds the tab.
                floppy_status(slot, disk == PROTECTED ? FLOPPY_WRITE_PROTECTED : 0);
            } else if (disk == PROTECTED) {
                // Only the hard disk gets here, as the branch above takes every mounted floppy.
                // Its protected case is a raw image, its writable one a CHD.
                write_disk_image("disk.hd", std::vector<u8>(8192, 0x55));
            } else if (disk == WRITABLE) {
                use_plain_disk_names();
                chd_create("disk.hd", 8192, 4096, ChdCompression::ZLIB);
                // The geometry has to match the size given to chd_create: 2 * 2 * 4 * 512 = 8192
                // bytes.
                chd_set_metadata(*chd_open("disk.hd", true), CHD_TAG_GEOMETRY, 0,
                                 as_bytes("CYLS:2,HEADS:2,SECS:4,BPS:512"));
            }
            ASSERT_TRUE(floppy || disk == ABSENT || image_load(slot, "./disk.hd"));

            const auto contents = [&] { return disk == ABSENT ? std::vector<u8>() : kalp_fread_all(*image_fp(slot)); };
            const auto before = contents();
            exercise(chip, bench.machine);
            // This checks both ways: a protected image must stay the same, and a writable one must
            // differ, so traffic that never completes a write fails too. With no disk both sides
            // are empty.
            EXPECT_EQ(contents() != before, disk == WRITABLE);
        }
    }
}

} // namespace

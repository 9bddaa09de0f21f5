// The disk controllers, driven through their registers on real images.
#include "chips/disk/disk2.h"
#include "chips/disk/i8271.h"
#include "chips/disk/ide.h"
#include "chips/disk/iwm.h"
#include "chips/disk/pc_fdc.h"
#include "chips/disk/smc92x4.h"
#include "chips/disk/wd179x.h"
#include "chips/io/dma8237.h"
#include "core/regions.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/basicdsk_device.h"
#include "media/formats/dsk.h"
#include "support/bench_machine.h"
#include "support/disk_image.h"
#include "support/file_size_limit.h"
#include "support/media_bench.h"

#include <gmock/gmock.h>

#include <filesystem>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<u8>;

// The chips' callbacks in these tests capture nothing, so the line levels they report live here.
// They outlast a test; a start or test that depends on their first level clears them itself.
bool irq, drq;

// Two tracks, two sides, three sectors of 256 bytes, numbered from 1. The image has no headers:
// track 1, side 1, sector 2 lies at ((1 * 2 + 1) * 3 + 1) * 256, the eleventh block of the file.
void raw_drive(DeviceConfigBlock& config) {
    config.add(basicdsk_floppy_specify(1, "dsk", basicdsk_loader<RawDiskGeometry{2, 2, 3, 256, 1}>));
}
// This format keeps an id and status bytes for each sector, so a test can patch in a deleted or
// oversized one, which the raw image has no place for.
void dsk_drive(DeviceConfigBlock& config) { config.add(dsk_floppy_specify(1)); }

// The whole file is compared rather than the one sector, so that a write that lands elsewhere
// shows too.
Bytes file_in(ImageSlot& slot) { return kalp_fread_all(*image_fp(slot)); }

/// Writes at or beyond this place of a file fail while it stands, as they do on a full disk. Every sample disk's
/// second track lies beyond it.
class FullDisk : public FileSizeLimit {
public:
    // Side 0 of the raw disk's first track ends at 3 * 256 = 768 and its second track begins at 2
    // * 3 * 256 = 1536. A limit of 1024 therefore lets a write to the former through and stops one
    // to the latter.
    FullDisk() : FileSizeLimit(1024) {}
};

/// The place of a sector's entry in the first track of the sample dsk file: C, H, R, N, ST1, ST2.
constexpr int dsk_entry(int sector) { return 0x118 + 8 * (sector - 1); }

void start_wd179x() {
    irq = drq = false;
    wd179x_init(WD_TYPE_179X, [](Wd179xEvent event) {
        (event <= WD179X_IRQ_SET ? irq : drq) = event == WD179X_IRQ_SET || event == WD179X_DRQ_SET;
    });
}

/// Serves data requests until the interrupt, writing from `out` if there is any, reading into `in` if not. Returns the
/// status.
u8 wd179x_command(BenchMachine& machine, u8 code, Bytes& in, const Bytes& out = {}) {
    in.clear();
    wd179x_w(0, code);
    // A step of 16 microseconds is half the 32 that a byte takes, so no request is passed over.
    // The limit of 40000 steps is 0.64 s, enough for a track of 6144 bytes, which takes about 0.2
    // s. Were irq still up from an earlier command, the loop would not run and no data would be
    // served.
    for (std::size_t sent = 0, waited = 0; !irq && waited < 40000; ++waited) {
        if (drq && out.empty()) in.push_back(wd179x_r(3));
        // drq is looked at afresh, since the callback may have dropped it during the read above.
        // When `out` is used up the chip gets 0x4E, which fills the rest of a track in Write
        // Track.
        if (drq) wd179x_w(3, sent < out.size() ? out[sent++] : 0x4E);
        machine.run_for(16e-6);
    }
    EXPECT_TRUE(irq);
    return wd179x_r(0);
}

// The bench is optional because each test picks its own drive type, and the device must be known
// when the machine is built.
struct Wd179x : testing::Test {
    void start(const Bytes& disk, MediaBench::Constructor device = raw_drive) {
        bench.emplace(device);
        ASSERT_TRUE(bench->mount(floppy_slot(), "disk.dsk", disk));
        start_wd179x();
    }

    // `in` holds the bytes of the latest command only.
    u8 command(u8 code, const Bytes& out = {}) { return wd179x_command(bench->machine, code, in, out); }

    std::optional<MediaBench> bench;
    Bytes in;
};

TEST_F(Wd179x, SeeksReadsAndWrites) {
    start(sample_raw_disk());
    // 0x15 keeps the busy, track 0 and seek error bits. 0x04 thus means that the restore has ended
    // on track 0 and its verify found the track; after the seek to track 1 below, that bit must be
    // gone too.
    EXPECT_EQ(command(0x0C) & 0x15, 0x04);
    // Seek takes its target from the data register, not from the track register.
    wd179x_w(3, 1);
    EXPECT_EQ(command(0x1C) & 0x15, 0);
    wd179x_set_side(1);
    wd179x_w(2, 2);
    // Emulated time is measured to show that the data come at the disk's pace: 256 bytes at 32
    // microseconds are 8.192 ms.
    const double began = timer_get_time();
    EXPECT_EQ(command(0x80) & 0x7F, 0);
    EXPECT_EQ(in, sample_sector(1, 1, 2));
    EXPECT_GT(timer_get_time() - began, 256 * 32e-6);

    EXPECT_EQ(command(0xA0, Bytes(256, 0x99)) & 0x7F, 0);
    Bytes expected = sample_raw_disk();
    std::fill_n(expected.begin() + 10 * 256, 256, 0x99);
    EXPECT_EQ(file_in(floppy_slot()), expected);

    // The track has sectors 1 to 3, so 4 is answered with record not found, bit 4. For the step
    // below, the same bit means a seek error.
    wd179x_w(2, 4);
    EXPECT_EQ(command(0x80) & 0x7F, 0x10);
    EXPECT_EQ(command(0x5C) & 0x10, 0x10) << "there is no track 2 to verify";
}

TEST_F(Wd179x, ReadsAddressesAndTracks) {
    start(sample_raw_disk());
    // Read Address hands over the next id on the track: track, side, sector, size code and two CRC
    // bytes.
    command(0xC0);
    EXPECT_THAT(in, ElementsAre(0, 0, 1, 1, 0xFA, 0x0C)); // the well-known CRC of this id
    command(0x00);
    wd179x_r(0);
    EXPECT_EQ(command(0xE0) & 0x1F, 0);
    // The raw track comes with its gaps, marks and ids, hence far more than the 3 * 256 bytes of
    // sector data.
    EXPECT_EQ(in.size(), 6144u);
}

TEST_F(Wd179x, WriteTrackFormatsOrReportsAFault) {
    start(sample_raw_disk());
    // A track of one sector as the chip wants it written: 0xF5 before each address mark and 0xF7
    // where the chip puts the CRC. 0xFE starts the id (track 0, side 0, the sector, size code 1)
    // and 0xFB the data.
    const auto track_with = [](u8 sector) {
        Bytes track = {0x4E, 0, 0xF5, 0xFE, 0, 0, sector, 1, 0xF7, 0x4E, 0, 0xF5, 0xFB};
        track.insert(track.end(), 256, 0xE5);
        return track;
    };
    EXPECT_EQ(command(0xF0, track_with(2)) & 0x7F, 0);
    // The raw image has no place for a sector 9, so the chip reports a write fault, 0x20, and the
    // file keeps what the first format left: sector 2 filled with 0xE5, the rest as it was.
    EXPECT_EQ(command(0xF0, track_with(9)) & 0x7F, 0x20);
    Bytes expected = sample_raw_disk();
    std::fill_n(expected.begin() + 256, 256, 0xE5);
    EXPECT_EQ(file_in(floppy_slot()), expected);
}

TEST_F(Wd179x, OnlyAWriteCommandOnAWritableDiskWrites) {
    start(sample_raw_disk());
    wd179x_w(2, 1);
    // The read is started by hand, since the helper would serve its requests. 300 writes to the
    // data register are more than a sector's 256, and none may reach the disk while a read is in
    // progress.
    wd179x_w(0, 0x80);
    bench->machine.run_for(100e-6);
    for (int count = 0; count < 300; ++count) wd179x_w(3, 0xFF);

    wd179x_w(0, 0xA0);
    // Force Interrupt without any condition bit ends the write silently. The 10 ms that follow are
    // longer than the 8.2 ms of a sector, so a write still running would show a request or an
    // interrupt.
    wd179x_w(0, 0xD0);
    bench->machine.run_for(0.01);
    EXPECT_FALSE(irq || drq);

    floppy_status(floppy_slot(), FLOPPY_WRITE_PROTECTED);
    // The 256 zeros matter only by being there: with an empty `out` the helper would read instead
    // of write.
    EXPECT_EQ(command(0xA0, Bytes(256)) & 0x7F, 0x40);
    EXPECT_EQ(file_in(floppy_slot()), sample_raw_disk());
}

TEST_F(Wd179x, AWriteThatDoesNotReachTheFileIsAWriteFault) {
    start(sample_raw_disk());
    command(0x0C);
    wd179x_w(3, 1);
    command(0x1C);
    wd179x_w(2, 2);
    {
        // The block ends the limit before the file is compared and the write is tried again. The
        // track and sector registers still stand then, so the same command goes to the same
        // sector.
        const FullDisk full;
        EXPECT_EQ(command(0xA0, Bytes(256, 0x99)) & 0x7F, 0x20);
    }
    EXPECT_EQ(file_in(floppy_slot()), sample_raw_disk());
    EXPECT_THAT(bench->messages(), HasSubstr("could not be written: it would be longer than this process may write"));
    EXPECT_EQ(command(0xA0, Bytes(256, 0x99)) & 0x7F, 0) << "the fault was the file's, and is gone with it";
}

TEST_F(Wd179x, ReportsDeletedAndOversizedSectors) {
    Bytes disk = sample_dsk_disk(true);
    // ST2 bit 0x40, the control mark, makes sector 1 a deleted one; the chip reports that after a
    // read in bit 5, which is the write fault after a write.
    disk[dsk_entry(1) + 5] = 0x40;
    // Size code 6 means 128 << 6 = 8192 bytes, far more than the track's data. The chip then
    // answers as if the sector were not there.
    disk[dsk_entry(2) + 3] = 6;
    start(disk, dsk_drive);
    wd179x_w(2, 1);
    EXPECT_EQ(command(0x80) & 0x7F, 0x20);
    wd179x_w(2, 2);
    EXPECT_EQ(command(0x80) & 0x7F, 0x10);
}

void start_nec765(bool dma) {
    floppy_drive_set_ready_state(floppy_slot(), true, false);
    nec765_init({.interrupt = [](bool level) { irq = level; }, .dma_drq = [](bool level, bool) { drq = level; }});
    // The Specify command. The high nibble 0xD sets a step time of 16 - 13 = 3 ms, on which the
    // seek test's timing rests; the last byte's low bit turns DMA off. The int() gives the braced
    // list a single type.
    for (const u8 byte : {0x03, 0xD0, int(!dma)}) nec765_data_w(0, u8(byte));
}

/// The bytes that the chip offers while its status is this.
Bytes nec765_take(BenchMachine& machine, u8 status) {
    Bytes bytes;
    for (;;) {
        machine.run_for(100e-6);
        // The low nibble, with the drives' busy bits, is left out. 0xF0 is a data byte to fetch
        // while a command executes without DMA, 0xD0 a result byte; the first other status ends
        // the take, so it is empty if the phase has not been reached or is over.
        if ((nec765_status_r(0) & 0xF0) != status) return bytes;
        bytes.push_back(nec765_data_r(0));
    }
}

struct Nec765 : testing::Test {
    void start(const Bytes& disk, bool dma) {
        ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", disk));
        start_nec765(dma);
    }

    void send(const Bytes& bytes) {
        for (const u8 byte : bytes) nec765_data_w(0, byte);
    }

    Bytes take(u8 status) { return nec765_take(bench.machine, status); }
    Bytes data() { return take(0xF0); }
    // Without a command this only collects the result of one sent before; with one, it fits
    // commands that need no data served.
    Bytes result(const Bytes& command = {}) {
        send(command);
        return take(0xD0);
    }

    MediaBench bench{dsk_drive};
};

TEST_F(Nec765, KeepsItsReadyInputOverAStart) {
    const Nec765Interface wiring = {.interrupt = [](bool level) { irq = level; }};
    nec765_init(wiring);
    nec765_set_ready_state(true);
    // Cleared so that only the second start can raise it. That start is told nothing about the
    // ready line, so the interrupt, with code 0xC0 for a changed ready state, shows that the input
    // was remembered.
    irq = false;
    nec765_init(wiring);
    EXPECT_TRUE(irq);
    EXPECT_EQ(result({0x08}), (Bytes{0xC8, 0}));
}

TEST_F(Nec765, SeeksAndReadsByPolling) {
    start(sample_dsk_disk(false), false);
    send({0x07, 0});
    bench.machine.run_for(0.01);
    EXPECT_THAT(result({0x08}), ElementsAre(0x20, 0));
    // The first Sense Interrupt used up the seek's interrupt; with none pending the chip treats
    // the command as invalid and answers with 0x80 alone.
    EXPECT_THAT(result({0x08}), ElementsAre(0x80));
    // ST3 with the bits for ready, track 0 and two sides: 0x20 + 0x10 + 0x08.
    EXPECT_THAT(result({0x04, 0}), ElementsAre(0x38));

    send({0x0F, 0, 1});
    // One step takes 3 ms: nothing may be reported after 2.9 ms, and the seek must be over after
    // 3.1.
    bench.machine.run_for(0.0029);
    EXPECT_FALSE(irq);
    bench.machine.run_for(0.0002);
    EXPECT_THAT(result({0x08}), ElementsAre(0x20, 1));

    send({0xC6, 0, 1, 0, 3, 1, 3, 0x2A, 0xFF}); // from the last sector of side 0 over all of side 1
    const Bytes read = data();
    // Sector 3 of side 0, then, as the command's top bit asks for both sides, sectors 1 to 3 of
    // side 1.
    ASSERT_EQ(read.size(), 4 * 256u);
    EXPECT_EQ(read.front(), sample_sector(1, 0, 3)[0]);
    EXPECT_EQ(read.back(), sample_sector(1, 1, 3)[0]);
    EXPECT_TRUE(irq);
    EXPECT_THAT(result(), ElementsAre(0x04, 0, 0, 1, 1, 3, 1));
    EXPECT_FALSE(irq);

    // The head is on track 1 and the command names cylinder 7, so nothing is found: ST1 says no
    // data, ST2 wrong cylinder.
    EXPECT_THAT(result({0x46, 0, 7, 0, 1, 1, 3, 0x2A, 0xFF}), ElementsAre(0x40, 0x04, 0x10, 7, 0, 1, 1));
}

TEST_F(Nec765, ATerminalCountAfterASectorLeavesTheNextAlone) {
    start(sample_dsk_disk(false), true);
    send({0x45, 0, 0, 0, 1, 1, 3, 0x2A, 0xFF});
    // No time passes in this loop, so it counts on the chip to renew drq within each acknowledge.
    // The terminal count comes after exactly one sector, although the command would go on to
    // sector 3.
    for (int count = 0; count < 256 && drq; ++count) nec765_dack_w(0, 0x77);
    nec765_set_tc_state(true);
    nec765_set_tc_state(false);
    // The result names sector 2, the one that would have come next. The read below shows that it
    // was not begun.
    EXPECT_THAT(result(), ElementsAre(0, 0, 0, 0, 0, 2, 1));

    send({0x46, 0, 0, 0, 1, 1, 2, 0x2A, 0xFF});
    Bytes read;
    while (drq) read.push_back(nec765_dack_r(0));
    Bytes expected = sample_sector(0, 0, 2);
    expected.insert(expected.begin(), 256, 0x77);
    EXPECT_EQ(read, expected);
}

TEST_F(Nec765, EndsAbnormallyOnWhatItCannotDo) {
    Bytes disk = sample_dsk_disk(true);
    disk[dsk_entry(1) + 5] = 0x40;
    // Size code 9 means 128 << 9 = 65536 bytes, which no track here can give; the read fails
    // without handing anything over.
    disk[dsk_entry(2) + 3] = 9;
    start(disk, false);
    send({0x46, 0, 0, 0, 1, 1, 1, 0x2A, 0xFF});
    EXPECT_EQ(data().size(), 256u);
    EXPECT_THAT(result(), ElementsAre(0x40, 0, 0x40, 0, 0, 1, 1)) << "a deleted last sector";
    EXPECT_THAT(result({0x46, 0, 0, 0, 2, 9, 2, 0x2A, 0xFF}), ElementsAre(0x40, 0x04, 0, 0, 0, 2, 9));

    floppy_status(floppy_slot(), FLOPPY_WRITE_PROTECTED);
    EXPECT_THAT(result({0x45, 0, 0, 0, 3, 1, 3, 0x2A, 0xFF}), ElementsAre(0x40, 0x02, 0, 0, 0, 3, 1));
    EXPECT_EQ(file_in(floppy_slot()), disk);

    // The drive is moved by a distance, behind the chip's back, to a place for which the image has
    // no track. Read ID then finds neither an address mark nor data: 0x01 + 0x04 in ST1.
    floppy_drive_seek(floppy_slot(), 20);
    EXPECT_THAT(result({0x4A, 0}), ElementsAre(0x40, 0x05, 0, 0, 0, 0, 0)) << "an empty track";
}

TEST_F(Nec765, AWriteThatDoesNotReachTheFileEndsWithAnEquipmentCheck) {
    start(sample_dsk_disk(false), true);
    // Recalibrate, then a seek to track 1. Each ends with an interrupt that Sense Interrupt must
    // collect before the next command.
    for (const Bytes& head_movement : {Bytes{0x07, 0}, Bytes{0x0F, 0, 1}}) {
        send(head_movement);
        bench.machine.run_for(0.01);
        result({0x08});
    }
    {
        const FullDisk full;
        send({0x45, 0, 1, 0, 1, 1, 3, 0x2A, 0xFF});
        // The count allows for all three sectors; the chip withdraws drq when the first one cannot
        // be stored. 0x50 is abnormal termination, 0x40, with equipment check, 0x10.
        for (int count = 0; count < 3 * 256 && drq; ++count) nec765_dack_w(0, 0x77);
        EXPECT_THAT(result(), ElementsAre(0x50, 0, 0, 1, 0, 1, 1)) << "it stops at the first sector";
    }
    EXPECT_EQ(file_in(floppy_slot()), sample_dsk_disk(false));
}

TEST_F(Nec765, FormatsWhatTheImageHoldsAndReadsTheTrackFromItsIndex) {
    start(sample_dsk_disk(false), true);
    // Format Track takes the size code, the number of sectors, the gap and the fill byte, then an
    // id of four bytes for each sector by DMA. The result's sector is the last one given.
    const auto format = [&](const Bytes& sectors) {
        send({0x4D, 0, 1, u8(sectors.size()), 0x52, 0xE5});
        for (const u8 sector : sectors)
            for (const u8 byte : Bytes{0, 0, sector, 1}) nec765_dack_w(0, byte);
        return result();
    };
    EXPECT_THAT(format({3, 1}), ElementsAre(0, 0, 0, 0, 0, 1, 1));
    EXPECT_THAT(format({9}), ElementsAre(0x50, 0, 0, 0, 0, 9, 1));

    // Without this, Read Track could begin at sector 1 merely because the disk happened to stand
    // there.
    result({0x4A, 0}); // turns the disk past a sector
    send({0x42, 0, 0, 0, 1, 1, 3, 0x2A, 0xFF});
    Bytes read;
    while (drq) read.push_back(nec765_dack_r(0));
    // Sectors 1 and 3 were formatted and hold 0xE5. Sector 2 was in neither list and keeps its
    // sample data; the three come in the order of the track.
    Bytes expected(3 * 256, 0xE5);
    std::ranges::copy(sample_sector(0, 0, 2), expected.begin() + 256);
    EXPECT_EQ(read, expected);
    EXPECT_THAT(result(), ElementsAre(0x40, 0x80, 0, 0, 0, 1, 1));
}

// The CPU is there for its address space, which DMA reads and writes. All 64 KiB are RAM, and at
// 1000 Hz the processor itself does very little.
void add_z80(MachineDescription& machine) {
    static constexpr ReadRange<u8> read_map[] = {{0, 0xFFFF, HANDLER_RAM}};
    static constexpr WriteRange<u8> write_map[] = {{0, 0xFFFF, HANDLER_RAM}};
    machine_add_cpu(machine, {.cpu_type = CPU_Z80, .clock_hz = 1000, .read_map = read_map, .write_map = write_map});
    new_memory_region(REGION_CPU1, 64_KiB);
}

TEST(PcFloppy, ComesOutOfResetAndReadsByDma) {
    MediaBench bench(raw_drive, add_z80);
    ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", sample_raw_disk()));
    irq = drq = false;
    pc_fdc_init({.interrupt = [](bool level) { irq = level; }, .dma_drq = [](bool level, bool) { drq = level; }});
    pc_fdc_w(2, 0x10);
    // Bit 2 lets the controller out of reset, but bit 3, which gates its interrupt, is still
    // clear. The interrupt of the reset waits until 0x1C opens the gate.
    pc_fdc_w(2, 0x14);
    EXPECT_FALSE(irq);
    pc_fdc_w(2, 0x1C);
    EXPECT_TRUE(irq);
    pc_fdc_w(5, 0x08);
    EXPECT_EQ(pc_fdc_r(5), 0xC0);
    // The second result byte must be fetched as well, or the chip would not take the next command.
    pc_fdc_r(5);

    dma8237_config(dma8237[0], 20);
    // Channel 2, single transfers into memory, address 0x2000, low byte first. The count register
    // holds one less than the number of bytes: 0x00FF for 256.
    for (const auto& [port, data] : {std::pair{11, 0x46}, {4, 0x00}, {4, 0x20}, {5, 0xFF}, {5, 0x00}})
        dma8237_0_w(port, data);
    for (const u8 byte : {0x46, 4, 0, 1, 2, 1, 3, 0x2A, 0xFF}) pc_fdc_w(5, byte);
    // The DMA controller reports its last transfer, and that becomes the floppy controller's
    // terminal count. It ends the read after sector 2, though the command allows for sector 3 too;
    // the byte at 0x2100 must stay 0.
    while (drq)
        if (dma8237_read(dma8237[0], 2, pc_fdc_dack_r())) pc_fdc_set_tc_state(true);
    EXPECT_TRUE(irq);
    EXPECT_EQ(bench.machine.peek(0x2000, 256), sample_sector(0, 1, 2));
    EXPECT_EQ(bench.machine.peek(0x2100), 0);
    EXPECT_EQ(pc_fdc_r(5), 0x04);
}

TEST(I8271, AResetIdlesTheControllerButLeavesItsTransferWhereItWas) {
    MediaBench bench(raw_drive);
    ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", sample_raw_disk()));
    floppy_drive_set_ready_state(floppy_slot(), true, false);
    i8271_init({});
    i8271_w(0, 0x53); // one sector of 128 bytes from drive 0
    for (const u8 parameter : {0, 1, 0x01}) i8271_w(1, parameter);
    // Three bytes are taken before the reset, which leaves 128 - 3 = 125 of the sector.
    for (int i = 0; i < 3; ++i) {
        bench.machine.run_for(100e-6);
        i8271_data_r(0);
    }
    i8271_reset();
    EXPECT_EQ(i8271_r(0), 0x00) << "idle";
    // The sector's other 125 bytes, which no data request announces, and then the command's end.
    for (int i = 0; i < 125; ++i) EXPECT_EQ(i8271_data_r(0), sample_sector(0, 0, 1)[0]);
    bench.machine.run_for(0.001);
    EXPECT_EQ(i8271_r(0), 0x18) << "a result, and the interrupt request";
    EXPECT_EQ(i8271_r(1), I8271_OK);
}

TEST(I8271, ASectorThatDoesNotReachTheFileEndsTheWriteAsOnAProtectedDisc) {
    MediaBench bench(raw_drive);
    ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", sample_raw_disk()));
    floppy_drive_set_ready_state(floppy_slot(), true, false);
    i8271_init({});
    const auto write = [&](u8 track) {
        i8271_w(0, 0x4B); // three sectors of 128 bytes on drive 0
        for (const u8 parameter : {track, u8(1), u8(0x03)}) i8271_w(1, parameter);
        // Status bit 7 is the command's busy bit: a write that fails part way ends the loop early,
        // before the 3 * 128 bytes are used up.
        for (int count = 0; count < 3 * 128 && (i8271_r(0) & 0x80); ++count) {
            bench.machine.run_for(100e-6);
            i8271_data_w(0, 0x55);
        }
        bench.machine.run_for(0.001);
        return i8271_r(1);
    };
    {
        const FullDisk full;
        EXPECT_EQ(write(0), I8271_OK) << "the first track lies within what may be written";
        EXPECT_EQ(write(1), I8271_WRITE_PROTECTED);
    }
    Bytes expected = sample_raw_disk();
    // Each 128-byte sector fills only the first half of a 256-byte sector of the image. The last
    // ends at 2 * 256 + 128 = 640, below the limit of 1024.
    for (const int sector : {0, 1, 2}) std::fill_n(expected.begin() + sector * 256, 128, 0x55);
    EXPECT_EQ(file_in(floppy_slot()), expected);
}

TEST(Hdc92x4Floppy, ASectorThatDoesNotReachTheFileFailsAsOnAHardDisk) {
    MediaBench bench(raw_drive);
    ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", sample_raw_disk()));
    smc92x4_init({.dma_read = [](u32) { return u8(0x66); }});
    smc92x4_w(1, 0x28); // the first floppy drive
    const auto write = [](u8 cylinder) {
        smc92x4_w(1, 0x40);
        // In order: three bytes of DMA address, then sector, head, cylinder and the number of
        // sectors. The data port moves on by one register with each write.
        for (const u8 value : {0, 0, 0, 1, 0, int(cylinder), 1, 1, 0, 0}) smc92x4_w(0, u8(value));
        smc92x4_w(1, 0x80);
        return u8(smc92x4_r(1) & 0x18);
    };
    {
        const FullDisk full;
        // The failing write goes first, so the good one after it also shows that the error does
        // not stick.
        EXPECT_EQ(write(1), 0x18);
        EXPECT_EQ(write(0), 0);
    }
    Bytes expected = sample_raw_disk();
    std::fill_n(expected.begin(), 256, 0x66);
    EXPECT_EQ(file_in(floppy_slot()), expected);
}

// ---- A sector that the disk cannot give is a failed read, which each controller tells as it tells data that do not
// check, and none of it is handed over as the sector's data.

/// What a controller made of a read of a sector of track 1, side 0: its error bits, and the bytes it handed over.
struct SectorRead {
    // Each controller packs its own error bits here; only 0, for no error, means the same for all.
    int errors = 0;
    Bytes data;
};

// Filled by a callback that captures nothing, and cleared before each read.
Bytes smc92x4_received;

// One row per controller. `start` runs once the disk is in, and the test then moves the drive's
// head itself, so `read` must not depend on a seek made by the chip.
struct ReadingController {
    const char* name;
    void (*start)();
    SectorRead (*read)(BenchMachine&, u8 sector);
    int failed; ///< the errors of a failed read
};

const ReadingController READING_CONTROLLERS[] = {
    {"WD179x", start_wd179x,
     [](BenchMachine& machine, u8 sector) {
         // The head was moved without the chip, whose track register must match the track number
         // in the sector's id for the sector to be found.
         wd179x_w(1, 1); // the track
         wd179x_w(2, sector);
         SectorRead read;
         read.errors = wd179x_command(machine, 0x80, read.data) & 0x7F;
         return read;
     },
     0x08}, // CRC error
    {"NEC765", [] { start_nec765(false); },
     [](BenchMachine& machine, u8 sector) {
         for (const u8 byte : {0x46, 0, 1, 0, int(sector), 1, int(sector), 0x2A, 0xFF}) nec765_data_w(0, u8(byte));
         SectorRead read{.data = nec765_take(machine, 0xF0)};
         const Bytes result = nec765_take(machine, 0xD0);
         // ST0's two top bits, ST1 and ST2 in one number: 0x40, 0x20, 0x20 become 0x402020. A
         // result of another length gives -1, which equals no expected value.
         read.errors = result.size() == 7 ? (result[0] & 0xC0) << 16 | result[1] << 8 | result[2] : -1;
         return read;
     },
     0x402020}, // abnormal termination, a data error, in the data field
    {"8271",
     [] {
         floppy_drive_set_ready_state(floppy_slot(), true, false);
         i8271_init({.dma_request = [](int state, int) { drq = state; }});
         i8271_w(0, 0x3A); // the drive's head is on track 1
         for (const u8 parameter : {0x12, 1}) i8271_w(1, parameter);
     },
     [](BenchMachine& machine, u8 sector) {
         i8271_w(0, 0x53);                                                           // from drive 0
         // The top three bits of 0x21 hold the size code, 1 for 128 << 1 = 256 bytes, and the low
         // ones the count of sectors.
         for (const u8 parameter : {u8(1), sector, u8(0x21)}) i8271_w(1, parameter); // one sector of 256 bytes
         SectorRead read;
         for (int waited = 0; waited < 1000 && (i8271_r(0) & 0x80); ++waited) {
             machine.run_for(50e-6);
             if (drq) read.data.push_back(i8271_dack_r(0));
         }
         read.errors = i8271_r(1);
         return read;
     },
     I8271_DATA_CRC_ERROR},
    {"HDC 92x4",
     [] {
         smc92x4_init({.dma_write = [](u32, u8 byte) { smc92x4_received.push_back(byte); }});
         smc92x4_w(1, 0x28); // the first floppy drive
     },
     [](BenchMachine&, u8 sector) {
         smc92x4_received.clear();
         smc92x4_w(1, 0x40);
         for (const u8 value : {0, 0, 0, int(sector), 0, 1, 1, 1, 0, 0}) smc92x4_w(0, u8(value));
         smc92x4_w(1, 0x5E); // without a seek
         return SectorRead{smc92x4_r(1) & 0x18, smc92x4_received};
     },
     0x18}, // an error, of the disk
};

/// Where the sectors of track 1's first side begin in the sample dsk file.
constexpr int TRACK_1_SIDE_0_DATA = 256 + 2 * 1024 + 256;

// The file is cut in the middle of the third sector of track 1's first side once the disk is in, as another program
// might cut it: its second sector is still there, and the third is not.
TEST(ReadingControllers, ASectorThatTheFileNoLongerHoldsIsAFailedReadWithNoneOfItHandedOver) {
    for (const ReadingController& controller : READING_CONTROLLERS) {
        SCOPED_TRACE(controller.name);
        MediaBench bench(dsk_drive);
        ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", sample_dsk_disk(false)));
        controller.start();
        // The seek takes a distance, so the current track is taken off to arrive at track 1
        // wherever the drive stands.
        floppy_drive_seek(floppy_slot(), 1 - floppy_drive_get_current_track(floppy_slot()));
        // Sector 3 takes bytes 512 to 767 of the track's data; the file now ends at byte 612, 100
        // bytes into it.
        std::filesystem::resize_file("disk.dsk", TRACK_1_SIDE_0_DATA + 2 * 256 + 100);
        // Sector 2 is read again after the failure, to show that neither the error nor old data
        // carry over.
        for (const u8 sector : {2, 3, 2}) {
            SCOPED_TRACE(int(sector));
            const SectorRead read = controller.read(bench.machine, sector);
            EXPECT_EQ(read.errors, sector == 3 ? controller.failed : 0);
            EXPECT_EQ(read.data, sector == 3 ? Bytes() : sample_sector(1, 0, sector));
        }
    }
}

// Read Track stops at such a sector too, with the sectors before it handed over whole, rather than reading on to the
// last sector with a gap where that one was.
TEST(ReadingControllers, TheNec765sReadTrackEndsAtASectorThatTheFileNoLongerHolds) {
    MediaBench bench(dsk_drive);
    ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", sample_dsk_disk(false)));
    start_nec765(false);
    floppy_drive_seek(floppy_slot(), 1 - floppy_drive_get_current_track(floppy_slot()));
    std::filesystem::resize_file("disk.dsk", TRACK_1_SIDE_0_DATA + 2 * 256 + 100);
    // The command allows for sectors 1 to 3, so it is the missing data and not the limit that ends
    // it after two.
    for (const u8 byte : {0x42, 0, 1, 0, 1, 1, 3, 0x2A, 0xFF}) nec765_data_w(0, byte);
    Bytes expected = sample_sector(1, 0, 1);
    const Bytes second = sample_sector(1, 0, 2);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(nec765_take(bench.machine, 0xF0), expected);
    EXPECT_THAT(nec765_take(bench.machine, 0xD0), ElementsAre(0x40, 0x20, 0x20, 1, 0, 1, 1));
}

// The card has no fault to tell: a disk whose file would not take a track shows itself protected from then on.
TEST(DiskII, ADiskWhoseFileWouldNotTakeATrackShowsItselfProtected) {
    MediaBench bench([](DeviceConfigBlock& config) { config.add(disk2_floppy_specify()); });
    const auto write_a_record = [] {
        apple2_c0xx_slot6_r(9);  // the motor
        apple2_c0xx_slot6_r(15); // writing
        apple2_c0xx_slot6_w(13, 0xD5);
        for (int count = 0; count < 416; ++count) apple2_c0xx_slot6_r(12);
        apple2_c0xx_slot6_r(14); // reading, which gives the protection
        return apple2_c0xx_slot6_r(13);
    };
    // The run without a limit comes first, so its check that no message was given cannot meet one
    // from the limited run.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        ASSERT_TRUE(bench.mount(floppy_slot(), "disk.dsk", Bytes(35 * 16 * 256)));
        apple2_slot6_init();
        std::optional<FileSizeLimit> limit;
        if (full) limit.emplace(1024);
        EXPECT_EQ(apple2_c0xx_slot6_r(13), 0x00);
        EXPECT_EQ(write_a_record(), full ? 0x80 : 0x00);
        // The limit goes before the next disk is mounted: that writes an image of 35 * 16 * 256 =
        // 143360 bytes, far over 1024.
        limit.reset();
        EXPECT_EQ(bench.messages().find("could not be written") != std::string::npos, full);
        EXPECT_TRUE(bench.mount(floppy_slot(), "other.dsk", Bytes(35 * 16 * 256)));
        EXPECT_EQ(apple2_c0xx_slot6_r(13), 0x00) << "the next disk is writable";
    }
}

// A named function, since ide_connection takes it as a template argument.
void set_irq(bool level) { irq = level; }

struct Ide : testing::Test {
    Ide() {
        use_plain_disk_names();
        chd_create("disk.hd", 3 * 2 * 4 * 512, 4096, ChdCompression::ZLIB);
        // The geometry has to be in the file before it is loaded. The handle is a temporary, gone
        // at the end of the statement, so the file is closed again by then.
        chd_set_metadata(*chd_open("disk.hd", true), CHD_TAG_GEOMETRY, 0, as_bytes("CYLS:3,HEADS:2,SECS:4,BPS:512"));
        image_load(harddisk_slot(), "./disk.hd");
    }

    /// The registers from the sector count to the command.
    void command(const Bytes& task) {
        // The list is lined up with its end at register 7, the command, which is written last and
        // starts the work. Six values go to registers 2 to 7, a single one to 7 alone, and
        // registers not listed keep their values.
        for (std::size_t i = 0; i < task.size(); ++i) ide_bus_0_w(false, 8 - task.size() + i, task[i]);
        bench.machine.run_for(0.02);
    }

    // Reading this register also drops the interrupt, which the test of the multiple commands
    // relies on. The index bit, 0x02, is left out of the comparisons.
    u8 status() { return ide_bus_0_r(false, 7) & ~0x02; }

    std::vector<u16> read_sector() {
        std::vector<u16> words(256);
        for (u16& word : words) word = ide_bus_0_r(false, 0);
        // Gives the drive time to make the next sector ready, or to end the command.
        bench.machine.run_for(0.001);
        return words;
    }

    // Initialized before the constructor's body runs, so the slot exists when the disk is loaded.
    // The load and unload functions are replaced to attach the disk to the IDE controller, with
    // the same connection for both.
    MediaBench bench{[](DeviceConfigBlock& config) {
                         DeviceDescriptor& device = config.add(dorv_hd_specify(1));
                         device.load_file = [](ImageSlot& image, FileHandle&) {
                             return ide_hd_load(image, ide_connection<set_irq>);
                         };
                         device.unload = [](ImageSlot& image) { ide_hd_unload(image, ide_connection<set_irq>); };
                     },
                     add_z80};
};

TEST_F(Ide, IdentifiesItselfAndRefusesWhatItCannotDo) {
    command({0xEC});
    EXPECT_TRUE(irq);
    // Ready, seek complete and data request: 0x40 + 0x10 + 0x08. After the last word the request
    // goes, which leaves 0x50.
    EXPECT_EQ(status(), 0x58);
    const auto words = read_sector();
    // Three cylinders, two heads, four sectors, and 3 * 2 * 4 = 24 sectors in all. Word 27 begins
    // the model name, its first character in the high byte.
    EXPECT_THAT((std::array{words[1], words[3], words[6], words[60], words[27]}), ElementsAre(3, 2, 4, 24, 0x4B61));
    EXPECT_EQ(status(), 0x50);

    command({0x55});
    EXPECT_TRUE(irq);
    EXPECT_EQ(status(), 0x51);
    EXPECT_EQ(ide_bus_0_r(false, 1), 0x04);

    image_unload(harddisk_slot());
    command({1, 0, 0, 0, 0xE0, 0x20});
    EXPECT_EQ(status() & 0x81, 0x01);
}

TEST_F(Ide, SectorsWrittenByChsComeBackByLbaAndDma) {
    // Cylinder 1, head 1, sector 4 is block (1 * 2 + 1) * 4 + 4 - 1 = 15, the last of its
    // cylinder.
    command({2, 4, 1, 0, 0xA1, 0x30}); // sectors 15 and 16, across a cylinder
    for (const u16 fill : {0x1111, 0x2222}) {
        EXPECT_EQ(status(), 0x58);
        for (int word = 0; word < 256; ++word) ide_bus_0_w(false, 0, fill);
        bench.machine.run_for(0.001);
        EXPECT_TRUE(irq);
    }
    EXPECT_EQ(status(), 0x50);
    command({1, 16, 0, 0, 0xE0, 0x20});
    EXPECT_THAT(read_sector(), testing::Each(0x2222));

    // Two entries of address and length: 0x100 bytes to 0x1000, then 0x300 bytes to 0x2000, marked
    // as the last. Together they take the 1024 bytes of two sectors, and the first sector is split
    // between them.
    bench.machine.poke(0x100, {0x00, 0x10, 0, 0, 0x00, 0x01, 0, 0, 0x00, 0x20, 0, 0, 0x00, 0x03, 0, 0x80});
    ide_bus_master32_0_w(1, 0x100, 0);
    // Set bits of the mask are bytes left alone, so only the command byte is written: start, with
    // the direction into memory. The table's address has to be set before this.
    ide_bus_master32_0_w(0, 0x09, 0xFFFFFF00);
    command({2, 15, 0, 0, 0xE0, 0xC8});
    EXPECT_THAT(bench.machine.peek(0x10FF, 2), ElementsAre(0x11, 0));
    // The second half of block 15 fills 0x2000 to 0x20FF, and block 16 follows from 0x2100 to
    // 0x22FF. The bytes just after each area must still be 0.
    EXPECT_THAT(bench.machine.peek(0x20FF, 2), ElementsAre(0x11, 0x22));
    EXPECT_THAT(bench.machine.peek(0x22FF, 2), ElementsAre(0x22, 0));
    // The low byte is the command as written. The status in bits 16 to 23 shows the interrupt,
    // 0x04, and no longer an active transfer.
    EXPECT_EQ(ide_bus_master32_0_r(0, 0), 0x040009u);
}

TEST_F(Ide, MultipleCommandsInterruptOnceABlock) {
    // Sets the block size to four sectors for the two transfers of eight below.
    command({4, 0, 0, 0, 0xE0, 0xC6});
    std::vector<int> interrupts;
    const auto note_interrupt = [&](int sector) {
        if (irq) interrupts.push_back(sector);
        status();
    };
    command({8, 0, 0, 0, 0xE0, 0xC5});
    for (u16 sector = 1; sector <= 8; ++sector) {
        for (int word = 0; word < 256; ++word) ide_bus_0_w(false, 0, sector);
        bench.machine.run_for(0.001);
        note_interrupt(sector);
    }
    command({8, 0, 0, 0, 0xE0, 0xC4});
    for (u16 sector = 1; sector <= 8; ++sector) {
        note_interrupt(sector);
        EXPECT_THAT(read_sector(), testing::Each(sector));
    }
    // Either way the interrupt is met at the first sector of each block of four, 1 and 5, and at
    // the last sector, 8. The status read in note_interrupt drops it each time, so one that
    // lingers is not counted twice.
    EXPECT_THAT(interrupts, ElementsAre(1, 5, 8, 1, 5, 8));
    EXPECT_EQ(status(), 0x50);
}

TEST_F(Ide, AWideAccessStopsAtTheEndOfTheSector) {
    constexpr Offset DATA = 0x1F0 / 4;
    command({1, 0, 0, 0, 0xE0, 0x30});
    ide_controller32_0_w(DATA, 0x11, 0xFFFFFF00);
    // After the single byte, 128 accesses of four bytes make 513, one more than the sector holds.
    // The last byte, 0x55, must be dropped.
    for (int count = 0; count < 128; ++count) ide_controller32_0_w(DATA, 0x55443322, 0);
    bench.machine.run_for(0.001);
    command({1, 0, 0, 0, 0xE0, 0x20});
    EXPECT_EQ(ide_controller32_0_r(DATA, 0xFFFFFF00), 0x11u);
    for (int count = 0; count < 127; ++count) ASSERT_EQ(ide_controller32_0_r(DATA, 0), 0x55443322u);
    // 1 + 127 * 4 = 509 bytes are read by now. Only 0x22, 0x33 and 0x44 are left, and the top byte
    // comes back as 0.
    EXPECT_EQ(ide_controller32_0_r(DATA, 0), 0x443322u);
    EXPECT_EQ(status(), 0x50);
}

TEST_F(Ide, ADiskOfOtherSectorsCountsAsNone) {
    chd_create("odd.hd", 4096, 4096, ChdCompression::ZLIB);
    const auto disk = chd_open("odd.hd", true);
    chd_set_metadata(*disk, CHD_TAG_GEOMETRY, 0, as_bytes("CYLS:1,HEADS:1,SECS:4,BPS:1024"));
    // The controller works with sectors of 512 bytes; it turns down this disk of 1024 and then
    // answers a read with an error, as with no disk at all.
    EXPECT_FALSE(ide_controller_init_custom(0, {set_irq}, &*disk));
    ide_controller_reset(0);
    command({1, 0, 0, 0, 0xE0, 0x20});
    EXPECT_EQ(status() & 0x81, 0x01);
}

TEST_F(Ide, AReadOnlyDiskRefusesAWriteAndReadsAsBefore) {
    write_disk_image("fixed.hd", Bytes(4096, 0x55));
    ASSERT_TRUE(image_load(harddisk_slot(), "./fixed.hd"));
    command({1, 0, 0, 0, 0xE0, 0x30});
    // The drive takes the whole sector's data before it reports the error.
    for (int word = 0; word < 256; ++word) ide_bus_0_w(false, 0, 0);
    bench.machine.run_for(0.001);
    EXPECT_EQ(status() & 0x01, 0x01);
    // Only the command register is written; the block address is still that of the refused write.
    command({0x20});
    EXPECT_THAT(read_sector(), testing::Each(0x5555));
}

TEST_F(Ide, APasswordUnlocksReading) {
    const Bytes password(34, 0x77);
    ide_set_user_password(0, password);
    // The attempt fills the whole sector with one word, so only 0x7777 agrees with password bytes
    // of 0x77. The wrong one goes first, to show that it does not bar the right one.
    for (const u16 attempt : {0x1234, 0x7777}) {
        command({0xF2});
        for (int word = 0; word < 256; ++word) ide_bus_0_w(false, 0, attempt);
        EXPECT_EQ(status() & 0x41, attempt == 0x7777 ? 0x40 : 0x01);
    }
}

} // namespace

// ---- The HDC 92x4 on a hard disk of 20 cylinders, 2 heads and 32 sectors of 256 bytes.

std::array<u8, 0x1000> hdc_memory;
bool hdc_interrupt;

struct Hdc92x4 : testing::Test {
    Hdc92x4() {
        use_plain_disk_names();
        chd_create("disk.hd", 20 * 2 * 32 * 256, 4096, ChdCompression::NONE);
        chd_set_metadata(*chd_open("disk.hd", true), CHD_TAG_GEOMETRY, 0, as_bytes("CYLS:20,HEADS:2,SECS:32,BPS:256"));
        EXPECT_TRUE(image_load(harddisk_slot(), "./disk.hd"));
        // The array outlives each test, and what an earlier one read must not pass for this one's
        // data.
        hdc_memory.fill(0);
        // What the chip reads from memory is worked out from the address, byte a being a * 3 + 1,
        // and what it writes is kept in a 4 KiB array. A test can thus foretell a sector's
        // contents from its DMA address alone.
        smc92x4_init({
            .dma_read = [](u32 address) { return u8(address * 3 + 1); },
            .dma_write = [](u32 address, u8 data) { hdc_memory[address & 0xFFF] = data; },
            .interrupt = [](bool state) { hdc_interrupt = state; },
        });
    }

    /// Sets the registers from 0, and gives the command.
    static void command(const Bytes& registers, u8 command) {
        // Sets the register pointer back to 0; each access to the data port then moves it on.
        smc92x4_w(1, 0x40);
        for (const u8 value : registers) smc92x4_w(0, value);
        smc92x4_w(1, command);
    }

    /// Registers from `first` on, as the data port walks through them.
    static Bytes registers(int first, int count) {
        smc92x4_w(1, u8(0x40 | first));
        Bytes values(static_cast<std::size_t>(count));
        for (u8& value : values) value = smc92x4_r(0);
        return values;
    }

    MediaBench bench{[](DeviceConfigBlock& config) {
                         DeviceDescriptor& device = config.add(dorv_hd_specify(1));
                         device.load_file = [](ImageSlot& image, FileHandle& file) {
                             return smc92x4_hd_load(image, file, 0);
                         };
                         device.unload = [](ImageSlot& image) { smc92x4_hd_unload(image, 0); };
                     },
                     add_z80};
};

TEST_F(Hdc92x4, WalksItsRegistersAndDropsItsInterruptWhenTheStatusIsRead) {
    command({1, 2, 3, 4, 5, 6, 7, 8, 9, 0x20}, 0x40);
    // The inputs up to the sector, then the outputs, then nothing.
    EXPECT_THAT(registers(0, 11), ElementsAre(1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(hdc_interrupt); // the command-done interrupt is on
    // 0x80 is the pending interrupt, 0x20 the finished command. Reading the status clears the
    // first and drops the line, so the next read gives 0x20 alone.
    EXPECT_EQ(smc92x4_r(1), 0xA0);
    EXPECT_FALSE(hdc_interrupt);
    EXPECT_EQ(smc92x4_r(1), 0x20);

    command({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x41); // register 9 was still 0x20 when the pointer was set
    EXPECT_TRUE(hdc_interrupt);
    EXPECT_EQ(smc92x4_r(1), 0xA0);
    // A new command drops the line as well, without a read of the status. Register 9 is 0 by now,
    // so its own end raises no interrupt.
    smc92x4_w(1, 0x24);
    EXPECT_FALSE(hdc_interrupt);
    EXPECT_EQ(smc92x4_r(1), 0x20);
}

TEST_F(Hdc92x4, StopsATransferAtTheEndOfTheTrackAndKeepsToItsCylinders) {
    smc92x4_w(1, 0x24);
    // Three sectors from sector 30 of cylinder 5, head 1: the third is past the end of the track.
    command({0x00, 0x00, 0x00, 30, 1, 5, 3, 0, 0, 0}, 0xA0);
    EXPECT_EQ(smc92x4_r(1) & 0x28, 0x28);
    // The DMA address has moved on to 0x000200, 2 * 256 bytes. The sectors are 0 to 31, so 32 is
    // the first that does not exist.
    EXPECT_THAT(registers(0, 4), ElementsAre(0x00, 0x02, 0x00, 32)); // two sectors moved; it stopped at 32

    command({0x00, 0x00, 0x00, 30, 1, 5, 2, 0, 0, 0}, 0x5C);
    EXPECT_EQ(smc92x4_r(1) & 0x28, 0x20);
    Bytes expected(512);
    for (u32 i = 0; i < 512; ++i) expected[i] = u8(i * 3 + 1);
    EXPECT_EQ(Bytes(hdc_memory.begin(), hdc_memory.begin() + 512), expected);

    // Cylinder 2047 fails and leaves the heads on the last cylinder, as the next implied seek's id shows.
    command({0, 0, 0, 0, 0x70, 0xFF, 1, 0, 0, 0}, 0x5E);
    // The top three bits of the cylinder lie in bits 4 to 6 of register 4: 0x70 and 0xFF make 7 *
    // 256 + 255 = 2047.
    EXPECT_EQ(smc92x4_r(1) & 0x08, 0x08);
    command({0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 0x58);
    EXPECT_EQ(smc92x4_r(1) & 0x08, 0);
    EXPECT_THAT(registers(4, 2), ElementsAre(0x00, 19));

    // At cylinder 0 a step outwards stays there; one inwards leaves track 0.
    for (const auto& [step, at_track_0] : {std::pair{0x02, true}, {0x06, true}, {0x04, false}}) {
        smc92x4_w(1, u8(step));
        // Register 9 reads back as an output, not as the value written to it; its bit 4 tells that
        // the heads are at track 0.
        EXPECT_EQ((registers(9, 1)[0] & 0x10) != 0, at_track_0) << step;
    }
}

// ---- The IWM, with a drive that only notes which drive its enable lines choose.

namespace {

// Each choice is kept in order, 0 for none, so a test sees both that the motor stopped and that it
// did not.
std::vector<int> iwm_enables;

void iwm_machine_init() {
    iwm_init({.set_lines = [](int) {},
              .set_enable_lines = [](int which) { iwm_enables.push_back(which); },
              .read_data = [] { return 0; },
              .write_data = [](int) {},
              .read_status = [] { return 0; }});
}

// The order counts: the chip takes its mode only with Q6 and Q7 set and the motor off, so the mode
// goes in before the drive is turned on.
void iwm_turn_off_with_delay() {
    iwm_r(0x0D);       // Q6
    iwm_w(0x0F, 0x1B); // Q7, and the mode: bit 2 clear, so the motor runs on for a second
    iwm_r(0x09);       // the motor on, the first drive
    iwm_r(0x08);       // and off, a second from now
}

} // namespace

TEST(Iwm, AMotorTurnedOffWithItsDelayBeforeAResetStopsASecondLaterAndNotOnceItIsOnAgain) {
    BenchMachine bench([](MachineDescription& machine) { machine.machine_init = iwm_machine_init; });
    iwm_enables.clear();
    iwm_turn_off_with_delay();
    bench.run_for(0.5);
    bench.reset();
    // 0.5 + 0.6 = 1.1 s after the motor was turned off, but only 0.6 s after the reset: a delay
    // that the reset had dropped or begun anew would leave no 0 in the list.
    bench.run_for(0.6);
    EXPECT_THAT(iwm_enables, ElementsAre(1, 0)) << "stopped a second after it was turned off";

    iwm_enables.clear();
    iwm_turn_off_with_delay();
    bench.run_for(0.5);
    bench.reset();
    iwm_r(0x09); // on again within the second
    // This runs to 1.5 s after the turn-off. A stop still pending from before would have added a 0
    // at one second.
    bench.run_for(1.0);
    EXPECT_THAT(iwm_enables, ElementsAre(1, 1));
}

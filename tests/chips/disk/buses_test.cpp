// The command-level drives as the computer meets them: the test plays the computer's side of the serial, C1551 and
// IEEE-488 handshakes, line by line, and loads a two-sector file and the directory from a D64 that it makes.
#include "support/media_bench.h"

#include "chips/disk/cbm_drive.h"
#include "media/formats/d64.h"

#include <gmock/gmock.h>

#include <functional>
#include <string_view>
#include <type_traits>

namespace {

using Bytes = std::vector<u8>;

constexpr u8 LISTEN = 0x28, TALK = 0x48, UNLISTEN = 0x3F, UNTALK = 0x5F, OPEN = 0xF0, SECOND = 0x60, CLOSE = 0xE0;

/// A disk "GAMES" with a program "TWO" of 300 bytes in the chain 1/0, 1/10, and an empty one, "NIL".
struct Disk {
    Bytes image = Bytes(683 * 256, 0);
    Bytes file;

    u8* sector(int track, int sector) {
        int offset = 0;
        for (int t = 1; t < track; ++t) offset += t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
        return &image[(offset + sector) * 256];
    }

    Disk() {
        u8* bam = sector(18, 0);
        bam[0] = 18, bam[1] = 1;
        for (int i = 0x90; i < 0xAB; ++i) bam[i] = 0xA0;
        std::ranges::copy(std::string_view("GAMES"), bam + 0x90);
        bam[0xA2] = '0', bam[0xA3] = '1', bam[0xA5] = '2', bam[0xA6] = 'A';
        for (int t = 1; t <= 35; ++t) bam[4 * t] = t == 18 ? 17 : 21;
        u8* directory = sector(18, 1);
        directory[1] = 0xFF;
        u8* entry = directory + 2;
        entry[0] = 0x82, entry[1] = 1, entry[2] = 0;
        for (int i = 0; i < 16; ++i) entry[3 + i] = i < 3 ? "TWO"[i] : 0xA0;
        entry[28] = 2;
        u8* nil = entry + 32; // a file whose one sector holds nothing
        nil[0] = 0x82, nil[1] = 2, nil[2] = 0;
        for (int i = 0; i < 16; ++i) nil[3 + i] = i < 3 ? "NIL"[i] : 0xA0;
        nil[28] = 1;
        sector(2, 0)[1] = 1;

        for (int i = 0; i < 300; ++i) file.push_back(u8(i * 7 + 1));
        u8* first = sector(1, 0);
        first[0] = 1, first[1] = 10;
        std::copy_n(file.begin(), 254, first + 2);
        u8* last = sector(1, 10);
        last[0] = 0, last[1] = 1 + 46; // bytes 2 to 47 in use
        std::copy(file.begin() + 254, file.end(), last + 2);
    }
};

/// A transfer's bytes, and whether the last came marked as the end.
struct Received {
    Bytes bytes;
    bool ended = false;
};

void drive_devices(DeviceConfigBlock& config) { config.add(cbm_drive_floppy_specify()); }

/// The computer, with the disk in drive 0 on its bus as device 8. It waits by letting time pass a few microseconds at a
/// time, looking again each time.
struct Computer {
    Computer(const Bytes& disk, CbmDriveInterface bus) {
        cbm_drive_open();
        cbm_drive_config(0, bus, 8);
        EXPECT_TRUE(bench.mount(floppy_slot(0), "disk.d64", disk));
    }

    void pass(double microseconds) { bench.machine.run_for(microseconds * 1e-6); }
    bool wait(const std::function<bool()>& ready, double microseconds) {
        for (double spent = 0; spent < microseconds; spent += 5) {
            if (ready()) return true;
            pass(5);
        }
        return ready();
    }

    MediaBench bench{drive_devices};
};

// ---- The serial bus: every line 1 released.

struct SerialComputer : Computer {
    explicit SerialComputer(const Bytes& disk) : Computer(disk, CBM_SERIAL) { release_all(); }

    static bool data() { return cbm_serial_data_read(); }
    static bool clock() { return cbm_serial_clock_read(); }
    void release_all() {
        cbm_serial_atn_write(true);
        cbm_serial_clock_write(true);
        cbm_serial_data_write(true);
    }

    /// A byte as the talker, the end marked by holding back until the listener answers.
    void send(u8 byte, bool last = false) {
        cbm_serial_clock_write(true);
        ASSERT_TRUE(wait(data, 1000)) << "the listener is not ready";
        if (last) {
            ASSERT_TRUE(wait([] { return !data(); }, 1000)) << "no answer to the end";
            ASSERT_TRUE(wait(data, 1000));
        }
        cbm_serial_clock_write(false);
        pass(20);
        for (int bit = 0; bit < 8; ++bit) {
            cbm_serial_data_write(byte >> bit & 1);
            pass(20);
            cbm_serial_clock_write(true);
            pass(20);
            cbm_serial_clock_write(false);
        }
        cbm_serial_data_write(true);
        ASSERT_TRUE(wait([] { return !data(); }, 1000)) << "byte not taken";
    }

    /// Bus commands under ATN; the drive must answer within a millisecond.
    void command(std::initializer_list<u8> bytes) {
        cbm_serial_atn_write(false);
        cbm_serial_clock_write(false);
        cbm_serial_data_write(true);
        pass(1000);
        ASSERT_TRUE(wait([] { return !data(); }, 100)) << "device not present";
        for (const u8 byte : bytes) {
            send(byte);
            if (testing::Test::HasFatalFailure()) return;
        }
    }

    void end_command() {
        cbm_serial_atn_write(true);
        pass(20);
    }

    void open(std::string_view name, u8 listen = LISTEN) {
        command({listen, OPEN});
        end_command();
        for (std::size_t i = 0; i < name.size(); ++i) send(u8(name[i]), i + 1 == name.size());
        command({UNLISTEN});
        end_command();
        cbm_serial_clock_write(true);
    }

    /// TALK and SECOND, then the turn: the computer holds DATA and lets go of CLOCK, which the drive takes.
    bool talk(u8 secondary = SECOND, u8 talk_command = TALK) {
        command({talk_command, secondary});
        cbm_serial_data_write(false);
        cbm_serial_atn_write(true);
        cbm_serial_clock_write(true);
        return wait([] { return !clock(); }, 1000);
    }

    Received receive() {
        Received got;
        while (got.bytes.size() < 4000) {
            if (!wait(clock, 2000)) break; // the talker has nothing more
            cbm_serial_data_write(true);
            if (!wait([] { return !clock(); }, 200)) { // the end comes: answer it
                got.ended = true;
                cbm_serial_data_write(false);
                pass(60);
                cbm_serial_data_write(true);
                if (!wait([] { return !clock(); }, 250)) break; // a read timeout: no byte came
            }
            u8 byte = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (!wait(clock, 1000)) return got;
                byte |= data() << bit;
                if (!wait([] { return !clock(); }, 1000)) return got;
            }
            cbm_serial_data_write(false);
            got.bytes.push_back(byte);
            if (got.ended) break;
        }
        return got;
    }

    void untalk() {
        command({UNTALK});
        end_command();
        release_all();
    }

    Received load(std::string_view name, u8 listen = LISTEN, u8 talk_command = TALK) {
        open(name, listen);
        if (!talk(SECOND, talk_command)) return {};
        Received got = receive();
        untalk();
        command({LISTEN, CLOSE, UNLISTEN});
        end_command();
        release_all();
        return got;
    }

    /// UNTALK alone leaves the channel ready; TALK then finds what is left in it.
    Received talk_unopened() {
        command({UNTALK});
        end_command();
        release_all();
        if (!talk()) return {};
        Received got = receive();
        untalk();
        return got;
    }
};

// ---- The C1551's port: a byte and a handshake each way, and a status.

struct C1551Computer : Computer {
    explicit C1551Computer(const Bytes& disk) : Computer(disk, CBM_C1551) { c1551_write_handshake(0, 0x40); }

    static bool answered() { return c1551_read_handshake(0) == 0x80; }

    /// A new exchange starts with 0x55.
    static void begin() { c1551_write_data(0, 0x55); }

    /// A bus command, or a data byte after the 0x83 that says one follows.
    void put(u8 byte) {
        c1551_write_data(0, byte);
        c1551_write_handshake(0, 0x00);
        ASSERT_TRUE(wait(answered, 1000)) << "byte not taken";
        c1551_write_data(0, 0x00);
        c1551_write_handshake(0, 0x40);
    }

    void put_data(u8 byte) {
        c1551_write_data(0, 0x83);
        put(byte);
    }

    /// A byte from the drive after the 0x84 that asks for it; status 3 marks the last.
    std::pair<u8, u8> get() {
        c1551_write_data(0, 0x84);
        const u8 status = c1551_read_status(0);
        c1551_write_handshake(0, 0x00);
        EXPECT_TRUE(wait(answered, 1000));
        const u8 byte = c1551_read_data(0);
        c1551_write_handshake(0, 0x40);
        c1551_write_data(0, 0x00);
        c1551_write_handshake(0, 0x00);
        c1551_write_handshake(0, 0x40);
        return {byte, status};
    }

    Received receive() {
        Received got;
        while (got.bytes.size() < 4000 && !got.ended) {
            const auto [byte, status] = get();
            got.ended = status == 3;
            if (got.ended && got.bytes.empty() && byte == 0xFF) break; // not even one
            got.bytes.push_back(byte);
        }
        return got;
    }

    Received load(std::string_view name, u8 listen = LISTEN, u8 talk = TALK) {
        begin();
        put(listen);
        put(OPEN);
        for (const char c : name) put_data(u8(c));
        put(UNLISTEN);
        begin();
        put(talk);
        put(SECOND);
        Received got = receive();
        put(UNTALK);
        begin();
        put(LISTEN);
        put(CLOSE);
        put(UNLISTEN);
        return got;
    }

    Received talk_unopened() {
        begin();
        put(UNTALK);
        begin();
        put(TALK);
        put(SECOND);
        const auto [byte, status] = get();
        put(UNTALK);
        return {.bytes = {}, .ended = status == 3 && byte == 0xFF};
    }
};

// ---- The IEEE-488 bus: the computer on side 0, the data lines inverted, every line 1 released.

struct IeeeComputer : Computer {
    explicit IeeeComputer(const Bytes& disk) : Computer(disk, CBM_IEEE) { cbm_ieee_open(); }

    static bool line(CbmIeeeLine which) { return cbm_ieee_line_r(which); }
    static void set(CbmIeeeLine which, bool level) { cbm_ieee_line_w(0, which, level); }

    /// As the talker: the byte on the lines, then DAV until the listener has taken it.
    static void send(u8 byte, bool last = false) {
        if (last) set(IEEE_EOI, false);
        cbm_ieee_data_w(0, u8(~byte));
        ASSERT_TRUE(line(IEEE_NRFD)) << "the listener is not ready";
        set(IEEE_DAV, false);
        ASSERT_TRUE(line(IEEE_NDAC)) << "byte not taken";
        set(IEEE_DAV, true);
        cbm_ieee_data_w(0, 0xFF);
        set(IEEE_EOI, true);
    }

    static void command(std::initializer_list<u8> bytes) {
        set(IEEE_ATN, false);
        for (const u8 byte : bytes) {
            send(byte);
            if (testing::Test::HasFatalFailure()) break;
        }
        set(IEEE_ATN, true);
    }

    /// As the listener, after the talker's turn; EOI with the last byte.
    static Received receive() {
        Received got;
        set(IEEE_NDAC, false);
        while (got.bytes.size() < 4000 && !line(IEEE_DAV)) {
            got.bytes.push_back(u8(~cbm_ieee_data_r()));
            got.ended = !line(IEEE_EOI);
            set(IEEE_NRFD, false);
            set(IEEE_NDAC, true);
            if (got.ended) break;
            set(IEEE_NDAC, false);
            set(IEEE_NRFD, true);
        }
        set(IEEE_NRFD, true);
        set(IEEE_NDAC, true);
        return got;
    }

    static Received load(std::string_view name, u8 listen = LISTEN, u8 talk = TALK) {
        command({listen, OPEN});
        for (std::size_t i = 0; i < name.size(); ++i) send(u8(name[i]), i + 1 == name.size());
        command({UNLISTEN});
        command({talk, SECOND});
        Received got = receive();
        command({UNTALK});
        command({LISTEN, CLOSE, UNLISTEN});
        return got;
    }

    static Received talk_unopened() {
        command({UNTALK});
        command({TALK, SECOND});
        Received got = receive();
        command({UNTALK});
        return got;
    }
};

template <typename Bus> struct Buses : testing::Test {};
using AllBuses = testing::Types<SerialComputer, C1551Computer, IeeeComputer>;
TYPED_TEST_SUITE(Buses, AllBuses);

TYPED_TEST(Buses, AFileAndTheDirectoryComeWholeWithTheEndOnTheLastByte) {
    const Disk disk;
    TypeParam computer(disk.image);
    const Received file = computer.load("TWO");
    EXPECT_EQ(file.bytes, disk.file);
    EXPECT_TRUE(file.ended);
    const Received listing = computer.load("$");
    EXPECT_EQ(listing.bytes, d64_directory(disk.image));
    EXPECT_TRUE(listing.ended);
    // A drive prefix and a wildcard find it too, and the channel opens again after each close.
    EXPECT_EQ(computer.load("0:T*").bytes, disk.file);
}

TYPED_TEST(Buses, ATalkerWithNoByteLeftSendsNothingAndTheDriveServesTheNext) {
    const Disk disk;
    TypeParam computer(disk.image);
    EXPECT_TRUE(computer.load("NIL").bytes.empty());
    EXPECT_EQ(computer.load("TWO").bytes, disk.file);
    // UNTALK alone readies the channel again, with the whole file already sent.
    EXPECT_THAT(computer.talk_unopened().bytes, testing::IsEmpty());
    EXPECT_EQ(computer.load("TWO").bytes, disk.file);
}

/// A device is named by the low nibble of a LISTEN (0x2n) or TALK (0x4n) alone: one to device 24 (0x38, 0x58) is no
/// command of device 8.
TYPED_TEST(Buses, ACommandToDeviceTwentyFourIsNotDeviceEights) {
    const Disk disk;
    TypeParam computer(disk.image);
    EXPECT_TRUE(computer.load("TWO", LISTEN, TALK + 0x10).bytes.empty());
    // On the serial bus no drive would take the name that follows a LISTEN of another device.
    if constexpr (!std::is_same_v<TypeParam, SerialComputer>) {
        EXPECT_TRUE(computer.load("TWO", LISTEN + 0x10).bytes.empty());
    }
    EXPECT_EQ(computer.load("TWO").bytes, disk.file);
}

TYPED_TEST(Buses, AMissingFileSendsNothing) {
    const Disk disk;
    TypeParam computer(disk.image);
    EXPECT_TRUE(computer.load("NONE").bytes.empty());
    EXPECT_EQ(computer.load("TWO").bytes, disk.file);
}

TEST(SerialBus, ABlockReadOnTheCommandChannelSendsTheSectorOrZerosOffTheDisk) {
    Disk disk;
    const Bytes zeros(256, 0);
    // A track beyond the 35th, a sector beyond track 18's 19, and a sector of a track that a short image lacks. The
    // sectors that an unchecked offset would reach hold something.
    Bytes marked = disk.image;
    std::fill_n(marked.begin() + (17 * 21 + 19) * 256, 256, 0x55); // track 19, sector 0
    const Bytes cut(marked.begin(), marked.begin() + (17 * 21 + 19) * 256 + 100);
    const struct {
        const Bytes& image;
        std::string_view command;
        Bytes expected;
    } cases[] = {
        {disk.image, "U1: 2 0 18 1\r", Bytes(disk.sector(18, 1), disk.sector(18, 1) + 256)},
        {disk.image, "U1: 2 0 36 0\r", zeros},
        {marked, "U1: 2 0 18 19\r", zeros},
        {cut, "U1: 2 0 19 0\r", zeros},
    };
    for (const auto& [image, text, expected] : cases) {
        SerialComputer computer(image);
        constexpr u8 COMMAND_CHANNEL = 0x6F;
        computer.command({LISTEN, COMMAND_CHANNEL});
        computer.end_command();
        for (std::size_t i = 0; i < text.size(); ++i) computer.send(u8(text[i]), i + 1 == text.size());
        computer.command({UNLISTEN});
        computer.end_command();
        computer.release_all();
        ASSERT_TRUE(computer.talk(COMMAND_CHANNEL)) << text;
        const Received sector = computer.receive();
        computer.untalk();
        EXPECT_EQ(sector.bytes, expected) << text;
        EXPECT_TRUE(sector.ended) << text;
    }
}

TEST(SerialBus, AnEmptyFileOrOneLongerThanAnyD64IsNoDiskAndAShortOneIsRead) {
    SerialComputer computer(Disk().image);
    MediaBench& bench = computer.bench;
    EXPECT_FALSE(bench.mount(floppy_slot(0), "empty.d64", Bytes{}));
    EXPECT_THAT(bench.messages(), testing::HasSubstr("empty"));
    EXPECT_FALSE(bench.mount(floppy_slot(0), "long.d64", Bytes(802 * 257 + 1, 0)));
    EXPECT_THAT(bench.messages(), testing::HasSubstr("(206115 bytes, where this device takes at most 206114)"));
    EXPECT_TRUE(computer.load("$").bytes.empty()); // the drive is left without a disk

    // Cut after track 18, which holds the directory, the disk still loads its file.
    const Bytes whole = Disk().image;
    EXPECT_TRUE(bench.mount(floppy_slot(0), "short.d64", Bytes(whole.begin(), whole.begin() + (17 * 21 + 19) * 256)));
    EXPECT_EQ(computer.load("TWO").bytes.size(), 300u);
}

} // namespace

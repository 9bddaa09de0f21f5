// The TI-81, TI-85 and TI-86, with a first ROM page of our own.
#include "base/bits.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/scheduler.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/scratch.h"
#include "support/skip_reason.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

struct Model {
    const char* system;
    const char* rom;
    u32 rom_size;
    u8 page_9; ///< what the window shows with page 9 asked for
};

constexpr Model MODELS[] = {
    {"ti81", "ti81.bin", 0x8000, 1},
    {"ti85", "ti85v30a.bin", 0x20000, 1},
    {"ti86", "ti86v12.bin", 0x40000, 9},
};

constexpr Offset BOOTS = 0xF000, TICKS = 0xF002, PAGES = 0xF004;

/// Shade k of contrast 12, whose light and dark ends are AE CD B0 and 53 6F 8A.
constexpr u32 shade(int k) {
    const auto channel = [k](int light, int dark) { return u32(((6 - k) * light + k * dark) / 6); };
    return channel(0xAE, 0x53) << 16 | channel(0xCD, 0x6F) << 8 | channel(0xB0, 0x8A);
}

/// The first page is the program; every later page is filled with its number.
void install(const Model& model) {
    std::vector<u8> rom = read_guest("ti85_firmware");
    rom.resize(16_KiB);
    for (u32 page = 1; page < model.rom_size / 16_KiB; ++page) rom.resize(rom.size() + 16_KiB, u8(page));
    write_file(strprintf("bios/%s/%s", model.system, model.rom), rom);
}

TEST(Ti85, WakesOnOnCountsTicksPagesItsRomAndShowsAKeyDarkeningOverSixFrames) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    for (const Model& model : MODELS) {
        SCOPED_TRACE(model.system);
        const ScratchFolder folder;
        install(model);
        std::vector<u32> key;
        u32 asleep = 0, ticks_at_80 = 0, ticks_at_130 = 0;
        const RunScript script = {
            .arguments = {model.system, "-nothrottle", "-noautoframeskip"},
            .frames = 150,
            .presses = {{60, KEYCODE_Q, 2}, {110, KEYCODE_DOWN, 30}},
            .peeks = {{0, BOOTS, 2}, {0, PAGES, 2}},
            .on_frame =
                [&](int frame) {
                    if (frame == 50) asleep = pixel(0, 0); // once the notice about the keyboard has gone
                    if (frame == 80) ticks_at_80 = peek(TICKS) | peek(TICKS + 1) << 8;
                    if (frame == 130) ticks_at_130 = peek(TICKS) | peek(TICKS + 1) << 8;
                    if (frame >= 105 && frame < 125) key.push_back(pixel(7, 0));
                },
        };
        const RunResult first = run_program(script);
        EXPECT_EQ(first.exit_code, 0);
        EXPECT_EQ(asleep, shade(6));                     // powered down: the darkest shade everywhere
        EXPECT_NEAR(ticks_at_130 - ticks_at_80, 200, 2); // 50 frames, a second
        EXPECT_THAT(first.memory,
                    ElementsAre(ElementsAre(1, 0), ElementsAre(5 % (model.rom_size / 16_KiB), model.page_9)));
        EXPECT_EQ(first.picture.at(0, 0), shade(0));

        // Down pulls line 0 of group 0: the last pixel of the first byte, a shade darker each frame.
        const auto lit = std::ranges::find(key, shade(1));
        ASSERT_NE(lit, key.end());
        ASSERT_GE(key.end() - lit, 7);
        EXPECT_THAT(std::vector(lit, lit + 7),
                    ElementsAre(shade(1), shade(2), shade(3), shade(4), shade(5), shade(6), shade(6)));

        // The RAM was kept.
        EXPECT_EQ(run_program(script).memory[0][0], 2);
    }
}

/// A snapshot of `model` whose program, at 0x9000, stores 0x77 at 0x9100 and waits; the LCD is on at 0xFC00, whose
/// first byte is set, and the window at 0x4000 shows page A.
std::vector<u8> snapshot(bool ti86, u8 page_a, bool page_a_ram = false) {
    const std::size_t ram_size = ti86 ? 128_KiB : 32_KiB;
    std::vector<u8> file(148 + ram_size + (ti86 ? 64 : 60));
    const auto slot = [&](std::size_t at, u16 value) { store_le<u16>(&file[at], value); };
    slot(88, 0x9000); // PC
    slot(92, 0xFBF0); // SP
    slot(120, 1);     // halted, which a snapshot does not keep
    slot(124, 1);     // IM 1, interrupts off
    // The program, at 0x9000: in the TI-86's RAM page 2, which it shows at 0x8000 once the snapshot maps it there.
    const std::size_t program = ti86 ? 2 * 16_KiB + 0x1000 : 0x1000, lcd = ti86 ? 0x3C00 : 0x7C00;
    copy_bytes(slice(file, 148 + program), std::vector<u8>{0x3E, 0x77, 0x32, 0x00, 0x91, 0x18, 0xFE});
    file[148 + lcd] = 0xFF;
    if (ti86) std::fill_n(&file[148 + 3 * 16_KiB], 16_KiB, 0x33);
    const std::size_t ports = 148 + ram_size;
    if (ti86) {
        file[ports + 4] = page_a_ram;
        file[ports + 8] = page_a;
        file[ports + 12] = 1; // page B: RAM page 2
        file[ports + 16] = 2;
        slot(ports + 44, 0xFC00);
        file[ports + 52] = 12;
    } else {
        file[ports + 8] = page_a;
        slot(ports + 40, 0xFC00);
        file[ports + 48] = 12;
    }
    return file;
}

TEST(Ti85, SnapshotsResumeTheirProgramWithTheirRamAndPorts) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    for (const Model* model : {&MODELS[1], &MODELS[2]}) install(*model);
    write_file("page9.sav", snapshot(false, 9));     // a ROM page past the end, which wraps to page 1
    write_file("ram3.sav", snapshot(true, 3, true)); // RAM page 3 at 0x4000, writable
    write_file("rom10.sav", snapshot(true, 10, false));
    const auto run = [](const char* system, const char* file) {
        return run_program({.arguments = {system, "-snapshot", file},
                            .frames = 80, // once the notice about the keyboard has gone
                            .peeks = {{0, 0x9100}, {0, 0x4000}},
                            .capture_output = true});
    };
    for (const auto& [system, file, page] :
         {std::tuple{"ti85", "./page9.sav", 1}, {"ti86", "./ram3.sav", 0x33}, {"ti86", "./rom10.sav", 10}}) {
        SCOPED_TRACE(file);
        const RunResult result = run(system, file);
        EXPECT_THAT(result.memory, ElementsAre(ElementsAre(0x77), ElementsAre(page)));
        // The LCD at 0xFC00, contrast 12: its first pixel set in every frame since the snapshot.
        EXPECT_EQ(result.picture.at(0, 0), shade(6));
        EXPECT_EQ(result.picture.at(8, 0), shade(0));
    }
}

// One a byte short is refused by the loader, and the calculator runs on as it was; one a byte long is refused as it
// is mounted, before it is read, which stops the start.
TEST(Ti85, ASnapshotOfTheWrongSizeIsRefused) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    std::vector<u8> cut = snapshot(false, 1), long_file = cut;
    cut.pop_back();
    long_file.push_back(0);
    for (const auto& [file, message] :
         {std::pair{cut, "holds 32976 bytes, not 32975"},
          {long_file, "the file is too large (32977 bytes, where this device takes at most 32976)"}}) {
        const ScratchFolder folder;
        install(MODELS[1]);
        write_file("a.sav", file);
        const RunResult result = run_program({.arguments = {"ti85", "-snapshot", "./a.sav"},
                                              .frames = 20,
                                              .peeks = {{0, 0x9100}},
                                              .capture_output = true});
        EXPECT_THAT(result.output + result.errors, testing::HasSubstr(message));
        if (file == cut) {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_THAT(result.memory, ElementsAre(ElementsAre(0)));
        } else {
            EXPECT_NE(result.exit_code, 0);
        }
    }
}
} // namespace

TEST(Ti85, PagesAndKeypadGroupsAsThePortsSetThem) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[2]);
    std::vector<int> seen;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 5) {
            // A code with bit 6 maps a page of RAM, the same page in both windows.
            port_out(5, {0x41});
            port_out(6, {0x41});
            poke(0x4000, 0x5A);
            seen.push_back(peek(0x8000));
            port_out(5, {0x0A}); // ROM page 10, which ignores writes
            poke(0x4000, 0x77);
            seen.push_back(peek(0x4000));
        }
        if (frame == 30) { // Down and ENTER held: line 0 in groups 0 and 1
            for (const u8 mask : {0x7F, 0x7E, 0x7D, 0x7C}) {
                port_out(1, {mask});
                seen.push_back(port_in(1));
            }
        }
    };
    run_program({.arguments = {"ti86"},
                 .frames = 32,
                 .presses = {{25, KEYCODE_DOWN, 10}, {25, KEYCODE_ENTER, 10}},
                 .on_frame = step});
    EXPECT_THAT(seen, ElementsAre(0x5A, 10, 0xFF, 0xFE, 0xFE, 0xFF));
}

namespace {

/// The other calculator's end of the link, worked through port 7 while the machine's own calculator sleeps. Each
/// side pulls one line for a bit and waits for the other to answer on the other line.
struct OtherCalculator {
    static constexpr int PATIENCE = 64; ///< port accesses to wait for the host's answer
    bool gave_up = false;

    bool lines_released() { return (port_in(7) & 3) == 3; }

    void send_bit(bool one) {
        port_out(7, {u8(one ? 0x08 : 0x04)}); // a 1 pulls line 1
        for (int i = 0; i < PATIENCE; ++i)
            if (!(port_in(7) & (one ? 0x01 : 0x02))) {
                port_out(7, {0});
                gave_up |= !lines_released();
                return;
            }
        port_out(7, {0});
        gave_up = true;
    }

    bool receive_bit() {
        for (int i = 0; i < PATIENCE; ++i) {
            const int lines = port_in(7) & 3;
            if (lines == 3) continue;
            const bool one = lines == 1; // the host pulled line 1
            port_out(7, {u8(one ? 0x04 : 0x08)});
            for (int j = 0; j < PATIENCE && !(port_in(7) & (one ? 0x02 : 0x01)); ++j) {
            }
            port_out(7, {0});
            return one;
        }
        gave_up = true;
        return false;
    }

    void send(const std::vector<u8>& bytes) {
        for (const u8 byte : bytes)
            for (int bit = 0; bit < 8 && !gave_up; ++bit) send_bit(byte >> bit & 1);
    }

    std::vector<u8> receive(std::size_t count) {
        std::vector<u8> bytes;
        for (std::size_t i = 0; i < count && !gave_up; ++i) {
            u8 byte = 0;
            for (int bit = 0; bit < 8; ++bit) byte = u8(byte | receive_bit() << bit);
            bytes.push_back(byte);
        }
        return bytes;
    }

    /// A packet's head, and its data and checksum when it has them.
    std::vector<u8> receive_packet() {
        std::vector<u8> packet = receive(4);
        if (packet.size() == 4 && packet[1] != 0x56 && packet[1] != 0x09 && packet[1] != 0x92) {
            const std::vector<u8> rest = receive((packet[2] | packet[3] << 8) + 2);
            packet.insert(packet.end(), rest.begin(), rest.end());
        }
        return packet;
    }
};

u16 sum_of(const std::vector<u8>& bytes, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    u32 sum = 0;
    for (std::size_t i = from; i < std::min(to, bytes.size()); ++i) sum += bytes[i];
    return u16(sum);
}

std::vector<u8> with_checksum(std::vector<u8> bytes, std::size_t from) {
    const u16 sum = sum_of(bytes, from);
    bytes.insert(bytes.end(), {u8(sum), u8(sum >> 8)});
    return bytes;
}

const std::vector<u8> NAME = {'A', 'B'}, DATA = {0x00, 0x80, 0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x97, 0x93};
constexpr u8 TYPE = 0x00;

/// A link file of the signature, as the host writes its own: its header, then `entries` with their length and their
/// checksum.
std::vector<u8> link_file(const char* signature, const std::vector<u8>& entries) {
    std::vector<u8> file(signature, signature + 8);
    file.insert(file.end(), {0x1A, u8(signature[5] == '5' ? 0x0C : 0x0A), 0x00});
    const std::string comment = "File created by hoxel";
    file.insert(file.end(), comment.begin(), comment.end());
    file.resize(53);
    file.insert(file.end(), {u8(entries.size()), u8(entries.size() >> 8)});
    file.insert(file.end(), entries.begin(), entries.end());
    return with_checksum(file, 55);
}

/// The entry of the variable "AB", with its data.
std::vector<u8> variable_entry() {
    std::vector<u8> entry = {u8(NAME.size() + 4), 0, u8(DATA.size()), 0, TYPE, u8(NAME.size()), 'A', 'B',
                             u8(DATA.size()),     0};
    entry.insert(entry.end(), DATA.begin(), DATA.end());
    return entry;
}

/// A link file of one variable.
std::vector<u8> variable_file(const char* signature) { return link_file(signature, variable_entry()); }

/// What the other calculator sends: a variable header, its data once the host asks for it, then the end.
void send_variable(OtherCalculator& other, u16 head_size, u16 data_size) {
    other.send(with_checksum({0x85, 0x06, u8(head_size), u8(head_size >> 8), u8(data_size), u8(data_size >> 8), TYPE,
                              u8(NAME.size()), NAME[0], NAME[1]},
                             4));
    const auto ok_and_continue = other.receive(8);
    if (other.gave_up) return;
    EXPECT_THAT(ok_and_continue, ElementsAre(0x05, 0x56, 0, 0, 0x05, 0x09, 0, 0));
    other.send({0x85, 0x56, 0, 0});
    std::vector<u8> data = {0x85, 0x15, u8(DATA.size()), 0};
    data.insert(data.end(), DATA.begin(), DATA.end());
    other.send(with_checksum(data, 4));
    EXPECT_THAT(other.receive(4), ElementsAre(0x05, 0x56, 0, 0));
    other.send({0x85, 0x92, 0, 0});
    EXPECT_THAT(other.receive(4), ElementsAre(0x05, 0x56, 0, 0));
}

} // namespace

/// A TI-86 takes the same packets under its own machine number; what comes back is kept as a TI-85 group.
TEST(Ti85, AVariableTravelsToTheOtherCalculatorAndBackIntoANewGroupFile) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    for (const auto& [model, signature, machine] :
         {std::tuple{&MODELS[1], "**TI85**", u8(0x05)}, {&MODELS[2], "**TI86**", u8(0x06)}}) {
        SCOPED_TRACE(model->system);
        const ScratchFolder folder;
        install(*model);
        const std::vector<u8> file = variable_file(signature), group = variable_file("**TI85**");
        write_file("a.var", file);
        const auto run = [&, model = model] {
            std::vector<std::vector<u8>> packets;
            bool gave_up = false;
            run_program({.arguments = {model->system, "-serial", "./a.var"},
                         .frames = 72,
                         .presses = {{65, KEYCODE_R, 5}},
                         .on_frame = [&](int frame) {
                             const CpuScope scope(0);
                             OtherCalculator other;
                             if (frame == 60) { // takes the file
                                 packets.push_back(other.receive_packet());
                                 other.send({0x85, 0x56, 0, 0});
                                 other.send({0x85, 0x09, 0, 0});
                                 packets.push_back(other.receive_packet());
                                 packets.push_back(other.receive_packet());
                                 other.send({0x85, 0x56, 0, 0});
                                 packets.push_back(other.receive_packet());
                                 other.send({0x85, 0x56, 0, 0});
                             }
                             if (frame == 68) send_variable(other, u8(NAME.size() + 4), u16(DATA.size()));
                             gave_up |= other.gave_up;
                         }});
            EXPECT_FALSE(gave_up);
            return packets;
        };
        std::vector<u8> data_packet = {machine, 0x15, u8(DATA.size()), 0};
        data_packet.insert(data_packet.end(), DATA.begin(), DATA.end());
        EXPECT_THAT(run(), ElementsAre(with_checksum({machine, 0x06, 6, 0, u8(DATA.size()), 0, TYPE, 2, 'A', 'B'}, 4),
                                       ElementsAre(machine, 0x56, 0, 0), with_checksum(data_packet, 4),
                                       ElementsAre(machine, 0x92, 0, 0)));
        // The group holds the one variable, as the file that went out did.
        const std::string folder_name = strprintf("software/%s/", model->system);
        EXPECT_EQ(read_file(folder_name + "00000000.85g"), group);

        // A later run takes the first number that is free, and leaves the files before it alone.
        write_file(folder_name + "00000001.85g", std::vector<u8>(200, 0xEE));
        run();
        EXPECT_EQ(read_file(folder_name + "00000000.85g"), group);
        EXPECT_EQ(read_file(folder_name + "00000001.85g"), std::vector<u8>(200, 0xEE));
        EXPECT_EQ(read_file(folder_name + "00000002.85g"), group);
    }
}

TEST(Ti85, AHeaderTooShortOrAVariableTooLongForTheGroupIsNotTaken) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    for (const auto& sizes : {std::pair<u8, u16>{3, 10}, {0, 10}, {6, 0xFFF8}}) {
        const u8 head_size = sizes.first;
        const u16 data_size = sizes.second;
        SCOPED_TRACE(head_size);
        bool abandoned = false, later_gave_up = true;
        run_program({.arguments = {"ti85"},
                     .frames = 70,
                     .presses = {{55, KEYCODE_R, 4}, {62, KEYCODE_R, 6}},
                     .on_frame = [&](int frame) {
                         const CpuScope scope(0);
                         OtherCalculator other;
                         if (frame == 58) {
                             send_variable(other, head_size, data_size);
                             abandoned = other.gave_up; // the host never answered
                         }
                         if (frame == 60) port_in(7); // with "Receive data" let go, the host stops listening
                         if (frame == 65) {           // the host listens again
                             send_variable(other, u8(NAME.size() + 4), u16(DATA.size()));
                             later_gave_up = other.gave_up;
                         }
                     }});
        EXPECT_TRUE(abandoned);
        EXPECT_FALSE(later_gave_up);
        EXPECT_EQ(read_file("software/ti85/00000000.85g"), variable_file("**TI85**"));
        std::remove("software/ti85/00000000.85g");
    }
}

/// Only the low byte of the header's length counts, and the group's entry says so.
TEST(Ti85, AHeaderLengthWithAHighByteGivesAnEntryOfItsLowByte) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    bool gave_up = true;
    run_program({.arguments = {"ti85"}, .frames = 64, .presses = {{58, KEYCODE_R, 5}}, .on_frame = [&](int frame) {
                     if (frame != 60) return;
                     const CpuScope scope(0);
                     OtherCalculator other;
                     send_variable(other, 0x0100 | (NAME.size() + 4), u16(DATA.size()));
                     gave_up = other.gave_up;
                 }});
    EXPECT_FALSE(gave_up);
    EXPECT_EQ(read_file("software/ti85/00000000.85g"), variable_file("**TI85**"));
}

TEST(Ti85, ALinkFileOfTheOtherModelOrCutShortIsRefused) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    std::vector<u8> cut = variable_file("**TI85**");
    cut.resize(cut.size() - 3);
    for (const auto& [name, contents] :
         {std::pair{"./a.86n", variable_file("**TI86**")}, {"./b.85n", cut}, {"./c.85n", std::vector<u8>(40, 0)}}) {
        SCOPED_TRACE(name);
        write_file(name, contents);
        const RunResult result = run_program({.arguments = {"ti85", "-serial", name}, .capture_output = true});
        EXPECT_NE(result.exit_code, 0);
        EXPECT_EQ(read_file(name), contents);
    }
}

namespace {

/// A backup whose three parts hold 3, 0 and 2 bytes.
std::vector<u8> backup_file() {
    const std::vector<std::vector<u8>> parts = {{0x11, 0x22, 0x33}, {}, {0x44, 0x55}};
    std::vector<u8> entries = {9, 0, 3, 0, 0x1D, 0, 0, 2, 0, 0xAB, 0xCD};
    for (const auto& part : parts) {
        entries.insert(entries.end(), {u8(part.size()), 0});
        entries.insert(entries.end(), part.begin(), part.end());
    }
    return link_file("**TI85**", entries);
}

std::vector<u8> packet(u8 machine, u8 command, std::vector<u8> data) {
    std::vector<u8> bytes = {machine, command, u8(data.size()), u8(data.size() >> 8)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return with_checksum(bytes, 4);
}

} // namespace

TEST(Ti85, ABackupTravelsPartByPartToTheOtherCalculatorAndBackIntoABackupFile) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    const std::vector<u8> file = backup_file();
    write_file("a.85b", file);
    const std::vector<u8> header(file.begin() + 55, file.begin() + 66);
    std::vector<std::vector<u8>> received;
    bool gave_up = false;
    run_program({.arguments = {"ti85", "-serial", "./a.85b"},
                 .frames = 72,
                 .presses = {{65, KEYCODE_R, 5}},
                 .on_frame = [&](int frame) {
                     const CpuScope scope(0);
                     OtherCalculator other;
                     if (frame == 60) {
                         received.push_back(other.receive(15));
                         other.send({0x85, 0x56, 0, 0});
                         other.send({0x85, 0x09, 0, 0});
                         received.push_back(other.receive(4));
                         for (int part = 0; part < 3; ++part) {
                             received.push_back(other.receive_packet());
                             other.send({0x85, 0x56, 0, 0});
                         }
                         received.push_back(other.receive(4));
                     }
                     if (frame == 68) { // and back, as the calculator sends it
                         std::vector<u8> head = {0x85, 0x06};
                         head.insert(head.end(), header.begin(), header.end());
                         const u16 sum = sum_of(head, 4);
                         head.insert(head.end(), {u8(sum), u8(sum >> 8)});
                         other.send(head);
                         EXPECT_THAT(other.receive(8), ElementsAre(0x05, 0x56, 0, 0, 0x05, 0x09, 0, 0));
                         other.send({0x85, 0x56, 0, 0});
                         for (const auto& part : {std::vector<u8>{0x11, 0x22, 0x33}, {}, {0x44, 0x55}}) {
                             other.send(packet(0x85, 0x15, part));
                             EXPECT_THAT(other.receive(4), ElementsAre(0x05, 0x56, 0, 0));
                         }
                     }
                     gave_up |= other.gave_up;
                 }});
    EXPECT_FALSE(gave_up);
    std::vector<u8> head = {0x05, 0x06};
    head.insert(head.end(), header.begin(), header.end());
    const u16 sum = sum_of(head, 4);
    head.insert(head.end(), {u8(sum), u8(sum >> 8)});
    EXPECT_THAT(received,
                ElementsAre(head, ElementsAre(0x05, 0x56, 0, 0), packet(0x05, 0x15, {0x11, 0x22, 0x33}),
                            packet(0x05, 0x15, {}), packet(0x05, 0x15, {0x44, 0x55}), ElementsAre(0x05, 0x92, 0, 0)));
    EXPECT_EQ(read_file("software/ti85/00000000.85b"), file);
}

/// The calculator sends a backup's header, `parts` of its parts and what they take.
void send_backup_from_calculator(OtherCalculator& other, const std::vector<u8>& file, int parts) {
    std::vector<u8> head = {0x85, 0x06};
    head.insert(head.end(), file.begin() + 55, file.begin() + 66);
    other.send(with_checksum(head, 4));
    EXPECT_THAT(other.receive(8), ElementsAre(0x05, 0x56, 0, 0, 0x05, 0x09, 0, 0));
    other.send({0x85, 0x56, 0, 0});
    const std::vector<std::vector<u8>> all = {{0x11, 0x22, 0x33}, {}, {0x44, 0x55}};
    for (int part = 0; part < parts; ++part) {
        other.send(packet(0x85, 0x15, all[part]));
        EXPECT_THAT(other.receive(4), ElementsAre(0x05, 0x56, 0, 0));
    }
}

/// The calculator takes a mounted backup from the host: its header, and its three parts.
void take_backup(OtherCalculator& other) {
    other.receive(15);
    other.send({0x85, 0x56, 0, 0});
    other.send({0x85, 0x09, 0, 0});
    other.receive(4);
    for (int part = 0; part < 3; ++part) {
        other.receive_packet();
        other.send({0x85, 0x56, 0, 0});
    }
    other.receive(4);
}

/// A reset, or the link file taken off the link, in the middle of a backup from the calculator.
TEST(Ti85, ABackupCutShortLetsTheNextOneStartFromItsFirstPart) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    const std::vector<u8> file = backup_file();
    write_file("a.85b", file);
    for (const bool unload : {false, true}) {
        SCOPED_TRACE(unload ? "unload" : "reset");
        bool gave_up = false;
        run_program({.arguments = unload ? std::vector<std::string>{"ti85", "-serial", "./a.85b"}
                                         : std::vector<std::string>{"ti85"},
                     .frames = 72,
                     .presses = {{55, KEYCODE_R, 4}, {65, KEYCODE_R, 5}},
                     .on_frame = [&](int frame) {
                         const CpuScope scope(0);
                         OtherCalculator other;
                         if (frame == 52 && unload) take_backup(other);
                         if (frame == 58) {
                             send_backup_from_calculator(other, file, 1);
                             if (unload)
                                 image_unload(image_from_devtype_and_index(DEVICE_SERIAL, 0));
                             else
                                 machine_reset();
                         }
                         if (frame == 68) send_backup_from_calculator(other, file, 3);
                         gave_up |= other.gave_up;
                     }});
        EXPECT_FALSE(gave_up);
        EXPECT_EQ(read_file("software/ti85/00000000.85b"), file);
        std::remove("software/ti85/00000000.85b");
    }
}

namespace {

/// Two variables: "AB" and "X" of one byte.
std::vector<u8> two_variable_file() {
    std::vector<u8> entries = variable_entry();
    entries.insert(entries.end(), {5, 0, 1, 0, 0x01, 1, 'X', 1, 0, 0x42});
    return link_file("**TI85**", entries);
}

} // namespace

TEST(Ti85, TheOtherCalculatorSkipsAVariableAndTheNextOneFollows) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    write_file("two.85l", two_variable_file());
    std::vector<std::vector<u8>> received;
    bool gave_up = false;
    run_program({.arguments = {"ti85", "-serial", "./two.85l"}, .frames = 62, .on_frame = [&](int frame) {
                     if (frame != 60) return;
                     const CpuScope scope(0);
                     OtherCalculator other;
                     other.receive_packet(); // the first header
                     other.send({0x85, 0x56, 0, 0});
                     other.send(packet(0x85, 0x36, {2})); // skip it
                     received.push_back(other.receive(4));
                     received.push_back(other.receive_packet());
                     other.send({0x85, 0x56, 0, 0});
                     other.send({0x85, 0x09, 0, 0});
                     received.push_back(other.receive(4));
                     received.push_back(other.receive_packet());
                     other.send({0x85, 0x56, 0, 0});
                     received.push_back(other.receive(4));
                     other.send({0x85, 0x56, 0, 0});
                     gave_up = other.gave_up;
                 }});
    EXPECT_FALSE(gave_up);
    EXPECT_THAT(received,
                ElementsAre(ElementsAre(0x05, 0x56, 0, 0), packet(0x05, 0x06, {1, 0, 0x01, 1, 'X'}),
                            ElementsAre(0x05, 0x56, 0, 0), packet(0x05, 0x15, {0x42}), ElementsAre(0x05, 0x92, 0, 0)));
}

/// A file on the command line waits over the start's reset; one whose first variable has gone is ended by a reset,
/// and its second is not offered afterwards, nor the whole file again.
TEST(Ti85, AResetAfterTheFirstVariableHasGoneEndsTheTransfer) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    write_file("two.85l", two_variable_file());
    std::vector<u8> first_data, after_reset;
    bool gave_up_before = true, gave_up_after = false;
    run_program({.arguments = {"ti85", "-serial", "./two.85l"}, .frames = 66, .on_frame = [&](int frame) {
                     const CpuScope scope(0);
                     OtherCalculator other;
                     if (frame == 60) { // takes the first variable, and no more
                         other.receive_packet();
                         other.send({0x85, 0x56, 0, 0});
                         other.send({0x85, 0x09, 0, 0});
                         other.receive(4);
                         first_data = other.receive_packet();
                         other.send({0x85, 0x56, 0, 0});
                         gave_up_before = other.gave_up;
                         machine_reset();
                     }
                     if (frame == 63) {
                         after_reset = other.receive(4);
                         gave_up_after = other.gave_up;
                     }
                 }});
    EXPECT_FALSE(gave_up_before);
    std::vector<u8> data = {0x05, 0x15, u8(DATA.size()), 0};
    data.insert(data.end(), DATA.begin(), DATA.end());
    EXPECT_EQ(first_data, with_checksum(data, 4));
    EXPECT_TRUE(gave_up_after) << "the host offered " << testing::PrintToString(after_reset);
}

TEST(Ti85, AScreenDumpAskedForByTheHostBecomesAPictureFile) {
    if (read_guest("ti85_firmware").empty()) GTEST_SKIP() << skip_reason();
    const ScratchFolder folder;
    install(MODELS[1]);
    std::vector<u8> screen(1024);
    for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = u8(i * 13);
    std::vector<u8> request;
    bool gave_up = false;
    run_program({.arguments = {"ti85"}, .frames = 64, .presses = {{58, KEYCODE_S, 4}}, .on_frame = [&](int frame) {
                     if (frame != 60) return;
                     const CpuScope scope(0);
                     OtherCalculator other;
                     request = other.receive(4);
                     other.send({0x85, 0x56, 0, 0});
                     std::vector<u8> data = {0x85, 0xA7, 0x00, 0x04};
                     data.insert(data.end(), screen.begin(), screen.end());
                     other.send(with_checksum(data, 4));
                     EXPECT_THAT(other.receive(4), ElementsAre(0x05, 0x56, 0, 0));
                     gave_up = other.gave_up;
                 }});
    EXPECT_FALSE(gave_up);
    EXPECT_THAT(request, ElementsAre(0x05, 0x6D, 0, 0));
    // A picture variable "Screen" of the first 1008 bytes.
    std::vector<u8> entry = {10, 0, 0xF2, 0x03, 0x11, 6, 'S', 'c', 'r', 'e', 'e', 'n', 0xF2, 0x03, 0xF0, 0x03};
    entry.insert(entry.end(), screen.begin(), screen.begin() + 1008);
    EXPECT_EQ(read_file("software/ti85/00000000.85i"), link_file("**TI85**", entry));
}

// The TRS-80s, in the real program and with firmware of our own.
#include "base/byte_writer.h"
#include "core/scheduler.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/sound_measure.h"
#include "support/switches.h"
#include "support/tandy_firmware.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;
using testing::ElementsAre;

// Runs whole TRS-80 family machines for a set number of frames and checks the pixels, memory,
// sound and files they leave. The fixture's `run` puts in home-made firmware and a nearly blank
// character set; tests drive that firmware by typed letters and by a per-frame callback. Peeks
// come back in `result.memory` in the order asked for. The Model 3 port test goes round `run`, as
// it brings its own ROM.
constexpr u32 WHITE = 0xFFFFFF;

/// For 0x6000: ld a,0x5A; ld (0x4002),a; jr $
const Bytes PROGRAM = {0x3E, 0x5A, 0x32, 0x02, 0x40, 0x18, 0xFE};

class Trs80 : public testing::Test {
protected:
    // Skipping here keeps the test's body from running; in a helper the macro would only leave the
    // helper.
    void SetUp() override {
        if (read_guest("trs80_firmware").empty()) GTEST_SKIP() << skip_reason();
    }

    // The first argument has to be the system's name, because the ROM set is installed under it.
    RunResult run(RunScript script) {
        Bytes characters(3_KiB);
        characters[0x800 + 8 * 'A'] = 0x10; // one dot, at the top left
        install_rom_image(script.arguments[0], read_guest("trs80_firmware"), characters);
        script.arguments.insert(script.arguments.end(), {"-noautoframeskip", "-nothrottle"});
        script.capture_output = true;
        return run_program(script);
    }

    ScratchFolder folder;
};

TEST_F(Trs80, EveryModelShowsBlocksAndEchoesKeys) {
    for (const std::string system : {"trs80", "trs80l2", "trs80l2a", "sys80", "lnw80", "trs80m3"}) {
        SCOPED_TRACE(system);
        const RunResult result =
            run({.arguments = {system}, .frames = 60, .typing = {{5, "az"}}, .peeks = {{0, 0x3C40, 2}, {0, 0x4000}}});
        const Picture& screen = result.picture;
        EXPECT_EQ(as_text(result.memory.at(0)), "AZ");
        // Cells are 6 by 12. 0x3C40 is 64 cells on from 0x3C00, so the echoed 'A' starts the
        // second row and its single dot falls at (0, 12).
        EXPECT_THAT(
            (std::array{screen.at(0, 0), screen.at(5, 11), screen.at(6, 0), screen.at(0, 12), screen.at(1, 12)}),
            ElementsAre(WHITE, WHITE, 0, WHITE, 0));
        // The others have no interrupt latch at 0x37E0.
        if (system != "trs80" && system != "trs80m3") {
            EXPECT_NEAR(result.memory[1][0], 40, 1);
        }
    }
}

TEST_F(Trs80, WideCharactersAndSevenBitVideoRam) {
    const auto step = [](int frame) {
        const CpuScope scope(0);
        poke(0x3C01, 'a');
        port_out(0xFF, {0x08});
        // Wide cells are 12 across, so the first block reaches x 11 and the dot covers 12 and 13.
        // Only 'A' has a dot in this character set, so 'a' shows as 'A' until the switch goes to
        // 0; the frames left let the final picture lose it.
        if (frame == 40) {
            EXPECT_THAT((std::array{pixel(11, 11), pixel(13, 0), pixel(14, 0)}), ElementsAre(WHITE, WHITE, 0));
            set_switch("Video RAM", 0);
        }
    };
    EXPECT_EQ(run({.arguments = {"trs80"}, .frames = 45, .on_frame = step}).picture.at(13, 0), 0u);
}

TEST_F(Trs80, TheModel3HasASpeakerAnNmiKeyAndItsLatchesAtPorts) {
    Bytes rom = {0x31, 0x00, 0x44, 0x21, 0x00, 0x40, 0x18, 0xFE}; // ld sp,0x4400; ld hl,0x4000; jr $
    // A Z80 takes its NMI at 0x66, so the padding must end right there. The handler counts through
    // HL, which the main loop leaves at 0x4000.
    rom.resize(0x66);
    rom.insert(rom.end(), {0x34, 0xED, 0x45}); // inc (hl); retn
    install_rom_image("trs80m3", rom);
    const auto step = [](int frame) {
        const CpuScope scope(0);
        // The value alternates between 1 and 2, so a cycle lasts two frames: 30 Hz at 60 frames a
        // second.
        port_out(0xFF, {u8(1 + frame % 2)});
        if (frame != 10) return;
        EXPECT_EQ(port_in(0xE0), 0xC0); // the timer, and the controller after its first seek
        EXPECT_EQ(port_in(0xE3), 0x00);
        port_out(0xF2, {7});
        EXPECT_EQ(port_in(0xF2), 7);
    };
    const RunResult result = run_program({.arguments = {"trs80m3", "-noautoframeskip"},
                                          .frames = 60,
                                          .presses = {{20, KEYCODE_F4, 3}},
                                          .peeks = {{0, 0x4000}},
                                          .on_frame = step});
    EXPECT_THAT(result.memory, ElementsAre(Bytes{3})); // one a frame
    EXPECT_NEAR(Track::from_interleaved(result.sound.samples, result.sound.rate, result.sound.channels).pitch(), 30, 1);
}

TEST_F(Trs80, FirmwareReadsADirectorySector) {
    // A table that gives 255 as the last track has a drive of 255 tracks, not one of none.
    for (const u8 last_track : {34, 255}) {
        SCOPED_TRACE(last_track);
        // The sum is an int: 34 gives 35 tracks, or 89,600 bytes, while 255 gives 256, cut to 255.
        Bytes disk = random_bytes(std::min(last_track + 1, 255) * 10 * 256, 1);
        copy_bytes(slice(disk, 512), Bytes{2, 0, 0, last_track, 10, 2, 0, 0, 0, 2}); // the directory is track 2
        write_file("system.dsk", disk);
        const RunResult result = run({.arguments = {"trs80l2", "-floppydisk", "./system.dsk"},
                                      .frames = 30,
                                      .typing = {{5, "d"}},
                                      .peeks = {{0, 0x5000, 256}, {0, 0x4002}}});
        // Ten sectors a track start track 2 at sector 20, so this is its sector 5, counting from
        // 0.
        EXPECT_THAT(result.memory.at(0), testing::ElementsAreArray(slice(disk, 25 * 256, 256)));
        EXPECT_EQ(result.memory[1][0] & 0x7F, 0x20); // a deleted-data mark
    }
}

TEST_F(Trs80, TapesAndCmdFilesRun) {
    write_file("game.cas", ByteWriter()
                               .text("\xA5UGAME  ")
                               .byte(0x3C)
                               .byte(7)
                               .le16(0x6000)
                               .bytes(PROGRAM)
                               .byte(0)
                               .byte(0x78)
                               .le16(0x6000)
                               .data);
    ByteWriter cmd;
    // A length byte counts the two address bytes too and wraps: 1 stands for 257, that is 255
    // bytes of data. The second transfer record, to 0x7000, must not win, for only the program at
    // 0x6000 stores 0x5A.
    cmd.byte(1).byte(1).le16(0x7000).fill(255, 1).byte(1).byte(2 + 7).le16(0x6000).bytes(PROGRAM);
    write_file("game.cmd", cmd.byte(2).byte(2).le16(0x6000).byte(2).byte(2).le16(0x7000).data);
    write_file("bad.cas", "\xA5");

    for (const auto& [device, name] : {std::pair{"-cassette", "./game.cas"}, {"-quickload", "./game.cmd"}})
        EXPECT_THAT(run({.arguments = {"trs80", device, name}, .frames = 35, .peeks = {{0, 0x4002}}}).memory,
                    ElementsAre(Bytes{0x5A}));
    const RunResult refused = run({.arguments = {"trs80", "-cassette", "./bad.cas"}});
    EXPECT_THAT(refused.output + refused.errors, testing::HasSubstr("not in SYSTEM format"));
    EXPECT_EQ(read_file("bad.cas"), Bytes{0xA5});
}

TEST_F(Trs80, TheVirtualTapeKeepsAFileUnderAPlainNameAndPlaysItInANewRun) {
    const Bytes recording = ByteWriter().text("\xA5U../A/BDATA").data;
    const auto switch_on_and_poke = [](Offset address, const Bytes& bytes) {
        // Captures by value, as the callback outlives this call's reference to `bytes`. Frame 2
        // comes before the key typed at frame 5.
        return [=](int frame) {
            if (frame != 2) return;
            set_switch("Virtual Tape", 0x20);
            poke(address, bytes);
        };
    };
    run({.arguments = {"trs80l2"},
         .frames = 60,
         .typing = {{5, "w"}},
         .on_frame = switch_on_and_poke(0x5000, recording)});
    // In the name `../A/B` the leading dot and both slashes become underscores; the second dot
    // stays.
    EXPECT_EQ(read_file("software/trs80l2/_._A_B.cas"), ByteWriter().fill(256).bytes(recording).data);

    // Only the name is poked this time, so the text at 0x5001 has to come from the file.
    const RunResult result = run({.arguments = {"trs80l2"},
                                  .frames = 300,
                                  .typing = {{5, "r"}},
                                  .peeks = {{0, 0x5001, 11}},
                                  .on_frame = switch_on_and_poke(0x41E8, ByteWriter().text("../A/B").data)});
    EXPECT_EQ(as_text(result.memory.at(0)), "U../A/BDATA");
}

TEST_F(Trs80, AResetKeepsTheCassettePortAndTheTapeBeingRecorded) {
    const Bytes recording = ByteWriter().text("\xA5UKEPT  DATA").data;
    const auto step = [&](int frame) {
        const CpuScope scope(0);
        if (frame == 2) {
            set_switch("Virtual Tape", 0x20);
            poke(0x5000, recording);
        }
        if (frame == 35) {
            port_out(0xFF, {0x08});
            machine_reset();
        }
        // A normal first block ends at x 5 and a wide one at x 11, so x 8 tells whether the port's
        // value outlived the reset.
        if (frame == 50) {
            EXPECT_EQ(pixel(8, 0), WHITE) << "the block at the top left is drawn wide";
        }
    };
    run({.arguments = {"trs80l2"}, .frames = 55, .typing = {{5, "w"}}, .on_frame = step});
    EXPECT_EQ(read_file("software/trs80l2/KEPT  .cas"), ByteWriter().fill(256).bytes(recording).data);
}

} // namespace

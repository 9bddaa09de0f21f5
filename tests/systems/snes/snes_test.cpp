// The Super NES, through the whole program: with an assembled cartridge, and worked from outside.
#include "base/spans.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "cpu/g65816/g65816.h"
#include "media/image.h"
#include "support/guests.h"
#include "support/probe.h"
#include "support/skip_reason.h"
#include "support/snes_boot_program.h"
#include "systems/snes/ppu.h"
#include "video/bitmap.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <utility>

using namespace snes;
using testing::ElementsAre;

namespace {

using Bytes = std::vector<u8>;
using Steps = std::vector<std::function<void()>>;

constexpr u32 RED = 0xF80000, GREEN = 0x00F800, BLUE = 0x0000F8, WHITE = 0xF8F8F8, BLACK = 0;

/// Each 32 KiB begins with its own number plus 1, and the program does nothing.
Bytes idle_rom(u32 size, bool hirom = false, u8 sram_size = 0) {
    Bytes rom(size);
    for (u32 offset = 0; offset < size; offset += 32_KiB) rom[offset] = offset / 32_KiB + 1;
    u8* last_page = &rom[hirom ? 0xFF00 : 0x7F00];
    store_le<u16>(last_page, 0xFE80); // bra *
    last_page[0xD8] = sram_size;
    store_le<u16>(last_page + 0xDC, 0xFFFF);
    store_le<u16>(last_page + 0xFC, 0xFF00);
    return rom;
}

void send(Offset port, const Bytes& bytes) {
    for (const u8 byte : bytes) poke(port, byte);
}
void send_word(Offset port, u16 word) { send(port, {low_byte(word), high_byte(word)}); }
void poke_word(Offset address, u16 word) { poke(address, {low_byte(word), high_byte(word)}); }
int peek_word(Offset address) { return peek(address) | peek(address + 1) << 8; }

void write_vram(u16 address, const std::vector<u16>& words) {
    poke(VMAIN, 0x80);
    poke_word(VMADDL, address);
    for (const u16 word : words) poke_word(VMDATAL, word);
}

int vram_word(u16 address) {
    poke(VMAIN, 0x80);
    poke_word(VMADDL, address);
    const int low = peek(VMDATALREAD);
    return low | peek(VMDATAHREAD) << 8;
}

void set_color(u8 index, u16 color) {
    poke(CGADD, index);
    send_word(CGDATA, color);
}

constexpr u16 MAP1 = 0x4000, MAP2 = 0x5000, MAP3 = 0x6000;

/// Colour 1 is green, 17 and 5 are white, and that of sprites is red. The tile at word 32 is all colour 1, and the
/// one at word 64 has it at its top left only: with four planes, they are tiles 2 and 4.
void prepare_picture(u8 mode, u8 layers) {
    poke(INIDISP, 0x0F);
    poke(BGMODE, mode);
    poke(BG1SC, {MAP1 >> 8, MAP2 >> 8, MAP3 >> 8});
    poke(TM, layers);
    set_color(1, 0x03E0);
    for (const u8 index : {5, 17}) set_color(index, 0x7FFF);
    for (const u8 index : {129, 193}) set_color(index, 0x001F);
    write_vram(32, std::vector<u16>(8, 0x00FF));
    write_vram(64, {0x0080});
}

/// Each is x, y, tile and attributes. All are small, and `high_bits` is for the first four.
void place(const std::vector<Bytes>& sprites, u8 high_bits = 0) {
    poke_word(OAMADDL, 0);
    for (u32 i = 0; i < 128; ++i) send(OAMDATA, i < sprites.size() ? sprites[i] : Bytes{0, 239, 0, 0});
    for (int i = 0; i < 32; ++i) poke(OAMDATA, i == 0 ? high_bits : 0);
}

struct Snes : testing::Test {
    Snes() { write_snes_boot_program(); }

    void play(const Steps& steps) {
        write_file("game.sfc", cartridge);
        probe({"snes", "-cart", "./game.sfc"}, steps);
    }

    ScratchFolder folder;
    Bytes cartridge = idle_rom(32_KiB);
};

TEST_F(Snes, ShowsAScrollingSceneAndReadsThePad) {
    if (read_guest("snes_scene").empty()) GTEST_SKIP() << skip_reason();
    const RunResult run = run_program({
        .arguments = {"snes", "-cart", guest_path("snes_scene"), "-noautoframeskip", "-nothrottle"},
        .frames = 21,
        .presses = {{5, KEYCODE_RIGHT, 10}},
        .peeks = {{0, 0, 1}},
    });
    const int scroll = run.memory[0][0] - 1; // the last NMI came after the picture
    ASSERT_NEAR(scroll, 19, 1);
    EXPECT_EQ(run.picture.at(64 - scroll, 32), GREEN);
    EXPECT_EQ(run.picture.at(71 - scroll, 39), GREEN);
    EXPECT_NE(run.picture.at(63 - scroll, 32), GREEN);
    EXPECT_EQ(run.picture.at(8, 40 - scroll), WHITE);
    for (const int y : {8, 111, 207}) EXPECT_EQ(run.picture.at(4, y), u32(y / 8 * 8));
    EXPECT_EQ(run.picture.at(110, 50), RED);
    EXPECT_EQ(run.picture.at(117, 57), RED);
    EXPECT_NE(run.picture.at(109, 50), RED);
}

TEST_F(Snes, InterruptsAndTimersKeepTime) {
    if (read_guest("snes_scene").empty()) GTEST_SKIP() << skip_reason();
    for (const auto& [system, rate] : {std::pair{"snes", 60}, {"snespal", 50}}) {
        const RunResult run = run_program({.arguments = {system, "-cart", guest_path("snes_scene")},
                                           .frames = rate,
                                           .peeks = {{0, 0, 3}, {1, 0, 2}, {0, STAT78, 1}}});
        EXPECT_NEAR(run.memory[0][0], rate, 1);
        EXPECT_NEAR(run.memory[0][2], rate, 1);
        EXPECT_NEAR(load_le<u16>(run.memory[1].data()), 1000, 3);
        EXPECT_EQ(run.memory[2][0], rate == 50 ? 0x10 : 0);
    }
}

TEST_F(Snes, MapsBothLayoutsBehindAnyCopierHeader) {
    using Reads = std::vector<std::pair<Offset, int>>;
    const Reads lorom = {{0x018000, 2},    {0x818000, 2},    {0x5F8000, 96},   {0xDF8000, 96}, {0x400000, 0xFF},
                         {0xC00000, 0xFF}, {0xE08000, 0xFF}, {0x306000, 0xFF}, {0x600000, 0},  {0x700000, 0xFF}};
    const Reads hirom = {{0x008000, 2}, {0xBF8000, 128}, {0xC10000, 3}, {0x400000, 129}, {0x006000, 0xFF}};
    const Bytes swc = {0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0x04};
    for (const bool high : {false, true}) {
        // A HiROM that fills every bank that it reaches, so that the byte put after it is left unread.
        const u32 size = high ? 6_MiB : 3_MiB;
        const Bytes by_size = {low_byte(size / 8_KiB), high_byte(size / 8_KiB)};
        for (Bytes header : {Bytes{}, swc, by_size, Bytes{0x55}}) {
            const bool told_apart = header == swc || header == by_size; // by the mark, or by the count of 8 KiB
            if (!header.empty()) header.resize(512);
            cartridge = idle_rom(size, high);
            cartridge.insert(cartridge.begin(), header.begin(), header.end());
            if (told_apart) cartridge.push_back(0); // so that the length alone gives nothing away
            play({[&] {
                for (const auto& [address, value] : high ? hirom : lorom) {
                    poke(address, 0x77);
                    EXPECT_EQ(peek(address), value) << std::hex << address;
                }
                poke(0xBF1FFF, 0x42);
                EXPECT_EQ(peek(0x7E1FFF), 0x42);
            }});
        }
    }
}

// An overdump, a program repeated up to the 8 MiB that the largest layout addresses, runs as the program does, with
// or without a copier's header: it is read only as far as the banks reach, and its own length tells of the header.
TEST_F(Snes, RunsAnOverdumpAsItsProgram) {
    const Bytes program = idle_rom(32_KiB);
    for (const u32 header : {0u, 512u}) {
        SCOPED_TRACE(header);
        cartridge = Bytes(header, 0x55);
        for (int copy = 0; copy < 256; ++copy) cartridge.insert(cartridge.end(), program.begin(), program.end());
        play({[&] {
            for (const Offset bank : {0x00, 0x5F, 0x80, 0xDF}) {
                SCOPED_TRACE(bank);
                EXPECT_EQ(peek(bank << 16 | 0x8000), 1);
                EXPECT_EQ(peek_word(bank << 16 | 0xFF00), 0xFE80);
            }
            EXPECT_EQ(peek(0x400000), 0xFF); // past the LoROM's banks, where a HiROM would have been
        }});
    }
}

TEST_F(Snes, KeepsEveryByteOfBatteryRam) {
    for (const bool high : {false, true}) {
        const Offset last = high ? 0xB17FFF : 0x717FFF, size = high ? 8_KiB : 32_KiB, chunks = high ? 16 : 8;
        cartridge = idle_rom(64_KiB, high, 0xFF);
        write_file("other.sfc", cartridge);
        play({[&] {
                  poke(last - 1, {0x11, 0x22});
                  image_load(cartridge_slot(), "./other.sfc");
              },
              [&] { EXPECT_EQ(peek(last), 0); }});
        const auto file = read_file(".hoxel/nvram/snes/game.nv");
        ASSERT_EQ(file.size(), chunks * size);
        EXPECT_EQ(file[2 * (size - 1) - 1], 0x11);
        EXPECT_EQ(file[chunks * (size - 1) + 1], 0x22);
        play({[&] { EXPECT_EQ(peek_word(last - 1), 0x2211); }});
    }
}

/// A run that leaves the save RAM as it found it writes no file, keeps a short one as it was, and writes one that
/// a change reached, in either layout.
TEST_F(Snes, WritesTheBatteryFileOnlyWhenTheSaveRamChanged) {
    const std::string battery = ".hoxel/nvram/snes/game.nv";
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "HiROM" : "LoROM");
        const Offset first = high ? 0x306000 : 0x700000;
        cartridge = idle_rom(64_KiB, high, 3);
        std::filesystem::remove(battery);
        play({[&] { EXPECT_EQ(peek(first), 0); }});
        EXPECT_FALSE(file_exists(battery));

        write_file(battery, Bytes{1, 2, 3});
        play({[&] { EXPECT_EQ(peek_word(first + 1), 0x0302); }});
        EXPECT_EQ(read_file(battery), (Bytes{1, 2, 3}));

        play({[&] { poke(first + 3, 4); }});
        const Bytes file = read_file(battery);
        ASSERT_EQ(file.size(), high ? 128_KiB : 256_KiB);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{1, 2, 3, 4, 0}));
    }
}

/// With the cheats on, a cheat on the processor's region finds each bank of a LoROM at its own address there, banks
/// 0x40 to 0x5F, their mirror and banks 0xE0 to 0xFF among them, and a change that it makes to the save RAM is kept
/// in the battery file.
TEST_F(Snes, ACheatOnTheProcessorsRegionFindsEveryBankAndTheSaveRam) {
    cartridge = idle_rom(32_KiB, false, 3);
    const auto cheat_at = [](Offset address) {
        char line[96];
        std::snprintf(line, sizeof line, ":snes:0:20000000:%X:55:0\n:snes:0:64004000:0:0:0\n", address);
        write_file("cheat.dat", std::string(line));
    };
    write_file("game.sfc", cartridge);
    for (const Offset address : {0x408001u, 0xC08001u, 0xE00001u, 0x700001u}) {
        SCOPED_TRACE(address);
        cheat_at(address);
        probe({"snes", "-cart", "./game.sfc", "-cheat"}, {[] {}, [&] { EXPECT_EQ(peek(address), 0x55); }});
    }
    // The rest of those banks shows the open bus there, as without the cheats.
    probe({"snes", "-cart", "./game.sfc", "-cheat"}, {[] {},
                                                      [] {
                                                          for (const Offset address : {0x400000u, 0xC00000u, 0xE00000u})
                                                              EXPECT_EQ(peek(address), 0xFF) << address;
                                                      }});
    // Once a cartridge is put in while the machine runs, the writes to the save RAM are watched, and the cheat's
    // still counts as one.
    write_file("other.sfc", cartridge);
    cheat_at(0x700001);
    probe({"snes", "-cart", "./game.sfc", "-cheat"},
          {[] { image_load(cartridge_slot(), "./other.sfc"); }, [] {}, [] { EXPECT_EQ(peek(0x700001), 0x55); }});
    EXPECT_EQ(read_file(".hoxel/nvram/snes/other.nv").at(1), 0x55);
}

/// A cartridge put in after one whose save RAM was written finds nothing of that battery: without a file of its own it
/// writes none, a short file is followed by zeros, and what its code writes reaches its own file even where it is what
/// the battery before held.
TEST_F(Snes, FindsNothingOfTheBatteryBeforeInItsOwn) {
    const std::string battery = ".hoxel/nvram/snes/game.nv", other_battery = ".hoxel/nvram/snes/other.nv";
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "HiROM" : "LoROM");
        const Offset first = high ? 0x306000 : 0x700000;
        cartridge = idle_rom(64_KiB, high, 3);
        write_file("other.sfc", cartridge);
        std::filesystem::remove(battery);
        std::filesystem::remove(other_battery);
        const auto write_and_change = [&] {
            poke(first + 3, 0x55);
            image_load(cartridge_slot(), "./other.sfc");
        };
        play({write_and_change, [&] { EXPECT_EQ(peek(first + 3), 0); }});
        EXPECT_TRUE(file_exists(battery));
        EXPECT_FALSE(file_exists(other_battery));

        write_file(other_battery, Bytes{1, 2, 3});
        play({write_and_change, [&] {
                  EXPECT_EQ(peek_word(first + 1), 0x0302);
                  EXPECT_EQ(peek(first + 3), 0);
              }});
        EXPECT_EQ(read_file(other_battery), (Bytes{1, 2, 3}));

        // Were its copy of the file still the battery before's, the store would find the save RAM as that and write
        // nothing.
        std::filesystem::remove(other_battery);
        play({write_and_change, [&] { poke(first + 3, 0x55); }});
        const Bytes written = read_file(other_battery);
        ASSERT_EQ(written.size(), high ? 128_KiB : 256_KiB);
        EXPECT_EQ(written[3], 0x55);
    }
}

/// The main processor's memory but for the registers, which the frame before a look has written there.
Bytes memory() {
    const std::span<const u8> region = memory_region(REGION_CPU1);
    Bytes bytes(region.begin(), region.end());
    std::fill_n(bytes.begin() + 0x2000, 0x4000, 0);
    return bytes;
}

std::ptrdiff_t first_difference(const auto& a, const auto& b) {
    return a.size() == b.size() ? std::ranges::mismatch(a, b).in1 - a.begin() : -1;
}

/// A cartridge put in while another runs leaves the memory as it is after a load at the start, but for the registers,
/// which the frame before the look has written there. The one before is larger, so that its ROM lies beyond the end
/// of the new one, and its code has written to every kind of RAM.
TEST_F(Snes, LeavesNothingOfTheCartridgeBefore) {
    /// The first and last byte of every 16 KiB of the banks that the two layouts show differently, as the processor
    /// reads them.
    const auto reads = [] {
        std::vector<int> bytes;
        for (Offset address = 0x400000; address < 0x1000000; address += 16_KiB)
            bytes.insert(bytes.end(), {peek(address), peek(address + 16_KiB - 1)});
        return bytes;
    };
    for (const bool before_high : {false, true}) {
        for (const bool high : {false, true}) {
            cartridge = idle_rom(64_KiB, high);
            write_file("new.sfc", cartridge);
            Bytes fresh;
            std::vector<int> fresh_reads;
            probe({"snes", "-cart", "./new.sfc"}, {[&] {
                      fresh = memory();
                      fresh_reads = reads();
                  }});

            cartridge = idle_rom(4_MiB, before_high, 3);
            play({[&] {
                for (const Offset address : {0x7E0010, 0x7FFFFF, 0x700000, 0x77FFFF, 0x306000, 0xBF7FFF, 0x4202})
                    poke(address, 0x5A);
                image_load(cartridge_slot(), "./new.sfc");
                EXPECT_EQ(memory_region(REGION_CPU1)[0x4202], 0);
                EXPECT_EQ(first_difference(memory(), fresh), std::ssize(fresh)) << before_high << high;
                EXPECT_EQ(first_difference(reads(), fresh_reads), std::ssize(fresh_reads)) << before_high << high;
            }});
        }
    }
}

/// Nor does it leave what the battery put in the save RAM, what the work RAM's port wrote, or what a state put back,
/// where no write of the code's went, in either layout; and a write to the save RAM after a change of cartridge
/// reaches its battery file.
TEST_F(Snes, LeavesNothingOfTheBatteryTheWorkRamPortOrAStateBefore) {
    const std::string folder = ".hoxel/nvram/snes/";
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "HiROM" : "LoROM");
        for (const char* name : {"game", "first", "new"}) std::filesystem::remove(folder + name + ".nv");
        cartridge = idle_rom(64_KiB, high, 3);
        write_file("first.sfc", cartridge);
        write_file("new.sfc", cartridge);
        Bytes fresh;
        probe({"snes", "-cart", "./new.sfc"}, {[&] { fresh = memory(); }});

        write_file(folder + "first.nv", Bytes(3, 0x11));
        play({[&] {
            image_load(cartridge_slot(), "./first.sfc");
            poke(WMADDL, {0x34, 0x12, 1});
            poke(WMDATA, 0x5A);
            image_load(cartridge_slot(), "./new.sfc");
            EXPECT_EQ(first_difference(memory(), fresh), std::ssize(fresh));

            poke(0x7F4321, 0x66);
            const std::vector<u8> state = state_save_capture();
            image_load(cartridge_slot(), "./game.sfc");
            ASSERT_TRUE(state_save_restore(state));
            image_load(cartridge_slot(), "./new.sfc");
            EXPECT_EQ(first_difference(memory(), fresh), std::ssize(fresh));
            poke((high ? 0x306000 : 0x700000) + 5, 0x77);
        }});
        const Bytes file = read_file(folder + "new.nv");
        ASSERT_EQ(file.size(), high ? 128_KiB : 256_KiB);
        EXPECT_EQ(file[5], 0x77);
    }
}

/// A state holds the save RAM of either layout: what the game writes there after the state was saved is gone when it
/// is loaded again, in every bank of it and in the mirror.
TEST_F(Snes, KeepsTheSaveRamInAState) {
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "HiROM" : "LoROM");
        cartridge = idle_rom(64_KiB, high, 3);
        const std::vector<Offset> addresses =
            high ? std::vector<Offset>{0x306000, 0x3F7FFF, 0xB16005} : std::vector<Offset>{0x700000, 0x777FFF};
        play({[&] {
            for (const Offset address : addresses) poke(address, 0x11);
            const std::vector<u8> state = state_save_capture();
            for (const Offset address : addresses) poke(address, 0x22);
            ASSERT_TRUE(state_save_restore(state));
            for (const Offset address : addresses) EXPECT_EQ(peek(address), 0x11) << std::hex << address;
        }});
    }
}

TEST_F(Snes, CalculatesAndAnswersOnItsPorts) {
    play({[] {
              poke(WRMPYA, {200, 100});
              EXPECT_EQ(peek_word(RDMPYL), 20000);
              poke(WRDIVL, {0xE8, 0x03, 7});
              EXPECT_EQ(peek_word(RDDIVL), 142);
              EXPECT_EQ(peek_word(RDMPYL), 6);
              poke(WRDIVB, 0);
              EXPECT_EQ(peek_word(RDDIVL), 0xFFFF);
              EXPECT_EQ(peek_word(RDMPYL), 1000);
              send_word(M7A, 0x0100);
              send_word(M7B, 0xFF00);
              EXPECT_THAT((std::array{peek(MPYL), peek(MPYM), peek(MPYH)}), ElementsAre(0, 0xFF, 0xFF));

              poke(WMADDL, {0xFF, 0xFF, 1});
              send(WMDATA, {1, 2});
              EXPECT_EQ(peek(0x7FFFFF), 1);
              EXPECT_EQ(peek(0), 2);

              activecpu_set_reg(G65816_A, 0x1234);
              EXPECT_THAT((std::array{peek(APUIO0), peek(APUIO1), peek(APUIO0)}), ElementsAre(0xAA, 0x34, 0x12));
              poke(APUIO0, 0xCC);
              EXPECT_EQ(peek(APUIO2), 1);
              headless_key(KEYCODE_UP, true);
          },
          [] {
              send(JOYSER0, {1, 0});
              u32 serial = 0;
              for (int i = 0; i < 17; ++i) serial = serial << 1 | peek(JOYSER0);
              EXPECT_EQ(serial, 0x0800u << 1 | 1);
          }});
}

TEST_F(Snes, ReadsItsRegistersInEveryBankThatShowsThemAndTheOpenBusAroundThem) {
    constexpr Offset LAST_LINE_COUNTER = 0x437A;
    play({[] {
        for (const Offset bank : {0x000000, 0x3F0000, 0x800000, 0xBF0000}) {
            poke(bank | WMADDL, 0x12);
            poke(bank | LAST_LINE_COUNTER, 0x34);
            EXPECT_EQ(peek(bank | WMADDL), 0x12);
            EXPECT_EQ(peek(bank | LAST_LINE_COUNTER), 0x34);
            for (const Offset unused : {0x2000, 0x20FF, 0x2184, 0x2200, 0x3FFF, 0x437B, 0x43FF, 0x4400, 0x5FFF}) {
                poke(bank | unused, 0x56);
                EXPECT_EQ(peek(bank | unused), OPEN_BUS) << std::hex << (bank | unused);
            }
        }
    }});
}

// As on the console, whose reset clears the choice: a program restarted by it begins at slow ROM's speed.
TEST_F(Snes, ReadsFastRomUntilAReset) {
    play({[] {
              poke(MEMSEL, 1);
              EXPECT_GT(cpunum_get_clockscale(0), 1.3);
              machine_reset();
          },
          [] { EXPECT_EQ(cpunum_get_clockscale(0), 1.0); }});
}

TEST_F(Snes, TranslatesAndPrefetchesVideoAddresses) {
    play({[] {
        poke(VMAIN, 0x84);
        poke_word(VMADDL, 0x2000);
        for (u16 i = 0; i < 512; ++i) poke_word(VMDATAL, i);
        for (int i = 0; i < 512; ++i) ASSERT_EQ(vram_word(0x2000 + (i & 0x100) + std::rotl(low_byte(i), 3)), i);

        poke(VMAIN, 0);
        poke_word(VMADDL, 0x2001);
        EXPECT_THAT((std::array{peek(VMDATALREAD), peek(VMDATALREAD), peek(VMDATALREAD)}), ElementsAre(32, 32, 64));
    }});
}

TEST_F(Snes, TransfersByDma) {
    play({[] {
              poke(0x100, {1, 2, 3, 4, 5});
              poke(VMAIN, 0x80);
              poke(0x4300, {0x11, 0x18, 0x04, 0x01, 0x7E, 5, 0});
              poke(MDMAEN, 1);
              EXPECT_EQ(peek_word(0x4302), 0xFF);
              EXPECT_EQ(peek_word(0x4305), 0);
              EXPECT_THAT((std::array{vram_word(0), vram_word(1), vram_word(2)}), ElementsAre(0x0405, 0x0203, 1));

              poke(0x4300, {0x88, 0x00, 0x0B, 0x42, 0, 0, 0}); // 64 KiB of 0xFF into the register that starts it
              poke(MDMAEN, 1);

              // Indirect: two lines with a colour each, and then three lines of one.
              poke(0x200, {0x82, 0x00, 0x03, 0x03, 0x08, 0x03, 0});
              poke(0x300, {0, 0, 0x1F, 0, 0, 0, 0xE0, 0x03, 0, 0, 0, 0x7C, 0, 0, 0xFF, 0x7F});
              poke(0x4370, {0x43, 0x21, 0x00, 0x02, 0, 0, 0, 0x7E});
              poke(HDMAEN, 0x80);
              poke(INIDISP, 0x0F);
          },
          [] {
              EXPECT_THAT((std::array{pixel(0, 0), pixel(0, 1), pixel(0, 2), pixel(0, 3), pixel(0, 99)}),
                          ElementsAre(RED, GREEN, BLUE, BLUE, BLUE));
          }});
}

TEST_F(Snes, TransfersIntoVideoMemoryWhatTheProcessorWouldWriteByteByByte) {
    struct Case {
        u8 vmain, pattern;
    };
    constexpr Case cases[] = {{0x84, 1}, {0x01, 3}, {0x80, 0}, {0x8B, 2}};
    play({[&] {
        Bytes data(601);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = i * 7 + 3;
        poke(0x1000, data);
        for (const Case& each : cases) {
            const auto written = [&](const auto& write) {
                std::ranges::fill(snes_ppu.vram, u8{0});
                poke(VMAIN, each.vmain);
                poke_word(VMADDL, 0x2000);
                write();
                return Bytes(snes_ppu.vram.begin(), snes_ppu.vram.end());
            };
            const Bytes by_dma = written([&] {
                poke(0x4300, {each.pattern, 0x18, 0x00, 0x10, 0x7E, low_byte(data.size()), high_byte(data.size())});
                poke(MDMAEN, 1);
            });
            const Bytes by_processor = written([&] {
                constexpr u8 high_ports[] = {0b0000, 0b1010, 0b0000, 0b1100};
                for (std::size_t i = 0; i < data.size(); ++i)
                    poke(bit(high_ports[each.pattern], i % 4) ? VMDATAH : VMDATAL, data[i]);
            });
            EXPECT_EQ(by_dma, by_processor) << "VMAIN " << int{each.vmain} << ", pattern " << int{each.pattern};
        }
    }});
}

TEST_F(Snes, RunsDirectTablesOfHdmaThatEndWhereTheirCountIsZero) {
    play({[] {
              // Each entry sets colour 0 through CGADD, CGADD, CGDATA, CGDATA.
              const Bytes table[] = {
                  {0x02, 0, 0, 0x1F, 0x00},                   // two lines of red
                  {0x82, 0, 0, 0xE0, 0x03, 0, 0, 0x00, 0x7C}, // a line of green, then one of blue
                  {0x80, 0, 0, 0xFF, 0x7F},                   // 128 lines of white
                  {0x01, 0, 0, 0x00, 0x00},                   // and one of black
                  {0x00},
              };
              Offset address = 0x400;
              for (const Bytes& entry : table) poke(std::exchange(address, address + entry.size()), entry);
              poke(0x500, {0x00, 0x01, 0, 0, 0x1F, 0x7C}); // an empty table, and what would follow if it were not
              for (const u8 channel : {5, 6, 7})
                  poke(0x4300 + 16 * channel, {0x03, 0x21, 0x00, u8(channel == 6 ? 0x04 : 0x05), 0x7E});
              poke(HDMAEN, 0xE0);
              poke(INIDISP, 0x0F);
          },
          [] {
              EXPECT_THAT((std::array{pixel(0, 0), pixel(0, 1), pixel(0, 2), pixel(0, 3), pixel(0, 4), pixel(0, 131),
                                      pixel(0, 132), pixel(0, 200)}),
                          ElementsAre(RED, RED, GREEN, BLUE, WHITE, WHITE, BLACK, BLACK));
          }});
}

struct Spot {
    int x, y;
    u32 color;
};

struct Scene {
    const char* name;
    u8 mode, layers;
    void (*arrange)();
    std::vector<Spot> spots;
};

void overlap_three_layers() {
    write_vram(MAP1, {0x2002, 0x0002});
    write_vram(MAP3, {0x2404});
    place({{4, 255, 2, 0x20}});
}

void fill_plane_corner() {
    write_vram(0, {0x0002});
    write_vram(128, std::vector<u16>(64, 0x0100));
    send_word(M7A, 0x0080);
    send_word(M7D, 0x0100);
}

// clang-format off
const Scene scenes[] = {
    {"flips and palettes", 1, 0x01, [] { write_vram(MAP1, {0x0004, 0x4004, 0x8404}); },
     {{0, 0, GREEN}, {1, 0, BLACK}, {15, 0, GREEN}, {16, 7, WHITE}, {17, 7, BLACK}}},
    {"large map", 1, 0x01,
     [] { poke(BG1SC, MAP1 >> 8 | 3); write_vram(MAP1 + 0xFFF, {2}); send_word(BG1HOFS, 0x3FF); send_word(BG1VOFS, 0x1FE); },
     {{0, 1, GREEN}, {1, 1, BLACK}, {0, 2, BLACK}}},
    {"right edge", 1, 0x01, [] { write_vram(MAP1, {2}); send_word(BG1HOFS, 3); }, {{253, 0, GREEN}, {252, 0, BLACK}}},
    {"large tiles", 0x11, 0x01, [] { write_vram(MAP1, {0xC001}); write_vram(17 * 16, {0x0080}); },
     {{0, 8, GREEN}, {8, 8, BLACK}, {15, 7, GREEN}}},
    {"eight planes", 3, 0x01, [] { write_vram(MAP1, {0x1C02}); write_vram(64 + 24, {0x8000}); }, {{0, 0, RED}}},
    {"mosaic", 1, 0x01, [] { write_vram(MAP1, {4}); poke(MOSAIC, 0x21); }, {{0, 2, GREEN}, {0, 3, BLACK}}},
    {"priorities", 1, 0x15, overlap_three_layers, {{0, 0, GREEN}, {7, 0, GREEN}, {8, 0, RED}, {12, 0, GREEN}}},
    {"raised third layer", 9, 0x15, overlap_three_layers, {{0, 0, WHITE}, {7, 0, WHITE}}},
    {"sprites", 1, 0x10, [] { place({{0xF8, 9, 3, 0x00}, {20, 9, 4, 0xC0}}, 0x03); },
     {{0, 10, RED}, {1, 10, BLACK}, {27, 17, RED}, {20, 10, BLACK}}},
    {"window", 1, 0x01,
     [] { write_vram(MAP1, {2, 2}); poke(W12SEL, 0x0A); poke(WH0, {2, 6, 4, 9, 2}); poke(TMW, 1); },
     {{1, 0, GREEN}, {2, 0, BLACK}, {4, 0, GREEN}, {6, 0, GREEN}, {9, 0, BLACK}, {10, 0, GREEN}}},
    {"window over a scrolled layer and a sprite, both cut by the left edge", 1, 0x11,
     [] { write_vram(MAP1, {2, 2}); send_word(BG1HOFS, 4); place({{0xFC, 19, 2, 0}}, 0x01);
          poke(W12SEL, {0x02, 0, 0x02, 1, 2}); poke(TMW, 0x11); },
     {{0, 0, GREEN}, {1, 0, BLACK}, {2, 0, BLACK}, {3, 0, GREEN}, {0, 20, RED}, {1, 20, BLACK}, {2, 20, BLACK},
      {3, 20, RED}, {4, 20, BLACK}}},
    {"half of the sum, where the sub screen has something", 1, 0x01,
     [] { write_vram(MAP1, {2, 2}); write_vram(MAP2, {0x0402}); poke(TS, 2); poke(CGWSEL, {0x02, 0x41, 0x9F}); },
     {{0, 0, 0x78F878}, {8, 0, GREEN | BLUE}, {16, 0, BLACK}}},
    {"subtraction in the colour window", 1, 0x10,
     [] { set_color(0, 0x7FFF); place({{0, 9, 2, 0}, {0, 19, 2, 8}}); poke(WOBJSEL, {0x20, 0, 3}); poke(CGWSEL, {0x10, 0xB0, 0x3F}); },
     {{3, 0, GREEN | BLUE}, {4, 0, WHITE}, {0, 10, RED}, {0, 20, BLACK}}},
    {"brightness", 1, 0, [] { set_color(0, 0x7FFF); poke(INIDISP, 7); }, {{0, 0, 0x787878}}},
    {"forced blank", 1, 0, [] { set_color(0, 0x7FFF); poke(INIDISP, 0x8F); }, {{0, 0, BLACK}}},
    {"scaled plane", 7, 0x01, [] { fill_plane_corner(); send_word(BG1HOFS, -2048); },
     {{15, 7, GREEN}, {16, 7, BLACK}, {15, 8, BLACK}}},
    {"outside the plane", 7, 0x01, [] { fill_plane_corner(); send_word(BG1HOFS, -2048); poke(M7SEL, 0x80); }, {{15, 7, BLACK}}},
    {"mirrored plane in direct colour", 7, 0x01, [] { fill_plane_corner(); poke(M7SEL, 1); poke(CGWSEL, 1); },
     {{255, 0, 0x200000}, {239, 0, BLACK}}},
    {"map whose right screen lies beyond video RAM", 1, 0x01,
     [] { poke(BG1SC, 0xFD); write_vram(0xFC00 + 30, {2, 2}); write_vram(0, {2}); send_word(BG1HOFS, 244); },
     {{0, 0, GREEN}, {11, 0, GREEN}, {12, 0, BLACK}, {255, 0, BLACK}}},
};
// clang-format on

TEST_F(Snes, DrawsEachFeatureOfThePicture) {
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        play({[&] {
                  prepare_picture(scene.mode, scene.layers);
                  scene.arrange();
              },
              [&] {
                  for (const Spot& spot : scene.spots)
                      EXPECT_EQ(pixel(spot.x, spot.y), spot.color) << spot.x << "," << spot.y;
              }});
    }
}

TEST_F(Snes, DoublesTheWidthInHighResolution) {
    play(
        {[] {
             prepare_picture(5, 0x11);
             write_vram(MAP1 + 20, {0x0001});
             place({{200, 9, 4, 0}});
         },
         [] {
             const u16* tiles = Machine->screen_bitmap->row(0);
             const u16* sprite = Machine->screen_bitmap->row(10);
             EXPECT_EQ(Machine->visible_area.width(), 512);
             EXPECT_THAT((std::array{tiles[327], tiles[328], tiles[335], tiles[336]}), ElementsAre(0, 0x3E0, 0x3E0, 0));
             EXPECT_THAT((std::array{sprite[399], sprite[400], sprite[401], sprite[402]}), ElementsAre(0, 31, 31, 0));
         }});
}

TEST_F(Snes, ReportsCrowdedLines) {
    for (const auto& [count, flags] : {std::pair{31, 0x00}, {33, 0x40}, {34, 0xC0}}) {
        const std::vector<Bytes> sprites(count, Bytes{0, 9, 2, 0});
        const int expected = flags;
        play({[&] {
            prepare_picture(1, 0x10);
            place(sprites);
            snes_refresh_scanline(10);
            EXPECT_EQ(peek(STAT77), expected);
        }});
    }
}

TEST_F(Snes, SurvivesAnySettingOfItsRegisters) {
    Steps steps;
    for (u32 seed = 0; seed < 64; ++seed) {
        steps.push_back([seed] {
            const Bytes noise = random_bytes(16_KiB, seed);
            for (u32 i = 0; i < noise.size(); i += 2) poke(INIDISP + noise[i] % (STAT77 - INIDISP), noise[i + 1]);
            poke(0x4300, random_bytes(0x80, seed));
            poke(MDMAEN, {u8(1 << seed % 8), noise[0]});
            poke(INIDISP, 0x0F);
        });
    }
    play(steps);
}

} // namespace

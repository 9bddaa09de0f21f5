// Cheats, searches and watches on a running machine, worked by scripted keys.
#include "base/text.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/message.h"
#include "core/scheduler.h"
#include "core/scripted_cpu.h"
#include "input/codes.h"
#include "media/cartslot.h"
#include "support/bytes_read.h"
#include "support/scratch.h"
#include "support/user_script.h"
#include "ui/cheat/records.h"
#include "ui/cheat/search.h"
#include "video/bitmap.h"
#include "video/drawgfx.h"

#include <gmock/gmock.h>

#include <filesystem>

using namespace testing;

namespace {

// The address stands a second time in the firmware's bytes as 10 80, low byte first, so both must
// change together. The stack starts at $8100 and grows down, so its bytes lie at the top of the
// same RAM, away from this one.
constexpr Offset TIMER = 0x8010;

/// Lowers a counter at every vertical blank.
constexpr u8 firmware[] = {
    0x31, 0x00, 0x81, // ld sp,$8100
    0x21, 0x10, 0x80, // ld hl,TIMER
    0x36, 0xF0,       // ld (hl),240
    0xED, 0x56,       // im 1
    0xFB,             // loop: ei
    0x76,             // halt
    0x35,             // dec (hl)
    0x18, 0xFB,       // jr loop
};

// Belongs to the write row at $8100, which drops what the CPU writes while reads of the same
// addresses still find RAM.
std::span<u8> shared_ram;

// Reads see one block of RAM from $8000 to $81FF, but the write map cuts it at $8100. A poke to
// the upper half changes nothing, which the case at 8101 relies on.
constexpr ReadRange8 read_map[] = {{0x0000, 0x00FF, HANDLER_ROM}, {0x8000, 0x81FF, HANDLER_RAM}};
constexpr WriteRange8 write_map[] = {
    {0x0000, 0x00FF, HANDLER_ROM},
    {0x8000, 0x80FF, HANDLER_RAM},
    {0x8100, 0x81FF, HANDLER_NOP, &shared_ram},
};
// The second CPU has only these 256 bytes. Its bus is 16 bits wide and big-endian, so a word there
// has its high byte at the lower address, the reverse of the Z80.
constexpr ReadRange16 wide_read_map[] = {{0x000000, 0x0000FF, HANDLER_RAM}};
constexpr WriteRange16 wide_write_map[] = {{0x000000, 0x0000FF, HANDLER_RAM}};

// In interrupt mode 1 the Z80 calls $38, where the single ret sends it back to the instruction
// after the halt. Interrupts are still off then, which is why the firmware's loop goes back to its
// ei.
constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x10000),
    rom_fill(0x38, 1, 0xC9), // ret
    rom_region(REGION_CPU2, 0x100),
    rom_region(REGION_USER1, 5, ROMREGION_16BIT | ROMREGION_BIG_ENDIAN),
};

// The game paints nothing but one flat colour, so any pixel that differs from it was drawn by the
// interface. The picture test depends on that and on the size of 400 by 300.
void construct(MachineDescription& machine) {
    machine_add_cpu(machine, {.cpu_type = CPU_Z80,
                              .clock_hz = 60'000,
                              .read_map = read_map,
                              .write_map = write_map,
                              .vblank_routine = irq0_line_hold});
    machine_add_cpu(
        machine,
        {.cpu_type = ScriptedCore::type, .clock_hz = 600, .read_map = wide_read_map, .write_map = wide_write_map});
    machine.set_screen(400, 300);
    machine.palette_size = 2;
    machine.video_update = [](Bitmap& bitmap, const Rect& clip) { fillbitmap(bitmap, Machine->pens[0], clip); };
}

// The short name is what a database line must carry in its first field to apply here. The 15 bytes
// of firmware copied by init end well before the ret at $38, so they leave it in place.
const SystemDriver clockwork = {
    .name = "clock",
    .description = "Clockwork",
    .machine_constructor = construct,
    .init = [] { std::ranges::copy(firmware, memory_region(REGION_CPU1).begin()); },
    .rom_list = roms,
    .device_config_constructor =
        [](DeviceConfigBlock& config) {
            // The loader takes any image and ignores its bytes; a mounted file matters here only
            // for the checksum that database lines are matched against.
            config.add(
                cartslot_specify({.extensions = "rom", .load = [](ImageSlot&, std::span<const u8>) { return true; }}));
        },
};

// Goes through the CPU's own memory map, so a test sees what the program would see.
u8 peek(Offset address, int cpu = 0) { return cpunum_read_byte(cpu, address); }
// Obeys the write map as well: a value sent to a row that drops writes is lost.
void poke(Offset address, u8 value, int cpu = 0) { cpunum_write_byte(cpu, address, value); }

/// Switches on the first cheat as it is loaded.
const std::string ENABLE_FIRST = ":clock:0:64004000:0:0:0\n";

// A test first queues keys and checks in the script, and nothing happens until run() starts the
// machine and plays them. What a queued step captures must therefore still be alive at that time.
class Cheats : public Test {
protected:
    // Plays the queued script in one session. A script that stops early, for instance because a
    // line to move to never appears, fails with the screen's text as the message.
    void run(std::vector<std::string> arguments = {}) {
        arguments.push_back("-cheat");
        EXPECT_EQ(user.run({.arguments = arguments, .system = &clockwork}).exit_code, 0);
        EXPECT_TRUE(user.finished()) << screen_text();
        // A fresh script lets the same test queue a second session. The files written so far stay,
        // so that session can load what the first one saved.
        user = {};
    }

    // Starts from a closed menu that has not been used in this session, as it goes through the
    // main menu's Cheat entry.
    UserScript& open(const std::string& page) { return user.tap(KEYCODE_TAB).choose("Cheat").choose(page); }
    // For a page after the first in the same session: once a cheat page was left with Tab, the
    // next Tab leads back to the cheat menu, without the Cheat entry to choose.
    UserScript& reopen(const std::string& page) { return user.tap(KEYCODE_TAB).choose(page); }

    // The check is queued between the keys around it and looks at the screen as it is at that
    // moment. The text is captured by copy because the argument is gone by then.
    void expect_text(const std::string& text) {
        user.then([text] { EXPECT_THAT(screen_text(), HasSubstr(text)); });
    }

    // Declared first, so it is made before the other members and destroyed after them.
    ScratchFolder folder;
    ScriptedCore second_core{cpu_bus<Bus16be>(24)};
    UserScript user;
};

TEST_F(Cheats, EveryOperationAndLocationDoesWhatItsLineSays) {
    // Both bytes are compared, so a value of the wrong length or byte order shows. With mask 0FF0,
    // 1234 keeps 1004 and takes 0EE0 from BEEF, giving 1EE4, stored as E4 1E. Adding 2 up to 3B
    // goes 34, 36, 38, 3A and stops, as 3C would be past the limit. The range 05 to 33 does not
    // hold 34, so 07 is written; 05 to 34 does, so it stays. Setting C0 in 34 gives F4, and
    // clearing 10 in 12 gives 02.
    const struct {
        const char* line;
        int cpu;
        Offset address;
        std::vector<u8> expected; ///< where there was 34 12 at the start
    } cases[] = {
        {":clock:0:00100000:8020:BEEF:0", 0, 0x8020, {0xEF, 0xBE}},
        {":clock:0:00500000:8020:BEEF:0", 0, 0x8020, {0xBE, 0xEF}},
        {":clock:0:00100000:8020:BEEF:0FF0", 0, 0x8020, {0xE4, 0x1E}},
        {":clock:0:01100000:21:BEEF:0", 1, 0x21, {0xBE, 0xEF}},
        {":clock:0:00000008:8020:2:3B", 0, 0x8020, {0x3A, 0x12}},
        {":clock:0:00040008:8020:1:30", 0, 0x8020, {0x31, 0x12}},
        {":clock:0:00000010:8020:7:0533", 0, 0x8020, {0x07, 0x12}},
        {":clock:0:00000010:8020:7:0534", 0, 0x8020, {0x34, 0x12}},
        {":clock:0:00000018:8020:C0:0\n:clock:0:00050018:8021:10:0", 0, 0x8020, {0xF4, 0x02}},
        {":clock:0:21100000:21:BEEF:0", 1, 0x21, {0xBE, 0xEF}},      // the second CPU's region
        {":clock:0:40000000:8101:55:0", 0, 0x8100, {0x00, 0x55}},    // behind a row that drops writes
        {":clock:0:85000000:20:77:FFFFCC0F", 1, 0x20, {0x34, 0x77}}, // the pointer 0x3412, less 0x33F1
        {"clock:0:0:8020:0F:40:older form", 0, 0x8020, {0x30, 0x12}},
        {":clock:12345678:0:8020:1:0\n:other:0:0:8020:1:0\n:clock:0:0:8020:1", 0, 0x8020, {0x34, 0x12}},
        // A CPU that is not there, and values that would end outside their memory.
        {":clock:0:1F000000:8020:1:0\n:clock:0:39110000:3:1:0\n:clock:0:39310000:FFFFFFFE:1:0\n:clock:0:40110000:81FF:"
         "1:0",
         0,
         0x8020,
         {0x34, 0x12}},
    };
    for (const auto& test : cases) {
        // The enabling line comes last and on a line of its own, so the cheat runs without any
        // key. The brackets matter: they make a std::string first, as two plain character pointers
        // cannot be added.
        write_file("cheat.dat", test.line + ("\n" + ENABLE_FIRST));
        // The starting bytes are written only in the first frames. Written in every frame, they
        // would wipe out what the cheat did, and the steps of the counting cases would never add
        // up.
        const auto prepare = [&](int frame) {
            if (frame > 1) return;
            poke(test.address, 0x34, test.cpu);
            poke(test.address + 1, 0x12, test.cpu);
        };
        // No script is needed here: the two bytes are read back through the CPU that the case
        // names, and a fresh machine is run for each case.
        const RunResult result = run_program({.arguments = {"-cheat"},
                                              .system = &clockwork,
                                              .peeks = {{test.cpu, test.address, 2}},
                                              .on_frame = prepare});
        EXPECT_EQ(result.memory.at(0), test.expected) << test.line;
    }
}

// One far longer than any, whose gigabytes would be held whole, is refused with a word before it is read; one as long
// as any may be is taken.
TEST_F(Cheats, ADatabaseFarLongerThanAnyIsRefusedUnread) {
    // The text stays at the front of the file while resize_file pads the rest with zero bytes, so
    // the accepted length still holds a working cheat.
    write_file("cheat.dat", ":clock:0:0:8020:5A:0:Set\n" + ENABLE_FIRST);
    const std::string refusal = "error: cheat database ./cheat.dat holds 16777217 bytes, more than the 16777216 that "
                                "one may hold, ignoring it\n";
    // The limit itself, 16 times 1,048,576 or 16,777,216 bytes, must pass, and one byte more must
    // not.
    for (const u64 length : {u64{16_MiB}, u64{16_MiB} + 1}) {
        SCOPED_TRACE(length);
        std::filesystem::resize_file("cheat.dat", length);
        const bool refused = length > 16_MiB;
        // The counter is only compared with its own earlier value, so what was read before this
        // run does not matter. Reading the whole file would add more than 16 MiB, far above the 1
        // MiB allowed for everything else.
        const u64 before = bytes_read();
        const RunResult result = run_program(
            {.arguments = {"-cheat"}, .system = &clockwork, .peeks = {{0, 0x8020}}, .capture_output = true});
        if (refused) {
            EXPECT_LT(bytes_read() - before, 1_MiB);
        }
        // The cheat writes 5A if the database was taken; after a refusal the RAM keeps its 00.
        EXPECT_THAT(result.memory, ElementsAre(ElementsAre(refused ? 0x00 : 0x5A)));
        EXPECT_EQ(result.errors.find(refusal) != result.errors.npos, refused) << result.errors;
    }
}

TEST_F(Cheats, ACommandScalesAProcessorsClockUnlessTheScaleIsNoneOrFarTooMuch) {
    // The scale is in units of 1/10000 hex: 18000 is 1.5, 8000 is 0.5 and 400000 is 64, the
    // highest one taken. Zero and 400001 leave the clock at 1. No enabling line is added, as the
    // command acts when the database is loaded.
    const struct {
        const char* line;
        int cpu;
        double scale; ///< once the database is read
    } cases[] = {
        {":clock:0:65004000:0:18000:0", 0, 1.5},   {":clock:0:65004000:1:8000:0", 1, 0.5},
        {":clock:0:65004000:0:400000:0", 0, 64.0}, {":clock:0:65004000:0:0:0", 0, 1.0},
        {":clock:0:65004000:0:400001:0", 0, 1.0},  {":clock:0:65004000:2:18000:0", 0, 1.0}, // there is no third CPU
    };
    for (const auto& test : cases) {
        write_file("cheat.dat", std::string(test.line) + "\n");
        double scale = 0;
        const auto look = [&](int frame) {
            // The scale is read while the machine still runs, in the last of the three frames, and
            // kept for the check after the run.
            if (frame == 2) scale = cpunum_get_clockscale(test.cpu);
        };
        run_program({.arguments = {"-cheat"}, .system = &clockwork, .frames = 3, .on_frame = look});
        EXPECT_EQ(scale, test.scale) << test.line;
    }
}

TEST_F(Cheats, ActionsWaitForTheirDelayOrForAChange) {
    write_file("cheat.dat", ":clock:0:00000021:8020:1:0:after a second\n"
                            ":clock:0:00010003:8021:9:0\n"    // when it changes
                            ":clock:0:00010024:8022:50:0\n" + // unless it goes down by one
                                ENABLE_FIRST);
    // After 55 frames the first value has not been written yet, and the second still waits because
    // its byte has not changed. The third was set to 50 at once. The two pokes then make one
    // change that must be answered and one, 50 to 4F, that must be let through.
    user.wait(55).then([] {
        EXPECT_THAT((std::array{peek(0x8020), peek(0x8021), peek(0x8022)}), ElementsAre(0, 0, 0x50));
        poke(0x8021, 3);
        poke(0x8022, 0x4F);
    });
    // A drop of exactly one is ignored, so 4F is still there a frame later.
    user.wait(1).then([] { EXPECT_EQ(peek(0x8022), 0x4F); });
    // By now 64 frames have passed, enough for the delay of a second, and the poked 3 has been
    // replaced by 9.
    user.wait(8).then([] { EXPECT_THAT((std::array{peek(0x8020), peek(0x8021)}), ElementsAre(1, 9)); });
    run();
}

TEST_F(Cheats, TheListSwitchesACheatAndItsValueComesBack) {
    // The key's line names its cheat by place, counted from 0 with the heading included: 2 is
    // Endless time.
    write_file("cheat.dat", ":clock:0:60000000:0:0:0:-- a heading --\n"
                            ":clock:0:00900002:8020:0:0:Restored:Puts it back\n"
                            ":clock:0:00000000:8010:3:0:Endless time\n"
                            ":clock:0:63004000:2:14:0\n"); // its key is U
    // The first cheat covers two bytes, 8020 and 8021. The 55 in the second shows later whether
    // the whole value was written.
    user.then([] { poke(0x8021, 0x55); });
    open("Enable/Disable").tap(KEYCODE_RIGHT);
    expect_text("On");
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_ENTER);
    expect_text("Puts it back");
    // Enter leaves the comment and Tab the menu, so that U reaches the cheat as its activation
    // key.
    user.tap({KEYCODE_ENTER, KEYCODE_TAB, KEYCODE_U}).then([] {
        EXPECT_EQ(peek(TIMER), 3);
        EXPECT_TRUE(he_did_cheat);
        poke(0x8020, 1);
    });
    // The poke to 8020 is the change the cheat waited for; it writes its zero over both bytes, so
    // the 55 at 8021 goes too.
    user.wait(3).then([] { EXPECT_EQ(peek(0x8021), 0); });
    // With all cheats off the firmware's count runs on from the held 3.
    user.tap(KEYCODE_F6).then([] {
        EXPECT_EQ(pending_message.text, "Cheats Off");
        EXPECT_NE(peek(TIMER), 3);
    });
    // F6 brings the cheats back and U then switches this one off, so the counter must not be held
    // at 3 again.
    user.tap({KEYCODE_F6, KEYCODE_U}).wait(5).then([] { EXPECT_NE(peek(TIMER), 3); });
    run();
}

TEST_F(Cheats, SwitchingOffRestoresEveryByte) {
    write_file("cheat.dat", ":clock:0:00900000:8020:1111:0:Both\n"
                            ":clock:0:00910002:8022:2222:0\n"); // waits for a change that never comes
    // Puts the bytes together low byte first, so A0 A1 reads as A1A0. The numbers are captured by
    // copy, as the check runs long after this helper has returned.
    const auto expect_words = [&](u32 first, u32 second) {
        user.then([=] {
            EXPECT_EQ(peek(0x8020) | peek(0x8021) << 8, first);
            EXPECT_EQ(peek(0x8022) | peek(0x8023) << 8, second);
        });
    };
    // Four different bytes, so that one restored to the wrong place, or not at all, is noticed.
    user.then([] {
        for (const Offset offset : {0, 1, 2, 3}) poke(0x8020 + offset, 0xA0 + offset);
    });
    open("Enable/Disable").tap({KEYCODE_RIGHT, KEYCODE_TAB});
    expect_words(0x1111, 0xA3A2);
    reopen("Enable/Disable").tap({KEYCODE_RIGHT, KEYCODE_TAB});
    // The first action's two bytes return to what they held before. The second action never wrote,
    // so switching off must leave its bytes as they are.
    expect_words(0xA1A0, 0xA3A2);
    run();
}

TEST_F(Cheats, LinesBelongToTheMountedImage) {
    write_file("game.rom", "123456789"); // the check value of CRC-32
    // The two checksums differ by one in the last digit, so only an exact match lets a line
    // through.
    write_file("cheat.dat", ":clock:CBF43926:0:8020:1:0:Ours\r\n:clock:CBF43927:0:8020:1:0:Theirs\r\n");
    open("Enable/Disable").then([] { EXPECT_THAT(screen_text(), AllOf(HasSubstr("Ours"), Not(HasSubstr("Theirs")))); });
    user.tap(KEYCODE_S);
    run({"-cart", "./game.rom"});
    // Saving appends a line in full form: the type has eight digits, and the mask that was read as
    // 0 is written as the all ones it stands for.
    EXPECT_THAT(read_text_file("cheat.dat"), EndsWith("\n:clock:CBF43926:00000000:8020:00000001:FFFFFFFF:Ours\n"));

    // Without the cartridge neither the original lines nor the saved one match, since all of them
    // carry an image's checksum.
    open("Enable/Disable");
    expect_text("there are no cheats for this game");
    run();
}

TEST_F(Cheats, ALineEndsAtACrAnLfOrBothAndAVeryLongOneIsReadInPieces) {
    // Lines are read 2,047 characters at most at a time: what follows is a line of its own.
    std::string long_line = ":clock:0:0:8020:1:0:Long";
    // Padding with spaces makes this text fill one read exactly, so the line joined to it below
    // begins the next read.
    long_line.resize(2047, ' ');
    // Covers a lone CR, a CR with LF, an empty line, a lone LF and a last line with no end at all.
    write_file("cheat.dat", ":clock:0:0:8020:1:0:One\r:clock:0:0:8020:2:0:Two\r\n\n:clock:0:0:8020:3:0:Three\n" +
                                long_line + ":clock:0:0:8020:4:0:Piece\r\n:clock:0:0:8020:5:0:Last");
    open("Enable/Disable").then([] {
        EXPECT_THAT(screen_text(), AllOf(HasSubstr("One"), HasSubstr("Two"), HasSubstr("Three"), HasSubstr("Long"),
                                         HasSubstr("Piece"), HasSubstr("Last")));
    });
    run();
}

TEST_F(Cheats, ANumberIsHexOrDecimalAsItsFormSaysAndAnyOtherCharacterRefusesTheLine) {
    // The form without a leading colon has its type in decimal, so 0A is refused there, though it
    // would pass as hex. An empty address is refused too, not taken as 0.
    write_file("cheat.dat", ":clock:0:0:80aF:1:0:Either case\n"
                            ":clock:0:0:0X8020:1:0:After a mark\n"
                            ":clock:0:0:80G0:1:0:Past F\n"
                            ":clock:0:0::1:0:No digits\n"
                            "clock:0:0:8020:1:0:Older\n"
                            "clock:0:0:8020:1:0A:Older with a letter\n");
    open("Enable/Disable").then([] {
        EXPECT_THAT(screen_text(),
                    AllOf(HasSubstr("Either case"), HasSubstr("After a mark"), Not(HasSubstr("Past F")),
                          Not(HasSubstr("No digits")), HasSubstr("Older"), Not(HasSubstr("Older with"))));
    });
    run();
}

TEST_F(Cheats, ChoicesAndValuesAreAskedFor) {
    write_file("cheat.dat", ":clock:0:62000000:0:0:0:Weapon\n"
                            ":clock:0:00010000:8020:1:0:Sword\n"
                            ":clock:0:00010000:8020:2:0:Bow\n"
                            ":clock:0:00000D01:8021:11:0:Level\n"); // BCD, 1 to 12
    // Left from the unset choice goes round to the last option, which writes 2.
    open("Enable/Disable").tap(KEYCODE_LEFT);
    expect_text("Bow");
    user.tap({KEYCODE_DOWN, KEYCODE_ENTER});
    expect_text("\n12\n");
    // Steps in decimal: 12, 11, 10, 09. A plain binary step down from 10 would show 0F.
    user.tap(KEYCODE_LEFT, 3);
    expect_text("\n09\n");
    user.tap({KEYCODE_RIGHT, KEYCODE_ENTER, KEYCODE_TAB}).then([] {
        EXPECT_THAT((std::array{peek(0x8020), peek(0x8021)}), ElementsAre(2, 0x10));
    });
    run();

    // The top of a BCD range is counted in decimal: from 1, with 19, it is 20.
    write_file("cheat.dat", ":clock:0:00000D01:8022:19:0:Stage\n");
    // The stored 19 is one less than the top because the range starts at 1. Adding one in BCD
    // gives 20, not 1A, and a step past it goes round to 01.
    open("Enable/Disable").tap(KEYCODE_ENTER);
    expect_text("\n20\n");
    user.tap(KEYCODE_RIGHT);
    expect_text("\n01\n");
    user.tap({KEYCODE_LEFT, KEYCODE_ENTER, KEYCODE_TAB}).then([] { EXPECT_EQ(peek(0x8022), 0x20); });
    run();

    // A new name leaves the chosen value alone.
    write_file("cheat.dat", ":clock:0:00000100:8021:9:0:Level\n");
    // The 4 is chosen and applied first, then the editor is opened on the same cheat to change its
    // name to a ready-made one.
    open("Enable/Disable").tap({KEYCODE_ENTER, KEYCODE_4, KEYCODE_ENTER}).tap_with(KEYCODE_LSHIFT, KEYCODE_E);
    user.tap(KEYCODE_RIGHT);
    expect_text("Infinite Lives");
    user.tap(KEYCODE_TAB).then([] { EXPECT_EQ(peek(0x8021), 4); });
    run();

    // The decimal beside a value of four bytes has its sign.
    write_file("cheat.dat", ":clock:0:00300100:8020:FFFFFFFF:0:Gold\n");
    // The bytes FE FF FF FF make FFFFFFFE on the little-endian Z80, which is -2 as a signed
    // number.
    user.then([] {
        for (const Offset offset : {0, 1, 2, 3}) poke(0x8020 + offset, offset ? 0xFF : 0xFE);
    });
    open("Enable/Disable").tap(KEYCODE_ENTER);
    expect_text("\nFFFFFFFE (-2)\n");
    run();
}

TEST_F(Cheats, ACheatMadeInTheEditorIsSavedAndLoadsAgain) {
    // The file ends in the middle of a line, so the save has to end that line first, or the new
    // cheat would be joined to it.
    write_file("cheat.dat", ":other:0:0:0:0:0:no line end");
    open("Add/Edit").tap({KEYCODE_A, KEYCODE_ENTER});
    // A colon separates the fields of a database line, so one typed into the name reaches the file
    // as a semicolon.
    user.tap({KEYCODE_ENTER, KEYCODE_P, KEYCODE_A})
        .tap_with(KEYCODE_LSHIFT, KEYCODE_COLON)
        .tap({KEYCODE_D, KEYCODE_ENTER});
    user.choose("Activation Key").tap(KEYCODE_F5);
    expect_text("F5");
    user.move_to("Mask").tap(KEYCODE_LEFT).choose("Data").tap({KEYCODE_2, KEYCODE_A, KEYCODE_ENTER});
    // Esc ends the typing but keeps the digits: 8020 is what gets saved.
    user.choose("Address").tap({KEYCODE_8, KEYCODE_0, KEYCODE_2, KEYCODE_0, KEYCODE_ESC});
    user.tap(KEYCODE_D); // the only action stays
    // A second action is added, turned into a comment and then deleted, so just one line may reach
    // the file.
    user.tap(KEYCODE_A).move_to("Name").move_to("Type").tap(KEYCODE_RIGHT, 4);
    expect_text("Comment");
    user.tap({KEYCODE_D, KEYCODE_S});
    run();
    EXPECT_EQ(read_text_file("cheat.dat"),
              ":other:0:0:0:0:0:no line end\n:clock:00000000:00000000:8020:0000002A:000000FF:pa;d\n");

    // The second session has only the saved file to go by, so the 2A proves that the line can be
    // read back.
    open("Enable/Disable").tap({KEYCODE_ENTER, KEYCODE_TAB}).then([] { EXPECT_EQ(peek(0x8020), 0x2A); });
    run();
}

TEST_F(Cheats, TheEditorShowsTheFieldsOfEachOperationAndLocation) {
    write_file("cheat.dat", ":_command:4\n:clock:0:01000000:20:1:0:Test\n");
    // Moves to the line once, then presses Right for each text, so the texts must follow the order
    // of the choices. Each one is a field or value that the editor shows for that choice.
    const auto step_through = [&](const char* line, std::initializer_list<const char*> texts) {
        user.move_to(line);
        for (const char* text : texts) {
            user.tap(KEYCODE_RIGHT);
            expect_text(text);
        }
    };
    open("Add/Edit").tap(KEYCODE_E);
    step_through("Operation", {"Maximum Boundary", "Range Minimum", "Set/Clear Set", "Mask FF\n"});
    // The mask is all ones, as a mask of 0 read from the database becomes: it is shown in the digits of the length.
    user.move_to("Byte Length").tap(KEYCODE_RIGHT);
    expect_text("Mask FFFF\n");
    user.tap(KEYCODE_LEFT);
    // The fifth step goes round to the plain address that the cheat began with.
    step_through("Location", {"Region CPU2", "Mapped Memory", "EEPROM", "Address Index -00000001", "Address 0020"});
    // The index of a pointer is stepped, but takes no typed digits.
    user.tap(KEYCODE_LEFT).move_to("Address Index").tap({KEYCODE_ENTER, KEYCODE_5, KEYCODE_ENTER});
    expect_text("Address Index \x11 -00000001\x10\n");
    user.move_to("Location").tap(KEYCODE_RIGHT);
    step_through("Type", {"Wait", "Ignore Decrement By", "Watch Format Hex"});
    // The CPU reached here is 1F in the saved line, one this machine does not have, so the address
    // is shown with all eight digits instead of four.
    user.move_to("CPU").tap(KEYCODE_LEFT);
    expect_text("Address 00000020");
    run();
    // No save key was pressed, yet the edited cheat is in the file when the session ends.
    EXPECT_THAT(read_text_file("cheat.dat"), EndsWith("\n:clock:00000000:1F08001E:00000020:00000001:FFFFFFFF:Test\n"));
}

/// A key that the next press gives may be a joystick's, and a database may hold any code: beyond the keyboard's keys,
/// whose names the editor holds, a key is named by its code. Left steps down by one there too.
TEST_F(Cheats, AnActivationKeyMayBeAnyCode) {
    write_file("cheat.dat", ":clock:0:00000000:8010:3:0:Stick\n"
                            ":clock:0:63004000:0:6A:0\n" // the first joystick's right
                            ":clock:0:00000000:8011:3:0:Wild\n"
                            ":clock:0:63004000:1:12345678:0\n");
    open("Add/Edit").tap(KEYCODE_E);
    // The characters 11 and 10 hex are the arrows around the value on the selected line, so this
    // also checks that the cursor is there.
    const auto expect_key = [this](ControlCode code) { // named once the run knows its controls
        user.then([code] {
            EXPECT_THAT(screen_text(), HasSubstr(std::string("Activation Key \x11 ") + code_name(code) + "\x10\n"));
        });
    };
    user.move_to("Activation Key");
    expect_key(JOYCODE_1_RIGHT);
    user.tap(KEYCODE_LEFT);
    expect_key(JOYCODE_1_LEFT);
    user.tap(KEYCODE_LEFT);
    expect_text("Activation Key \x11 MENU\x10\n"); // the last of the keyboard's
    // Leaves the first cheat's editor and opens that of the second, whose code 12345678 belongs to
    // no control.
    user.tap({KEYCODE_ESC, KEYCODE_DOWN, KEYCODE_E});
    expect_text(std::string("Activation Key ") + UNAVAILABLE_CODE_NAME);
    user.move_to("Activation Key").tap(KEYCODE_RIGHT);
    expect_text("Activation Key \x11 A\x10\n"); // past the last key name, back to the first
    user.tap(KEYCODE_LEFT);
    expect_text("Activation Key \x11 MENU\x10\n"); // and from the first round to the last
    run();
}

TEST_F(Cheats, HelpAndOptions) {
    open("General Help");
    expect_text("docs/cheats.md");
    // The file appears only while the session is running, so the cheat can be listed later only if
    // the reload reads it.
    user.tap(KEYCODE_ENTER).choose("Options").then([] { write_file("cheat.dat", ":clock:0:0:8020:1:0:Late\n"); });
    user.choose("Reload Database").move_to("Search Dialog Style").tap({KEYCODE_RIGHT, KEYCODE_DOWN, KEYCODE_RIGHT});
    user.tap(KEYCODE_ESC).choose("Enable/Disable");
    expect_text("Late");
    user.tap(KEYCODE_ESC).choose("Start a New").then([] {
        EXPECT_THAT(screen_text(), AllOf(HasSubstr("Current Data"), Not(HasSubstr("LHS"))));
    });
    run();
}

TEST_F(Cheats, AFailedSaveIsShown) {
    // A plain file stands where the path needs a folder, so the database can be neither read nor
    // created.
    write_file("plain", "not a folder");
    open("Enable/Disable");
    expect_text("cheat database not found");
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_A).tap_with(KEYCODE_LSHIFT, KEYCODE_S);
    expect_text("could not save to the cheat database: 0 cheats saved");
    run({"-cheat_file", "plain/cheat.dat"});
}

TEST_F(Cheats, TheClassicSearchFindsTheCounterWhichBecomesACheatAndAWatch) {
    open("Start a New").choose("Energy");
    expect_text("saved all memory regions");
    // The menu is closed for five frames so that the counter falls below its saved value, while
    // the rest of the memory stays as it was.
    user.tap(KEYCODE_TAB).wait(5);
    reopen("Continue Search").tap(KEYCODE_LEFT);
    expect_text("Less");
    user.tap(KEYCODE_ENTER);
    expect_text("1 result found, added to list");

    user.tap(KEYCODE_ESC).choose("View Last");
    expect_text("8000-80FF RAM 1/1");
    // W puts a watch on the result. The cheat was already made by the search, as a single result
    // is added to the list by itself.
    user.move_to("00008010").tap({KEYCODE_W, KEYCODE_ESC}).choose("Restore Previous");
    expect_text("values restored");
    user.choose("Enable/Disable").tap({KEYCODE_ENTER, KEYCODE_TAB}).wait(70).then([] {
        // Area 1 is the RAM at 8000, and its first snapshot holds the value the cheat was made
        // with. Without the cheat, 70 frames would have taken the counter far below it.
        const u8 held = cheat::current_search().areas[1].first[TIMER - 0x8000];
        EXPECT_EQ(peek(TIMER), held);
        // The firmware may lower the byte between the cheat's write and the drawing of the watch,
        // so one less is accepted too.
        EXPECT_THAT(screen_text(), AnyOf(StartsWith(strprintf("%02X", held)), StartsWith(strprintf("%02X", held - 1))));
    });
    run();
}

TEST_F(Cheats, ResultsComeAPageAtATime) {
    user.then([] {
        // Thirty bytes from 8040 fill a page of 21, up to 8054, and leave nine for the second,
        // which starts at 8055.
        for (Offset offset = 0; offset < 30; ++offset) poke(0x8040 + offset, 0x77);
    });
    open("Start a New").move_to("Lives").tap({KEYCODE_7, KEYCODE_7, KEYCODE_ENTER});
    expect_text("30 results found");
    user.tap(KEYCODE_ESC).choose("View Last").wait(120).tap(KEYCODE_PGDN); // 21 to a page
    expect_text("RAM 2/2");
    // D removes the result at 8055 and the cursor is then on 8056, so that is the address A makes
    // a cheat of.
    user.move_to("00008055 (77 77 77)").tap({KEYCODE_D, KEYCODE_A, KEYCODE_HOME});
    expect_text("RAM 1/2");
    user.tap(KEYCODE_UP, 2);
    expect_text("RAM 2/2");
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_PGDN);
    expect_text("no results for this region");
    user.tap(KEYCODE_ESC).choose("Enable/Disable");
    expect_text("00008056 (0) = 77");
    run();
}

TEST_F(Cheats, OnlyAnAreaThatIsSearchedCanBeInvalidated) {
    open("Start a New").choose("Energy");
    expect_text("saved all memory regions");
    // Left takes the RAM out of the search, so the key that follows must not report anything as
    // invalidated; Right puts it back.
    user.tap(KEYCODE_ESC).choose("Options").choose("Select Memory").move_to("8000-80FF").tap(KEYCODE_LEFT);
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_D).then([] {
        EXPECT_THAT(pending_message.text, Not(HasSubstr("invalidated")));
    });
    user.tap(KEYCODE_RIGHT).tap_with(KEYCODE_LSHIFT, KEYCODE_D);
    expect_text("region invalidated");
    run();
}

TEST_F(Cheats, WatchesKeepToTheirCheatsWhenTheListChanges) {
    write_file("cheat.dat", ":clock:0:00000086:8020:0:FFFFFFFF:First:one\n"
                            ":clock:0:1F000086:8020:0:FFFFFFFF:Second:two\n"); // on a CPU that is not there
    open("Enable/Disable").tap({KEYCODE_RIGHT, KEYCODE_DOWN, KEYCODE_RIGHT, KEYCODE_UP});
    // The added cheat and the one switched off both alter the list, yet the second cheat's watch
    // must stay and only the first one's go.
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_A).move_to("First").tap(KEYCODE_RIGHT).then([] {
        EXPECT_THAT(screen_text(), AllOf(HasSubstr("two: 00"), Not(HasSubstr("one:"))));
    });
    user.tap(KEYCODE_ESC).choose("Configure Watch").tap_with(KEYCODE_LCONTROL, KEYCODE_D).then([] {
        EXPECT_THAT(screen_text(), Not(HasSubstr("two:")));
    });
    run();
}

TEST_F(Cheats, AWatchCutByTheScreensEdgesShowsThePixelsItShowsWhereItIsWhole) {
    // Four bytes, two a line, at the top left corner and then with the last line and element half off the screen.
    Picture whole, cut;
    // The last field holds the position, x in the upper half and y in the lower: 017C is 380 and
    // 0122 is 290. On a screen of 400 by 300 that leaves 20 by 10 pixels of the watch in view.
    for (const auto& run_at : {std::pair{"FFFFFFFF", &whole}, std::pair{"017C0122", &cut}}) {
        Picture* const picture = run_at.second;
        write_file("cheat.dat", ":clock:0:00000006:8020:00020003:" + std::string(run_at.first) + "\n" + ENABLE_FIRST);
        user.then([] {
            for (const Offset offset : {0, 1, 2, 3}) poke(0x8020 + offset, u8(0x12 * (offset + 1)));
        });
        user.wait(2).then([picture] { *picture = headless_picture(); });
        run();
    }
    int differences = 0, drawn = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            differences += cut.at(380 + x, 290 + y) != whole.at(x, y);
            // The top right corner is plain background, so this counts the pixels of the watch
            // itself. Without it two empty pictures would pass as equal.
            drawn += whole.at(x, y) != whole.at(399, 0);
        }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(drawn, 0);
}

TEST_F(Cheats, TheAdvancedSearchComparesWordsInTheCpusByteOrder) {
    write_file("cheat.dat", ":_command:2\n");
    // With the values written after the save, the big-endian word at 40 grows from 00FF to 0100
    // and the one at 60 shrinks from 0100 to 0002. Read in the other order, 40 would shrink from
    // FF00 to 0001 and 60 would grow, so the wrong address would be found.
    user.then([] {
        poke(0x41, 0xFF, 1);
        poke(0x60, 0x01, 1);
    });
    open("Start a New").move_to("CPU").tap(KEYCODE_RIGHT).move_to("Size").tap(KEYCODE_RIGHT).choose("Save Memory");
    user.then([] {
        for (const auto& [address, value] : {std::pair{0x40, 1}, {0x41, 0}, {0x60, 0}, {0x61, 2}})
            poke(address, value, 1);
    });
    user.tap(KEYCODE_ESC).choose("Continue").move_to("Comparison").tap(KEYCODE_LEFT).move_to("RHS").tap(KEYCODE_RIGHT);
    user.choose("Do Search").tap(KEYCODE_ESC).choose("View Last");
    expect_text("00000040 (00FF 0100 0100)");
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_D);
    expect_text("no results found");

    user.tap(KEYCODE_ESC).choose("Options").choose("Select Memory").move_to("Search Speed").tap(KEYCODE_LEFT, 2);
    expect_text("000000-FFFFFF CPU01");
    user.tap(KEYCODE_ESC).choose("Select Search").tap(KEYCODE_A);
    expect_text("[#1]");
    // The first D removes the added search; the second finds only one left, which stays.
    user.tap(KEYCODE_D, 2);
    expect_text("[#0]");
    run();
}

TEST_F(Cheats, ACheatMadeFromASwappedSearchPutsTheBytesBackInTheirPlaces) {
    // The search is set up directly from inside a step, because its areas exist only while the
    // machine runs. Size and swap are set before the search starts.
    user.then([] {
        poke(0x8020, 0x34);
        poke(0x8021, 0x12);
        cheat::SearchRecord& search = cheat::current_search();
        search.size_index = cheat::SIZE_WORD;
        search.swap = true;
        cheat::StartNewSearch(search);
        const cheat::SearchArea& ram = search.areas.at(1);
        ASSERT_EQ(ram.address, 0x8000u);
        EXPECT_EQ(cheat::read_operand(search, ram, cheat::CURRENT_DATA, 0x20), 0x3412u) << "the Z80's words, swapped";
        cheat::MakeCheatFromResult(search, ram, 0x20);
        EXPECT_EQ(cheat::cheats.list.back().name, "00008020 (0) = 3412");
        cheat::EnableCheat(cheat::cheats.list.back());
        poke(0x8020, 0);
        poke(0x8021, 0);
    });
    // The cheat holds the swapped 3412 but must swap it again when writing, so that 34 and 12
    // return to their own addresses and the Z80 reads 1234.
    user.wait(2).then([] { EXPECT_EQ(peek(0x8020) | peek(0x8021) << 8, 0x1234); });
    run();
}

TEST_F(Cheats, AWatchIsEditedAndSavedAsACheatThatBringsItBack) {
    user.then([] {
        for (const Offset offset : {0, 1, 2, 3, 4, 5}) poke(0x8020 + offset, 0x11 * offset);
    });
    open("Configure Watch").tap(KEYCODE_ENTER);
    user.choose("Address").tap({KEYCODE_8, KEYCODE_0, KEYCODE_2, KEYCODE_0, KEYCODE_ENTER});
    user.choose("Length").tap({KEYCODE_2, KEYCODE_ENTER}).move_to("Element Size").tap(KEYCODE_RIGHT);
    user.move_to("Label Type").tap(KEYCODE_RIGHT, 3).choose("Text Label").tap({KEYCODE_H, KEYCODE_I, KEYCODE_ENTER});
    // The first word, 00 11, reads as 1100. Two bytes, 22 33, are skipped, and 44 55 reads as
    // 5544.
    user.move_to("Skip Bytes").tap(KEYCODE_RIGHT, 2).tap({KEYCODE_S, KEYCODE_TAB});
    expect_text("hi: 1100 5544");
    run();

    // The new session's RAM is zero, so the label, length, size and skip come from the saved line
    // alone. Deleting the cheat must take its watch off the screen as well.
    open("Enable/Disable").tap(KEYCODE_RIGHT);
    expect_text("hi: 0000 0000");
    user.tap_with(KEYCODE_LSHIFT, KEYCODE_D).then([] { EXPECT_THAT(screen_text(), Not(HasSubstr("hi:"))); });
    run();
}

} // namespace

// Super NES cartridges, whose code runs too.
//
// An input lasts eight and a half lines rather than a frame, with the picture processor's line counter moved by the
// harness: the code starts two lines before the vertical blank, whose NMI it may take, runs two lines into the blank,
// and then goes on from the last line of the frame, so that the next line 0 starts the tables of HDMA and draws its
// first three lines with them. That passes each event of a frame once (drawn lines, the blank's NMI, the pads' latch,
// the end of the blank, the tables' start, an entry of one line and the next, and their end, and the line interrupt
// when its line is one of these) in a thirtieth of a frame's time. Two lines before the blank give the seeds' code
// the time to set all of that up, and the NMI's code the blank's lines; more lines would draw the same registers
// again, or run more of the input's code where the 65C816 itself is not what is searched (it is uncounted). Besides
// noise, the seeds are a cartridge of each layout whose code uses all of them and writes once to each other kind of
// port, and one whose code gives every register a byte of its data: random code that moved a block over the
// registers reached much that no other write did, and with fewer lines it came upon one less often.
#include "fuzz.h"

#include "base/bits.h"
#include "core/cpu.h"
#include "core/random.h"
#include "core/timer.h"
#include "cpu/g65816/g65816.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/snes_boot_program.h"
#include "systems/snes/machine.h"
#include "systems/snes/ppu.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int LINES_BEFORE_BLANK = 2, LINES_IN_BLANK = 2, LINES_AFTER_FRAME = 3;
constexpr double LINE_SECONDS = 1.0 / 60 / snes::NTSC_LINES;
constexpr u8 POWER_ON_FLAGS = 0x34; ///< 8-bit A and index registers, interrupts masked

/// The last line of the frame is next: the blank ends after it, and line 0 follows.
void end_blank(int) { snes::snes_ppu.line = (snes::stored(snes::STAT78) ? snes::PAL_LINES : snes::NTSC_LINES) - 1; }

/// What the kept machine's reset between inputs leaves as the input before left it, as switching on leaves it: the
/// machine's own start sets up what a reset leaves alone (the pads, which would go on counting the bits read from them
/// serially; the picture processor's ports, whose latches would give the other byte first; the tables of HDMA that
/// were running; the stand-in for the sound processor, whose answers would follow on), as do the random numbers that
/// the stand-in answers some reads with; and a reset sets neither A, X and Y nor the carry, overflow and negative
/// flags, which a program would otherwise find as the code of the input before left them.
void reload() {
    snes::init_snes();
    kalp_srand(DEFAULT_RANDOM_SEED);
    cpunum_set_reg(0, G65816_P, POWER_ON_FLAGS);
    for (const int reg : {G65816_A, G65816_X, G65816_Y}) cpunum_set_reg(0, reg, 0);
}

/// The line counter is taken at each line's end, so half a line later is between two of them.
void at_start() {
    snes::snes_ppu.line = snes::snes_ppu.height - LINES_BEFORE_BLANK;
    timer_set((LINES_BEFORE_BLANK + LINES_IN_BLANK + 0.5) * LINE_SECONDS, 0, end_blank);
}

constexpr double INPUT_SECONDS = (LINES_BEFORE_BLANK + LINES_IN_BLANK + 1 + LINES_AFTER_FRAME + 0.5) * LINE_SECONDS;

// ---- A cartridge whose code sets up what a frame uses: the screen, a general DMA into the video RAM, a table of HDMA
// and the vertical blank's NMI; and writes once to each other kind of port.

constexpr u32 HALF_BANK = 32_KiB;

constexpr u8 START_CODE[] = {
    0x78,             // sei
    0xA9, 0x0F,       // lda #$0F
    0x8D, 0x00, 0x21, // sta INIDISP: the screen on, at full brightness
    0xA9, 0x01,       // lda #$01
    0x8D, 0x2C, 0x21, // sta TM: background 1 on the main screen
    0x8D, 0x10, 0x43, // sta DMAP1: two registers, VMDATAL and VMDATAH
    0xA9, 0x18,       // lda #$18
    0x8D, 0x11, 0x43, // sta BBAD1
    0x9C, 0x12, 0x43, // stz A1T1L
    0xA9, 0x80,       // lda #$80
    0x8D, 0x13, 0x43, // sta A1T1H: the code itself, from $008000
    0x9C, 0x14, 0x43, // stz A1B1
    0x9C, 0x15, 0x43, // stz DAS1L
    0xA9, 0x02,       // lda #$02
    0x8D, 0x16, 0x43, // sta DAS1H: 512 bytes
    0x8D, 0x0B, 0x42, // sta MDMAEN: channel 1
    0x9C, 0x00, 0x43, // stz DMAP0: one register
    0xA9, 0x32,       // lda #$32
    0x8D, 0x01, 0x43, // sta BBAD0: COLDATA
    0x9C, 0x02, 0x43, // stz A1T0L
    0xA9, 0x81,       // lda #$81
    0x8D, 0x03, 0x43, // sta A1T0H: the table at $008100
    0x9C, 0x04, 0x43, // stz A1B0
    0xA9, 0x01,       // lda #$01
    0x8D, 0x0C, 0x42, // sta HDMAEN: channel 0
    0xA9, 0x0A,       // lda #$0A
    0x8D, 0x06, 0x42, // sta WRDIVB: a division
    0x8D, 0x04, 0x21, // sta OAMDATA
    0x8D, 0x40, 0x21, // sta APUIO0
    0xA9, 0x01,       // lda #$01
    0x8D, 0x16, 0x40, // sta JOYSER0: the pads' strobe
    0x9C, 0x16, 0x40, // stz JOYSER0
    0xA9, 0x04,       // lda #$04
    0x8D, 0x15, 0x21, // sta VMAIN: addresses translated
    0x8D, 0x18, 0x21, // sta VMDATAL
    0xA9, 0x81,       // lda #$81
    0x8D, 0x00, 0x42, // sta NMITIMEN: the NMI and the pads' reading
    0x80, 0xFE,       // bra *
};
constexpr u8 NMI_CODE[] = {
    0xAD, 0x10, 0x42, // lda RDNMI
    0xE6, 0x00,       // inc $00
    0x40,             // rti
};
constexpr u8 HDMA_TABLE[] = {0x01, 0x1F, 0x81, 0x5F, 0x00}; ///< a line, a line with data of its own, the end

// ---- A cartridge whose code moves a block of its data over each register, as one instruction: that gives every
// register a value of the input's own, the transfers' registers before those that start them.

constexpr u8 SWEEP_CODE[] = {
    0x18,             // clc
    0xFB,             // xce: native mode
    0xC2, 0x30,       // rep #$30: 16-bit A and index registers
    0xA9, 0xFF, 0x00, // lda #$00FF: 256 bytes
    0xA2, 0x00, 0x81, // ldx #$8100: the data
    0xA0, 0x00, 0x21, // ldy #$2100: the B bus
    0x54, 0x00, 0x00, // mvn $00,$00
    0xA9, 0x7F, 0x00, // lda #$007F: 128 bytes, the data that follows
    0xA0, 0x00, 0x43, // ldy #$4300: the channels
    0x54, 0x00, 0x00, // mvn $00,$00
    0xA9, 0x0F, 0x00, // lda #$000F
    0xA0, 0x00, 0x42, // ldy #$4200: NMITIMEN to MEMSEL, MDMAEN and HDMAEN among them
    0x54, 0x00, 0x00, // mvn $00,$00
    0x80, 0xFE,       // bra *
};
constexpr u32 SWEPT_BYTES = 256 + 128 + 16;

/// The code at $008000, the NMI's at $008080 and the data at $008100 of a cartridge whose header is at `header`.
std::vector<u8> cartridge(u32 size, u32 header, u8 map_mode, std::span<const u8> start_code = START_CODE,
                          std::span<const u8> data = HDMA_TABLE) {
    std::vector<u8> rom(size);
    const u32 code = size - HALF_BANK;
    std::ranges::copy(start_code, rom.begin() + code);
    std::ranges::copy(NMI_CODE, rom.begin() + code + 0x80);
    std::ranges::copy(data, rom.begin() + code + 0x100);
    std::ranges::copy(std::string_view("FUZZ"), rom.begin() + header);
    rom[header + 0x15] = map_mode;
    store_le<u16>(&rom[header + 0x1C], 0xFFFF); // the checksum's complement, with a checksum of 0
    for (const u32 vector : {0x2A, 0x3A}) store_le<u16>(&rom[header + vector], 0x8080); // NMI
    store_le<u16>(&rom[header + 0x3C], 0x8000);                                         // reset
    return rom;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    return {random_bytes(64_KiB + 512, 1), cartridge(32_KiB, 0x7FC0, 0x20), cartridge(64_KiB, 0xFFC0, 0x21),
            cartridge(32_KiB, 0x7FC0, 0x20, SWEEP_CODE, random_bytes(SWEPT_BYTES, 2))};
}

void fuzz_one(std::span<const u8> input) {
    // One folder for the whole search, cleared of files as each input ends: nearly every header names save RAM, whose
    // battery file the machine's stop writes and the next load would read. The boot program, which a kept run reads
    // only as the program starts, is kept in a folder of its own. A folder made, filled and removed for each input
    // cost some sixty system calls.
    const fuzz::ClearedInputsFolder folder;
    static const std::vector<u8> boot_program = snes_boot_program();
    const std::string firmware = fuzz::lasting_firmware({{"snes/spc700.rom", boot_program}});
    folder.write_input("game.sfc", input);
    kept_run({.arguments = {"snes", "-cart", "./game.sfc", "-biospath", firmware}, .frames = 1},
             {.reload = reload, .at_start = at_start, .seconds = INPUT_SECONDS});
}

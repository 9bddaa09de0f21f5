// NES cartridges, as they come or, when refused, with a header made to fit; the bytes after the header also serve as
// writes to the mapper that it names. Famicom disks are searched by famicom_disk, so that each target keeps its
// machine from input to input.
//
// An input lasts seventeen lines rather than a frame, with the picture chip's line counter moved by the harness. The
// machine starts with the screen's beam at the top, so the chip's first line is made to come at once rather than a
// frame later: the writes land, the code starts, and eight lines of the picture are drawn, on which the mappers'
// line counters run (one with a small latch runs out and interrupts). The chip then goes on from the line below the
// picture, where the vertical blank begins, to its line 244 and the NMI, whose code then has three lines, and is
// moved on to the frame's last line, where the blank ends. That passes each event of a frame (drawn lines, sprites,
// the counters' interrupts, the blank, its NMI and its end) in a fifteenth of a frame's time; the blank's other lines
// would only run the processor on the input's code, whose every new mix of instructions the search would then keep,
// and count the lines down further, which the mappers' counters reach with smaller counts as well. The cartridge as
// it comes is played so if it is taken; the fitted one, whose program is the input over again, only when it is
// refused, so that each input runs the machine once and each header is parsed as it comes. Besides noise, the seeds
// are a cartridge of two boards whose code turns on the picture, the NMI, a sprite DMA and a line counter that runs
// out every third line.
//
// The search has one folder, its current directory and home, and the files of the program's folders for what machines
// keep are removed as each input ends: most cartridges that run have a battery, whose file the machine's stop writes
// and the next load would otherwise read. Settings are written only as the program ends, and the input's own file is
// written over by the next. The battery's folder is made with the search's, so that the first input saves its battery
// into a folder that is there, as every later one does, rather than make the folders that they then find. A folder
// made, filled and removed for each input, and the battery's folders made in it again at each stop, cost some sixty of
// an input's hundred system calls.
#include "fuzz.h"

#include "chips/sound/nes_apu.h"
#include "core/cpu.h"
#include "core/message.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "nes_writes.h"
#include "systems/nes/ppu.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

constexpr double FRAME = 1.0 / 60, VERTICAL_BLANK = 2622e-6, LINE = (FRAME - VERTICAL_BLANK) / nes::PICTURE_HEIGHT;
/// The picture chip's line of the vertical blank's NMI.
constexpr int NMI_LINE = 244;
/// Eight lines of the picture; the blank's, up to the NMI's and three more for the NMI's code; and the frame's last,
/// where the blank ends: the input ends half a line after that one comes.
constexpr int DRAWN_LINES = 8, BLANK_LINES = NMI_LINE + 1 + 3 - nes::PICTURE_HEIGHT;
constexpr double INPUT_SECONDS = (DRAWN_LINES + BLANK_LINES + 1 - 0.5) * LINE;

/// Made half a line before the next line is due, this makes `line` that line: it and those after it follow one
/// another, wherever the beam is.
void to_line(int line) { nes::ppu2c03b_move_to_line(0, line, LINE / 2); }

/// The header's flag of a trainer, which comes before the program.
constexpr u8 TRAINER = 0x04;
constexpr std::size_t TRAINER_SIZE = 512;

/// What the kept machine's reset between inputs leaves as the input before left it, as switching on leaves it: the
/// processor's A, X and Y, and its decimal flag, which a cartridge's code would otherwise find there; and the sound
/// unit's registers, whose channels would go on with the lengths that the input before enabled and loaded, so that a
/// write to a channel would take another way.
void switch_on() {
    for (const int reg : {M6502_A, M6502_X, M6502_Y, M6502_P}) cpunum_set_reg(0, reg, 0);
    apu_reset(0);
}

/// Plays the image for the lines above, with the writes. False if the image is refused, and then the machine does not
/// run.
bool play(const fuzz::ClearedInputsFolder& folder, std::span<const u8> image, std::span<const u8> writes) {
    static std::span<const u8> pending;
    static bool started;
    pending = writes;
    started = false;
    folder.write_input("game.img", image);
    kept_run({.arguments = {"famicom", "-cart", "./game.img"}, .frames = 3},
             {.reload = switch_on,
              .at_start =
                  [] {
                      started = true;
                      // What the user was told of an image refused before would be drawn over every frame.
                      pending_message = {};
                      fuzz::write_to_nes(pending);
                      // The beam is at the top: the first line of the picture is its own.
                      nes::ppu2c03b_move_to_line(0, 0, 0);
                      // Then the line below the picture, where the blank begins, and the frame's last.
                      timer_set((DRAWN_LINES - 0.5) * LINE, nes::PICTURE_HEIGHT, to_line);
                      timer_set((DRAWN_LINES + BLANK_LINES - 0.5) * LINE, nes::NTSC_LINES - 1, to_line);
                  },
              .seconds = INPUT_SECONDS});
    return started;
}

// ---- A cartridge whose code sets up what a frame uses: the picture, a colour, an MMC3 line counter that runs out
// every third line, a sprite DMA and the vertical blank's NMI. Its 32 KB of program end with the 8 KB that the
// board's last bank always shows, at 0xE000.

constexpr std::size_t PROGRAM = 32_KiB, LAST_BANK = PROGRAM - 8_KiB, PATTERNS = 8_KiB;

constexpr u8 START_CODE[] = {
    0x78,             // sei
    0xD8,             // cld
    0xA2, 0xFF,       // ldx #$FF
    0x9A,             // txs
    0xA9, 0x1E,       // lda #$1E
    0x8D, 0x01, 0x20, // sta $2001: the background and the sprites on, in the left columns too
    0xA9, 0x3F,       // lda #$3F
    0x8D, 0x06, 0x20, // sta $2006
    0xA9, 0x01,       // lda #$01
    0x8D, 0x06, 0x20, // sta $2006: the palette's second entry
    0xA9, 0x21,       // lda #$21
    0x8D, 0x07, 0x20, // sta $2007
    0xA9, 0x02,       // lda #$02
    0x8D, 0x01, 0xC0, // sta $C001: the line counter's latch
    0x8D, 0x00, 0xC0, // sta $C000: and its count
    0x8D, 0x01, 0xE0, // sta $E001: its interrupt on
    0x8D, 0x14, 0x40, // sta $4014: the sprites from $0200
    0xA9, 0x80,       // lda #$80
    0x8D, 0x00, 0x20, // sta $2000: the NMI on
    0x58,             // cli
    0x4C, 0x2D, 0xE0, // jmp *
};
constexpr u8 NMI_CODE[] = {
    0x48,             // pha
    0xAD, 0x02, 0x20, // lda $2002
    0xE6, 0x00,       // inc $00
    0xA9, 0x00,       // lda #$00
    0x8D, 0x05, 0x20, // sta $2005
    0x8D, 0x05, 0x20, // sta $2005: the scroll
    0x68,             // pla
    0x40,             // rti
};
constexpr u8 IRQ_CODE[] = {
    0x48,             // pha
    0x8D, 0x00, 0xE0, // sta $E000: the interrupt taken
    0x8D, 0x01, 0xE0, // sta $E001: and on again
    0xE6, 0x01,       // inc $01
    0x68,             // pla
    0x40,             // rti
};
constexpr u16 START = 0xE000, NMI = 0xE040, IRQ = 0xE060;

std::vector<u8> cartridge(int mapper) {
    std::vector<u8> image(NES_HEADER_SIZE + PROGRAM + PATTERNS);
    write_nes_header(image, {.mapper = mapper, .flags = 0x01, .prg_chunks = 2, .chr_chunks = 1});
    const auto code = image.begin() + NES_HEADER_SIZE + LAST_BANK;
    std::ranges::copy(START_CODE, code);
    std::ranges::copy(NMI_CODE, code + (NMI - START));
    std::ranges::copy(IRQ_CODE, code + (IRQ - START));
    auto vectors = image.begin() + NES_HEADER_SIZE + PROGRAM - 6;
    for (const u16 vector : {NMI, START, IRQ}) {
        *vectors++ = u8(vector);
        *vectors++ = u8(vector >> 8);
    }
    // Patterns with pixels of every colour, so that the sprites meet the background.
    for (std::size_t at = 0; at < PATTERNS; ++at) image[NES_HEADER_SIZE + PROGRAM + at] = u8(at * 0x3B ^ at >> 3);
    return image;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> noise = random_bytes(25_KiB, 1);
    write_nes_header(noise, {.mapper = 1, .flags = 0x06, .chr_chunks = 1});
    return {noise, cartridge(4), cartridge(0)};
}

void fuzz_one(std::span<const u8> input) {
    const fuzz::ClearedInputsFolder folder;
    [[maybe_unused]] static const bool battery_folder = std::filesystem::create_directories(".hoxel/nvram/famicom");
    if (play(folder, input, input)) return;

    // The input over again, as long as the header made from its own bytes asks, which the loader then reads whole;
    // zeros for an empty one. It is made in memory kept for the search, as a fresh block for each input was filled
    // with zeros first, and under the sanitizer came with a fault for each of its pages.
    static std::array<u8, NES_HEADER_SIZE + TRAINER_SIZE + 3 * 16_KiB + 3 * 8_KiB> fitted_memory;
    const auto byte = [&](std::size_t at) { return input.empty() ? u8{0} : input[at % input.size()]; };
    const NesBoard board = {byte(7), u8(byte(6) & 0x0F), u8(1 + byte(4) % 3), u8(byte(5) % 4)};
    const std::span<u8> fitted = std::span(fitted_memory)
                                     .first(NES_HEADER_SIZE + (board.flags & TRAINER ? TRAINER_SIZE : 0) +
                                            board.prg_chunks * 16_KiB + board.chr_chunks * 8_KiB);
    if (input.empty()) std::ranges::fill(fitted, 0);
    for (std::size_t at = 0; !input.empty() && at < fitted.size(); at += input.size())
        copy_bytes(fitted.subspan(at), input);
    write_nes_header(fitted, board);
    play(folder, fitted, input);
}

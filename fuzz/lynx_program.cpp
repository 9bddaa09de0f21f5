// Lynx programs for RAM, as they come or, when the loader refuses them, with a header made to fit, so that their code
// runs either way. Cartridges are searched by lynx_cartridge, so that each target keeps its machine between inputs.
#include "fuzz.h"

#include "base/bits.h"
#include "core/cpu.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "cpu/m6502/m6502.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "support/scratch.h"
#include "systems/lynx/lynx.h"

#include <algorithm>
#include <string>

namespace {

/// A play lasts a millisecond, in whose middle the vertical blank comes: Mikey's timer 2, linked to the line timer, is
/// counted down to its end as the lines of the rest of the frame would count it, and the frame's routine is called as
/// the frame calls it, so that a program that enables that interrupt takes it and runs on from its handler. A program
/// shows what it does with the chips within a few hundred instructions; a whole frame took thirty times as long, nearly
/// all of it in the loop that the program had run into by then.
constexpr double VERTICAL_BLANK_AT = 0.0005, PLAY_SECONDS = 0.001;
constexpr Offset FRAME_TIMER_COUNT = 0x0A;

/// How often the processor is looked at, to see whether it has run into a BRK that leads back to itself.
constexpr double LOOK_EVERY = 0.000025;
constexpr u8 OPCODE_BRK = 0x00, FLAG_I = 0x04;
constexpr Offset IRQ_VECTOR = 0xFFFE, STACK_PAGE = 0x0100, CHIPS = 0xFC00;

void vertical_blank(int) {
    // The count is what is left before the timer runs out; a timer that counts time or has run out is left alone.
    for (int left = lynx::mikey_read(FRAME_TIMER_COUNT); left >= 0; --left) lynx::lynx_timer_count_down(2);
    lynx::lynx_frame_int();
}

/// Whether the processor is at a BRK through whose vector it comes back to that BRK: the BRK masks the interrupt, so
/// nothing but a reset ever takes it out of there, and what it does in the meantime, pushing onto the stack's page,
/// no later input can see. Memory that a program has not filled holds BRKs, and most inputs soon run into it.
bool caught_in_a_break() {
    // The opcode first: most looks find the processor elsewhere, and the registers and the vector are asked through
    // the processor's interface.
    const u32 pc = cpunum_get_reg(0, REG_PC);
    if (pc >= CHIPS || (pc & 0xFF00) == STACK_PAGE || lynx::lynx_memory()[pc] != OPCODE_BRK) return false;
    if (!(cpunum_get_reg(0, M6502_P) & FLAG_I)) return false;
    return u32(cpunum_read_byte(0, IRQ_VECTOR) | cpunum_read_byte(0, IRQ_VECTOR + 1) << 8) == pc;
}

/// A processor caught so is stopped for the rest of the play, whose timers, lines and vertical blank go on without it.
void look_at_processor(int) {
    if (caught_in_a_break())
        cpunum_suspend(0, SUSPEND_REASON_HALT, true);
    else
        timer_set(LOOK_EVERY, 0, look_at_processor);
}

/// What the kept machine's reset between inputs leaves as the input before left it, as switching on leaves it: the RAM,
/// what Suzy keeps from run to run (its pens and the time of its last chain), the pens of the palette and the
/// processor's A, X and Y, which a program would otherwise find there.
void switch_on() {
    const std::span<u8> ram = lynx::lynx_memory().first(lynx::RAM_SIZE);
    std::fill(ram.begin(), ram.end(), u8{0}); // one block: a range's fill checks each byte under the sanitizer
    lynx::suzy_start();
    lynx::lynx_palette = {};
    for (const int reg : {M6502_A, M6502_X, M6502_Y}) cpunum_set_reg(0, reg, 0);
}

/// Whether the loader took the file, and the machine ran it.
bool play(const fuzz::InputsFolder& folder, const char* name, std::span<const u8> bytes) {
    static const fuzz::KeptInput extra = {
        .reload = switch_on,
        .at_start =
            [] {
                timer_set(VERTICAL_BLANK_AT, 0, vertical_blank);
                timer_set(LOOK_EVERY, 0, look_at_processor);
            },
        .seconds = PLAY_SECONDS,
    };
    folder.write_input(name, bytes);
    return fuzz::KeptRun::instance().play({.arguments = {"lynx2", "-quickload", std::string("./") + name}, .frames = 1},
                                          extra);
}

/// A program at $0200, behind its header.
std::vector<u8> program(std::span<const u8> code) {
    std::vector<u8> file = {0x80, 0x08, 0x02, 0x00, 0, 0, 'B', 'S', '9', '3'};
    store_be<u16>(&file[4], u16(file.size() + code.size()));
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

std::vector<u8> program(std::initializer_list<u8> code) { return program(std::span(code.begin(), code.size())); }

/// A program that points the interrupt vector at `handler` in RAM, runs `setup` with interrupts masked, then waits
/// for them in a loop: the handler follows the loop, so its address comes from the lengths of what comes before it.
std::vector<u8> interrupted(std::initializer_list<u8> setup, std::initializer_list<u8> handler) {
    constexpr std::size_t VECTOR_CODE = 16, WAIT_CODE = 3; // the vector's stores below; cli and bra *
    const u16 at = u16(0x0200 + VECTOR_CODE + setup.size() + WAIT_CODE);
    const u8 low = u8(at), high = u8(at >> 8);
    std::vector<u8> code = {
        0x78,             // sei
        0xA9, low,        // lda #<handler
        0x8D, 0xFE, 0xFF, // sta $FFFE
        0xA9, high,       // lda #>handler
        0x8D, 0xFF, 0xFF, // sta $FFFF
        0xA9, 0x08,       // lda #$08: the vectors from RAM
        0x8D, 0xF9, 0xFF, // sta $FFF9
    };
    code.insert(code.end(), setup);
    code.insert(code.end(), {0x58, 0x80, 0xFE}); // cli; bra *
    code.insert(code.end(), handler);
    return program(code);
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const std::vector<u8> random = program(random_bytes(16, 2));

    // The vertical blank's interrupt, taken through a vector in RAM.
    const std::vector<u8> vertical_blank = interrupted(
        {
            0xA9, 0x9F,       // lda #$9F: interrupt, reload, count, linked
            0x8D, 0x09, 0xFD, // sta $FD09: timer 2's control
        },
        {
            0xA9, 0x04,       // lda #$04, timer 2's bit
            0x8D, 0x80, 0xFD, // sta $FD80: the interrupt taken
            0xEE, 0x00, 0x03, // inc $0300
            0x40,             // rti
        });

    // A sprite drawn by Suzy at $C000, shown by Mikey in a colour of its own, then a multiply and a divide by 0.
    const std::vector<u8> sprite = program({
        0xA9, 0xC0,                   // $0200 lda #$C0
        0x8D, 0x09, 0xFC,             //       sta $FC09: the screen at $C000
        0xA9, 0xE0,                   //       lda #$E0
        0x8D, 0x0B, 0xFC,             //       sta $FC0B: the collision buffer at $E000
        0xA9, 0x34,                   //       lda #<block
        0x8D, 0x10, 0xFC,             //       sta $FC10
        0xA9, 0x02,                   //       lda #>block
        0x8D, 0x11, 0xFC,             //       sta $FC11
        0xA9, 0x01,                   //       lda #$01
        0x8D, 0x91, 0xFC,             //       sta $FC91: the chain drawn
        0xAD, 0x92, 0xFC,             //       lda $FC92: still busy
        0xA9, 0xC0,                   //       lda #$C0
        0x8D, 0x95, 0xFD,             //       sta $FD95: the screen shown from $C000
        0xA9, 0x0F,                   //       lda #$0F
        0x8D, 0xA1, 0xFD,             //       sta $FDA1: pen 1 green
        0x8D, 0x54, 0xFC,             //       sta $FC54
        0x8D, 0x52, 0xFC,             //       sta $FC52
        0x8D, 0x55, 0xFC,             //       sta $FC55: $0F0F times $000F
        0x8D, 0x63, 0xFC,             //       sta $FC63: divided by 0
        0x00, 0x00,                   //       brk
        0xC4,                         // $0234 block: 4 bits a pixel, type 4
        0x90,                         //       literal, with sizes
        0x01,                         //       collision number 1
        0x00, 0x00,                   //       no next block
        0x4C, 0x02,                   //       data at $024C
        0x0A, 0x00,                   //       x 10
        0x0A, 0x00,                   //       y 10
        0x00, 0x02,                   //       twice as wide
        0x00, 0x01,                   //       as high
        0x01, 0x23, 0x45, 0x67,       //       pens 0 to 7
        0x89, 0xAB, 0xCD, 0xEF,       //       pens 8 to 15
        0x00,                         // $024B
        0x05, 0x12, 0x34, 0x56, 0x78, // $024C a line of eight pixels
        0x05, 0x87, 0x65, 0x43, 0x21, //       another
        0x00,                         //       the end
    });

    // Timer 1 interrupting every 17 microseconds, and a byte out of the serial port each time.
    const std::vector<u8> timer = interrupted(
        {
            0xA9, 0x10,       // lda #$10
            0x8D, 0x04, 0xFD, // sta $FD04: timer 1 counts 17
            0xA9, 0x98,       // lda #$98: interrupt, reload, count, 1 microsecond
            0x8D, 0x05, 0xFD, // sta $FD05
        },
        {
            0xA9, 0x02,       // lda #$02, timer 1's bit
            0x8D, 0x80, 0xFD, // sta $FD80: the interrupt taken
            0x8D, 0x8D, 0xFD, // sta $FD8D: sent
            0xAD, 0x06, 0xFD, // lda $FD06: timer 1's count
            0x40,             // rti
        });
    return {random, vertical_blank, sprite, timer};
}

void fuzz_one(std::span<const u8> input) {
    // One folder for the whole search, into which each input's file is written anew: a Lynx keeps no file from run to
    // run (no battery and no flash, and its settings are written only as the program ends), and a folder made and
    // removed for each input cost a tenth to a fifth of the input's time.
    const fuzz::InputsFolder folder;
    if (play(folder, "program.o", input)) return;

    // The same bytes behind a header that the loader takes, at a place that the input chooses: a file that is too short
    // or too long for where it says it goes still has its code run.
    std::vector<u8> program = {0x80, 0x08, u8(input.empty() ? 2 : input[0] & 0x7F), 0x00, 0, 0, 'B', 'S', '9', '3'};
    program.insert(program.end(), input.begin(), input.begin() + std::min<std::size_t>(input.size(), 16_KiB));
    play(folder, "fitted.o", program);
}

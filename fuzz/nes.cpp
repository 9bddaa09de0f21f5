// NES cartridges, as they come or, when refused, with a header made to fit; the bytes after the header also serve as
// writes to the mapper that it names. Famicom disks are searched by famicom_disk, so that each target keeps its
// machine from input to input.
//
// The picture chip draws its first line a frame after the machine starts, raises the vertical blank's interrupt on its
// line 244, and clocks the mappers' line counters on the lines before. A cartridge is played from that first line to
// just after the interrupt: the CPU is held until the line, the writes land as it starts, and the cartridge's code then
// runs beside every line of a picture, its counters' interrupts and the vertical blank's. The cartridge as it comes is
// played so if it is taken; the fitted one, whose program is the input over again, only when it is refused, so that
// each input runs the machine once and each header is parsed as it comes.
#include "fuzz.h"

#include "core/message.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "kept_run.h"
#include "nes_writes.h"
#include "support/scratch.h"

namespace {

constexpr double FRAME = 1.0 / 60, VERTICAL_BLANK = 2622e-6, LINE = (FRAME - VERTICAL_BLANK) / 240;
constexpr double FIRST_LINE = FRAME, AFTER_INTERRUPT = FIRST_LINE + 246 * LINE;

/// Plays the image from the picture chip's first line to just after its vertical blank's interrupt, with the writes.
/// False if the image is refused, and then the machine does not run.
bool play(std::span<const u8> image, std::span<const u8> writes) {
    static std::span<const u8> pending;
    static bool started;
    pending = writes;
    started = false;
    write_file("game.img", image);
    kept_run({.arguments = {"famicom", "-cart", "./game.img"}, .frames = 3},
             {.at_start =
                  [] {
                      started = true;
                      // What the user was told of an image refused before would be drawn over every frame.
                      pending_message = {};
                      cpunum_suspend(0, SUSPEND_REASON_HALT, true);
                      timer_set(FIRST_LINE, 0, [](int) {
                          cpunum_resume(0, SUSPEND_REASON_HALT);
                          fuzz::write_to_nes(pending);
                      });
                  },
              .seconds = AFTER_INTERRUPT});
    return started;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> cartridge = random_bytes(25_KiB, 1);
    write_nes_header(cartridge, {.mapper = 1, .flags = 0x06, .chr_chunks = 1});
    return {cartridge};
}

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    if (play(input, input)) return;

    std::vector<u8> fitted(80_KiB);
    for (std::size_t at = 0; !input.empty() && at < fitted.size(); at += input.size())
        copy_bytes(std::span(fitted).subspan(at), input);
    write_nes_header(fitted, {fitted[7], u8(fitted[6] & 0x0F), u8(1 + fitted[4] % 3), u8(fitted[5] % 4)});
    play(fitted, input);
}

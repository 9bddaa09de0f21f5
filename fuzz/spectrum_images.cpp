// Spectrum snapshots, screens and cartridges, on each kind of memory that they go into. Their code runs too.
#include "fuzz.h"

#include "core/cpu.h"
#include "core/machine.h"
#include "inputs_folder.h"
#include "kept_run.h"
#include "support/firmware.h"

namespace {

/// An input lasts two milliseconds, in whose middle the machine's own routine for the frame's interrupt is called as
/// the frame calls it at its end, so that what a snapshot restores of how the processor takes it (its mode, vector
/// table and whether it is enabled) is tested, and its handler runs on. The beam's place, which the floating bus and
/// the border show, begins on the screen's first line. A whole frame took ten times as long, and searched no more of
/// a loader than this: the end of the frame only draws, which the frames that are skipped leave out in any case.
constexpr double FRAME_INTERRUPT_AT = 0.001, INPUT_SECONDS = 0.002;

void frame_interrupt(int) {
    if (cpunum_is_suspended(0, SUSPEND_REASON_HALT | SUSPEND_REASON_RESET | SUSPEND_REASON_DISABLE)) return;
    const CpuScope scope(0);
    Machine->description->cpus[0].vblank_routine();
}

struct Format {
    const char *system, *option, *file;
};

constexpr Format formats[] = {
    {"spectrum", "-dump", "./a.sna"}, {"specpls3", "-dump", "./a.sna"}, {"spec128", "-dump", "./a.sp"},
    {"spectrum", "-dump", "./a.z80"}, {"spec128", "-dump", "./a.z80"},  {"ts2068", "-dump", "./a.z80"},
    {"tc2048", "-quik", "./a.scr"},   {"spectrum", "-cart", "./a.rom"}, {"ts2068", "-cart", "./a.dck"},
};

std::vector<u8> seed(u8 format, std::vector<u8> start, u32 size) {
    const std::vector<u8> noise = random_bytes(size - start.size(), format);
    start.insert(start.begin(), format);
    start.insert(start.end(), noise.begin(), noise.end());
    return start;
}

std::vector<u8> paged_z80(u8 format, u8 hardware) {
    std::vector<u8> file(55);
    file[30] = 23;
    file[34] = hardware;
    file.insert(file.end(), {8, 0, 8, 0xED, 0xED, 0xFF, 0x3C, 0x00, 0xED, 0xED, 0x00});
    return seed(format, file, file.size());
}

[[maybe_unused]] const bool named = fuzz::name_variants_after(formats);

} // namespace

static std::vector<std::vector<u8>> marked_seeds() {
    return {seed(0, {}, 49'179), seed(1, {}, 131'103), seed(2, {'S', 'P', 16, 0}, 54),
            seed(3, {}, 49'182), paged_z80(4, 3),      paged_z80(5, 128),
            seed(6, {}, 64),     seed(7, {}, 16_KiB),  seed(8, {0, 2, 1, 0, 0, 0, 0, 0, 0}, 9 + 8_KiB)};
}

/// Each seed begins with the number of the variant that it was made for, which is left out: every variant tries all.
std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<std::vector<u8>> seeds = marked_seeds();
    for (std::vector<u8>& seed : seeds) seed.erase(seed.begin());
    return seeds;
}

void fuzz_one(std::span<const u8> input) {
    const Format& format = formats[fuzz::variant];
    // A Spectrum keeps no file from run to run, and a kept run reads its firmware only as the program starts: that is
    // put in once for each machine.
    const fuzz::InputsFolder folder;
    static std::size_t firmware_for = fuzz::variants.size();
    if (std::exchange(firmware_for, fuzz::variant) != fuzz::variant)
        install_firmware(format.system, std::vector<u8>{0x3E, 0xFF, 0xD3, 0xF4}); // a TS2068 goes on in its dock
    folder.write_input(format.file, input);
    kept_run({.arguments = {format.system, format.option, format.file}, .frames = 1},
             {.at_start = [] { timer_set(FRAME_INTERRUPT_AT, 0, frame_interrupt); }, .seconds = INPUT_SECONDS});
}

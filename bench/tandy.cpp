// The Color Computers with a text screen and a processor that is busy with a tone, and the TRS-80 scanning its keys.
#include "whole_program.h"

#include "support/guests.h"
#include "support/tandy_firmware.h"

namespace {

Benchmark sounding(const std::string& system, double budget) {
    return whole_program("tandy/" + system, budget, [=] {
        // lda #$FC; ldb #197; decb; bne; eora #$FC; sta $FF20; bra
        write_file("tone.ccc",
                   std::vector<u8>{0x86, 0xFC, 0xC6, 197, 0x5A, 0x26, 0xFD, 0x88, 0xFC, 0xB7, 0xFF, 0x20, 0x20, 0xF4});
        install_coco_firmware(system);
        return std::vector<std::string>{system, "-cart", "./tone.ccc"};
    });
}

std::vector<std::string> prepare_trs80() {
    install_rom_image("trs80l2", read_guest("trs80_firmware"));
    return {"trs80l2"};
}

} // namespace

std::vector<Benchmark> benchmarks() {
    return {sounding("coco", 815'000), sounding("coco3", 1'250'000),
            whole_program("tandy/trs80l2", 360'000, prepare_trs80)};
}
